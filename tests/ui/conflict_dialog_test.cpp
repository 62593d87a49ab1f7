// The conflict dialog: the fixes each conflict calls for, and the dialog itself from the English
// dialog library, answered by the scripted user (accept applies the fixes, cancel changes nothing).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include "conflicts/conflict_check.h"
#include "conflicts/conflict_dialog.h"
#include "controls/control_registration.h"
#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/driver_module.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/sample_models.h"
#include "sheets/sheet_context.h"
#include "support/scoped_env.h"
#include "user/scripted_user.h"

namespace {

using platform::user::ScriptedUser;
using platform::user::ScriptScope;
using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;

class ConflictDialog : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    InstallMachine({"KELV_UI.DLL", "KELVSENU.DLL", "KELVRENU.DLL"});
    if (HasFatalFailure()) return;
    Start();
    // The property sheet the pages live in has registered the list view.
    InitCommonControls();
    dialogs_ = LoadLibraryW((sample_models::kDriverFolder + u"KELVRENU.DLL").c_str());
    ASSERT_NE(dialogs_, nullptr);
    // The dialog's warning picture is a bitmap control of the library's own.
    ASSERT_EQ(RegisterPreviewControls(GetDriverInstance(), dialogs_), 1);
    FreeModelTable();
    LoadModelData(kSampleColourModel, NULL, FALSE);
    LoadModelData(kSampleSmallModel, NULL, FALSE);
  }
  void TearDown() override {
    FreeModelTable();
    if (dialogs_ != NULL) FreeLibrary(dialogs_);
    SampleMachine::TearDown();
  }

  void Open(const char16_t* model) {
    info_ = GetModelInfo(model);
    ASSERT_NE(info_, nullptr);
    ASSERT_EQ(FillDefaultDevmode(&devmode_, info_, u"Printer", model), 1);
    ZeroMemory(&sheet_, sizeof(sheet_));
    sheet_.pdmCurrent = &devmode_;
    sheet_.pPrivate = &devmode_.Private;
    CopyMemory(&sheet_.ModelInfoCopy, info_, sizeof(ModelInfo));
    sheet_.hStringLib = strings_;
    sheet_.hDialogLib = dialogs_;
  }

  int Check(SHORT kind, SHORT value) {
    SetConflictChange(&sheet_, kind, value);
    const DriverDevmode& d = devmode_;
    const SHORT row = GetPaperRowIndex(&sheet_, d.Public.dmPaperSize, static_cast<SHORT>(d.Private.FitOutputPaper));
    return CheckOptionConflicts(NULL, &sheet_, row, d.Public.dmDefaultSource, d.Private.MediaType,
                                d.Public.dmDuplex, d.Private.OutputBin, d.Private.FinishingMode,
                                d.Private.InstalledOptions, d.Private.PaperCheckFlags, d.Private.FinishingFlags);
  }

  HMODULE dialogs_ = NULL;
  ModelInfo* info_ = nullptr;
  DriverDevmode devmode_;
  SheetContext sheet_;
  testing_support::ScopedEnv locale_{"PRINTHOST_LANGID", "0809"};
};

// Masks, kind and the fixes they give; the setting that was just changed is never proposed back.
TEST_F(ConflictDialog, FixesOfEachConflict) {
  struct FixCase {
    const char* name;
    DWORD maskA, maskB;
    SHORT kind, value;
    DWORD fixes;
  };
  const FixCase cases[] = {
      {"bin change on a paper without that bin", 0x8, 0, kChangeOutputBin, 17, kFixPaper},
      {"paper change on a paper without that bin", 0x8, 0, kChangePaperSize, 8, kFixOutputBin},
      {"type-528 feed: the custom size instead of a paper fix", 0x1, 0x1, kChangeSource, 528, 0},
      {"source not allowed, standard paper", 0x1, 0, kChangeMedia, 9, kFixPaper | kFixSourceAuto},
      {"source not allowed, custom paper", 0x1, 0, kChangeMedia, 256, kFixPaper | kFixSourceManual},
      {"exclusive colour options from the job page", 0, 0x10, kChangeZazezIzova, 0, kFixColorDensity},
      {"exclusive colour options from the image page", 0, 0x10, kChangeColorDensity, 0, kFixZazezIzova},
      {"booklet on a paper without duplex, paper change", 0x10, 0, kChangePaperSize, 70, kFixLayout},
      {"booklet on a paper without duplex, other change", 0x10, 0, kChangeBooklet, 1, kFixPaper},
      {"saddle stitch while simplex, duplex change", 0x80000000, 0, kChangeDuplex, 1, kFixFinishingPosition},
      {"saddle stitch while simplex, punch change", 0x80000000, 0, kChangePunch, 0, kFixStaple},
      {"saddle stitch while simplex, other change", 0x80000000, 0, kChangeMedia, 0,
       kFixStaple | kFixFinishingPosition},
      {"cover source not allowed", 0, 0x100, kChangeMedia, 0, kFixPaper | kFixCoverSource},
      {"cover source not allowed, cover source change", 0, 0x100, kChangeCoverSource, 0, kFixPaper},
      {"cover media with duplex", 0, 0x4000, kChangeCoverMedia, 0, kFixDuplex},
  };
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open(kSampleColourModel);
    sheet_.dwConflictMaskA = c.maskA;
    sheet_.dwConflictMaskB = c.maskB;
    SetConflictChange(&sheet_, c.kind, c.value);
    EXPECT_EQ(BuildConflictFixMask(&sheet_), c.fixes) << std::hex << BuildConflictFixMask(&sheet_);
  }
}

