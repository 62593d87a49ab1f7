// The device mode an application gets for a printer of the installed driver: the printer's
// default device mode with the application's changes, merged by the driver's own settings model
// (loaded on the installed interface library and stopped again), as the property sheets and
// printhost build it. For the in-process job tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <functional>
#include <string>

#include "model/data_file.h"
#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/devmode_merge.h"
#include "model/driver_module.h"
#include "model/model_table.h"
#include "model/settings_model.h"
#include "model/user_paper_list.h"
#include "support/interface_library.h"

namespace e2e_test {

inline constexpr char16_t kColourPrinter[] = u"KELV Colour 5400 PCL";
inline constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// The default device mode of `printerName` on A4 with `change` applied, merged.
inline DriverDevmode InstalledJobDevmode(const std::function<void(DriverDevmode&)>& change = nullptr,
                                         const char16_t* printerName = kColourPrinter) {
  DriverDevmode merged{};
  HANDLE printer = nullptr;
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr));
  testing_support::InterfaceLibrary library;
  std::string error;
  EXPECT_TRUE(library.Load(&error)) << error;
  if (printer && library.library()) {
    if (library.StartModel()) {
      WORD stamp[kStampWordCount] = {};
      EXPECT_TRUE(LoadModelData(printerName, stamp, FALSE));
      DriverDevmode defaults{};
      EXPECT_TRUE(GetDefaultDevmode(&defaults, printerName, printer));
      std::memcpy(defaults.Private.DataFileVersionStamp, stamp, sizeof stamp);
      DriverDevmode wanted = defaults;
      wanted.Public.dmPaperSize = DMPAPER_A4;
      wanted.Public.dmFields |= DM_PAPERSIZE;
      if (change) change(wanted);
      merged = defaults;
      EXPECT_TRUE(MergeDevmode(&merged, &wanted.Public));
    }
  }
  library.Stop();
  if (printer) ClosePrinter(printer);
  return merged;
}

}  // namespace e2e_test
