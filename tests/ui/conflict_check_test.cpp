// The settings-conflict checker on the two sample models: proposed changes and the conflicts
// they give, the silent fixes, the source size ranges and the cover fold.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "conflicts/conflict_check.h"
#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/source_queries.h"
#include "model/sample_models.h"
#include "sheets/sheet_context.h"
#include "support/scoped_env.h"

namespace {

using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;

class ConflictCheck : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    Start();
    FreeModelTable();
    LoadModelData(kSampleColourModel, NULL, FALSE);
    LoadModelData(kSampleSmallModel, NULL, FALSE);
  }
  void TearDown() override {
    FreeModelTable();
    SampleMachine::TearDown();
  }

  // A sheet on the model's default device mode; no dialog library, so a conflict ends in 0.
  void Open(const char16_t* model) {
    info_ = GetModelInfo(model);
    ASSERT_NE(info_, nullptr);
    ASSERT_EQ(FillDefaultDevmode(&devmode_, info_, u"Printer", model), 1);
    ZeroMemory(&sheet_, sizeof(sheet_));
    sheet_.pdmCurrent = &devmode_;
    sheet_.pPrivate = &devmode_.Private;
    CopyMemory(&sheet_.ModelInfoCopy, info_, sizeof(ModelInfo));
    sheet_.hStringLib = strings_;
  }

  // Checks the device mode as it stands with the change kind and value.
  int Check(SHORT kind, SHORT value, WORD source = 0) {
    SetConflictChange(&sheet_, kind, value);
    const DriverDevmode& d = devmode_;
    const SHORT row = GetPaperRowIndex(&sheet_, d.Public.dmPaperSize, static_cast<SHORT>(d.Private.FitOutputPaper));
    return CheckOptionConflicts(NULL, &sheet_, row, source != 0 ? source : d.Public.dmDefaultSource, d.Private.MediaType,
                                d.Public.dmDuplex, d.Private.OutputBin, d.Private.FinishingMode,
                                d.Private.InstalledOptions, d.Private.PaperCheckFlags, d.Private.FinishingFlags);
  }

  ModelInfo* info_ = nullptr;
  DriverDevmode devmode_;
  SheetContext sheet_;
  testing_support::ScopedEnv locale_{"PRINTHOST_LANGID", "0809"};
};

// One proposed change: what the page has written into the device mode, the change kind and
// value, and the conflicts the checker must find. `source` overrides the source argument (the
// cover pages pass the cover source). Without a dialog library a conflict returns 0.
struct ConflictCase {
  const char* name;
  const char16_t* model;
  std::function<void(DriverDevmode&)> propose;
  SHORT kind;
  SHORT value;
  DWORD maskA;
  DWORD maskB;
  WORD source = 0;
};

void Paper(DriverDevmode& d, SHORT id) { d.Public.dmPaperSize = id; }