// The output-bin fix: face up without a finisher; with one, the finisher bin and face down swap.
TEST_F(ConflictDialog, OutputBinFixFollowsTheFinisher) {
  const struct {
    WORD options;
    SHORT bin, expected;
  } cases[] = {{0, 17, 1}, {kInstalledFinisher, 17, 0}, {kInstalledFinisher, 0, 17}, {kInstalledFinisher, 18, 17}};
  for (const auto& c : cases) {
    Open(kSampleColourModel);
    devmode_.Private.InstalledOptions = c.options;
    devmode_.Private.OutputBin = c.bin;
    ApplyConflictFixes(&sheet_, kFixOutputBin);
    EXPECT_EQ(devmode_.Private.OutputBin, c.expected) << c.options << " " << c.bin;
  }
}

// The type-528 feed with a standard paper: OK chooses the custom size, or leaves fit-to-page.
TEST_F(ConflictDialog, TypeFeedFixChoosesTheCustomSize) {
  Open(kSampleColourModel);
  sheet_.dwConflictMaskA = 0x1;
  sheet_.dwConflictMaskB = 0x1;
  SetConflictChange(&sheet_, kChangeSource, 528);
  ApplyConflictFixes(&sheet_, BuildConflictFixMask(&sheet_));
  EXPECT_EQ(devmode_.Public.dmPaperSize, 256);
  SHORT width = 0, length = 0;
  GetModelPaperSize(info_, FindModelPaperIndex(info_, 256), &width, &length);
  EXPECT_EQ(devmode_.Public.dmPaperWidth, width);
  EXPECT_EQ(devmode_.Public.dmPaperLength, length);

  Open(kSampleColourModel);
  devmode_.Private.FitFlags = kFitToPage;
  sheet_.dwConflictMaskA = 0x1;
  sheet_.dwConflictMaskB = 0x1;
  SetConflictChange(&sheet_, kChangeSource, 528);
  ApplyConflictFixes(&sheet_, BuildConflictFixMask(&sheet_));
  EXPECT_EQ(devmode_.Public.dmPaperSize, 9);
  EXPECT_EQ(devmode_.Private.FitFlags & kFitToPage, 0u);
}

// A duplex change on a paper without duplex: the dialog proposes the default paper. Accepting
// writes it; cancelling leaves the device mode as it was.
TEST_F(ConflictDialog, AcceptAppliesTheFixesAndCancelKeepsTheSettings) {
  const std::string png = machine_.host("conflict.png");
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "cancel");
    Open(kSampleColourModel);
    devmode_.Public.dmPaperSize = 70;
    devmode_.Public.dmDuplex = 2;
    DriverDevmode before = devmode_;
    ScriptedUser script;
    if (accept) script.Paint(png).Click(IDOK);
    else script.Click(IDCANCEL);
    ScriptScope scope(script);
    const int result = Check(kChangeDuplex, 2);
    EXPECT_FALSE(script.failed()) << script.failure();
    EXPECT_EQ(sheet_.dwConflictMaskA, kConflictDuplexPaper);
    EXPECT_EQ(ConflictFixMask, kFixPaper);
    if (accept) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(devmode_.Public.dmPaperSize, 9);  // the default paper, A4
      EXPECT_EQ(devmode_.Public.dmDuplex, 2);     // the change that was asked for stays
      SHORT width = 0, length = 0;
      GetModelPaperSize(info_, info_->PaperOrder, &width, &length);
      EXPECT_EQ(devmode_.Public.dmPaperWidth, width);
    } else {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(std::memcmp(&before, &devmode_, sizeof(devmode_)), 0);
    }
  }
  EXPECT_TRUE(testing_support::TestMachine::ReadFile(png).size() > 0);
  // Kept for a look at the dialog.
  std::string copy = std::string(testing_support::BinaryDir()) + "/conflict_dialog.png";
  testing_support::TestMachine::WriteFile(copy, testing_support::TestMachine::ReadFile(png));
}

// Without the template the dialog cannot be shown, and the change counts as refused.
TEST_F(ConflictDialog, MissingTemplateRefusesTheChange) {
  Open(kSampleColourModel);
  sheet_.hDialogLib = strings_;
  devmode_.Public.dmPaperSize = 70;
  devmode_.Public.dmDuplex = 2;
  ScriptedUser script;
  ScriptScope scope(script);
  EXPECT_EQ(Check(kChangeDuplex, 2), 0);
  EXPECT_EQ(devmode_.Public.dmPaperSize, 70);
}

}  // namespace
