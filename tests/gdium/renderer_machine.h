// A machine for the renderer's tests: the sample printer installed with a printer for each sample
// model, the built KELV_UI (for its string table), KELV_UM and the English string library in the
// driver folder, and the model caches written by the printer-interface library's own loader. The
// test program's copy of the model table is freed and the common tables cleared afterwards, so
// that what the renderer knows of the models can only come from the caches.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>

#include "device/render_model.h"
#include "device/renderer_state.h"
#include "engine/engine.h"
#include "model/data_file.h"
#include "model/driver_module.h"
#include "model/model_table.h"
#include "model/paper_tables.h"
#include "model/settings_model.h"
#include "model/user_paper_list.h"
#include "support/interface_library.h"
#include "support/sample_driver.h"
#include "support/test_machine.h"

namespace renderer_test {

inline const std::u16string kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
inline const char kCacheFolder[] = "ProgramData/Zurdata/Drv/KELV";

// The printers of the two sample models.
inline constexpr char16_t kColourPrinter[] = u"Colour Printer";
inline constexpr char16_t kSmallPrinter[] = u"Small Printer";

inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

class RendererMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, testing_support::kSampleColourModel, kColourPrinter,
                                                     &error))
        << error;
    ASSERT_TRUE(
        testing_support::InstallSampleDriver(machine_, testing_support::kSampleSmallModel, kSmallPrinter, &error))
        << error;
    driverFolder_ = machine_.host(testing_support::kDriverFolderRelative);
    // The libraries, and the cache folder that the printer set-up creates.
    ASSERT_TRUE(interface_.Install(machine_, {"KELV_UI.DLL", "KELV_UM.DLL", "KELVSENU.DLL"}, &error)) << error;

    // The printer-interface library's loader writes the caches, as at printer installation.
    ASSERT_TRUE(interface_.StartModel());
    LoadModelData(testing_support::kSampleColourModel, NULL, TRUE);
    LoadModelData(testing_support::kSampleSmallModel, NULL, TRUE);
    // Kept to compare with what the renderer reads back.
    CopyMemory(writtenPaperRows_, AllPaperTable, sizeof(AllPaperTable));
    CopyMemory(writtenToneTables_, ToneTables, sizeof(ToneTables));
    FreeModelTable();
    ZeroMemory(AllPaperTable, sizeof(AllPaperTable));
    ZeroMemory(ToneTables, sizeof(ToneTables));

    AttachRenderer(GetModuleHandleW(NULL));
  }

  void TearDown() override {
    SetRenderModelLoadHook(nullptr);
    FreeRenderModelTable();
    DetachRenderer();
    interface_.Stop();
  }

  std::string CachePath(const char* name) const { return machine_.host(std::string(kCacheFolder) + "/" + name); }

  // Opens a printer of the machine; closed by the caller.
  HANDLE OpenSamplePrinter(const char16_t* name) {
    HANDLE printer = NULL;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &printer, nullptr));
    return printer;
  }

  testing_support::TestMachine machine_;
  testing_support::InterfaceLibrary interface_;
  std::string driverFolder_;
  HMODULE& interfaceLibrary_ = interface_.library();
  AllPaperEntry writtenPaperRows_[ALL_PAPER_ROWS];
  ToneTable writtenToneTables_[TONE_TABLE_COUNT];
};

}  // namespace renderer_test
