// Merging a device mode from outside into a device mode of the printer.
#include "model/devmode_merge.h"

#include "model/color_matching.h"
#include "model/devmode_defaults.h"
#include "model/devmode_validate.h"
#include "model/model_queries.h"
#include "model/model_record.h"
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"

namespace {

// Bytes of the public header up to and including dmDriverExtra: a device mode shorter than this
// does not even state its own size.
const DWORD kDevmodeHeaderBytes = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

const DWORD kPaperSizeFields = DM_PAPERWIDTH | DM_PAPERLENGTH;

// The source-type mask bit of papers the renderer prints fitted to the page on A4 printers.
const DWORD kFitOnSmallPrinterBit = 0x200;

// PagesPerSheet, NupColumns and NupRows for MultiPage 0..6.
struct NupGrid {
  LONG pages;
  LONG columns;
  LONG rows;
};
const NupGrid kNupGrids[7] = {{1, 1, 1}, {2, 1, 2}, {4, 2, 2}, {6, 2, 3},
                              {8, 2, 4}, {9, 3, 3}, {16, 4, 4}};
// PosterSheets for Enlarge 0..3.
const LONG kPosterSheets[4] = {2, 4, 9, -1};

template <typename T>
void KeepIn(T* value, LONG low, LONG high, LONG otherwise) {
  if (*value < low || *value > high) *value = static_cast<T>(otherwise);
}

template <typename T>
T Limited(T value, LONG low, LONG high) {
  if (value < low) return static_cast<T>(low);
  if (value > high) return static_cast<T>(high);
  return value;
}

WCHAR UpperLatin(WCHAR c) { return (c >= TEXT('a') && c <= TEXT('z')) ? static_cast<WCHAR>(c - 32) : c; }

// Length of a name field, or -1 when it has no end inside the field.
int FieldLength(const WCHAR* field, int units) {
  for (int i = 0; i < units; i++) {
    if (field[i] == 0) return i;
  }
  return -1;
}

// Whether two ModelName fields name the same model: the printer-interface library compares as
// the platform does without regard to case, the renderer by length and with only a-z folded.
BOOL SameModelName(const WCHAR* a, const WCHAR* b, DevmodeBuild build) {
  const int units = sizeof(PrivateDevmode::ModelName) / sizeof(WCHAR);
  int lengthA = FieldLength(a, units);
  int lengthB = FieldLength(b, units);
  if (lengthA < 0 || lengthB < 0) return FALSE;
  if (build == DEVMODE_BUILD_INTERFACE) return lstrcmpiW(a, b) == 0;
  if (lengthA != lengthB) return FALSE;
  for (int i = 0; i < lengthA; i++) {
    if (UpperLatin(a[i]) != UpperLatin(b[i])) return FALSE;
  }
  return TRUE;
}

// Every text of a private block taken over from outside ends inside its field.
template <typename T, size_t N>
void EndInside(T (&field)[N]) {
  field[N - 1] = 0;
}

void EndTextsInside(PrivateDevmode* p) {
  EndInside(p->WatermarkName);
  EndInside(p->WatermarkText);
  EndInside(p->WatermarkFace);
  EndInside(p->ModelName);
  EndInside(p->JobName);
  EndInside(p->JobNameSaved);
  EndInside(p->FavoriteName);
  EndInside(p->EfiCustom1);
  EndInside(p->EfiCustom2);
  EndInside(p->EfiDeptPassword);
  EndInside(p->EfiCustom3);
  EndInside(p->ValCodePasswordScrambled);
  EndInside(p->ValCodePass);
  EndInside(p->ApplicationName);
}

BOOL IsCode(int value) { return value >= -4 && value <= -1; }

// Tests c, c-1, ... and stops at the first code the model offers, or at -4 without testing it.
SHORT SearchCodeDown(const ModelInfo* info, SHORT code) {
  for (SHORT c = code; c > -4; c--) {
    if (IsQualityAvailable(info, c)) return c;
  }
  return -4;
}

BOOL IsCodeAvailable(const ModelInfo* info, SHORT code) {
  return IsCode(code) && IsQualityAvailable(info, code);
}

// The print quality of the merged device mode and the code behind it, from the model's default
// quality, the user-interface default and the caller's request. Returns the resolution in force.
int MergeQuality(DEVMODEW* pub, PrivateDevmode* p, const DriverDevmode& in, const ModelInfo* info,
                 const ModelDefaults* md) {
  const SHORT n = GetModelDefaultResolution(info);
  const SHORT f = IsCode(md->UDUiQuality) ? md->UDUiQuality : -3;
  SHORT g = in.Public.dmPrintQuality;
  if (n < 0 && g < 0) {
    SHORT result = n;
    if (g >= -4) {
      result = SearchCodeDown(info, g);
      if (result == -4 && info->UiResHighOnly == 1 && in.Private.QualityCode != -4) result = -3;
    }
    pub->dmPrintQuality = result;
    p->QualityCode = result;
  } else if (n < 0) {
    BOOL offered = IsQualityAvailable(info, g) != 0;
    SHORT a = offered ? FindQualityCode(info, g) : n;
    SHORT b = offered ? p->QualityCode : n;
    if (!IsCodeAvailable(info, b)) b = f;
    int resolutionA = ResolvePrintQuality(info, &a);
    int resolutionB = ResolvePrintQuality(info, &b);
    SHORT defaultCode = n;
    SHORT result;
    if (resolutionA == resolutionB)
      result = b;
    else if (g == ResolvePrintQuality(info, &defaultCode))
      result = defaultCode;
    else
      result = a;
    pub->dmPrintQuality = result;
    p->QualityCode = result;
  } else if (g < 0) {
    if (g >= -4) {
      SHORT c = SearchCodeDown(info, g);
      p->QualityCode = c;
      pub->dmPrintQuality = static_cast<SHORT>(ResolvePrintQuality(info, &c));
    } else {
      p->QualityCode = f;
      SHORT c = FindQualityCode(info, n);
      pub->dmPrintQuality = static_cast<SHORT>(ResolvePrintQuality(info, &c));
    }
  } else {
    SHORT b;
    if (IsQualityAvailable(info, g)) {
      b = p->QualityCode;
    } else {
      g = n;
      b = f;
    }
    if (!IsCodeAvailable(info, b)) b = f;
    pub->dmPrintQuality = g;
    if (g == ResolvePrintQuality(info, &b))
      p->QualityCode = b;
    else if (g == n)
      p->QualityCode = f;
    else
      p->QualityCode = FindQualityCode(info, g);
  }
  return ResolvePrintQuality(info, &pub->dmPrintQuality);
}

void UseDefaultPaper(DEVMODEW* pub, const ModelInfo* info) {
  pub->dmPaperSize = GetModelPaperId(info, info->PaperOrder);
  GetModelPaperSize(info, info->PaperOrder, &pub->dmPaperWidth, &pub->dmPaperLength);
}

void LowerBestQuality(DEVMODEW* pub) {
  if (pub->dmPrintQuality == -4 || pub->dmPrintQuality == -3) pub->dmPrintQuality = -2;
}

// The paper of the merged device mode and its size.
void MergePaper(DEVMODEW* pub, PrivateDevmode* p, const DEVMODEW& in, const ModelInfo* info,
                DevmodeBuild build) {
  SHORT paper = in.dmPaperSize;
  SHORT row = FindDevmodePaperRow(info, paper, build);
  if (row >= 0) {
    pub->dmPaperSize = paper;
    if (IsDevmodeCustomPaper(paper)) {
      pub->dmPaperWidth = in.dmPaperWidth;
      pub->dmPaperLength = in.dmPaperLength;
      p->CustomWidth = in.dmPaperWidth;
      p->CustomLength = in.dmPaperLength;
    } else if (paper == DEVMODE_PAPER_LONG) {
      pub->dmPaperWidth = in.dmPaperWidth;
      pub->dmPaperLength = in.dmPaperLength;
      LowerBestQuality(pub);
    } else {
      GetModelPaperSize(info, row, &pub->dmPaperWidth, &pub->dmPaperLength);
    }
    if (build == DEVMODE_BUILD_RENDERER && (info->Flags & MODEL_FLAG_A3_PRINTER) == 0 &&
        (p->FitFlags & kFitToPage) == 0 && (GetPaperSourceTypeMask(info, row) & kFitOnSmallPrinterBit) != 0)
      p->FitFlags |= kFitToPage;
    return;
  }
  BOOL userPaper = row == PAPER_ROW_USER_LONG || (row == PAPER_ROW_USER && paper >= DEVMODE_PAPER_USER_FIRST);
  if (!userPaper) {
    UseDefaultPaper(pub, info);
    return;
  }
  if (build == DEVMODE_BUILD_RENDERER) {
    // The renderer has no paper lists: the size travels in the device mode.
    SHORT width = in.dmPaperWidth;
    SHORT length = in.dmPaperLength;
    if (width > length && (info->Flags & MODEL_FLAG_WIDE_USER_PAPER) == 0) {
      SHORT swap = width;
      width = length;
      length = swap;
    }
    pub->dmPaperSize = paper;
    pub->dmPaperWidth = width;
    pub->dmPaperLength = length;
    return;
  }
  WORD size[2] = {0, 0};
  if (QueryUserPaperList(info, PAPER_QUERY_ALL | PAPER_QUERY_SIZE, size, paper, NULL) == -1) {
    if (QueryUserLongPaperList(info, PAPER_QUERY_ALL | PAPER_QUERY_SIZE, size, paper) == -1) {
      UseDefaultPaper(pub, info);
      return;
    }
    LowerBestQuality(pub);
  }
  pub->dmPaperSize = paper;
  pub->dmPaperWidth = static_cast<SHORT>(size[0]);
  pub->dmPaperLength = static_cast<SHORT>(size[1]);
}

// Booklets need a paper the model can bind, and two-sided printing a paper it can turn.
void MatchLayoutToPaper(DEVMODEW* pub, PrivateDevmode* p, const ModelInfo* info, DevmodeBuild build) {
  if (p->FinishingMode == 1) {
    if ((p->FitFlags & kFitToPage) == 0) {
      SHORT mapped = MapDevmodePaper(info, pub->dmPaperSize, build);
      if (mapped != pub->dmPaperSize && !(pub->dmPaperSize > DEVMODE_PAPER_CUSTOM && mapped == DEVMODE_PAPER_CUSTOM))
        p->FitFlags |= kFitToPage;
    }
    if ((p->FitFlags & kFitToPage) != 0) {
      SHORT mapped = MapDevmodePaper(info, static_cast<SHORT>(p->FitOutputPaper), build);
      if (mapped != p->FitOutputPaper) {
        p->FitOutputPaper = mapped;
        p->FitFlags &= ~kFitCustomAs264;
      }
    }
  } else if (pub->dmDuplex != DMDUP_SIMPLEX) {
    LONG q = (p->FitFlags & kFitToPage) != 0 ? p->FitOutputPaper : pub->dmPaperSize;
    if (q > DEVMODE_PAPER_USER_FIRST) q = DEVMODE_PAPER_CUSTOM;
    SHORT paper = static_cast<SHORT>(q);
    if (MapDevmodePaper(info, paper, build) != paper) pub->dmDuplex = DMDUP_SIMPLEX;
  }
}

BOOL WithinLimits(SHORT width, SHORT length, const PaperSizeLimits& limits) {
  return width >= limits.minWidthMm && width <= limits.maxWidthMm && length >= limits.minLengthMm &&
         length <= limits.maxLengthMm;
}

// The page length of a poster or fitted page, 0.1 mm.
LONG PageLength(const DEVMODEW& pub, const PrivateDevmode& p, const ModelInfo* info, DevmodeBuild build) {
  if ((p.FitFlags & kFitToPage) == 0) return pub.dmPaperLength;
  SHORT fitPaper = static_cast<SHORT>(p.FitOutputPaper);
  if (IsDevmodeCustomPaper(fitPaper)) return p.FitOutputLength;
  SHORT row = FindDevmodePaperRow(info, fitPaper, build);
  if (row < 0) return pub.dmPaperLength;
  SHORT width = 0;
  SHORT length = 0;
  GetModelPaperSize(info, row, &width, &length);
  return length;
}

// The renderer prints 1200 dpi only on pages the model's 1200-dpi block allows; a longer page
// falls back to 600 dpi.
void LimitFineResolution(DEVMODEW* pub, PrivateDevmode* p, const ModelInfo* info, int dpi,
                         DevmodeBuild build) {
  if (dpi != 1200) return;
  const ModelRecord* record = LookupModelRecordOf(info);
  if (record == NULL) return;
  LONG limit = record->Limits[LIMITS_DPI_CHANGE_PORTRAIT].maxLengthMm;
  BOOL tooLong = (p->FitFlags & kFitToPage) == 0 && pub->dmPaperLength > limit;
  if (!tooLong && p->FinishingMode == 2) {
    LONG sheets = 1;
    if (p->PosterSheets == -1)
      sheets = p->PosterRows;
    else if (p->PosterSheets == 4)
      sheets = 2;
    else if (p->PosterSheets == 9)
      sheets = 3;
    else
      sheets = pub->dmOrientation == DMORIENT_PORTRAIT ? 1 : 2;
    tooLong = static_cast<LONGLONG>(PageLength(*pub, *p, info, build)) * sheets > limit;
  }
  if (!tooLong) return;
  SHORT code = FindQualityCode(info, 600);
  p->QualityCode = code;
  pub->dmPrintQuality = pub->dmPrintQuality < 0 ? code : 600;
}

SHORT ScalePresetIndex(SHORT scale) {
  for (int i = 0; i < DEVMODE_SCALE_PRESETS; i++) {
    if (kDevmodeScalePresets[i] == scale) return static_cast<SHORT>(i);
  }
  return DEVMODE_SCALE_PRESETS;
}

void CheckDitherPattern(PrivateDevmode* p) {
  if ((p->DitherPattern & 0xFF) > 3) p->DitherPattern = static_cast<WORD>((p->DitherPattern & 0xFF00) | 1);
  WORD level = static_cast<WORD>(p->DitherPattern >> 8);
  if (level > 5 && level < 0xFD) p->DitherPattern = static_cast<WORD>((p->DitherPattern & 0xFF) | 0xFD00);
}

}  // namespace

