// `printhost install` (install.h).
#include "install.h"

#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include <shlobj.h>
#include <windows.h>
#include <winspool.h>

#include "kernel/machine.h"
#include "spooler/spooler.h"

namespace printhost {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Files of printer/ that build the description rather than belong to it.
bool IsBuildSource(const fs::path& file) {
  const std::string name = Lower(file.filename().string());
  const std::string ext = Lower(file.extension().string());
  return name == "cmakelists.txt" || ext == ".rc" || ext == ".rci" || ext == ".py" || ext == ".md" ||
         ext == ".cmake" || ext == ".h";
}

bool IsLibrary(const fs::path& file) { return Lower(file.extension().string()) == ".dll"; }

// Copies (never links: the platform refuses links that lead out of the machine) the regular
// files of `from` that `take` accepts into `to`, replacing older copies. A missing `from` copies
// nothing; the count of copied files goes to *copied.
template <typename Take>
bool CopyFiles(const fs::path& from, const fs::path& to, Take take, int* copied, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return true;
  for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
    if (!entry.is_regular_file(ec) || !take(entry.path())) continue;
    const fs::path target = to / entry.path().filename();
    // A link or a read-only file left at the target is replaced, not written through.
    fs::remove(target, ec);
    if (!fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec)) {
      *error = "cannot copy " + entry.path().string() + " to " + target.string() + ": " + ec.message();
      return false;
    }
    ++*copied;
  }
  if (ec) {
    *error = "cannot read the folder " + from.string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::string Narrow(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// The printer set-up that the spooler asks of the printer-interface library when a printer is
// added (DrvPrinterEvent, PRINTER_EVENT_INITIALIZE) creates the driver's per-machine data folder,
// where the model caches that the renderer reads are written. While the installed library does
// not offer that entry, the host creates the folder itself, as the set-up would.
bool PrepareDataFolder(const std::string& driverFolder, std::string* error) {
  const std::u16string library = std::u16string(platform::spooler::kDriverFilesDirectory) + u"\\" + kInterfaceLibrary;
  HMODULE module = LoadLibraryW(library.c_str());
  if (!module) {
    *error = "cannot load " + Narrow(kInterfaceLibrary) + " from " + driverFolder;
    return false;
  }
  const bool setUpByLibrary = GetProcAddress(module, "DrvPrinterEvent") != nullptr;
  FreeLibrary(module);
  if (setUpByLibrary) return true;

  WCHAR common[MAX_PATH];
  std::string host;
  if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common) != S_OK ||
      !platform::MapWindowsPath(std::u16string(common) + u"\\Zurdata\\Drv\\KELV", &host)) {
    *error = "the machine has no common application-data folder";
    return false;
  }
  std::error_code ec;
  fs::create_directories(host, ec);
  if (ec) {
    *error = "cannot create the driver's data folder " + host + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::u16string> InstalledModels() {
  std::vector<std::u16string> models;
  const std::u16string index = std::u16string(platform::spooler::kDriverFilesDirectory) + u"\\" + kIndexFile;
  std::vector<WCHAR> names(32768);
  const DWORD n = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), index.c_str());
  for (DWORD i = 0; i < n && names[i];) {
    std::u16string name(&names[i]);
    i += static_cast<DWORD>(name.size()) + 1;
    if (platform::EqualsNoCase(name, u"Common") || platform::EqualsNoCase(name, u"General")) continue;
    models.push_back(name);
  }
  return models;
}

bool InstallDriver(const HostLayout& layout, std::string* error) {
  std::string folder;
  if (!platform::MapWindowsPath(std::u16string_view(platform::spooler::kDriverFilesDirectory), &folder)) {
    *error = "the machine folder " + layout.machine + " cannot hold a driver folder";
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot create the driver folder " + folder + ": " + ec.message();
    return false;
  }

  int description = 0, libraries = 0;
  if (!CopyFiles(layout.sourcePrinter, folder, [](const fs::path& f) { return !IsBuildSource(f); }, &description,
                 error))
    return false;
  if (description == 0) {
    *error = "no printer description files in " + layout.sourcePrinter;
    return false;
  }
  for (const std::string& built : BuiltLibraryFolders(layout))
    if (!CopyFiles(built, folder, IsLibrary, &libraries, error)) return false;
  fprintf(stderr, "printhost: copied %d description files and %d libraries into %s\n", description, libraries,
          folder.c_str());

  // Stand-ins of the system's own libraries that the driver loads from the system folder only.
  std::string systemFolder;
  int system = 0;
  if (!platform::MapWindowsPath(std::u16string_view(u"C:\\Windows\\System32"), &systemFolder) ||
      !CopyFiles(fs::path(layout.buildRoot) / "system", systemFolder, IsLibrary, &system, error))
    return false;

  for (const char16_t* required : {kGraphicsLibrary, kInterfaceLibrary, kDataFile, kIndexFile}) {
    if (!fs::exists(fs::path(folder) / Narrow(required))) {
      *error = Narrow(required) + " is not built (looked in " + layout.buildRoot +
               "/lib and /printer): build the driver first";
      return false;
    }
  }

  // Every other file of the folder belongs to the driver as a dependent file.
  std::set<std::string> own;
  for (const char16_t* name : {kGraphicsLibrary, kInterfaceLibrary, kDataFile}) own.insert(Lower(Narrow(name)));
  std::vector<std::u16string> dependents;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (!own.count(Lower(name))) dependents.push_back(platform::Utf8ToUtf16(name));
  }
  std::sort(dependents.begin(), dependents.end());

  const std::vector<std::u16string> models = InstalledModels();
  if (models.empty()) {
    *error = "KELV.DAT in " + folder + " names no printer model";
    return false;
  }
  for (const std::u16string& model : models) {
    platform::spooler::PrinterInstall install;
    install.printerName = model;
    install.driverName = model;
    install.driverFile = kGraphicsLibrary;
    install.configFile = kInterfaceLibrary;
    install.dataFile = kDataFile;
    install.dependentFiles = dependents;
    install.portName = u"FILE:";
    const DWORD rc = platform::spooler::InstallPrinter(install);
    if (rc == ERROR_PRINTER_ALREADY_EXISTS) {
      fprintf(stderr, "printhost: printer \"%s\" was installed already; its driver files are renewed\n",
              Narrow(model).c_str());
    } else if (rc != ERROR_SUCCESS) {
      *error = "the spooler refused to install the printer \"" + Narrow(model) + "\" (error " + std::to_string(rc) + ")";
      return false;
    } else {
      fprintf(stderr, "printhost: installed printer \"%s\"\n", Narrow(model).c_str());
    }
  }
  return PrepareDataFolder(folder, error);
}

bool RemovePrinters(std::string* error) {
  // Deleting a printer is an administrator's work, as installing one is.
  platform::spooler::ScopedCallerRole administrator(platform::spooler::CallerRole::kAdministrator);
  for (const std::u16string& model : InstalledModels()) {
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE printer = nullptr;
    std::u16string name = model;
    if (!OpenPrinterW(name.data(), &printer, &defaults)) {
      fprintf(stderr, "printhost: no printer \"%s\" to remove\n", Narrow(model).c_str());
      continue;
    }
    const BOOL deleted = DeletePrinter(printer);
    const DWORD rc = GetLastError();
    ClosePrinter(printer);
    if (!deleted) {
      *error = "the spooler refused to delete the printer \"" + Narrow(model) + "\" (error " + std::to_string(rc) + ")";
      return false;
    }
    fprintf(stderr, "printhost: removed printer \"%s\"\n", Narrow(model).c_str());
  }
  return true;
}

}  // namespace printhost
