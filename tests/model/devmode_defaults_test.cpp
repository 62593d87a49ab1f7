// The default device mode of both sample models, in both libraries' builds: every field against
// the model's default values, the values the rules derive from them (worked out by hand from the
// sample description files printer/KV5400*.DAT and KV2200*.DAT), the checks on copied values,
// and the printer-level entries through the spooler.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/devmode_defaults.h"
#include "model/devmode_fixture.h"
#include "model/devmode_merge.h"
#include "model/model_queries.h"
#include "model/paper_queries.h"
#include "model/sample_models.h"
#include "support/sample_driver.h"

namespace {

using devmode_testing::BuildName;
using devmode_testing::kBuilds;
using devmode_testing::kSampleColourModel;
using devmode_testing::kSampleSmallModel;
using devmode_testing::ScopedEnv;
using sample_models::Narrow;

struct FieldCheck {
  const char* name;
  long long actual;
  long long expected;
};

#define FIELD(actual, expected) FieldCheck{#actual, static_cast<long long>(actual), static_cast<long long>(expected)}

// The fields that take a value of the model's defaults as it stands.
std::vector<FieldCheck> CopiedFields(const DriverDevmode& d, const ModelDefaults& md) {
  const DEVMODEW& pub = d.Public;
  const PrivateDevmode& p = d.Private;
  return {
      FIELD(p.CoverPrint, md.UDCoverPrint), FIELD(p.CoverSource, md.CoverSource),
      FIELD(p.CoverMedia, md.UDCoverPrintThick), FIELD(p.Protect, md.UDDriverSetting_Pinfof),
      FIELD(p.InterleaveOn, md.InterleaveOn), FIELD(p.InterleaveSource, md.InterleaveSource),
      FIELD(p.EnvWarningDlg, md.UDEnvWarningDlg), FIELD(p.FreeHddGeneral, md.UDFreeHdd_General32),
      FIELD(p.FreeMemGeneral, md.UDFreeMem_General32), FIELD(p.FreeGdiGeneral, md.UDFreeGdi_General32),
      FIELD(p.FreeHddDtp, md.UDFreeHdd_DTP32), FIELD(p.FreeMemDtp, md.UDFreeMem_DTP32),
      FIELD(p.FreeGdiDtp, md.UDFreeGdi_DTP32), FIELD(p.EnableEnv, md.UDEnableEnv),
      FIELD(p.TonerSave, md.UDTonerSave), FIELD(pub.dmOrientation, md.UDOrientation),
      FIELD(pub.dmCopies, md.UDCopies), FIELD(pub.dmScale, md.UDdmScale),
      FIELD(p.Darkness, md.UDDarkness), FIELD(p.Contrast, md.UDContrast),
      FIELD(pub.dmBitsPerPel, md.UDDepth), FIELD(p.FinishingMode, md.UDdwFinishingMode),
      FIELD(pub.dmDuplex, md.UDdmDuplex), FIELD(p.BindingEdgeBooklet, md.UDBandArea_BookLet),
      FIELD(p.BindingEdgeNup, md.UDBandArea_Nup), FIELD(p.BindingMarginNup, md.UDBandWidth_Nup),
      FIELD(p.BindingMarginBooklet, md.UDBandWidth_BookLet), FIELD(p.BindingEdge, md.UDBandArea_Nup),
      FIELD(p.BindingMargin, md.UDBandWidth_Nup), FIELD(p.PageBorder, md.UDdwPageBorder),
      FIELD(p.MultiPage, md.UDmultipage), FIELD(p.Signature, md.UDdwSignature),
      FIELD(p.PosterColumns, md.UDCstmX), FIELD(p.PosterRows, md.UDCstmY),
      FIELD(p.RegistMarkColor, md.UDdwRegistColor), FIELD(p.OverlapWidth, md.UDOverlapWidth),
      FIELD(p.Enlarge, md.UDEnlarge), FIELD(p.DefaultCopies, md.UDCopies),
      FIELD(p.SourceOption, md.UDSouceOption), FIELD(p.WatermarkFlags, md.WatermarkFlags),
      FIELD(p.MPFisManual, md.UDMPFisManual), FIELD(p.Halftone, md.UDhalftone),
      FIELD(p.ColorDarkness, md.UDColorDarkness), FIELD(p.ColorContrast, md.UDColorContrast),
      FIELD(p.ColorAdjustMode, md.UDcoloradjust), FIELD(p.ColorAdjustOpt, md.UDcoloradjustOpt),
      FIELD(p.ColorImageSmooth, md.UDColorImageSmooth), FIELD(p.ColorDensity, md.UDColorDensity),
      FIELD(p.ZazezIzova, md.UDZazezIzova), FIELD(p.JobType, md.UDwJobType),
      FIELD(p.OutputBin, md.UDOutputBin), FIELD(p.DefaultOutputBin, md.UDOutputBin),
      FIELD(p.PunchUnit, md.UDfPunchUnit), FIELD(p.FinishingPosition, md.UDfPosition),
      FIELD(p.StaplePosition, md.UDfStaplePos), FIELD(p.PunchHoles, md.UDfPunchHole),
      FIELD(p.ColorProcessMode, md.UDColorProcessMode), FIELD(p.ImageThinOut, md.UDImageThinOut),
      FIELD(p.MonoStupDlg, md.UDMonoStupDlg), FIELD(p.OverPrint, md.UDfOverPrint),
      FIELD(p.APQuality, md.UDAPQuality), FIELD(p.PaperCut, md.UDPaperCut),
      FIELD(p.EffPaperCut, md.UDPaperCut), FIELD(p.SuperLongWidth, md.LongPaperWidth),
      FIELD(p.SuperLongLength, md.LongPaperLength), FIELD(p.SLPPrtMode, md.UDSLP_PrtMode),
      FIELD(p.EffSLPPrtMode, md.UDSLP_PrtMode), FIELD(p.SLPAdjMode, md.UDSLP_AdjMode),
      FIELD(p.EffSLPAdjMode, md.UDSLP_AdjMode), FIELD(p.SLPStart, md.UDSLP_Start),
      FIELD(p.EffSLPStart, md.UDSLP_Start), FIELD(p.SLPCut, md.UDSLP_Cut),
      FIELD(p.EffSLPCut, md.UDSLP_Cut), FIELD(p.SLPMargin, md.UDSLP_Margin),
      FIELD(p.EffSLPMargin, md.UDSLP_Margin), FIELD(p.SLPCutFly, md.UDSLP_CutFly),
      FIELD(p.EffSLPCutFly, md.UDSLP_CutFly), FIELD(p.SLPPrtRgnOff, md.UDSLP_PrtRgnOFF),
      FIELD(pub.dmCollate, md.UDdmCollate), FIELD(p.Collate, md.UDfCollate),
      FIELD(p.OffsetX, md.UDOffsetX), FIELD(p.OffsetY, md.UDOffsetY),
      FIELD(p.CompressionMode, md.CompressionMethod), FIELD(p.CompressionLevel, md.CompressionLevel),
      FIELD(p.ValCode, md.UDValCode), FIELD(p.ValCodeDel, md.UDValCode_del),
      FIELD(p.ValCodeRegions, md.UDValCode_regions), FIELD(p.ValCodeCustom1, md.UDValCode_custom1),
      FIELD(p.ValCodeCustom2, md.UDValCode_custom2), FIELD(p.ValCodeCustom3, md.UDValCode_custom3),
      FIELD(p.ValCodeDensity, md.UDValCode_density), FIELD(p.ValCodeOffLev, md.UDValCode_off_lev),
      FIELD(p.ValCodeLite, md.UDValCode_Lite), FIELD(p.ValCodeAccess, md.UDValCode_Access),
      FIELD(p.ValCodeType, md.UDValCode_Type), FIELD(p.DisableFontAlias, md.UDbDisableFontAlias),
      FIELD(p.UAUseWinLogin, md.UDUA_UseWinLogin), FIELD(p.UAGuest, md.UDUA_Guest),
      FIELD(p.UASaveUserInfo, md.UDUA_SaveUserInfo), FIELD(p.PatternSize, md.UDPatternSize),
      FIELD(p.VexaColorMode, md.UDVexaColorMode), FIELD(p.VexaInRGBProf, md.UDVexaInRGBProf),
      FIELD(p.VexaInCMYKProf, md.UDVexaInCMYKProf), FIELD(p.VexaOutProfile, md.UDVexaOutProfile),
      FIELD(p.VexaRndrIntent, md.UDVexaRndrIntent), FIELD(p.VexaPrecision, md.UDVexaPrecision),
      FIELD(p.VexaBlackMode, md.UDVexaBlackMode), FIELD(p.VexaTxeGraBlack, md.UDVexaTxeGraBlack),
      FIELD(p.DispType, md.UDDispType), FIELD(p.NTrapp, md.UDNTrapp), FIELD(p.FixWMK, md.UDFixWMK),
      FIELD(p.CustomSizeMaxNum, md.UDCustomSizeMaxNum),
  };
}

// The values the rules derive, per model, worked out from the sample files.
struct DerivedCase {
  const char16_t* model;
  std::vector<FieldCheck> (*fields)(const DriverDevmode&);
};

std::vector<FieldCheck> ColourDerived(const DriverDevmode& d) {
  const DEVMODEW& pub = d.Public;
  const PrivateDevmode& p = d.Private;
  return {
      // Orientation, paper, copies, source, quality, colour, bits, plus collate, duplex and zoom.
      FIELD(pub.dmFields, 0x40F03 | DM_COLLATE | DM_DUPLEX | DM_SCALE),
      FIELD(pub.dmPaperSize, 9), FIELD(pub.dmPaperWidth, 2100), FIELD(pub.dmPaperLength, 2970),
      FIELD(p.CustomWidth, 2100), FIELD(p.CustomLength, 2970),            // free-size minimum > 0
      FIELD(p.FitOutputWidth, 2100), FIELD(p.FitOutputLength, 2970), FIELD(p.FitOutputPaper, 9),
      FIELD(pub.dmDefaultSource, 7),                                       // Auto Select, row 0
      FIELD(pub.dmPrintQuality, -2), FIELD(p.QualityCode, -2),             // CustomFile -2/-2
      FIELD(p.MaxPageLength, 3316 - 320),                                  // 600 dpi, resident fonts
      FIELD(pub.dmColor, DMCOLOR_COLOR), FIELD(p.ColorMode, 1), FIELD(p.ColorKind, 0),
      FIELD(p.ColorSubMode, 0), FIELD(p.ToneFlags, 1),                     // tab 0: automatic
      FIELD(p.RenderMode, 0), FIELD(p.RenderModeDefault, 2), FIELD(pub.dmTTOption, 4),
      FIELD(p.UsePrinterFont, 1),
      FIELD(p.InstalledOptions, 0xB),                                      // finisher, disk, duplex
      FIELD(p.JobTypeOption, 0xB), FIELD(p.NupOrder, 0x10001), FIELD(p.PosterSheets, 2),
      FIELD(p.PosterFlags, 0xF), FIELD(p.PaperCheckFlags, 0x3),            // A3 printer long edge
      FIELD(p.DetailFlags, 0x1), FIELD(p.ScaleIndex, -1),
      FIELD(p.BlackFinish, 1), FIELD(p.BlackGenerateMode, 0), FIELD(p.FineScreen, 0),
      FIELD(p.AutoColorBkMode, 1), FIELD(p.SLPStartThou, 1988),            // (1193 * 10000 + 3000) / 6000
      FIELD(p.SLPMarginThou, 197), FIELD(p.SuperLongWidthThou, 11689),
      // 12000 * 10000 / 2540 = 47244 does not fit the signed field: its 16 bits are kept.
      FIELD(static_cast<WORD>(p.SuperLongLengthThou), 47244), FIELD(static_cast<WORD>(p.EffLengthThou), 47244),
      FIELD(p.EffWidthThou, 11689),
  };
}

std::vector<FieldCheck> SmallDerived(const DriverDevmode& d) {
  const DEVMODEW& pub = d.Public;
  const PrivateDevmode& p = d.Private;
  return {
      FIELD(pub.dmFields, 0x40F03 | DM_COLLATE | DM_DUPLEX | DM_SCALE),
      FIELD(pub.dmPaperSize, 9), FIELD(pub.dmPaperWidth, 2100), FIELD(pub.dmPaperLength, 2970),
      FIELD(pub.dmDefaultSource, 7), FIELD(pub.dmPrintQuality, 600), FIELD(p.QualityCode, -2),
      FIELD(p.MaxPageLength, 3316 - 320 + 180),                            // no resident fonts
      FIELD(pub.dmColor, DMCOLOR_COLOR), FIELD(p.ColorMode, 0), FIELD(p.ColorKind, 1),
      FIELD(p.ColorSubMode, 1), FIELD(p.ToneFlags, 1),                     // tab 1: colour
      FIELD(p.RenderMode, 1), FIELD(p.RenderModeDefault, 1), FIELD(pub.dmTTOption, 2),
      FIELD(p.UsePrinterFont, 0), FIELD(p.InstalledOptions, 0x8), FIELD(p.PaperCheckFlags, 0x1),
      FIELD(p.DetailFlags, 0x8001), FIELD(p.SuperLongWidthThou, 0),
  };
}

const DerivedCase kDerived[] = {{kSampleColourModel, ColourDerived}, {kSampleSmallModel, SmallDerived}};

void ExpectFields(const std::vector<FieldCheck>& fields) {
  for (const FieldCheck& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
}

class DevmodeDefaults : public devmode_testing::DevmodeMachine {};

TEST_F(DevmodeDefaults, FieldsFollowTheModelDefaultsInBothBuilds) {
  for (const DerivedCase& c : kDerived) {
    for (DevmodeBuild build : kBuilds) {
      SCOPED_TRACE(Narrow(c.model) + ", " + BuildName(build));
      DriverDevmode d = Defaults(c.model, build);
      const ModelDefaults& md = Record(c.model)->Defaults;
      EXPECT_EQ(d.Public.dmSpecVersion, 0x0401);
      EXPECT_EQ(d.Public.dmDriverVersion, 0x0500);
      EXPECT_EQ(d.Public.dmSize, 220);
      EXPECT_EQ(d.Public.dmDriverExtra, 4136);
      EXPECT_EQ(std::u16string(d.Public.dmDeviceName), u"Printer");
      EXPECT_EQ(std::u16string(d.Private.ModelName), c.model);
      ExpectFields(CopiedFields(d, md));
      ExpectFields(c.fields(d));
      EXPECT_EQ(std::memcmp(d.Private.ValCodePass, md.UDValCode_Pass, 32), 0);
    }
  }
}

TEST_F(DevmodeDefaults, BothBuildsGiveTheSameDefaultsForTheListedDefaultPaper) {
  for (const char16_t* model : {kSampleColourModel, kSampleSmallModel}) {
    DriverDevmode interface = Defaults(model, DEVMODE_BUILD_INTERFACE);
    DriverDevmode renderer = Defaults(model, DEVMODE_BUILD_RENDERER);
    EXPECT_EQ(std::memcmp(&interface, &renderer, sizeof(interface)), 0) << Narrow(model);
  }
}

// Every byte the defaults do not name is zero: the reserved areas (except the words 228 and 2570,
// which hold 1), the public fields behind dmICMIntent, the stamp and the texts.
TEST_F(DevmodeDefaults, UnnamedBytesAreZero) {
  struct Area {
    size_t offset;  // from the start of the device mode
    size_t bytes;
  };
  const size_t P = kDevmodePublicSize;
  const Area kZero[] = {
      {offsetof(DEVMODEW, dmMediaType), 220 - offsetof(DEVMODEW, dmMediaType)},
      {P + 40, 8},  {P + 60, 8},   {P + 96, 84},   {P + 196, 4},  {P + 486, 64}, {P + 554, 2},
      {P + 565, 3}, {P + 573, 1},  {P + 588, 2},   {P + 718, 2},  {P + 852, 12}, {P + 1482, 2},
      {P + 1494, 2}, {P + 2178, 2}, {P + 2272, 296}, {P + 2574, 2}, {P + 3626, 128},
      {P + 3762, 2}, {P + 3774, 2}, {P + 3802, 2},   {P + 3804, 4}, {P + 3808, 328},
      {P + 254, 40}, {P + 294, 128}, {P + 422, 64},  {P + 724, 80}, {P + 894, 64},
      {P + 1534, 640},
  };
  for (const char16_t* model : {kSampleColourModel, kSampleSmallModel}) {
    DriverDevmode d = Defaults(model);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&d);
    for (const Area& area : kZero) {
      for (size_t i = 0; i < area.bytes; i++)
        ASSERT_EQ(bytes[area.offset + i], 0) << Narrow(model) << " byte " << area.offset + i;
    }
    EXPECT_EQ(d.Private.Reserved228, 1);
    EXPECT_EQ(d.Private.Reserved2570, 1);
  }
}

// One change to the sample colour model and what it does to its defaults.
struct EdgeCase {
  const char* name;
  void (*change)(ModelInfo* info, ModelDefaults* md);
  void (*check)(const DriverDevmode& d, const ModelDefaults& md);
};

const EdgeCase kEdgeCases[] = {
    {"colour tab 4 on a full-menu model gives monochrome colour kind",
     [](ModelInfo* info, ModelDefaults* md) {
       info->Flags &= ~(MODEL_FLAG_SHORT_MENU | MODEL_FLAG_RESIDENT_FONT);
       md->UDColorTabPosition = 4;
       md->UDfColor = 1;
     },
     [](const DriverDevmode& d, const ModelDefaults& md) {
       EXPECT_EQ(d.Public.dmColor, DMCOLOR_MONOCHROME);
       EXPECT_EQ(d.Private.ColorKind, 1);
       EXPECT_EQ(d.Private.ColorSubMode, 0);
       EXPECT_EQ(md.ColorKind, 2);
     }},
    {"colour tab 4 on a short-menu model is automatic",
     [](ModelInfo* info, ModelDefaults* md) {
       info->Flags |= MODEL_FLAG_SHORT_MENU;
       md->UDColorTabPosition = 4;
       md->UDfColor = 1;
     },
     [](const DriverDevmode& d, const ModelDefaults& md) {
       EXPECT_EQ(d.Public.dmColor, DMCOLOR_COLOR);
       EXPECT_EQ(d.Private.ColorKind, 0);
       EXPECT_EQ(md.ColorKind, 0);
     }},
    {"colour tab 2 gives colour sub-mode 2 on a full-menu model",
     [](ModelInfo*, ModelDefaults* md) { md->UDColorTabPosition = 2; },
     [](const DriverDevmode& d, const ModelDefaults& md) {
       EXPECT_EQ(d.Private.ColorSubMode, 2);
       EXPECT_EQ(d.Private.ColorKind, 1);
       EXPECT_EQ(md.ColorKind, 1);
       EXPECT_EQ(d.Private.BlackFinish, 1);  // colour sub-mode 2 keeps process black
     }},
    {"a monochrome model with resident fonts prints vector in grey",
     [](ModelInfo* info, ModelDefaults*) { info->Flags |= MODEL_FLAG_RESIDENT_FONT | MODEL_FLAG_MONOCHROME; },
     [](const DriverDevmode& d, const ModelDefaults& md) {
       EXPECT_EQ(d.Private.RenderMode, 0);
       EXPECT_EQ(d.Private.RenderModeDefault, 2);
       EXPECT_EQ(d.Private.ColorMode, 0);
       EXPECT_EQ(md.ColorKind, 2);
     }},
    {"booklet layout needs a duplex model",
     [](ModelInfo* info, ModelDefaults* md) {
       info->Flags &= ~MODEL_FLAG_DUPLEX;
       md->UDdwFinishingMode = 1;
     },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Private.FinishingMode, 0);
       EXPECT_EQ(d.Public.dmDuplex, 0);
       EXPECT_EQ(d.Private.BindingEdgeBooklet, 0);
     }},
    {"booklet layout takes the booklet binding",
     [](ModelInfo*, ModelDefaults* md) {
       md->UDdwFinishingMode = 1;
       md->UDBandArea_BookLet = 3;
       md->UDBandWidth_BookLet = 55;
     },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Private.FinishingMode, 1);
       EXPECT_EQ(d.Private.BindingEdge, 3);
       EXPECT_EQ(d.Private.BindingMargin, 55);
     }},
    {"custom poster", [](ModelInfo*, ModelDefaults* md) { md->UDEnlarge = 3; },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Private.PosterSheets, -1); }},
    {"poster choice out of range", [](ModelInfo*, ModelDefaults* md) { md->UDEnlarge = 7; },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Private.PosterSheets, 2); }},
    {"page orders 0..3 only",
     [](ModelInfo*, ModelDefaults* md) {
       md->UDmultiPort = 4;
       md->UDmultiLand = 3;
     },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Private.NupOrder, 0x80000u); }},
    {"CMY density 5 is none", [](ModelInfo*, ModelDefaults* md) { md->UDCMYDensity = 5; },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Private.CMYDensity, 0); }},
    {"CMY density 17 stays", [](ModelInfo*, ModelDefaults* md) { md->UDCMYDensity = 17; },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Private.CMYDensity, 17); }},
    {"print start 600 is 1000/1000 inch", [](ModelInfo*, ModelDefaults* md) { md->UDSLP_Start = 600; },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Private.SLPStartThou, 1000); }},
    {"print start -1 truncates toward zero", [](ModelInfo*, ModelDefaults* md) { md->UDSLP_Start = -1; },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Private.SLPStartThou, -1); }},
    {"a cut position near the limit of 32 bits does not overflow",
     [](ModelInfo*, ModelDefaults* md) { md->UDSLP_Cut = 0x7FFFFFFF; },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Private.SLPCutThou, static_cast<LONG>((0x7FFFFFFFLL * 10000 + 3000) / 6000));
     }},
    {"orientation 5 is portrait", [](ModelInfo*, ModelDefaults* md) { md->UDOrientation = 5; },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Public.dmOrientation, 1); }},
    {"copies outside 1..999", [](ModelInfo*, ModelDefaults* md) { md->UDCopies = 1000; },
     [](const DriverDevmode& d, const ModelDefaults& md) {
       EXPECT_EQ(d.Public.dmCopies, 1);
       EXPECT_EQ(d.Private.DefaultCopies, md.UDCopies);  // the copy of the key is not checked
     }},
    {"darkness and contrast outside -50..50",
     [](ModelInfo*, ModelDefaults* md) {
       md->UDDarkness = 51;
       md->UDContrast = -51;
     },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Private.Darkness, 0);
       EXPECT_EQ(d.Private.Contrast, 0);
     }},
    {"a quality below -4 is the model default",
     [](ModelInfo*, ModelDefaults* md) {
       md->UDPrintQuality = -9;
       md->UDUiQuality = 7;
     },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Public.dmPrintQuality, -3);  // GetModelDefaultResolution of -9
       EXPECT_EQ(d.Private.QualityCode, -3);
     }},
    {"a resolution outside 300..1200 is the model default",
     [](ModelInfo*, ModelDefaults* md) { md->UDPrintQuality = 2400; },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Public.dmPrintQuality, 600);
       EXPECT_EQ(d.Private.QualityCode, -2);  // UDUiQuality
     }},
    {"black finish 2 is true black",
     [](ModelInfo*, ModelDefaults* md) { md->UDBlackFinish = 2; },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Private.BlackFinish, 0);
       EXPECT_EQ(d.Private.BlackGenerateMode, 3);
       EXPECT_EQ(d.Private.ColorOptionFlags, 0);  // no MKK
     }},
    {"MKK models carry the black choice in the colour options",
     [](ModelInfo* info, ModelDefaults* md) {
       info->Flags |= MODEL_FLAG_MKK;
       md->UDBlackFinish = 2;
       md->UDAlMatte = 1;
       md->UDPopBlkGen = 1;
       md->UDRop_MultiColor = 1;
     },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Private.ColorOptionFlags, 0x4 | 0x20 | 0x1000 | 0x100);
       // The derived words saw only the black choice: no fine screen yet.
       EXPECT_EQ(d.Private.FineScreen, 0);
     }},
    {"automatic black treatment other than 0, 2, 3",
     [](ModelInfo*, ModelDefaults* md) { md->UDAutoColorBkMode = 5; },
     [](const DriverDevmode& d, const ModelDefaults&) { EXPECT_EQ(d.Private.AutoColorBkMode, 1); }},
    {"the zoom is the key's even with the zoom field off",
     [](ModelInfo*, ModelDefaults* md) {
       md->UDdmScale = 77;
       md->UDScaleField = 0;
     },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Public.dmScale, 77);
       EXPECT_EQ(d.Public.dmFields & DM_SCALE, 0u);
     }},
    {"printer collation hides DM_COLLATE on collate-style models",
     [](ModelInfo*, ModelDefaults* md) {
       md->UDCollateStyle = 1;
       md->UDAP_Collate = 1;
       md->UDfCollate = 0;
       md->UDdmCollate = 1;
     },
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Public.dmFields & DM_COLLATE, 0u);
       EXPECT_EQ(d.Public.dmCollate, 0);
       EXPECT_EQ(d.Private.DetailFlags & 0x10, 0x10);
     }},
    {"dither, pattern and image words are built in", [](ModelInfo*, ModelDefaults*) {},
     [](const DriverDevmode& d, const ModelDefaults&) {
       EXPECT_EQ(d.Private.DitherPattern, 1);
       EXPECT_EQ(d.Private.PatternScale, 1);
       EXPECT_EQ(d.Private.ImageOptionWord, 1);
       EXPECT_EQ(d.Private.StartPageMode, 1);
       EXPECT_EQ(d.Private.PrintDensity, 2);
       EXPECT_EQ(d.Private.AdvancedCount, 2);
       EXPECT_EQ(d.Private.FeedChoice, 1);
       EXPECT_EQ(d.Private.ColorFlag, 1);
       EXPECT_EQ(d.Private.ColorChoiceWord, 1);
       EXPECT_EQ(d.Private.JobLevelWord, 1);
       EXPECT_EQ(d.Private.JobModeWord, 2);
     }},
};

