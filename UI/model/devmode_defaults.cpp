// The default device mode of a printer, from its model's capability block and default values.
#include "model/devmode_defaults.h"

#include <winspool.h>

#include "model/devmode_validate.h"
#include "model/model_queries.h"
#include "model/paper_queries.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"

const SHORT kDevmodeScalePresets[DEVMODE_SCALE_PRESETS] = {100, 141, 115, 86, 81, 70};

namespace {

// dmFields of every default device mode: orientation, paper size, copies, source, print quality,
// colour and bits per pixel.
const DWORD kDefaultFields = 0x40F03;

// Colour kinds of the model (ModelDefaults.ColorKind).
const SHORT kColourKindAutomatic = 0;
const SHORT kColourKindMonochrome = 2;

// Colour kind and ColorSubMode for the colour tab positions 1..4.
struct ColourTab {
  SHORT kind;
  SHORT subMode;
};
const ColourTab kShortMenuTabs[4] = {{1, 1}, {1, 0}, {2, 0}, {0, 0}};
const ColourTab kFullMenuTabs[4] = {{1, 1}, {1, 2}, {1, 0}, {2, 0}};

// PosterSheets for UDEnlarge 0..3.
const LONG kPosterSheets[4] = {2, 4, 9, -1};

SHORT Bit(BOOL on, SHORT bit) { return on ? bit : 0; }

// (v * 10000 + round) / unit, truncated toward zero, without overflow.
LONG Thousandths(LONG value, LONG round, LONG unit) {
  return static_cast<LONG>((static_cast<LONGLONG>(value) * 10000 + round) / unit);
}

// Truncated to 31 characters and the end.
void CopyName(WCHAR* field, LPCWSTR name) {
  lstrcpynW(field, name != NULL ? name : TEXT(""), DEVMODE_MODEL_NAME_CHARS + 1);
}

BOOL IsMajorVersionSixOrLater(void) {
  OSVERSIONINFOW version;
  ZeroMemory(&version, sizeof(version));
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExW(&version)) return FALSE;
  return version.dwMajorVersion >= 6;
}

// Print quality and the quality code behind it, and the longest page at that quality.
void SetDefaultQuality(DEVMODEW* pub, PrivateDevmode* p, const ModelInfo* info,
                       const ModelDefaults* md) {
  SHORT uiQuality = (md->UDUiQuality >= -4 && md->UDUiQuality <= -1) ? md->UDUiQuality : -3;
  if (pub->dmPrintQuality < 0) {
    if (pub->dmPrintQuality < -4) pub->dmPrintQuality = GetModelDefaultResolution(info);
    p->QualityCode = uiQuality;
    if (pub->dmPrintQuality != p->QualityCode) p->QualityCode = pub->dmPrintQuality;
  } else {
    if (pub->dmPrintQuality < 300 || pub->dmPrintQuality > 1200)
      pub->dmPrintQuality = GetModelDefaultResolution(info);
    p->QualityCode = uiQuality;
  }
  int dpi = ResolvePrintQuality(info, &p->QualityCode);
  p->MaxPageLength = GetMaxPageLength(info, 0, dpi);
}

