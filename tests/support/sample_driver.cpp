#include "support/sample_driver.h"

#include <algorithm>
#include <filesystem>

#include "spooler/spooler.h"

namespace testing_support {

namespace {

namespace fs = std::filesystem;

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A stand-in for a file of the driver package that printer/ does not hold.
bool EnsureFile(const TestMachine& machine, const char16_t* name, std::string* error) {
  const std::string path = machine.host(std::string(kDriverFolderRelative) + "/" + Narrow(name));
  if (fs::exists(path)) return true;
  if (TestMachine::WriteFile(path, "stand-in of " + Narrow(name) + " for tests\r\n")) return true;
  *error = "cannot write " + path;
  return false;
}

}  // namespace

bool InstallDriverAndPrinter(const TestMachine& machine, const std::u16string& driverName,
                             const std::u16string& printerName,
                             const std::vector<std::u16string>& dependentFiles,
                             std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  for (const char16_t* name : {kSampleGraphicsLibrary, kSampleInterfaceLibrary, kSampleHelpFile})
    if (!EnsureFile(machine, name, error)) return false;

  platform::spooler::PrinterInstall install;
  install.printerName = printerName;
  install.driverName = driverName;
  install.driverFile = kSampleGraphicsLibrary;
  install.configFile = kSampleInterfaceLibrary;
  install.dataFile = kSampleDataFile;
  install.helpFile = kSampleHelpFile;
  install.dependentFiles = dependentFiles;
  const DWORD rc = platform::spooler::InstallPrinter(install);
  if (rc != ERROR_SUCCESS) {
    *error = "installing " + Narrow(driverName) + " failed with error " + std::to_string(rc);
    return false;
  }
  return true;
}

bool InstallSampleDriver(const TestMachine& machine, const std::u16string& model,
                         const std::u16string& printerName, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  const std::string folder = InstallSamplePrinter(machine, error);
  if (folder.empty()) return false;
  for (const char16_t* name : {kSampleGraphicsLibrary, kSampleInterfaceLibrary, kSampleHelpFile})
    if (!EnsureFile(machine, name, error)) return false;

  std::vector<std::u16string> dependents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::u16string name = Widen(entry.path().filename().string());
    if (name == kSampleGraphicsLibrary || name == kSampleInterfaceLibrary ||
        name == kSampleDataFile || name == kSampleHelpFile)
      continue;
    dependents.push_back(name);
  }
  std::sort(dependents.begin(), dependents.end());
  return InstallDriverAndPrinter(machine, model, printerName, dependents, error);
}

}  // namespace testing_support