TEST_F(DevmodeDefaults, EdgeCasesOfTheRules) {
  ModelRecord* record = Record(kSampleColourModel);
  ASSERT_NE(record, nullptr);
  const ModelRecord saved = *record;
  for (const EdgeCase& c : kEdgeCases) {
    for (DevmodeBuild build : kBuilds) {
      SCOPED_TRACE(std::string(c.name) + ", " + BuildName(build));
      *record = saved;
      c.change(&record->Info, &record->Defaults);
      DriverDevmode d;
      ASSERT_EQ(FillDevmodeDefaults(&d, &record->Info, u"Printer", kSampleColourModel, build), 1);
      c.check(d, record->Defaults);
    }
  }
  *record = saved;
}

TEST_F(DevmodeDefaults, EncryptedJobsOnlyBeforeWindowsVista) {
  ModelRecord* record = Record(kSampleColourModel);
  ASSERT_NE(record, nullptr);
  record->Defaults.UDCriptJobOnly = 1;
  EXPECT_EQ(Defaults(kSampleColourModel).Private.InstalledOptions & 0x4, 0);
  {
    ScopedEnv xp("PRINTHOST_WINVER", "5.1.2600");
    EXPECT_EQ(Defaults(kSampleColourModel).Private.InstalledOptions & 0x4, 0x4);
  }
  {
    ScopedEnv vista("PRINTHOST_WINVER", "6.0.6000");
    EXPECT_EQ(Defaults(kSampleColourModel).Private.InstalledOptions & 0x4, 0);
  }
}

