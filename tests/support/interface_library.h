// The printer-interface library started by hand, for the tests and benchmarks that run the
// settings model in their own process: the built libraries put into a machine's driver folder,
// the driver's data folder made as the printer set-up makes it, KELV_UI (and the English string
// library) loaded from the driver folder, the test program's settings model started on it, and
// all of it stopped again in the reverse order.
//
// Header-only, so that it binds to the settings model the including program links (tests and
// benchmarks link the model; test_support itself does not).
#pragma once

#include <windows.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "model/data_file.h"
#include "model/driver_module.h"
#include "model/model_table.h"
#include "model/settings_model.h"
#include "model/user_paper_list.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace testing_support {

inline constexpr char16_t kDriverFolderPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
// The driver's machine-wide data folder (KELV.INI and the model caches), relative to the machine.
inline constexpr char kDriverDataFolderRelative[] = "ProgramData/Zurdata/Drv/KELV";
inline constexpr char kInterfaceLibraryFile[] = "KELV_UI.DLL";
inline constexpr char kEnglishStringsFile[] = "KELVSENU.DLL";

class InterfaceLibrary {
 public:
  InterfaceLibrary() = default;
  InterfaceLibrary(const InterfaceLibrary&) = delete;
  InterfaceLibrary& operator=(const InterfaceLibrary&) = delete;
  ~InterfaceLibrary() { Stop(); }

  // Copies the built `libraries` (files of the build tree's lib/) into the driver folder of
  // `machine`, makes the driver's data folder, and loads KELV_UI and, when it is among them, the
  // English string library from the driver folder. False, with the reason in *error, when a
  // file cannot be copied or a library does not load.
  bool Install(const TestMachine& machine, std::initializer_list<const char*> libraries, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path folder = machine.host(kDriverFolderRelative);
    std::error_code ec;
    fs::create_directories(folder, ec);
    bool strings = false;
    for (const char* file : libraries) {
      fs::copy_file(fs::path(BinaryDir()) / "lib" / file, folder / file, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        *error = std::string("cannot install ") + file + ": " + ec.message() + " (build the tree first)";
        return false;
      }
      if (std::string(file) == kEnglishStringsFile) strings = true;
    }
    // The printer set-up makes the data folder.
    fs::create_directories(machine.host(kDriverDataFolderRelative), ec);
    if (!Load(error)) return false;
    if (strings) {
      strings_ = LoadLibraryW((std::u16string(kDriverFolderPath) + u"KELVSENU.DLL").c_str());
      if (strings_ == NULL) {
        *error = "cannot load KELVSENU.DLL from the driver folder";
        return false;
      }
    }
    return true;
  }

  // Loads KELV_UI from the driver folder where an install put it. False, with *error, when it
  // does not load.
  bool Load(std::string* error) {
    library_ = LoadLibraryW((std::u16string(kDriverFolderPath) + u"KELV_UI.DLL").c_str());
    if (library_ == NULL) {
      *error = "cannot load KELV_UI.DLL from the driver folder";
      return false;
    }
    return true;
  }

  // The test program's settings model reads KELV.DAT beside the library.
  void UseDataFile() { SetDataFileModule(library_); }

  // UseDataFile, then the library start-up of the test program's settings model.
  bool StartModel() {
    UseDataFile();
    return StartSettingsModel(library_) != FALSE;
  }

  // The shut-down: the model table, the paper lists and the settings model, the driver instance
  // and the data-file module, then the libraries. Safe to call more than once.
  void Stop() {
    FreeModelTable();
    FreeUserPaperLists();
    StopSettingsModel();
    SetDriverInstance(NULL);
    SetDataFileModule(NULL);
    if (strings_ != NULL) FreeLibrary(strings_);
    if (library_ != NULL) FreeLibrary(library_);
    strings_ = NULL;
    library_ = NULL;
  }

  // The loaded libraries; a fixture may keep a reference to them, and a test that frees and
  // loads the library again leaves the new handle here for Stop.
  HMODULE& library() { return library_; }
  HMODULE& strings() { return strings_; }

 private:
  HMODULE library_ = NULL;
  HMODULE strings_ = NULL;
};

}  // namespace testing_support