const ConflictCase kCases[] = {
    // Colour model: A3 printer, manual feed takes duplex, finisher installed.
    {"defaults", kSampleColourModel, [](DriverDevmode&) {}, kChangeSource, 7, 0, 0},
    {"duplex on a paper without duplex", kSampleColourModel,
     [](DriverDevmode& d) { Paper(d, 70); d.Public.dmDuplex = 2; }, kChangeDuplex, 2, kConflictDuplexPaper, 0},
    {"source 258 on any paper", kSampleColourModel,
     [](DriverDevmode& d) { d.Public.dmDefaultSource = 258; }, kChangeSource, 258,
     kConflictSource | kConflictSourceMedia, 0},
    {"booklet on a paper without duplex", kSampleColourModel,
     [](DriverDevmode& d) { Paper(d, 70); d.Private.FinishingMode = 1; }, kChangeBooklet, 1, kConflictBookletPaper, 0},
    {"poster on the custom size", kSampleColourModel,
     [](DriverDevmode& d) { Paper(d, 256); d.Private.CustomWidth = 2000; d.Private.CustomLength = 2800;
                            d.Private.FinishingMode = 2; }, kChangePoster, 2, kConflictPosterCustom, 0},
    {"poster with stapling", kSampleColourModel,
     [](DriverDevmode& d) { d.Private.FinishingMode = 2; d.Private.FinishingFlags = 0x21; d.Private.OutputBin = 17; },
     kChangePoster, 2, kConflictPosterFinishing, 0},
    {"punching a paper that cannot be punched", kSampleColourModel,
     [](DriverDevmode& d) { Paper(d, 70); d.Private.FinishingFlags = 0x120000; }, kChangePunch, 0, kConflictPunchPaper, 0},
    {"booklet with a staple position", kSampleColourModel,
     [](DriverDevmode& d) { d.Private.FinishingMode = 1; d.Private.FinishingFlags = 0x21; d.Private.OutputBin = 17; },
     kChangeBooklet, 1, kConflictBookletStaple, 0},
    {"saddle stitch while simplex", kSampleColourModel,
     [](DriverDevmode& d) { d.Private.FinishingFlags = 0x1001; d.Private.OutputBin = 17; }, kChangeStaple, 0,
     kConflictSaddle, 0},
    {"one staple at binding position 0", kSampleColourModel,
     [](DriverDevmode& d) { d.Private.FinishingFlags = 0x21; d.Private.StaplePosition = 1;
                            d.Private.FinishingPosition = 0; d.Private.OutputBin = 17; },
     kChangeStaple, 1, kConflictSaddle, 0},
    {"cover from source 258 while the media changes", kSampleColourModel,
     [](DriverDevmode& d) { d.Private.CoverPrint = 1; d.Private.CoverSource = 258; }, kChangeMedia, 0, 0,
     0x100 | 0x400},
    {"cover change checks the cover values folded", kSampleColourModel,
     [](DriverDevmode& d) { d.Private.CoverPrint = 1; d.Private.CoverSource = 258; }, kChangeCoverSource, 258, 0,
     0x100 | 0x400, 258},
    {"a custom size too small for the finisher bin", kSampleColourModel,
     [](DriverDevmode& d) { Paper(d, 256); d.Public.dmPaperWidth = 900; d.Public.dmPaperLength = 1400;
                            d.Private.OutputBin = 17; }, kChangeOutputBin, 17, kConflictFinisherSize, 0},
    // Small model: no finisher, no A3, manual feed without duplex, duplex on by default.
    {"manual feed with duplex", kSampleSmallModel,
     [](DriverDevmode& d) { d.Public.dmDefaultSource = 4; }, kChangeSource, 4, kConflictManualDuplex, 0},
    {"finisher bin without a finisher", kSampleSmallModel,
     [](DriverDevmode& d) { d.Private.OutputBin = 17; }, kChangeOutputBin, 17, kConflictBinPaper | kConflictBinMedia, 0},
    {"type-528 feed with a standard paper", kSampleSmallModel,
     [](DriverDevmode& d) { d.Public.dmDefaultSource = 528; }, kChangeSource, 528,
     kConflictSource | kConflictManualDuplex, kConflictBTypeFeedPaper},
    {"envelope with transparency", kSampleSmallModel,
     [](DriverDevmode& d) { Paper(d, 27); d.Public.dmDuplex = 1; d.Private.MediaType = 6; }, kChangeMedia, 6,
     kConflictEnvelopeMedia | kConflictBinPaper, 0},
    {"custom size below tray 1's width", kSampleSmallModel,
     [](DriverDevmode& d) { Paper(d, 256); d.Private.CustomWidth = 1000; d.Private.CustomLength = 2000;
                            d.Public.dmDefaultSource = 1; }, kChangeSource, 1, kConflictSource, 0},
    {"custom size inside tray 1's range", kSampleSmallModel,
     [](DriverDevmode& d) { Paper(d, 256); d.Private.CustomWidth = 1050; d.Private.CustomLength = 2000;
                            d.Public.dmDefaultSource = 1; }, kChangeSource, 1, 0, 0},
};

TEST_F(ConflictCheck, ProposedChangesGiveTheirConflicts) {
  for (const ConflictCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Open(c.model);
    c.propose(devmode_);
    const int result = Check(c.kind, c.value, c.source);
    EXPECT_EQ(sheet_.dwConflictMaskA, c.maskA) << std::hex << sheet_.dwConflictMaskA;
    EXPECT_EQ(sheet_.dwConflictMaskB, c.maskB) << std::hex << sheet_.dwConflictMaskB;
    // No dialog library: a conflict cannot be shown and counts as refused.
    EXPECT_EQ(result, c.maskA == 0 && c.maskB == 0 ? 1 : 0);
  }
}

// A finishing choice sends the job to a bin the finishing cannot use: the output bin page drops
// the finishing, any other page moves the output to the shift bin; neither opens the dialog.
TEST_F(ConflictCheck, FinishingOnAPlainBinIsResolvedSilently) {
  Open(kSampleColourModel);
  devmode_.Private.OutputBin = 1;
  devmode_.Private.FinishingFlags = 0x21;
  devmode_.Private.StaplePosition = 1;
  devmode_.Private.FinishingPosition = 1;
  EXPECT_EQ(Check(kChangeStaple, 1), 1);
  EXPECT_EQ(devmode_.Private.OutputBin, 18);
  EXPECT_EQ(devmode_.Private.FinishingFlags, 0x21u);

  Open(kSampleColourModel);
  devmode_.Private.OutputBin = 1;
  devmode_.Private.FinishingFlags = 0x21;
  devmode_.Private.StaplePosition = 1;
  devmode_.Private.FinishingPosition = 1;
  devmode_.Private.PunchHoles = 2;
  EXPECT_EQ(Check(kChangeOutputBin, 1), 1);
  EXPECT_EQ(devmode_.Private.OutputBin, 1);
  EXPECT_EQ(devmode_.Private.FinishingFlags, 0x1u);
  EXPECT_EQ(devmode_.Private.StaplePosition, 0);
  EXPECT_EQ(devmode_.Private.PunchHoles, 0);
}