TEST_F(DevmodeDefaults, NamesAreCutTo31Characters) {
  // A model whose driver name is longer than the field.
  const std::u16string longName = u"KELV Colour 5400 PCL with a forty char";
  ASSERT_GT(longName.size(), 31u);
  AddColourModelCopy(longName, "KVLONG");
  const std::u16string longPrinter = u"A printer name of more than thirty-one characters";

  DriverDevmode reference = Defaults(kSampleColourModel);
  DriverDevmode d;
  std::memset(&d, 0xCD, sizeof(d));
  ASSERT_EQ(FillDefaultDevmode(&d, GetModelInfo(longName.c_str()), longPrinter.c_str(), longName.c_str()), 1);
  EXPECT_EQ(std::u16string(d.Private.ModelName), longName.substr(0, 31));
  EXPECT_EQ(std::u16string(d.Public.dmDeviceName), longPrinter.substr(0, 31));
  // Nothing else differs from the same model under its own name.
  EXPECT_EQ(std::memcmp(&d.Public.dmSpecVersion, &reference.Public.dmSpecVersion,
                        sizeof(DEVMODEW) - offsetof(DEVMODEW, dmSpecVersion)), 0);
  EXPECT_EQ(std::memcmp(&d.Private, &reference.Private, offsetof(PrivateDevmode, ModelName)), 0);
  EXPECT_EQ(std::memcmp(&d.Private.MaxPageLength, &reference.Private.MaxPageLength,
                        sizeof(PrivateDevmode) - offsetof(PrivateDevmode, MaxPageLength)), 0);

  // The cut name still finds its model: the merge takes over a device mode of it.
  for (DevmodeBuild build : kBuilds) {
    SCOPED_TRACE(BuildName(build));
    DriverDevmode cur;
    ASSERT_EQ(FillDevmodeDefaults(&cur, FindDevmodeModel(longName.c_str(), build), u"Printer",
                                  longName.c_str(), build), 1);
    DriverDevmode in = cur;
    in.Private.JobPin = 77;
    in.Public.dmFields = DM_COPIES;
    in.Public.dmCopies = 3;
    ASSERT_EQ(MergeDevmodeBounded(&cur, &in.Public, DEVMODE_STATED_SIZE, build), 1);
    EXPECT_EQ(cur.Private.JobPin, 77u);
    EXPECT_EQ(cur.Public.dmCopies, 3);
    EXPECT_EQ(FindDevmodeModelOf(&cur.Private, build), FindDevmodeModel(longName.c_str(), build));
  }
  // A full field of another name finds nothing.
  DriverDevmode other = d;
  other.Private.ModelName[30] = u'#';
  EXPECT_EQ(FindDevmodeModelOf(&other.Private, DEVMODE_BUILD_INTERFACE), nullptr);
  EXPECT_EQ(MergeDevmode(&other, &d.Public), 0);
}