// The paper, its size and the custom size.
void SetDefaultPaper(DEVMODEW* pub, PrivateDevmode* p, const ModelInfo* info, DevmodeBuild build) {
  SHORT defaultPaper = GetModelPaperId(info, info->PaperOrder);
  SHORT row = FindDevmodePaperRow(info, pub->dmPaperSize, build);
  if (row == PAPER_ROW_NONE) {
    pub->dmPaperSize = defaultPaper;
    row = 0;
  }
  const PaperSizeLimits* limits = GetCustomPaperLimits(info);
  if (limits == NULL || p->CustomWidth < limits->minWidthMm || p->CustomWidth > limits->maxWidthMm ||
      p->CustomLength < limits->minLengthMm || p->CustomLength > limits->maxLengthMm) {
    GetModelPaperSize(info, info->PaperOrder, &p->CustomWidth, &p->CustomLength);
    p->FitOutputWidth = p->CustomWidth;
    p->FitOutputLength = p->CustomLength;
  }

  const DWORD sizeFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
  if (IsDevmodeCustomPaper(pub->dmPaperSize)) {
    pub->dmPaperWidth = p->CustomWidth;
    pub->dmPaperLength = p->CustomLength;
    pub->dmFields |= sizeFields;
    return;
  }
  if (build == DEVMODE_BUILD_INTERFACE && (row == PAPER_ROW_USER || row == PAPER_ROW_USER_LONG)) {
    WORD size[2] = {0, 0};
    if (row == PAPER_ROW_USER)
      QueryUserPaperList(info, PAPER_QUERY_ALL | PAPER_QUERY_SIZE, size, pub->dmPaperSize, NULL);
    else
      QueryUserLongPaperList(info, PAPER_QUERY_ALL | PAPER_QUERY_SIZE, size, pub->dmPaperSize);
    pub->dmPaperWidth = static_cast<SHORT>(size[0]);
    pub->dmPaperLength = static_cast<SHORT>(size[1]);
    pub->dmFields |= sizeFields;
    return;
  }
  GetModelPaperSize(info, row, &pub->dmPaperWidth, &pub->dmPaperLength);
}

// The range checks of the values copied from the description files.
void CheckCopiedValues(DEVMODEW* pub, PrivateDevmode* p, const ModelDefaults* md) {
  if (pub->dmCopies < 1 || pub->dmCopies > 999) pub->dmCopies = 1;
  if ((p->DitherPattern & 0xFF) > 3) p->DitherPattern = static_cast<WORD>((p->DitherPattern & 0xFF00) | 1);
  WORD level = static_cast<WORD>(p->DitherPattern >> 8);
  if (level > 5 && level < 0xFD) p->DitherPattern = static_cast<WORD>((p->DitherPattern & 0xFF) | 0xFD00);
  if (p->Darkness < -50 || p->Darkness > 50) p->Darkness = 0;
  if (p->Contrast < -50 || p->Contrast > 50) p->Contrast = 0;
  if (p->StartPageMode < 0 || p->StartPageMode > 5) p->StartPageMode = 1;
  if (p->ScaleIndex < -1 || p->ScaleIndex > 6) p->ScaleIndex = -1;
  if (p->ScaleIndex == -1)
    pub->dmScale = md->UDdmScale;
  else if (p->ScaleIndex < DEVMODE_SCALE_PRESETS)
    pub->dmScale = kDevmodeScalePresets[p->ScaleIndex];
  if (p->ScaleIndex != -1 && (pub->dmScale < 1 || pub->dmScale > 400)) {
    pub->dmScale = md->UDdmScale;
    p->ScaleIndex = 0;
  }
  if (p->PatternScale < 0 || p->PatternScale > 4) {
    p->PatternScale = 1;
    p->PatternScaleBase = 1;
  }
  if (p->PrintDensity < 0 || p->PrintDensity > 4) p->PrintDensity = 2;
  p->MediaType = static_cast<SHORT>(p->MediaType & 0xFF);
  if (p->SetupFlag != 0 && p->SetupFlag != 1) p->SetupFlag = 0;
  if (p->Reserved574 < 0 || p->Reserved574 > 3) p->Reserved574 = 0;
  if (p->TonerSave < 0 || p->TonerSave > 2) p->TonerSave = 0;

  p->OffsetX = md->UDOffsetX;
  p->OffsetY = md->UDOffsetY;
  if (p->JobModeWord < 0 || p->JobModeWord > 2) p->JobModeWord = 2;
  p->ToneFlags &= 0x3;
  p->DitherTurn = 0;
  p->Reserved228 = 1;
  if ((p->ImageOptionWord & 0xFF) > 3) p->ImageOptionWord = static_cast<WORD>((p->ImageOptionWord & 0xFF00) | 1);
  if ((p->ImageOptionWord >> 8) != 1) p->ImageOptionWord &= 0xFF;
  p->Reserved248 = 0;
}

}  // namespace