int MergeDevmodeBounded(DriverDevmode* cur, const DEVMODEW* in, DWORD inBytes, DevmodeBuild build) {
  if (cur == NULL || in == NULL) return 0;
  ModelInfo* info = FindDevmodeModelOf(&cur->Private, build);
  const ModelDefaults* md = FindModelDefaultsOfInfo(info);
  if (info == NULL || md == NULL) return 0;
  DEVMODEW* pub = &cur->Public;
  PrivateDevmode* p = &cur->Private;

  // A device mode of any other size is read through a zero-filled copy of the whole size.
  DriverDevmode copy;
  const DriverDevmode* src = reinterpret_cast<const DriverDevmode*>(in);
  DWORD stated = 0;
  if (inBytes >= kDevmodeHeaderBytes) stated = static_cast<DWORD>(in->dmSize) + in->dmDriverExtra;
  DWORD available = stated < inBytes ? stated : inBytes;
  // A device mode merged into itself is read from a copy, since cur changes as the steps run.
  const ULONG_PTR inStart = reinterpret_cast<ULONG_PTR>(in);
  const ULONG_PTR curStart = reinterpret_cast<ULONG_PTR>(cur);
  BOOL overlaps = inStart < curStart + sizeof(*cur) && curStart < inStart + available;
  if (stated != kDriverDevmodeSize || available != kDriverDevmodeSize || overlaps) {
    ZeroMemory(&copy, sizeof(copy));
    CopyMemory(&copy, in, available < kDriverDevmodeSize ? available : kDriverDevmodeSize);
    src = &copy;
  }
  const DEVMODEW& inPub = src->Public;
  const DWORD F = inPub.dmFields;

  // The private block of a device mode of this driver and model.
  if (inPub.dmSize == kDevmodePublicSize && inPub.dmDriverExtra >= kDevmodeModelNameEnd &&
      inPub.dmSpecVersion == kDevmodeSpecVersion && inPub.dmDriverVersion == kDevmodeDriverVersion &&
      SameModelName(src->Private.ModelName, p->ModelName, build)) {
    DWORD extra = inPub.dmDriverExtra < pub->dmDriverExtra ? inPub.dmDriverExtra : pub->dmDriverExtra;
    if (extra > kDevmodePrivateSize) extra = kDevmodePrivateSize;
    CopyMemory(p, &src->Private, extra);
    EndTextsInside(p);
  }

  // Form name, log pixels and the display fields, whatever the device mode.
  CopyMemory(pub->dmFormName, inPub.dmFormName, sizeof(pub->dmFormName));
  pub->dmLogPixels = inPub.dmLogPixels;
  CopyMemory(&pub->dmBitsPerPel, &inPub.dmBitsPerPel,
             offsetof(DEVMODEW, dmDisplayFrequency) + sizeof(DWORD) - offsetof(DEVMODEW, dmBitsPerPel));

  // Layout kind, fit flags and installed options; the finisher decides the custom limits.
  KeepIn(&p->FinishingMode, 0, 2, 0);
  if ((p->FitFlags & ~kFitValidBits) != 0) p->FitFlags = 0;
  p->InstalledOptions &= kInstalledOptionMask;
  if ((p->InstalledOptions & kInstalledFinisher) != 0)
    info->FinisherType |= FINISHER_INSTALLED;
  else
    info->FinisherType &= static_cast<WORD>(~FINISHER_INSTALLED);
  PaperSizeLimits limits;
  ZeroMemory(&limits, sizeof(limits));
  if (const PaperSizeLimits* modelLimits = GetCustomPaperLimits(info)) limits = *modelLimits;

  // Two-sided printing.
  if ((p->InstalledOptions & kInstalledDuplexUnit) != 0) {
    pub->dmFields |= DM_DUPLEX;
    pub->dmDuplex = (inPub.dmDuplex >= 1 && inPub.dmDuplex <= 3) ? inPub.dmDuplex : DMDUP_SIMPLEX;
  } else {
    pub->dmFields &= ~static_cast<DWORD>(DM_DUPLEX);
    // Manual duplex keeps the caller's choice; a value that is no duplex mode prints one-sided.
    pub->dmDuplex = (p->ManualDuplex != 0 && inPub.dmDuplex >= 1 && inPub.dmDuplex <= 3)
                        ? inPub.dmDuplex
                        : DMDUP_SIMPLEX;
  }

  // Orientation and copies.
  if ((F & DM_ORIENTATION) != 0)
    pub->dmOrientation = (inPub.dmOrientation == DMORIENT_PORTRAIT || inPub.dmOrientation == DMORIENT_LANDSCAPE)
                             ? inPub.dmOrientation
                             : DMORIENT_PORTRAIT;
  if ((F & DM_COPIES) != 0) pub->dmCopies = Limited(inPub.dmCopies, 1, 999);

  // AP quality hides the print quality.
  KeepIn(&p->APQuality, 0, 1, 0);
  if (p->APQuality == 1)
    pub->dmFields &= ~static_cast<DWORD>(DM_PRINTQUALITY);
  else
    pub->dmFields |= DM_PRINTQUALITY;

  // Print quality.
  int dpi = MergeQuality(pub, p, *src, info, md);

  // Bits per pixel.
  if ((F & DM_BITSPERPEL) != 0) {
    pub->dmBitsPerPel = 1;
    if (p->QualityCode == -4)
      pub->dmBitsPerPel = ((info->Flags & MODEL_FLAG_SHORT_MENU) != 0 && (info->Flags & MODEL_FLAG_TRUE1200) != 0) ? 4 : 5;
  }

  // Paper, and the layouts that depend on it.
  if ((F & DM_PAPERSIZE) != 0) {
    MergePaper(pub, p, inPub, info, build);
    MatchLayoutToPaper(pub, p, info, build);
  }

  // The custom size.
  if (pub->dmPaperSize == DEVMODE_PAPER_CUSTOM)
    pub->dmFields |= kPaperSizeFields;
  else
    pub->dmFields &= ~kPaperSizeFields;
  if ((F & kPaperSizeFields) != 0 && pub->dmPaperSize == DEVMODE_PAPER_CUSTOM &&
      WithinLimits(inPub.dmPaperWidth, inPub.dmPaperLength, limits)) {
    pub->dmPaperWidth = inPub.dmPaperWidth;
    pub->dmPaperLength = inPub.dmPaperLength;
  }

  // Paper source.
  if ((F & DM_DEFAULTSOURCE) != 0) {
    SHORT source = inPub.dmDefaultSource;
    if (FindPaperSourceIndex(info, static_cast<WORD>(source)) >= 0 ||
        FindPaperTypeIndex(info, static_cast<WORD>(source)) >= 0)
      pub->dmDefaultSource = source;
    else if (source == DMBIN_MANUAL && FindPaperSourceIndex(info, 257) >= 0)
      pub->dmDefaultSource = 257;
    else
      pub->dmDefaultSource = GetModelDefaultSource(info);
  }

  // Zoom.
  if ((F & DM_SCALE) != 0) {
    if (inPub.dmScale != 0) pub->dmScale = Limited(inPub.dmScale, 1, 400);
    p->ScaleIndex = ScalePresetIndex(pub->dmScale);
  }
  if ((F & DM_SCALE) != 0)
    pub->dmFields |= DM_SCALE;
  else
    pub->dmFields &= ~static_cast<DWORD>(DM_SCALE);
  // A preset index taken over with the private block is kept only when it is one.
  KeepIn(&p->ScaleIndex, -1, 6, -1);

  // TrueType, colour, collation and y resolution.
  pub->dmTTOption = (inPub.dmTTOption >= 1 && inPub.dmTTOption <= 4) ? inPub.dmTTOption : DMTT_DOWNLOAD;
  if ((F & DM_COLOR) != 0 && (inPub.dmColor == DMCOLOR_MONOCHROME || inPub.dmColor == DMCOLOR_COLOR)) {
    pub->dmColor = inPub.dmColor;
    if (p->ColorMode == 0 && inPub.dmColor == DMCOLOR_COLOR && (info->Flags & MODEL_FLAG_MONOCHROME) == 0) {
      p->ColorMode = 1;
      p->ColorKind = 0;
    } else if (p->ColorMode == 1 && inPub.dmColor == DMCOLOR_MONOCHROME) {
      p->ColorMode = 0;
      p->ColorKind = 1;
    }
  }
  pub->dmCollate = (inPub.dmCollate == 0 || inPub.dmCollate == 1) ? inPub.dmCollate : 0;
  KeepIn(&p->Collate, 0, 1, 0);
  if ((F & DM_YRESOLUTION) != 0) pub->dmYResolution = inPub.dmYResolution;

  // Monochrome tone and job words.
  CheckDitherPattern(p);
  KeepIn(&p->Darkness, -50, 50, 0);
  KeepIn(&p->Contrast, -50, 50, 0);
  p->RenderFlags &= kRenderValidBits;
  KeepIn(&p->StartPageMode, 0, 4, 1);
  p->ToneFlags &= kToneValidBits;
  p->DitherTurn = 0;
  KeepIn(&p->JobModeWord, 0, 2, 2);

  // A custom size inside the model's limits.
  if ((pub->dmFields & kPaperSizeFields) != 0) {
    pub->dmFields |= kPaperSizeFields;
    SHORT width = Limited(pub->dmPaperWidth, limits.minWidthMm, limits.maxWidthMm);
    SHORT length = Limited(pub->dmPaperLength, limits.minLengthMm, limits.maxLengthMm);
    if (width != pub->dmPaperWidth) p->CustomWidth = width;
    if (length != pub->dmPaperLength) p->CustomLength = length;
    pub->dmPaperWidth = width;
    pub->dmPaperLength = length;
  }

  // Page, feed, watermark, offsets, binding and output words.
  KeepIn(&p->PageBorder, 0, 5, 1);
  KeepIn(&p->PatternScale, 0, 4, 0);
  p->Reserved228 = 1;
  if (FindDevmodePaperRow(info, DEVMODE_PAPER_CUSTOM_ENV, build) < 0) p->CustomFeed = 0;
  KeepIn(&p->PrintDensity, 0, 4, 2);
  KeepIn(&p->SetupFlag, 0, 1, 0);
  p->MediaType = static_cast<SHORT>(p->MediaType & 0xFF);
  p->SourceOption &= kSourceOptionValidBits;
  if ((p->ImageOptionWord & 0xFF) > 3) p->ImageOptionWord = static_cast<WORD>((p->ImageOptionWord & 0xFF00) | 1);
  if ((p->ImageOptionWord >> 8) != 1) p->ImageOptionWord &= 0xFF;
  p->Reserved248 = 0;
  KeepIn(&p->TonerSave, 0, 2, 0);
  WORD watermark = p->WatermarkFlags;
  if (!(watermark == 0 || watermark == kWatermarkOn || watermark == 0x8000 || (watermark & kWatermarkFirstPageOnly) != 0)) {
    p->WatermarkFlags = 0;
    ZeroMemory(p->WatermarkName, sizeof(p->WatermarkName));
  }
  KeepIn(&p->Reserved574, 0, 3, 0);
  KeepIn(&p->OffsetX, 0, 300, 0);
  KeepIn(&p->OffsetY, 0, 300, 0);
  KeepIn(&p->LandDirect, 0, 1, 1);
  KeepIn(&p->PortDirect, 0, 1, (info->Flags & MODEL_FLAG_REVERSE_PORTRAIT) != 0 ? 1 : 0);
  KeepIn(&p->BindingMargin, 0, 300, 0);
  KeepIn(&p->BindingMarginNup, 0, 300, 0);
  KeepIn(&p->BindingMarginBooklet, 0, 300, 0);
  // Every merged device mode prints through the vector path.
  p->RenderMode = 0;
  KeepIn(&p->UsePrinterFont, 0, 1, (info->Flags & MODEL_FLAG_FONT_SUBSTITUTION) != 0 ? 1 : 0);

  // Layout.
  KeepIn(&p->MultiPage, 0, 6, 0);
  p->PagesPerSheet = kNupGrids[p->MultiPage].pages;
  p->NupColumns = kNupGrids[p->MultiPage].columns;
  p->NupRows = kNupGrids[p->MultiPage].rows;
  if ((p->NupOrder & ~kNupOrderValidBits) != 0) p->NupOrder = kNupOrderDefault;
  if (pub->dmPaperSize == DEVMODE_PAPER_LONG || IsDevmodeLongListPaper(pub->dmPaperSize))
    p->LongPaperFlags |= 1;
  else
    p->LongPaperFlags &= ~1u;
  if (!(p->Signature == -1 || (p->Signature >= 1 && p->Signature <= 4))) p->Signature = -1;
  if ((p->BookletFlags & ~kBookletValidBits) != 0) p->BookletFlags = 0;
  KeepIn(&p->Enlarge, 0, 3, 0);
  p->PosterSheets = kPosterSheets[p->Enlarge];
  KeepIn(&p->PosterColumns, 0, 4, 2);
  KeepIn(&p->PosterRows, 0, 4, 2);
  if ((p->PosterFlags & ~kPosterValidBits) != 0) p->PosterFlags = kPosterValidBits;
  if (p->RegistMarkColor > 0xFFFFFF) p->RegistMarkColor &= 0xFFFFFF;
  KeepIn(&p->OverlapWidth, 0, 200, 0);
  if ((p->PosterFlags & kPosterAutoDirection) != 0) {
    if (IsLayoutFitRotatedFor(cur, info, build) == 1)
      p->PosterFlags |= kPosterPortrait;
    else
      p->PosterFlags &= ~kPosterPortrait;
  }

  // Colour and job words.
  KeepIn(&p->ReducedCaps, 0, 1, 0);
  KeepIn(&p->ColorMode, 0, 1, 1);
  KeepIn(&p->BlackFinish, 0, 1, 1);
  KeepIn(&p->AutoColorBkMode, 0, 3, 1);
  KeepIn(&p->ColorImageSmooth, 0, 1, 0);
  KeepIn(&p->ColorChoiceWord, 0, 1, 1);
  KeepIn(&p->ColorFlag, 0, 1, 1);
  KeepIn(&p->Halftone, 0, 2, 0);
  KeepIn(&p->ColorSubMode, 0, 2, 0);
  KeepIn(&p->ColorDarkness, -100, 100, 0);
  KeepIn(&p->ColorContrast, -100, 100, 0);
  KeepIn(&p->ColorAdjustMode, 0, 3, 0);
  KeepIn(&p->ColorAdjustOpt, 0, 5, 0);
  KeepIn(&p->ColorSettingList, 0, 1, 0);
  KeepIn(&p->ColorSettingId, 0, 100, 0);
  KeepIn(&p->ScaleByRenderer, 0, 1, 0);
  KeepIn(&p->SetupFlag2, 0, 1, 0);
  KeepIn(&p->JobType, 0, 2, 0);
  if (!(p->OutputBin == 0 || p->OutputBin == 1 || p->OutputBin == 17 || p->OutputBin == 18)) p->OutputBin = 0;
  if ((p->FinishingFlags & ~kFinishingValidBits) != 0) p->FinishingFlags = 0;
  if ((p->NoticeFlags & ~kNoticeAnsweredBits) != 0) p->NoticeFlags = 0;
  KeepIn(&p->ColorKind, 0, 4, 0);
  KeepIn(&p->MonoStupDlg, 0, 1, 0);

  // The colour choice kept while monochrome.
  if (p->ColorMode == 1) {
    p->ColorKindSaved = p->ColorKind;
    p->ColorSubModeSaved = p->ColorSubMode;
  } else {
    KeepIn(&p->ColorKindSaved, 0, 4, 0);
    KeepIn(&p->ColorSubModeSaved, 0, 2, 0);
  }

  // Colour-matching blocks. The renderer sends the blocks the interface library loaded.
  if (build == DEVMODE_BUILD_INTERFACE) {
    if (p->ColorMode != 0 && p->ColorKind == 1 && p->ColorAdjustMode == 1) {
      LoadColorMatchingFiles(p);
    } else if (p->ColorMode != 0 && p->ColorKind == 1 && p->ColorAdjustMode == 3) {
      LoadColorMatchingTables(p);
    } else {
      p->ColorMatchLength1 = 0;
      p->ColorMatchLength2 = 0;
    }
  } else {
    if (p->ColorKind == 0) {
      p->ColorDarkness = 0;
      p->ColorContrast = 0;
    }
    LimitFineResolution(pub, p, info, dpi, build);
  }

  // Resolution options, job options, advanced options and compression.
  if (dpi >= 600)
    p->LowResOption = 0;
  else
    KeepIn(&p->LowResOption, 0, 1, 0);
  KeepIn(&p->JobLevelWord, 0, 2, 1);
  p->JobTypeOption &= kJobTypeOptionValidBits;
  KeepIn(&p->OverlayMode, 0, 2, 0);
  if ((p->DetailFlags & ~static_cast<DWORD>(kDetailValidBits)) != 0) p->DetailFlags = kDetailDefaults;
  p->DetailFlags &= static_cast<WORD>(~kDetailDitherPatterns);
  UpdateDevmodeCollateFor(cur, md);
  KeepIn(&p->ColorProcessMode, 0, 3, 0);
  KeepIn(&p->ImageThinOut, 33, 100, 100);
  if ((p->ColorOptionFlags & ~static_cast<DWORD>(kColorValidBits)) != 0) p->ColorOptionFlags = (info->Flags & MODEL_FLAG_MKK) != 0 ? 1 : 0;
  UpdateDevmodeColorFinishFor(p, md);
  KeepIn(&p->AdvancedCount, 0, 999, 2);
  if ((p->OverPrint & ~kOverPrintBits) != 0) p->OverPrint = 0;
  p->CompressionMode = md->CompressionMethod;
  KeepIn(&p->CompressionLevel, 0, 9, 6);

  // The private block as a whole, then the colour management.
  ValidateDevmodePrivate(cur, p, info, build);
  ApplyIcmDefaults(cur, &src->Public, info);
  return 1;
}

int MergeDevmode(DriverDevmode* cur, const DEVMODEW* in) {
  return MergeDevmodeBounded(cur, in, DEVMODE_STATED_SIZE, DEVMODE_BUILD_INTERFACE);
}

int MergeRenderDevmode(DriverDevmode* cur, const DEVMODEW* in) {
  return MergeDevmodeBounded(cur, in, DEVMODE_STATED_SIZE, DEVMODE_BUILD_RENDERER);
}