TEST_F(DevmodeDefaults, NoDefaultsWithoutTheModel) {
  DriverDevmode d;
  std::memset(&d, 0xCD, sizeof(d));
  DriverDevmode untouched = d;
  ModelInfo* info = Model(kSampleColourModel);
  EXPECT_EQ(FillDefaultDevmode(&d, info, u"Printer", u"KELV Colour 9999 PCL"), 0);  // no defaults
  EXPECT_EQ(FillDefaultDevmode(&d, nullptr, u"Printer", kSampleColourModel), 0);
  EXPECT_EQ(FillDefaultDevmode(nullptr, info, u"Printer", kSampleColourModel), 0);
  EXPECT_EQ(std::memcmp(&d, &untouched, sizeof(d)), 0);
  // Missing names give empty fields.
  ASSERT_EQ(FillRenderDefaultDevmode(&d, info, nullptr, kSampleColourModel), 1);
  EXPECT_EQ(d.Public.dmDeviceName[0], 0);
}

// The printer-level entries read the driver name from the spooler.
class PrinterDefaults : public devmode_testing::DevmodeMachine {
 protected:
  HANDLE Open(const char16_t* model, const char16_t* printer) {
    std::string error;
    EXPECT_TRUE(testing_support::InstallSampleDriver(machine_, model, printer, &error)) << error;
    HANDLE handle = NULL;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &handle, NULL));
    return handle;
  }
};

