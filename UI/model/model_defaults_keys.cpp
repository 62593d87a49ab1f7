// The default-value keys of a model's description files in the order the reader takes them, with
// the steps that fill the fields no key gives. Section "ORIENTAION" is spelled as the files have
// it. The offsets are those of ModelDefaults (model_defaults.h).
#include "model/model_defaults_keys.h"

#include "model/model_defaults.h"

namespace {

const WCHAR kPaper[] = TEXT("PAPER");
const WCHAR kOrientation[] = TEXT("ORIENTAION");
const WCHAR kCopies[] = TEXT("COPIES");
const WCHAR kRequestEvery[] = TEXT("REQUESTEVERY");
const WCHAR kOption[] = TEXT("OPTION");
const WCHAR kLayoutType[] = TEXT("LAYOUTTYPE");
const WCHAR kEtc[] = TEXT("ETC");
const WCHAR kFinishing[] = TEXT("FINISHING");
const WCHAR kDuplex[] = TEXT("DUPLEX");
const WCHAR kColorMode[] = TEXT("COLORMODE");
const WCHAR kColorMatching[] = TEXT("COLORMATCHING");
const WCHAR kColorModeColor[] = TEXT("COLORMODECOLOR");
const WCHAR kBlackFinish[] = TEXT("BLACKFINISH");
const WCHAR kResolution[] = TEXT("RESOLUTION");
const WCHAR kImageQuality[] = TEXT("IMAGEQUALITY");
const WCHAR kDetailSetting[] = TEXT("DETAILSETTING");
const WCHAR kApColor[] = TEXT("APCOLOR");
const WCHAR kProcessMode[] = TEXT("PROCESSMODE");
const WCHAR kFont[] = TEXT("FONT");
const WCHAR kWatermark[] = TEXT("WATERMARK");
const WCHAR kPcEnv[] = TEXT("PCENV");
const WCHAR kSuperLongPaper[] = TEXT("SUPERLONGPAPER");
const WCHAR kUserFreeSize[] = TEXT("USERFREESIZE");
const WCHAR kValCode[] = TEXT("VALCODE");
const WCHAR kCustomSize[] = TEXT("CUSTOMSIZE");
const WCHAR kUserAuth[] = TEXT("UserAuth");

const WCHAR kDefaultWatermarkFont[] = TEXT("Arial");
const LONG kLightGrey = 0xC0C0C0;

// A key row: section, key, offset, width, kind, built-in value.
#define KEY(section, key, offset, width, kind, builtIn) \
  {section, TEXT(key), offset, width, kind, builtIn, NULL}
#define I16(section, key, offset, builtIn) KEY(section, key, offset, 2, MD_KEY_INT16, builtIn)
#define U16(section, key, offset, builtIn) KEY(section, key, offset, 2, MD_KEY_UINT16, builtIn)
#define I32(section, key, offset, builtIn) KEY(section, key, offset, 4, MD_KEY_INT32, builtIn)
#define U8(section, key, offset, builtIn) KEY(section, key, offset, 1, MD_KEY_BYTE, builtIn)
#define TEXT_KEY(section, key, offset, width, builtInText) \
  {section, TEXT(key), offset, width, MD_KEY_QUOTED_TEXT, 0, builtInText}
#define STEP(kind, offset, width) {NULL, NULL, offset, width, kind, 0, NULL}

}  // namespace

