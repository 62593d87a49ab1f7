// The rules between dependent settings, called on their own as the pages call them: the private
// block's validation in both builds, the derived colour words, collation, the long-paper reset,
// the colour-management defaults and the poster tiling direction.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "model/devmode_fixture.h"
#include "model/devmode_validate.h"
#include "model/paper_queries.h"

namespace {

using devmode_testing::BuildName;
using devmode_testing::CallerDevmode;
using devmode_testing::kBuilds;
using devmode_testing::kSampleColourModel;
using devmode_testing::kSampleSmallModel;

class DevmodeValidate : public devmode_testing::DevmodeMachine {
 protected:
  void Validate(DriverDevmode* d, DevmodeBuild build) {
    if (build == DEVMODE_BUILD_INTERFACE)
      ValidatePrivateDevmode(d, &d->Private);
    else
      ValidateRenderPrivateDevmode(d, &d->Private);
  }
};

// One change to the colour model's defaults, validated, and what must hold after it.
struct ValidateCase {
  const char* name;
  void (*change)(DriverDevmode& d);
  void (*check)(const DriverDevmode& d, DevmodeBuild build);
};

const ValidateCase kValidateCases[] = {
    {"validation-code words",
     [](DriverDevmode& d) {
       d.Private.ValCode = 2;
       d.Private.ValCodeDensity = 17;
       d.Private.ValCodeOffLev = 3;
       d.Private.ValCodeAnswer = -1;
       d.Private.ValCodeCustom3 = 1;
     },
     [](const DriverDevmode& d, DevmodeBuild) {
       EXPECT_EQ(d.Private.ValCode, 0);
       EXPECT_EQ(d.Private.ValCodeDensity, 8);
       EXPECT_EQ(d.Private.ValCodeOffLev, 0);
       EXPECT_EQ(d.Private.ValCodeAnswer, 0);
       EXPECT_EQ(d.Private.ValCodeCustom3, 1);
     }},
    {"super-long words",
     [](DriverDevmode& d) {
       d.Private.CMYDensity = 15;
       d.Private.PaperCut = 2;
       d.Private.SLPPrtMode = 2;
       d.Private.SLPAdjMode = 3;
       d.Private.SLPStart = 40000;
       d.Private.SLPCut = -1;
       d.Private.EffSLPStart = -31576;
       d.Private.EffSLPCut = 32768;
       d.Private.EffPaperCut = 5;
     },
     [](const DriverDevmode& d, DevmodeBuild) {
       EXPECT_EQ(d.Private.CMYDensity, 0);
       EXPECT_EQ(d.Private.PaperCut, 1);
       EXPECT_EQ(d.Private.SLPPrtMode, 0);
       EXPECT_EQ(d.Private.SLPAdjMode, 0);
       EXPECT_EQ(d.Private.SLPStart, 0);
       EXPECT_EQ(d.Private.SLPCut, 0);
       EXPECT_EQ(d.Private.EffSLPStart, 0);
       EXPECT_EQ(d.Private.EffSLPCut, 0);
       EXPECT_EQ(d.Private.EffPaperCut, 1);
     }},
    {"the values in force on the long paper come from the user's values in the interface",
     [](DriverDevmode& d) {
       d.Public.dmPaperSize = 278;
       d.Private.PaperCut = 0;
       d.Private.SLPPrtMode = 1;
       d.Private.SLPStart = -300;
       d.Private.SuperLongWidthThou = 5000;
       d.Private.EffSLPPrtMode = 0;
       d.Private.EffSLPStart = 77;
     },
     [](const DriverDevmode& d, DevmodeBuild build) {
       if (build == DEVMODE_BUILD_INTERFACE) {
         EXPECT_EQ(d.Private.EffPaperCut, 0);
         EXPECT_EQ(d.Private.EffSLPPrtMode, 1);
         EXPECT_EQ(d.Private.EffSLPStart, -300);
         EXPECT_EQ(d.Private.EffWidthThou, 5000);
       } else {  // they travel in the device mode
         EXPECT_EQ(d.Private.EffSLPPrtMode, 0);
         EXPECT_EQ(d.Private.EffSLPStart, 77);
       }
     }},
    {"on other papers the values in force stay",
     [](DriverDevmode& d) {
       d.Private.SLPPrtMode = 1;
       d.Private.EffSLPPrtMode = 0;
     },
     [](const DriverDevmode& d, DevmodeBuild) { EXPECT_EQ(d.Private.EffSLPPrtMode, 0); }},
    {"authentication words and texts",
     [](DriverDevmode& d) {
       d.Private.UAUseWinLogin = 2;
       d.Private.UALoginOption = -1;
       for (WCHAR& c : d.Private.UAUserName) c = u'u';
       d.Private.CustomSizeMaxNum = 201;
       d.Private.FixWMK = 2;
       d.Private.Reserved2570 = 2;
     },
     [](const DriverDevmode& d, DevmodeBuild) {
       EXPECT_EQ(d.Private.UAUseWinLogin, 0);
       EXPECT_EQ(d.Private.UALoginOption, 0);
       EXPECT_EQ(std::u16string(d.Private.UAUserName), std::u16string(255, u'u'));
       EXPECT_EQ(d.Private.CustomSizeMaxNum, 32);
       EXPECT_EQ(d.Private.FixWMK, 0);
       EXPECT_EQ(d.Private.Reserved2570, 1);
     }},
    {"the job type reset",
     [](DriverDevmode& d) {
       d.Private.JobTypeReset = 1;
       d.Private.JobType = 2;
       d.Private.JobTypeOption = 0xF;
       d.Private.InstalledOptions = 0xF;
     },
     [](const DriverDevmode& d, DevmodeBuild) {
       EXPECT_EQ(d.Private.JobTypeReset, 0);
       EXPECT_EQ(d.Private.JobType, 0);
       EXPECT_EQ(d.Private.JobTypeOption, 0xBu);
       EXPECT_EQ(d.Private.InstalledOptions, 0xB);
     }},
    {"font alias and pattern size follow the model in the interface",
     [](DriverDevmode& d) {
       d.Private.DisableFontAlias = 5;
       d.Private.PatternSize = 9;
       d.Private.ManualDuplex = 3;
     },
     [](const DriverDevmode& d, DevmodeBuild build) {
       EXPECT_EQ(d.Private.DisableFontAlias, build == DEVMODE_BUILD_INTERFACE ? 0u : 5u);
       EXPECT_EQ(d.Private.PatternSize, build == DEVMODE_BUILD_INTERFACE ? 1 : 9);
       EXPECT_EQ(d.Private.ManualDuplex, 0);
     }},
    {"a long paper resets the layout",
     [](DriverDevmode& d) {
       d.Public.dmPaperSize = 278;
       d.Private.FinishingMode = 2;
       d.Private.NupColumns = 4;
       d.Private.BindingEdgeBooklet = 3;
       d.Public.dmScale = 60;
       d.Public.dmFields |= DM_SCALE;
     },
     [](const DriverDevmode& d, DevmodeBuild) {
       EXPECT_EQ(d.Private.FinishingMode, 0);
       EXPECT_EQ(d.Private.NupColumns, 1);
       EXPECT_EQ(d.Private.BindingEdgeBooklet, 0);
       EXPECT_EQ(d.Public.dmScale, 100);
       EXPECT_EQ(d.Public.dmFields & DM_SCALE, 0u);
     }},
};

TEST_F(DevmodeValidate, PrivateBlockInBothBuilds) {
  for (const ValidateCase& c : kValidateCases) {
    for (DevmodeBuild build : kBuilds) {
      SCOPED_TRACE(std::string(c.name) + ", " + BuildName(build));
      DriverDevmode d = Defaults(kSampleColourModel, build);
      c.change(d);
      Validate(&d, build);
      c.check(d, build);
    }
  }
}

TEST_F(DevmodeValidate, TheCutIsForcedWhenTheModelCannotCutUncollatedJobs) {
  ModelRecord* record = Record(kSampleColourModel);
  record->Defaults.UDSLP_Cut_Disabled = 1;
  DriverDevmode d = Defaults(kSampleColourModel);
  d.Public.dmPaperSize = 278;
  d.Private.PaperCut = 0;
  d.Private.Collate = 0;
  d.Private.DetailFlags &= ~0x10;
  ValidatePrivateDevmode(&d, &d.Private);
  EXPECT_EQ(d.Private.EffPaperCut, 1);
  d.Private.Collate = 1;  // collated jobs can be left uncut
  ValidatePrivateDevmode(&d, &d.Private);
  EXPECT_EQ(d.Private.EffPaperCut, 0);
  // With printer collation the public collate word counts.
  d.Private.DetailFlags |= 0x10;
  d.Public.dmCollate = 0;
  ValidatePrivateDevmode(&d, &d.Private);
  EXPECT_EQ(d.Private.EffPaperCut, 1);
}

TEST_F(DevmodeValidate, UnknownModelRunsOnlyTheRangeChecks) {
  DriverDevmode d = Defaults(kSampleColourModel);
  lstrcpyW(d.Private.ModelName, u"KELV Colour 9999 PCL");
  d.Private.ValCodeDensity = 40;
  d.Private.OutputBin = 18;
  d.Private.FinishingFlags = 1;
  d.Private.MediaType = 7;
  for (DevmodeBuild build : kBuilds) {
    Validate(&d, build);
    EXPECT_EQ(d.Private.ValCodeDensity, 8);
    EXPECT_EQ(d.Private.OutputBin, 18);
    EXPECT_EQ(d.Private.FinishingFlags, 1u);
  }
  ValidatePrivateDevmode(nullptr, &d.Private);
  ValidatePrivateDevmode(&d, nullptr);
}

// The derived colour words: (ColorMode, ColorKind, Halftone, ColorSubMode, ColorOptionFlags,
// BlackFinish before; the model's UDBlackFinish and UDAutoColorBkMode) and the result.
struct ColourFinishCase {
  const char* name;
  SHORT colorMode, colorKind, halftone, subMode;
  WORD options;
  SHORT blackBefore;
  SHORT modelBlackFinish, modelAutoBlack;
  SHORT fineScreen, blackFinish, blackGenerate, textBlack2;
};

const ColourFinishCase kColourFinish[] = {
    {"process black", 1, 1, 0, 0, 0x1, 0, 0, 0, 0, 1, 1, 0},
    {"process black with text black 2", 1, 1, 0, 1, 0x1001, 0, 0, 0, 0, 1, 1, 1},
    {"text black 2 needs colour sub-mode 1", 1, 1, 0, 0, 0x1001, 0, 0, 0, 0, 1, 1, 0},
    {"true black", 1, 1, 0, 0, 0x4, 1, 0, 0, 0, 0, 3, 0},
    {"choice 2 keeps composite black", 1, 1, 0, 0, 0x2, 0, 0, 0, 0, 1, 0, 0},
    {"no choice leaves the black finish", 1, 1, 0, 0, 0x0, 0, 0, 0, 0, 0, 0, 0},
    {"halftone 2: fine screen, choice 1 taken as 2", 1, 1, 2, 0, 0x1, 0, 0, 0, 1, 1, 0, 0},
    {"fine screen bit with choice 1", 1, 1, 0, 0, 0x101, 0, 0, 0, 1, 1, 0, 0},
    {"colour sub-mode 2 is process black", 1, 1, 0, 2, 0x4, 0, 0, 0, 0, 1, 3, 0},
    {"automatic colour: the model's true black", 1, 0, 0, 0, 0x1, 1, 2, 0, 0, 0, 3, 0},
    {"automatic colour: the model's composite black", 0, 1, 0, 0, 0x4, 0, 1, 0, 0, 1, 0, 0},
    {"automatic colour: text black 2 by the model", 1, 0, 0, 0, 0x1000, 0, 0, 1, 0, 1, 1, 1},
    {"grey: no text black 2", 0, 0, 0, 0, 0x1000, 0, 0, 1, 0, 1, 1, 0},
    {"bit 5 forces true black", 1, 1, 0, 0, 0x21, 0, 0, 0, 0, 0, 1, 0},
    {"bit 4 forces black finish 2", 1, 1, 0, 0, 0x31, 0, 0, 0, 0, 2, 1, 0},
};

TEST(DevmodeColourFinish, DerivedWordsFromTheColourOptions) {
  for (const ColourFinishCase& c : kColourFinish) {
    SCOPED_TRACE(c.name);
    ModelDefaults md;
    std::memset(&md, 0, sizeof(md));
    md.UDBlackFinish = c.modelBlackFinish;
    md.UDAutoColorBkMode = c.modelAutoBlack;
    PrivateDevmode p;
    std::memset(&p, 0, sizeof(p));
    p.ColorMode = c.colorMode;
    p.ColorKind = c.colorKind;
    p.Halftone = c.halftone;
    p.ColorSubMode = c.subMode;
    p.ColorOptionFlags = c.options;
    p.BlackFinish = c.blackBefore;
    p.TextBlackMode2 = 1;
    UpdateDevmodeColorFinishFor(&p, &md);
    EXPECT_EQ(p.FineScreen, c.fineScreen);
    EXPECT_EQ(p.BlackFinish, c.blackFinish);
    EXPECT_EQ(p.BlackGenerateMode, c.blackGenerate);
    EXPECT_EQ(p.TextBlackMode2, c.textBlack2);
    EXPECT_EQ(p.ColorOptionFlags, c.options);  // the options themselves are not changed
  }
  // Without the model's defaults the automatic treatment is composite black.
  PrivateDevmode p;
  std::memset(&p, 0, sizeof(p));
  p.ColorOptionFlags = 0x4;
  UpdateDevmodeColorFinishFor(&p, nullptr);
  EXPECT_EQ(p.BlackFinish, 1);
  EXPECT_EQ(p.BlackGenerateMode, 1);
  UpdateDevmodeColorFinish(nullptr);
}

TEST_F(DevmodeValidate, DerivedWordsAndCollationFindTheModelByName) {
  Record(kSampleColourModel)->Defaults.UDBlackFinish = 2;
  Record(kSampleColourModel)->Defaults.UDCollateStyle = 1;
  DriverDevmode d = Defaults(kSampleColourModel);
  d.Private.ColorKind = 0;
  UpdateDevmodeColorFinish(&d.Private);
  EXPECT_EQ(d.Private.BlackFinish, 0);
  EXPECT_EQ(d.Private.BlackGenerateMode, 3);
  d.Private.Collate = 0;
  d.Private.DetailFlags |= 0x10;
  d.Public.dmCollate = 1;
  UpdateDevmodeCollate(&d);
  EXPECT_EQ(d.Public.dmFields & DM_COLLATE, 0u);
  EXPECT_EQ(d.Public.dmCollate, 0);
  // A device mode of a model the table does not know collates as asked.
  lstrcpyW(d.Private.ModelName, u"KELV Colour 9999 PCL");
  UpdateDevmodeCollate(&d);
  EXPECT_NE(d.Public.dmFields & DM_COLLATE, 0u);
  UpdateDevmodeCollate(nullptr);
}

TEST_F(DevmodeValidate, ResetForLongPaperOnlyOnLongPapers) {
  ModelInfo* info = Model(kSampleColourModel);
  DriverDevmode d = Defaults(kSampleColourModel);
  d.Private.FinishingMode = 1;
  d.Private.PagesPerSheet = 4;
  DriverDevmode before = d;
  ResetForLongPaper(&d, info);  // A4
  EXPECT_EQ(std::memcmp(&d, &before, sizeof(d)), 0);
  d.Public.dmPaperSize = 0;  // no paper at all
  ResetForLongPaper(&d, info);
  EXPECT_EQ(d.Private.FinishingMode, 1);
  d.Public.dmPaperSize = 278;
  ResetForLongPaper(&d, info);
  EXPECT_EQ(d.Private.FinishingMode, 0);
  EXPECT_EQ(d.Private.PagesPerSheet, 1);
  ResetForLongPaper(nullptr, info);
  ResetForLongPaper(&d, nullptr);
}

TEST_F(DevmodeValidate, ColourManagementReadsOnlyWhatTheDeviceModeHolds) {
  ModelRecord* record = Record(kSampleColourModel);
  record->Defaults.UDICMMethod = 3;
  record->Defaults.UDICMIntent = 2;
  ModelInfo* info = Model(kSampleColourModel);
  DriverDevmode cur = Defaults(kSampleColourModel);
  cur.Private.ColorMode = 1;
  cur.Private.ColorSubMode = 0;
  cur.Private.ColorAdjustMode = 2;
  // Without a device mode the settings of cur decide.
  ApplyIcmDefaults(&cur, nullptr, info);
  EXPECT_EQ(cur.Public.dmICMMethod, 3u);
  EXPECT_EQ(cur.Public.dmICMIntent, 2u);
  // A device mode whose private part ends before the colour words: they count as zero.
  DriverDevmode source = cur;
  CallerDevmode shortIn(source, 220, 600);
  ApplyIcmDefaults(&cur, shortIn.devmode(), info);
  EXPECT_EQ(cur.Public.dmICMMethod, 0u);
  EXPECT_EQ(cur.Public.dmFields & (DM_ICMMETHOD | DM_ICMINTENT), 0u);
  // One that holds them.
  CallerDevmode fullIn(source, 220, 4136);
  ApplyIcmDefaults(&cur, fullIn.devmode(), info);
  EXPECT_EQ(cur.Public.dmICMMethod, 3u);
  // The model decides: without a method nothing is set.
  record->Defaults.UDICMMethod = 0;
  ApplyIcmDefaults(&cur, fullIn.devmode(), info);
  EXPECT_EQ(cur.Public.dmICMMethod, 0u);
  // No record: nothing changes.
  cur.Public.dmICMMethod = 9;
  ApplyIcmDefaults(&cur, fullIn.devmode(), nullptr);
  EXPECT_EQ(cur.Public.dmICMMethod, 9u);
}

// The poster tiling direction on the colour model. A4's printable extent is 2380 x 3407 in
// portrait and 3407 x 2380 in landscape (1/300 inch); sizes in 0.1 mm become (v * 3000 + 1270) /
// 2540, so 4000 x 1000 is 4724 x 1181.
struct RotationCase {
  const char* name;
  SHORT paper, width, length, orientation;
  DWORD posterFlags;
  LONG columns, rows, overlap;
  DWORD fitFlags;
  LONG fitPaper;
  SHORT interface, renderer;
};

const RotationCase kRotations[] = {
    // s1 = min(100, 200) = 100, s2 = min(69, 286) = 69: not s1 < s2.
    {"two columns on portrait A4", 9, 2100, 2970, 1, 0x1, 2, 1, 0, 0, 0, 1, 1},
    // s1 = min(200, 100) = 100, s2 = min(139, 143) = 139.
    {"two rows on portrait A4", 9, 2100, 2970, 1, 0x1, 1, 2, 0, 0, 0, 2, 2},
    // a = 2380, b = 3407 again: s1 = min(69, 286) = 69, s2 = min(100, 200) = 100.
    {"two columns on landscape A4", 9, 2100, 2970, 2, 0x1, 2, 1, 0, 0, 0, 2, 2},
    // Overlap 100 (118 dots): s1 = min(196, 195) = 195, s2 = min(136, 281) = 136.
    {"two by two with overlap", 9, 2100, 2970, 1, 0x1, 2, 2, 100, 0, 0, 1, 1},
    // Fitted on a wide custom size: s1 = min(34, 396) = 34, s2 = min(138, 99) = 99.
    {"two columns fitted on a wide custom page", 9, 4000, 1000, 1, 0x1, 2, 1, 0, 1, 256, 2, 2},
    // The custom size by its own extent: 2480 x 3508; s1 = min(200, 100), s2 = min(141, 141).
    {"two rows on a custom page", 256, 2100, 2970, 1, 0x1, 1, 2, 0, 0, 0, 2, 2},
    // An unlisted paper: the default row's extent in the interface (as two rows on A4), its own
    // size (4724 x 1181) in the renderer: s1 = min(200, 100) = 100, s2 = min(800, 25) = 25.
    {"two rows on an unlisted paper", 300, 4000, 1000, 1, 0x1, 1, 2, 0, 0, 0, 2, 1},
    {"fixed portrait direction", 9, 2100, 2970, 1, 0x2, 1, 2, 0, 0, 0, 1, 1},
    {"fixed landscape direction", 9, 2100, 2970, 1, 0x0, 2, 1, 0, 0, 0, 2, 2},
    // A page without extent cannot be compared: the neutral direction, no division by zero.
    {"custom page of no width", 256, 0, 2970, 1, 0x1, 2, 1, 0, 0, 0, 1, 1},
    {"custom page of no length", 256, 2100, 0, 2, 0x1, 2, 1, 0, 0, 0, 1, 1},
    // Zero columns and rows are kept by the merge; the test still divides by the page only.
    {"no columns or rows", 9, 2100, 2970, 1, 0x1, 0, 0, 0, 0, 0, 1, 1},
    // Grids beyond any poster do not overflow.
    {"a huge grid", 9, 2100, 2970, 1, 0x1, 0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 2, 2},
};

TEST_F(DevmodeValidate, PosterTilingDirection) {
  ModelInfo* info = Model(kSampleColourModel);
  SHORT width = 0, length = 0;
  ASSERT_EQ(GetPaperPrintableExtent(info, FindModelPaperIndex(info, 9), 1, &width, &length), 1);
  ASSERT_EQ(width, 2380);
  ASSERT_EQ(length, 3407);
  for (const RotationCase& c : kRotations) {
    SCOPED_TRACE(c.name);
    DriverDevmode d = Defaults(kSampleColourModel);
    d.Public.dmPaperSize = c.paper;
    d.Public.dmPaperWidth = c.width;
    d.Public.dmPaperLength = c.length;
    d.Public.dmOrientation = c.orientation;
    d.Private.PosterFlags = c.posterFlags;
    d.Private.PosterColumns = c.columns;
    d.Private.PosterRows = c.rows;
    d.Private.OverlapWidth = c.overlap;
    d.Private.FitFlags = c.fitFlags;
    d.Private.FitOutputPaper = c.fitPaper;
    EXPECT_EQ(IsLayoutFitRotated(&d, info), c.interface);
    EXPECT_EQ(IsRenderLayoutFitRotated(&d, Model(kSampleColourModel, DEVMODE_BUILD_RENDERER)), c.renderer);
  }
  EXPECT_EQ(IsLayoutFitRotated(nullptr, info), 1);
}

}  // namespace