TEST_F(PrinterDefaults, BothEntriesBuildTheDefaultsOfThePrintersModel) {
  HANDLE printer = Open(kSampleSmallModel, u"Office printer");
  ASSERT_NE(printer, nullptr);
  DriverDevmode expected = Defaults(kSampleSmallModel);
  std::memcpy(expected.Public.dmDeviceName, u"Office printer", sizeof(u"Office printer"));
  DriverDevmode fromDriver, fromPrinter;
  ASSERT_EQ(GetDefaultDevmode(&fromDriver, u"Office printer", printer), 1);
  ASSERT_EQ(GetPrinterDefaultDevmode(&fromPrinter, u"Office printer", printer), 1);
  EXPECT_EQ(std::memcmp(&fromDriver, &expected, sizeof(expected)), 0);
  EXPECT_EQ(std::memcmp(&fromPrinter, &expected, sizeof(expected)), 0);
  ClosePrinter(printer);
}

TEST_F(PrinterDefaults, OnlyTheInterfaceFollowsTheUsersCountry) {
  HANDLE printer = Open(kSampleSmallModel, u"Office printer");
  ASSERT_NE(printer, nullptr);
  ScopedEnv us("PRINTHOST_LANGID", "0409");
  // The renderer keeps the list the model cache holds (the millimetre list it was built with).
  DriverDevmode d;
  ASSERT_EQ(GetPrinterDefaultDevmode(&d, u"Office printer", printer), 1);
  EXPECT_EQ(d.Public.dmPaperSize, 9);
  // The interface makes the inch list active: letter.
  ASSERT_EQ(GetDefaultDevmode(&d, u"Office printer", printer), 1);
  EXPECT_EQ(d.Public.dmPaperSize, 1);
  EXPECT_EQ(d.Public.dmPaperWidth, 2159);
  EXPECT_EQ(d.Public.dmPaperLength, 2794);
  ClosePrinter(printer);
}

TEST_F(PrinterDefaults, UnreadablePrinterOrUnknownModelLeavesTheOutputAlone) {
  DriverDevmode d;
  std::memset(&d, 0xCD, sizeof(d));
  DriverDevmode untouched = d;
  EXPECT_EQ(GetDefaultDevmode(&d, u"Nobody", NULL), 0);
  EXPECT_EQ(GetPrinterDefaultDevmode(&d, u"Nobody", NULL), 0);
  // A printer of a driver whose model is not in the model table.
  std::string error;
  ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, u"KELV Colour 9999 PCL", u"Stranger", &error)) << error;
  HANDLE printer = NULL;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Stranger"), &printer, NULL));
  EXPECT_EQ(GetDefaultDevmode(&d, u"Stranger", printer), 0);
  EXPECT_EQ(GetPrinterDefaultDevmode(&d, u"Stranger", printer), 0);
  EXPECT_EQ(std::memcmp(&d, &untouched, sizeof(d)), 0);
  ClosePrinter(printer);
}

}  // namespace