constexpr ModelDefaultsKey ModelDefaultsKeys[] = {
    STEP(MD_STEP_MODEL_NAME, 0, sizeof(WCHAR) * MODEL_DEFAULTS_NAME_CCH),

    I32(kPaper, "UDfitpage", 256, 0),
    STEP(MD_STEP_DEFAULT_PAPER, 260, 8),
    I16(kPaper, "UDCoverPrint", 268, 0),
    I16(kPaper, "UDSource_Cover", 270, 1),
    STEP(MD_STEP_COVER_SOURCE, 272, 2),
    I16(kPaper, "UDCoverPrintThick", 274, 0),
    I16(kPaper, "UDDriverSetting_Pinfof", 276, 1),

    I16(kOrientation, "UDOrientation", 278, 1),
    I16(kOrientation, "UDPortDirect", 280, 0),
    I16(kOrientation, "UDLandDirect", 282, 0),
    I16(kOrientation, "UDLongEdge", 284, 1),
    I16(kOrientation, "UDMPFisManual", 626, 0),

    I16(kCopies, "UDCopies", 286, 1),
    KEY(kCopies, "UDwJobType", 288, 2, MD_KEY_JOB_TYPE, 0),
    I16(kCopies, "UDCriptJobOnly", 2526, 0),
    I16(kCopies, "UDfCollate", 290, 0),
    I16(kCopies, "UDdmCollate", 2548, 0),
    I16(kCopies, "UDCollateStyle", 2550, 0),

    I32(kRequestEvery, "UDdwJobTypeOption", 292, 1),

    I16(kOption, "UDSouceOption", 296, 0),
    I16(kOption, "UDautotray", 298, 1),
    I16(kOption, "UDsizechk", 300, 1),
    I16(kOption, "UDDuplex", 302, 0),
    I16(kOption, "UDHdd", 304, 0),
    I16(kOption, "UDJobSpool", 306, 0),
    I16(kOption, "UDFinisher", 308, 0),

    I32(kLayoutType, "UDdwFinishingMode", 316, 0),
    I32(kLayoutType, "UDmultipage", 320, 0),
    I32(kLayoutType, "UDdwPageBorder", 324, 1),
    I32(kLayoutType, "UDmultiPort", 328, 0),
    I32(kLayoutType, "UDmultiLand", 332, 0),
    I32(kLayoutType, "UDdwSignature", 336, -1),
    I32(kLayoutType, "UD2UP", 340, 0),
    I32(kLayoutType, "UDRightToLeft", 344, 0),
    I32(kLayoutType, "UDSyncOrderBooklet", 348, 0),
    I32(kLayoutType, "UDReverseBooklet", 352, 0),
    I32(kLayoutType, "UDEnlarge", 356, 0),
    I32(kLayoutType, "UDRegistMarks", 360, 1),
    KEY(kLayoutType, "UDdwRegistColor", 364, 4, MD_KEY_NUMBER_TEXT, kLightGrey),
    I32(kLayoutType, "UDOverlap", 368, 1),
    I32(kLayoutType, "UDOverlapWidth", 372, 100),
    I32(kLayoutType, "UDCstmX", 376, 2),
    I32(kLayoutType, "UDCstmY", 380, 2),
    I32(kLayoutType, "UDDirectionPort", 384, 1),
    I32(kLayoutType, "UDDirectionAuto", 388, 1),

    I16(kEtc, "UDdmScale", 392, 100),
    I16(kEtc, "UDScaleField", 2430, 1),
    I16(kEtc, "UDBandArea_Nup", 394, 0),
    I16(kEtc, "UDBandArea_BookLet", 396, 0),
    KEY(kEtc, "UDBandWidth_Nup", 398, 2, MD_KEY_NUMBER_TEXT, 0),
    KEY(kEtc, "UDBandWidth_BookLet", 400, 2, MD_KEY_NUMBER_TEXT, 0),
    I16(kEtc, "UDZazezIzova", 2506, 0),
    I16(kEtc, "UDTonerSave", 616, 0),

    I16(kFinishing, "UDOutputBin", 402, 0),
    U8(kFinishing, "UDfPunchUnit", 2419, 0),
    U8(kFinishing, "UDfPunchHole", 2422, 0),
    U8(kFinishing, "UDfPosition", 2420, 4),
    U8(kFinishing, "UDfStaplePos", 2421, 0),
    STEP(MD_STEP_BASE_COPY, 404, 4),
    STEP(MD_STEP_BASE_COPY, 408, 4),

    I16(kDuplex, "UDdmDuplex", 414, 1),

    U8(kColorMode, "UDColorTabPosition", 2423, 0),
    KEY(kColorMode, "UDColorImageSmooth", 2428, 2, MD_KEY_LOW_BYTE, 0),
    I16(kColorMode, "UDColorDarkness", 618, 0),
    I16(kColorMode, "UDColorContrast", 620, 0),
    I16(kColorMode, "UDDarkness", 622, 0),
    I16(kColorMode, "UDContrast", 624, 0),

    U8(kColorMatching, "UDVexaColorMode", 2412, 0),
    U8(kColorMatching, "UDVexaInRGBProf", 2413, 0),
    U8(kColorMatching, "UDVexaInCMYKProf", 2414, 0),
    U8(kColorMatching, "UDVexaOutProfile", 2415, 0),
    U8(kColorMatching, "UDVexaRndrIntent", 2416, 0),
    U8(kColorMatching, "UDVexaPrecision", 2417, 0),
    U8(kColorMatching, "UDVexaBlackMode", 2418, 0),
    U8(kColorMatching, "UDVexaTxeGraBlack", 2432, 1),

    I16(kColorMode, "UDColorDensity", 2508, 0),
    I16(kColorMode, "UDMonoStupDlg", 2520, 0),

    I16(kColorModeColor, "UDhalftone", 418, 0),
    I16(kColorModeColor, "UDcoloradjust", 420, 0),
    I16(kColorModeColor, "UDcoloradjustOpt", 422, 0),

    I16(kBlackFinish, "UDBlackFinish", 426, 1),
    I16(kBlackFinish, "UDAutoColorBkMode", 2516, 1),
    I16(kBlackFinish, "UDPopBlkGen", 2524, 0),

    I16(kResolution, "UDPrintQuality", 430, 1),
    I16(kResolution, "UDUiQuality", 2378, -3),
    I32(kResolution, "UDDepth", 2424, 5),

    I16(kImageQuality, "UDImageThinOut", 432, -3),

    U16(kDetailSetting, "UDfDriverExpand", 434, 100),
    U16(kDetailSetting, "UDRop_MultiColor", 436, 0),
    U16(kDetailSetting, "UDAlMatte", 438, 0),
    KEY(kDetailSetting, "UDSpoolEMF", 440, 2, MD_KEY_SPOOL_EMF, 0),
    I16(kDetailSetting, "UDTIFF", 442, 0),
    I16(kDetailSetting, "UDAdjLine", 444, 0),
    U16(kDetailSetting, "UDfOverPrint", 424, 0),
    I16(kDetailSetting, "UDAP_Collate", 446, 0),

    I16(kApColor, "UDfColor", 428, 1),

    I16(kDetailSetting, "UDMaintenanceCycle", 2372, 0),
    I16(kDetailSetting, "UDCMYDensity", 2382, 0),
    I16(kDetailSetting, "UDShowAPQuality", 2444, 0),
    I16(kDetailSetting, "UDAPQuality", 2446, 0),
    KEY(kDetailSetting, "UDUseOffset", 2436, 4, MD_KEY_INT16_WIDENED, 0),
    I16(kDetailSetting, "UDOffsetX", 2440, 0),
    I16(kDetailSetting, "UDOffsetY", 2442, 0),
    I16(kDetailSetting, "UDPatternSize", 2518, 1),

    I16(kProcessMode, "UDColorProcessMode", 412, 0),

    I16(kFont, "UDOUTorBIT", 448, 1),
    I16(kFont, "UDUsePrinterFont", 2380, 1),

    STEP(MD_STEP_WATERMARKS, 0, 0),

    U16(kWatermark, "UDwFontSize", 492, 72),
    I16(kWatermark, "UDwAngle", 494, 45),
    TEXT_KEY(kWatermark, "UDszFont", 496, sizeof(WCHAR) * MODEL_DEFAULTS_FONT_CCH,
             kDefaultWatermarkFont),
    I32(kWatermark, "UDlfWeight", 560, 400),
    U8(kWatermark, "UDlfItalic", 564, 0),
    KEY(kWatermark, "UDdwColor", 568, 4, MD_KEY_NUMBER_TEXT, kLightGrey),
    STEP(MD_STEP_BASE_COPY, 572, 2),
    I32(kWatermark, "UDxOffset", 576, 0),
    I32(kWatermark, "UDyOffset", 580, 0),
    I16(kWatermark, "UDBasePos", 584, 3),
    I16(kWatermark, "UDTrim", 586, 0),
    I16(kWatermark, "UDWM_XOffset", 588, 118),
    I16(kWatermark, "UDWM_YOffset", 590, 118),
    I16(kWatermark, "UDJobInfo", 2504, 0),

    I16(kPcEnv, "UDDocContents", 592, 0),
    I16(kPcEnv, "UDEnvWarningDlg", 594, 0),
    I16(kPcEnv, "UDFreeHdd_General32", 596, 0),
    I16(kPcEnv, "UDFreeMem_General32", 598, 0),
    I16(kPcEnv, "UDFreeGdi_General32", 600, 0),
    I16(kPcEnv, "UDFreeHdd_DTP32", 602, 0),
    I16(kPcEnv, "UDFreeMem_DTP32", 604, 0),
    I16(kPcEnv, "UDFreeGdi_DTP32", 606, 0),
    I16(kPcEnv, "UDEnableEnv", 608, 0),

    I16(kSuperLongPaper, "UDPaperCut", 2384, 0),
    STEP(MD_STEP_LONG_PAPER, 2386, 4),
    I16(kSuperLongPaper, "UDSLP_PrtMode", 2390, 0),
    I16(kSuperLongPaper, "UDSLP_AdjMode", 2392, 0),
    I32(kSuperLongPaper, "UDSLP_Start", 2396, 0),
    I32(kSuperLongPaper, "UDSLP_Cut", 2400, 0),
    U16(kSuperLongPaper, "UDSLP_Margin", 2404, 0),
    I16(kSuperLongPaper, "UDSLP_Cut_Disabled", 2406, 0),
    I16(kSuperLongPaper, "UDSLP_CutFly", 2408, 0),
    I16(kSuperLongPaper, "UDSLP_PrtRgnOFF", 2410, 0),

    I16(kOption, "UDHideDuplex", 2448, 0),
    I16(kOption, "UDHideHDD", 2542, 0),

    STEP(MD_STEP_COMPRESSION, 2374, 4),

    I16(kUserFreeSize, "UDDispType", 2434, 0),

    I16(kValCode, "UDValCode", 2450, 0),
    I16(kValCode, "UDValCode_del", 2452, 0),
    I16(kValCode, "UDValCode_regions", 2462, 0),
    I16(kValCode, "UDValCode_custom1", 2454, 0),
    I16(kValCode, "UDValCode_custom2", 2456, 0),
    I16(kValCode, "UDValCode_custom3", 2458, 0),
    I16(kValCode, "UDValCode_density", 2460, 0),
    I16(kValCode, "UDValCode_off_lev", 2464, 0),
    I16(kValCode, "UDValCode_Lite", 2466, 0),
    I16(kValCode, "UDValCode_Access", 2468, 0),
    I16(kValCode, "UDValCode_Type", 2470, 0),
    TEXT_KEY(kValCode, "UDValCode_Pass", 2472, sizeof(WCHAR) * MODEL_DEFAULTS_PASS_CCH, NULL),

    I32(kFont, "UDbDisableFontAlias", 2512, 0),

    I16(kCustomSize, "UDCustomSizeMaxNum", 2522, 32),

    I16(kUserAuth, "UDUA_UseWinLogin", 2528, 0),
    I16(kUserAuth, "UDUA_Guest", 2530, 0),
    I16(kUserAuth, "UDUA_SaveUserInfo", 2532, 0),

    I16(kUserFreeSize, "UDFinisherMinSizeX", 2534, 762),
    I16(kUserFreeSize, "UDFinisherMinSizeY", 2536, 1200),
    I16(kUserFreeSize, "UDFinisherMaxSizeX", 2538, 3048),
    I16(kUserFreeSize, "UDFinisherMaxSizeY", 2540, 12000),

    I16(kCustomSize, "UDNTrapp", 2544, 0),

    I16(kWatermark, "UDFixWMK", 2552, 0),

    I16(kEtc, "UDICMMethod", 2554, 0),
    I16(kEtc, "UDICMIntent", 2556, 0),
    I16(kEtc, "UDMonoRender", 2558, 5),
    I16(kEtc, "UDBitmapDRTRender", 2560, 3),
    I16(kEtc, "UDBitmapIDX1Render", 2562, 3),
    I16(kEtc, "UDBitmapIDX4Render", 2564, 3),
    I16(kEtc, "UDBitmapIDX8Render", 2566, 3),
    I16(kEtc, "UDGraphicsRender", 2568, 3),
    I16(kEtc, "UDTextRender", 2570, 3),

    // Fields that saved settings use and the description files never give.
    STEP(MD_STEP_BASE_COPY, 310, 2),
    STEP(MD_STEP_BASE_COPY, 312, 2),
    STEP(MD_STEP_BASE_COPY, 450, 2),
    STEP(MD_STEP_BASE_COPY, 612, 4),
    STEP(MD_STEP_BASE_TEXT, 452, sizeof(WCHAR) * MODEL_DEFAULTS_WATERMARK_CCH),

    // Bytes that nothing fills: zero in every record and file. Word 416 is the model colour kind
    // that the device-mode defaults write into the model table; a block just read has none yet.
    // Word 2546 is a device-mode field of saved settings that no description file gives.
    STEP(MD_STEP_ZERO, 314, 2),
    STEP(MD_STEP_ZERO, 416, 2),
    STEP(MD_STEP_ZERO, 565, 3),
    STEP(MD_STEP_ZERO, 574, 2),
    STEP(MD_STEP_ZERO, 610, 2),
    STEP(MD_STEP_ZERO, 628, MODEL_DEFAULTS_UNUSED_BYTES),
    STEP(MD_STEP_ZERO, 2394, 2),
    STEP(MD_STEP_ZERO, 2433, 1),
    STEP(MD_STEP_ZERO, 2510, 2),
    STEP(MD_STEP_ZERO, 2546, 2),
};

const int ModelDefaultsKeyRows =
    static_cast<int>(sizeof(ModelDefaultsKeys) / sizeof(ModelDefaultsKeys[0]));

namespace {

constexpr int CountKeyRows() {
  int keys = 0;
  for (const ModelDefaultsKey& row : ModelDefaultsKeys) {
    if (row.key != NULL) keys++;
  }
  return keys;
}

static_assert(CountKeyRows() == MODEL_DEFAULTS_KEY_COUNT, "169 default-value keys");

}  // namespace

#undef KEY
#undef I16
#undef U16
#undef I32
#undef U8
#undef TEXT_KEY
#undef STEP