TEST_F(ConflictCheck, SourceSizeRanges) {
  struct SizeCase {
    const char16_t* model;
    SHORT width, length;
    WORD source;
    int unit;
    bool fit;
    int expected;
  };
  const SizeCase cases[] = {
      {kSampleSmallModel, 1049, 2000, 1, 1, false, 1},   // 4.13 inches counts as 105 mm
      {kSampleSmallModel, 1049, 2000, 1, 0, false, 0},   // 104.9 mm is too narrow
      {kSampleSmallModel, 1050, 1479, 1, 0, true, 1},    // fit-to-page rounds the length up
      {kSampleSmallModel, 1050, 1479, 1, 0, false, 0},
      {kSampleSmallModel, 2159, 3556, 1, 0, false, 1},
      {kSampleSmallModel, 2160, 3556, 1, 0, false, 0},
      {kSampleSmallModel, 1479, 2100, 259, 0, false, 0}, // other trays start at 148 x 210 mm
      {kSampleSmallModel, 1480, 2100, 259, 0, false, 1},
      {kSampleColourModel, 1000, 1480, 259, 0, false, 1},  // A3 printers: 100 x 148 to 328 x 457.2 mm
      {kSampleColourModel, 3280, 4572, 1, 0, false, 1},
      {kSampleColourModel, 3281, 4572, 1, 0, false, 0},
      {kSampleColourModel, 999, 1480, 1, 0, false, 0},
  };
  for (const SizeCase& c : cases) {
    Open(c.model);
    devmode_.Private.FitFlags = c.fit ? kFitToPage : 0;
    EXPECT_EQ(IsSizeWithinSourceLimits(&sheet_, c.width, c.length, c.source, c.unit), c.expected)
        << c.width << " x " << c.length << " source " << c.source << " unit " << c.unit;
  }
}

TEST_F(ConflictCheck, CoverFoldMovesEachCoverBit) {
  DWORD a = 0;
  DWORD b = 0;
  FoldCoverConflicts(0x1 | 0x2 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x10000 | 0x1000000 | 0x8,
                     0x2 | 0x4 | 0x8 | 0x80 | 0x10, &a, &b);
  EXPECT_EQ(a, 0x8u);  // no cover counterpart: stays
  EXPECT_EQ(b, 0x100u | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x40000 |
                   0x80000 | 0x100000 | 0x200000 | 0x400000 | 0x10);
}

TEST_F(ConflictCheck, ExclusiveColourOptions) {
  Open(kSampleColourModel);
  EXPECT_EQ(CheckExclusiveOptions(NULL, &sheet_, 1, 0), 1);
  EXPECT_EQ(sheet_.dwConflictMaskB, 0u);
  EXPECT_EQ(CheckExclusiveOptions(NULL, &sheet_, 1, 1), 0);
  EXPECT_EQ(sheet_.dwConflictMaskA, 0u);
  EXPECT_EQ(sheet_.dwConflictMaskB, kConflictBExclusiveColor);
}

TEST_F(ConflictCheck, PaperRowOfLongUserAndFitPapers) {
  Open(kSampleColourModel);
  EXPECT_EQ(GetPaperRowIndex(&sheet_, 620, 8), FindModelPaperIndex(info_, 278));
  EXPECT_EQ(GetPaperRowIndex(&sheet_, 400, 8), FindModelPaperIndex(info_, 256));
  EXPECT_EQ(GetPaperRowIndex(&sheet_, 999, 0), FindModelPaperIndex(info_, 256));
  EXPECT_EQ(GetPaperRowIndex(&sheet_, 42, 0), static_cast<SHORT>(info_->PaperOrder));
  devmode_.Private.FitFlags = kFitToPage;
  EXPECT_EQ(GetPaperRowIndex(&sheet_, 9, 8), FindModelPaperIndex(info_, 8));
  EXPECT_EQ(GetPaperRowIndex(&sheet_, 278, 8), FindModelPaperIndex(info_, 278));
}

}  // namespace