int FillDevmodeDefaults(DriverDevmode* out, const ModelInfo* info, LPCWSTR deviceName,
                        LPCWSTR modelName, DevmodeBuild build) {
  if (out == NULL || info == NULL) return 0;
  ModelDefaults* md = FindDevmodeModelDefaults(modelName);
  if (md == NULL) return 0;
  const DWORD flags = info->Flags;
  DEVMODEW* pub = &out->Public;
  PrivateDevmode* p = &out->Private;

  // Identity and names. A model name longer than the field is kept, so that the cut name in
  // the device mode still finds its model (devmode_model.h).
  RememberLongModelName(modelName);
  ZeroMemory(out, sizeof(*out));
  CopyName(p->ModelName, modelName);
  CopyName(pub->dmDeviceName, deviceName);
  InitDevmodeIdentity(out);

  // Quality and paper.
  pub->dmPrintQuality = GetModelDefaultResolution(info);
  pub->dmPaperSize = GetModelPaperId(info, info->PaperOrder);

  // Cover, interleave, favourite and PC-environment words.
  p->CoverPrint = md->UDCoverPrint;
  p->CoverSource = md->CoverSource;
  p->CoverMedia = md->UDCoverPrintThick;
  p->Protect = md->UDDriverSetting_Pinfof;
  p->InterleaveOn = md->InterleaveOn;
  p->InterleaveSource = md->InterleaveSource;
  p->EnvWarningDlg = md->UDEnvWarningDlg;
  p->FreeHddGeneral = md->UDFreeHdd_General32;
  p->FreeMemGeneral = md->UDFreeMem_General32;
  p->FreeGdiGeneral = md->UDFreeGdi_General32;
  p->FreeHddDtp = md->UDFreeHdd_DTP32;
  p->FreeMemDtp = md->UDFreeMem_DTP32;
  p->FreeGdiDtp = md->UDFreeGdi_DTP32;
  p->EnableEnv = md->UDEnableEnv;
  p->TonerSave = md->UDTonerSave;

  // Orientation, source, copies, zoom and the monochrome tone.
  pub->dmOrientation = md->UDOrientation;
  pub->dmDefaultSource = GetModelDefaultSource(info);
  pub->dmCopies = md->UDCopies;
  pub->dmScale = md->UDdmScale;
  p->DitherPattern = 1;
  p->Darkness = md->UDDarkness;
  p->Contrast = md->UDContrast;
  p->StartPageMode = 1;
  pub->dmBitsPerPel = static_cast<DWORD>(md->UDDepth);

  // The model's colour kind, kept in the model table for the page defaults.
  ColourTab tab = {kColourKindAutomatic, 0};
  BYTE tabPosition = md->UDColorTabPosition;
  if (tabPosition >= 1 && tabPosition <= 4)
    tab = ((flags & MODEL_FLAG_SHORT_MENU) != 0 ? kShortMenuTabs : kFullMenuTabs)[tabPosition - 1];
  md->ColorKind = tab.kind;
  p->ColorSubMode = tab.subMode;
  p->DitherTurn = 0;
  if (md->UDfColor == 1) {
    p->ToneFlags = 1;
    pub->dmColor = tab.kind == kColourKindMonochrome ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  } else {
    p->ToneFlags = 0;
    pub->dmColor = DMCOLOR_MONOCHROME;
  }

  // Layout kind.
  p->ScaleIndex = -1;
  p->JobModeWord = 2;
  p->FinishingMode = md->UDdwFinishingMode;
  if (p->FinishingMode == 1 && ((flags & MODEL_FLAG_DUPLEX) == 0 || md->UDDuplex == 0))
    p->FinishingMode = 0;

  // Two-sided printing and binding.
  if ((flags & MODEL_FLAG_DUPLEX) != 0) {
    pub->dmDuplex = md->UDdmDuplex;
    p->BindingEdgeBooklet = md->UDBandArea_BookLet;
  }
  p->BindingEdgeNup = md->UDBandArea_Nup;
  p->BindingMarginNup = md->UDBandWidth_Nup;
  p->BindingMarginBooklet = md->UDBandWidth_BookLet;
  if (p->FinishingMode == 1) {
    p->BindingEdge = static_cast<WORD>(md->UDBandArea_BookLet);
    p->BindingMargin = md->UDBandWidth_BookLet;
  } else {
    p->BindingEdge = static_cast<WORD>(md->UDBandArea_Nup);
    p->BindingMargin = md->UDBandWidth_Nup;
  }

  // N-up, booklet and poster.
  p->PagesPerSheet = 1;
  p->NupColumns = 1;
  p->NupRows = 1;
  if (md->UDmultiPort >= 0 && md->UDmultiPort <= 3) p->NupOrder |= 1u << md->UDmultiPort;
  if (md->UDmultiLand >= 0 && md->UDmultiLand <= 3) p->NupOrder |= 1u << (16 + md->UDmultiLand);
  p->PageBorder = md->UDdwPageBorder;
  p->MultiPage = md->UDmultipage;
  p->LongPaperFlags = (pub->dmPaperSize == DEVMODE_PAPER_LONG || IsDevmodeLongListPaper(pub->dmPaperSize)) ? 1 : 0;
  p->Signature = md->UDdwSignature;
  p->BookletFlags = (md->UDRightToLeft != 0 ? kBookletRightToLeft : 0) | (md->UD2UP != 0 ? kBookletTwoPerHalf : 0) |
                    (md->UDSyncOrderBooklet != 0 ? kBookletSyncOrder : 0) |
                    (md->UDReverseBooklet != 0 ? kBookletReverse : 0);
  p->PosterSheets = (md->UDEnlarge >= 1 && md->UDEnlarge <= 3) ? kPosterSheets[md->UDEnlarge] : 2;
  p->PosterColumns = md->UDCstmX;
  p->PosterRows = md->UDCstmY;
  p->PosterFlags = (md->UDRegistMarks != 0 ? kPosterMarks : 0) | (md->UDOverlap != 0 ? kPosterOverlap : 0) |
                   (md->UDDirectionPort != 0 ? kPosterPortrait : 0) |
                   (md->UDDirectionAuto != 0 ? kPosterAutoDirection : 0);
  p->RegistMarkColor = md->UDdwRegistColor;
  p->OverlapWidth = md->UDOverlapWidth;
  p->Enlarge = md->UDEnlarge;

  // Paper handling and job words.
  p->FitOutputPaper = pub->dmPaperSize;
  p->FitFlags = md->UDfitpage != 0 ? 1 : 0;
  p->DefaultCopies = md->UDCopies;
  p->PatternScale = 1;
  p->PatternScaleBase = 1;
  p->Reserved228 = 1;
  p->JobLevelWord = 1;
  p->PrintDensity = 2;
  p->MediaType = GetMediaTypeNumber(info, info->MediatypeOrder);
  p->AutoTray = md->UDautotray != 0 ? 1 : 0;
  p->ImageOptionWord = 1;
  p->SourceOption = static_cast<WORD>(md->UDSouceOption);
  p->WatermarkFlags = static_cast<WORD>(md->WatermarkFlags);
  p->LandDirect = md->UDLandDirect == 0 ? 1 : 0;
  p->PaperCheckFlags = static_cast<WORD>(
      Bit((flags & MODEL_FLAG_A3_PRINTER) != 0 && md->UDLongEdge != 0, 0x2) | Bit(md->UDsizechk != 0, 0x1));
  p->FeedChoice = 1;
  p->MPFisManual = md->UDMPFisManual;

  // Vector output for models with resident fonts, raster for the others.
  if ((flags & MODEL_FLAG_RESIDENT_FONT) != 0) {
    p->RenderMode = 0;
    p->RenderModeDefault = 2;
    if ((flags & MODEL_FLAG_MONOCHROME) != 0) md->ColorKind = kColourKindMonochrome;
    p->ColorMode = md->ColorKind != kColourKindMonochrome ? 1 : 0;
  } else {
    p->RenderMode = 1;
    p->RenderModeDefault = 1;
  }

  // TrueType handling.
  pub->dmTTOption = md->UDOUTorBIT != 0 ? DMTT_DOWNLOAD : DMTT_DOWNLOAD_OUTLINE;
  p->UsePrinterFont = ((flags & MODEL_FLAG_FONT_SUBSTITUTION) != 0 && md->UDUsePrinterFont != 0) ? 1 : 0;

  // Colour words.
  p->ColorChoiceWord = 1;
  p->Halftone = md->UDhalftone;
  p->ColorDarkness = md->UDColorDarkness;
  p->ColorContrast = md->UDColorContrast;
  p->ColorAdjustMode = md->UDcoloradjust;
  p->ColorAdjustOpt = md->UDcoloradjustOpt;
  if (md->UDBlackFinish == 2) {
    p->BlackFinish = 0;
    p->BlackGenerateMode = 3;
  } else if (md->UDBlackFinish == 1) {
    p->BlackFinish = 1;
    p->BlackGenerateMode = 0;
  } else {
    p->BlackFinish = 1;
    p->BlackGenerateMode = 1;
  }
  SHORT autoBlack = md->UDAutoColorBkMode;
  p->AutoColorBkMode = (autoBlack == 0 || autoBlack == 2 || autoBlack == 3) ? autoBlack : 1;
  p->ColorImageSmooth = md->UDColorImageSmooth;
  p->ColorFlag = 1;
  p->ColorDensity = md->UDColorDensity;
  p->ZazezIzova = md->UDZazezIzova;
  p->Reserved2570 = 1;

  // Job type, output bin and finishing.
  p->JobType = md->UDwJobType;
  p->OutputBin = md->UDOutputBin;
  p->PunchUnit = md->UDfPunchUnit;
  p->FinishingPosition = md->UDfPosition;
  p->StaplePosition = md->UDfStaplePos;
  p->PunchHoles = md->UDfPunchHole;
  p->FinishingFlags = p->StaplePosition != 0 ? 1 : 0;
  if (md->ColorKind != kColourKindAutomatic) p->ColorKind = 1;
  p->ColorProcessMode = md->UDColorProcessMode;
  p->ImageThinOut = md->UDImageThinOut;
  if ((flags & MODEL_FLAG_MKK) != 0)
    p->ColorOptionFlags = md->UDBlackFinish == 2 ? 4 : (md->UDBlackFinish == 1 ? 2 : 1);
  p->MonoStupDlg = md->UDMonoStupDlg;
  p->PortDirect = md->UDPortDirect != 0 ? 1 : 0;

  // The derived colour words, from the black choice alone.
  UpdateDevmodeColorFinishFor(p, md);

  // Installed options. Encrypted-only jobs are not offered from Windows Vista on.
  p->InstalledOptions = static_cast<WORD>(Bit(md->UDHdd != 0, kInstalledHardDisk) | Bit(md->UDFinisher != 0, kInstalledFinisher) |
                                          Bit(md->UDDuplex != 0, kInstalledDuplexUnit) |
                                          Bit(md->UDCriptJobOnly != 0, kInstalledEncryptedOnly));
  if (IsMajorVersionSixOrLater()) p->InstalledOptions &= static_cast<WORD>(~kInstalledEncryptedOnly);
  p->JobTypeOption = kJobPinRemembered | kJobOptionByDefault | (md->UDdwJobTypeOption != 0 ? kJobAskEveryJob : 0u);

  // Options of the Advanced dialog.
  p->DetailFlags = static_cast<WORD>(Bit(md->UDfDriverExpand != 0, kDetailPageZoom) | Bit(md->UDTIFF != 0, kDetailPixelRows) |
                                     Bit(md->UDAdjLine != 0, kDetailPenAdjust));
  if (md->UDRop_MultiColor != 0) p->ColorOptionFlags |= kColorFineScreen;
  if ((flags & MODEL_FLAG_MKK) != 0) {
    if (md->UDAlMatte != 0) p->ColorOptionFlags |= kColorBlackFinish0;
    if (md->UDPopBlkGen != 0) p->ColorOptionFlags |= kColorTextBlackMode2;
  }
  if (md->UDSpoolEMF != 0) p->DetailFlags |= kDetailEmfSpool;
  p->AdvancedCount = 2;
  p->OverPrint = md->UDfOverPrint;
  p->DetailFlags |= static_cast<WORD>(Bit(md->UDAP_Collate != 0, kDetailPrinterCollate) |
                                      Bit(md->UDMaintenanceCycle != 0, kDetailDrumCleaning) |
                                      Bit(md->UDJobSpool != 0, kDetailJobSpool));

  // CMY density and AP quality.
  SHORT cmy = md->UDCMYDensity;
  if (cmy == 0 || cmy == 16 || cmy == 17 || cmy == 18) p->CMYDensity = cmy;
  p->APQuality = md->UDAPQuality;

  // Super-long paper, with the positions also in 1/1000 inch.
  p->PaperCut = md->UDPaperCut;
  p->SuperLongWidth = md->LongPaperWidth;
  p->SuperLongLength = md->LongPaperLength;
  p->SuperLongWidthThou = static_cast<SHORT>(Thousandths(md->LongPaperWidth, 1270, 2540));
  p->SuperLongLengthThou = static_cast<SHORT>(Thousandths(md->LongPaperLength, 1270, 2540));
  p->EffWidthThou = p->SuperLongWidthThou;
  p->EffLengthThou = p->SuperLongLengthThou;
  p->SLPPrtMode = md->UDSLP_PrtMode;
  p->SLPAdjMode = md->UDSLP_AdjMode;
  p->SLPStart = md->UDSLP_Start;
  p->SLPCut = md->UDSLP_Cut;
  p->SLPMargin = md->UDSLP_Margin;
  p->SLPStartThou = Thousandths(md->UDSLP_Start, 3000, 6000);
  p->SLPCutThou = Thousandths(md->UDSLP_Cut, 3000, 6000);
  p->SLPMarginThou = static_cast<SHORT>(Thousandths(md->UDSLP_Margin, 3000, 6000));
  p->EffPaperCut = md->UDPaperCut;
  p->EffSLPPrtMode = md->UDSLP_PrtMode;
  p->EffSLPAdjMode = md->UDSLP_AdjMode;
  p->EffSLPStart = md->UDSLP_Start;
  p->EffSLPCut = md->UDSLP_Cut;
  p->EffSLPMargin = md->UDSLP_Margin;
  p->SLPCutFly = md->UDSLP_CutFly;
  p->EffSLPCutFly = md->UDSLP_CutFly;
  p->SLPPrtRgnOff = md->UDSLP_PrtRgnOFF;

  // Fields, collation, duplex unit and zoom.
  pub->dmFields = kDefaultFields;
  pub->dmCollate = md->UDdmCollate;
  p->Collate = md->UDfCollate;
  UpdateDevmodeCollateFor(out, md);
  if ((p->InstalledOptions & kInstalledDuplexUnit) != 0) pub->dmFields |= DM_DUPLEX;
  if (md->UDScaleField != 0)
    pub->dmFields |= DM_SCALE;
  else
    pub->dmFields &= ~static_cast<DWORD>(DM_SCALE);

  // Orientation and print quality as the files gave them.
  if (pub->dmOrientation != DMORIENT_PORTRAIT && pub->dmOrientation != DMORIENT_LANDSCAPE)
    pub->dmOrientation = DMORIENT_PORTRAIT;
  // Longest page at the quality.
  SetDefaultQuality(pub, p, info, md);

  // Paper and its size.
  SetDefaultPaper(pub, p, info, build);

  // A source the model does not have becomes its default source.
  if (FindPaperSourceIndex(info, static_cast<WORD>(pub->dmDefaultSource)) < 0 &&
      FindPaperTypeIndex(info, static_cast<WORD>(pub->dmDefaultSource)) < 0)
    pub->dmDefaultSource = GetModelDefaultSource(info);

  // Range checks of the copied values.
  CheckCopiedValues(pub, p, md);

  // Compression and the duplex words.
  p->CompressionMode = md->CompressionMethod;
  p->CompressionLevel = md->CompressionLevel;
  p->ManualDuplexState = 0;
  if (p->ManualDuplex != 0 && p->ManualDuplex != 1) p->ManualDuplex = 0;
  p->DefaultOutputBin = p->OutputBin;

  // Validation code.
  p->ValCode = md->UDValCode;
  p->ValCodeDel = md->UDValCode_del;
  p->ValCodeRegions = md->UDValCode_regions;
  p->ValCodeCustom1 = md->UDValCode_custom1;
  p->ValCodeCustom2 = md->UDValCode_custom2;
  p->ValCodeCustom3 = md->UDValCode_custom3;
  p->ValCodeDensity = md->UDValCode_density;
  p->ValCodeOffLev = md->UDValCode_off_lev;
  p->ValCodeLite = md->UDValCode_Lite;
  p->ValCodeAccess = md->UDValCode_Access;
  p->ValCodeType = md->UDValCode_Type;
  p->ValCodeAnswer = 0;
  static_assert(sizeof(p->ValCodePass) == sizeof(md->UDValCode_Pass), "32 bytes of the password");
  CopyMemory(p->ValCodePass, md->UDValCode_Pass, sizeof(p->ValCodePass));

  // Font aliasing, the access-control words, the colour-management words and the last options.
  p->DisableFontAlias = static_cast<DWORD>(md->UDbDisableFontAlias);
  p->UAUseWinLogin = md->UDUA_UseWinLogin;
  p->UAGuest = md->UDUA_Guest;
  p->UASaveUserInfo = md->UDUA_SaveUserInfo;
  p->AccessControlFlag = 0;
  p->AccessControlText1[0] = 0;
  p->AccessControlText2[0] = 0;
  p->PatternSize = md->UDPatternSize;
  p->VexaColorMode = md->UDVexaColorMode;
  p->VexaInRGBProf = md->UDVexaInRGBProf;
  p->VexaInCMYKProf = md->UDVexaInCMYKProf;
  p->VexaOutProfile = md->UDVexaOutProfile;
  p->VexaRndrIntent = md->UDVexaRndrIntent;
  p->VexaPrecision = md->UDVexaPrecision;
  p->VexaBlackMode = md->UDVexaBlackMode;
  p->VexaTxeGraBlack = md->UDVexaTxeGraBlack;
  p->DispType = md->UDDispType;
  p->NTrapp = md->UDNTrapp;
  p->FixWMK = md->UDFixWMK;
  p->CustomSizeMaxNum = md->UDCustomSizeMaxNum;
  return 1;
}

int FillDefaultDevmode(DriverDevmode* out, const ModelInfo* info, LPCWSTR deviceName,
                       LPCWSTR modelName) {
  return FillDevmodeDefaults(out, info, deviceName, modelName, DEVMODE_BUILD_INTERFACE);
}

int FillRenderDefaultDevmode(DriverDevmode* out, const ModelInfo* info, LPCWSTR deviceName,
                             LPCWSTR modelName) {
  return FillDevmodeDefaults(out, info, deviceName, modelName, DEVMODE_BUILD_RENDERER);
}

int GetDefaultDevmode(DriverDevmode* out, LPCWSTR printerName, HANDLE printer) {
  if (out == NULL || printer == NULL) return 0;
  DWORD needed = 0;
  GetPrinterDriverW(printer, NULL, 2, NULL, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return 0;
  BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, needed));
  if (buffer == NULL) return 0;
  int result = 0;
  if (GetPrinterDriverW(printer, NULL, 2, buffer, needed, &needed)) {
    LPCWSTR modelName = reinterpret_cast<DRIVER_INFO_2W*>(buffer)->pName;
    ModelInfo* info = GetModelInfo(modelName);
    result = FillDefaultDevmode(out, info, printerName, modelName);
  }
  LocalFree(buffer);
  return result;
}

int GetPrinterDefaultDevmode(DriverDevmode* out, LPCWSTR printerName, HANDLE printer) {
  if (out == NULL || printer == NULL) return 0;
  DWORD needed = 0;
  GetPrinterW(printer, 2, NULL, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return 0;
  BYTE* buffer = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, needed));
  if (buffer == NULL) return 0;
  int result = 0;
  if (GetPrinterW(printer, 2, buffer, needed, &needed)) {
    LPCWSTR modelName = reinterpret_cast<PRINTER_INFO_2W*>(buffer)->pDriverName;
    ModelInfo* info = FindDevmodeModel(modelName, DEVMODE_BUILD_RENDERER);
    result = FillRenderDefaultDevmode(out, info, printerName, modelName);
  }
  LocalFree(buffer);
  return result;
}
