// Validation of the private block and the rules between dependent settings.
#include "model/devmode_validate.h"

#include "model/model_queries.h"
#include "model/model_record.h"
#include "model/paper_queries.h"
#include "model/source_queries.h"
#include "model/units.h"
#include "model/user_paper_list.h"

namespace {

// The flag-word bits (kFitToPage, kInstalledFinisher, kPunchLongEdge, ...) are named in devmode.h.
// FinishingFlags kPunchLongEdge and kPunchShortEdge decide the manual-feed direction.
// Finishing positions the output bin 18 (the finisher) offers, tested against paper and media.
const DWORD kFinisherBinFinishing = 0x0F5F0000;
// Media source 528 is accepted with any media.
const SHORT kAnyMediaSource = 528;
// The manual-feed sources.
const SHORT kManualSource = 4;
const SHORT kManualSourceModel = 257;
// Papers fed long edge first by hand (A4, letter, B5) and the length beyond which a custom
// paper is not.
const LONG kLongEdgePaperLimit = 3280;
// Poster grids larger than this are not posters; keeps the products of the test in range.
const LONGLONG kPosterGridLimit = 1 << 20;

template <typename T>
void KeepIn(T* value, LONG low, LONG high, LONG otherwise) {
  if (*value < low || *value > high) *value = static_cast<T>(otherwise);
}

BOOL IsManualSource(LONG source) { return source == kManualSource || source == kManualSourceModel; }

// The bit a paper source has in the source-type masks of papers and media.
DWORD SourceBit(SHORT source) {
  switch (source) {
    case 1: return 0x1;
    case 4:
    case 257: return 0x4;
    case 259: return 0x2;
    case 260: return 0x10;
    case 261: return 0x20;
    case 262: return 0x40;
    default: return 0x80;
  }
}

// The bit an output bin has in the same masks; 0 for a bin the driver does not know.
DWORD BinBit(SHORT bin) {
  switch (bin) {
    case 0: return 0x2000;
    case 1: return 0x1000;
    case 17: return 0x4000;
    case 18: return 0x8000;
    default: return 0;
  }
}

// The values in force for a super-long job, from the user's values or from the long-paper entry
// of the selected paper.
void SetEffectiveLongPaper(const DEVMODEW& pub, PrivateDevmode* p, const ModelInfo* info,
                           const ModelDefaults* defaults) {
  if (!IsLongPaper(info, pub.dmPaperSize)) return;
  SHORT collate = (p->DetailFlags & kDetailPrinterCollate) != 0 ? pub.dmCollate : p->Collate;
  BOOL cutForced = defaults != NULL && defaults->UDSLP_Cut_Disabled == 1 && collate == 0;
  if (IsDevmodeLongListPaper(pub.dmPaperSize)) {
    LongPaperEntry entry;
    ZeroMemory(&entry, sizeof(entry));
    if (QueryUserLongPaperList(info, PAPER_QUERY_ALL | PAPER_QUERY_ENTRY, &entry,
                               pub.dmPaperSize) == -1)
      return;
    p->EffPaperCut = cutForced ? 1 : entry.paperCut;
    p->EffSLPPrtMode = entry.printMode;
    p->EffSLPAdjMode = entry.adjustMode;
    p->EffSLPStart = entry.printStart;
    p->EffSLPCut = entry.cutPosition;
    p->EffSLPMargin = static_cast<WORD>(entry.endMargin);
    p->EffWidthThou = static_cast<SHORT>(entry.widthInch);
    p->EffLengthThou = static_cast<SHORT>(entry.lengthInch);
    p->EffSLPCutFly = entry.cutOnTheFly;
  } else if (pub.dmPaperSize == DEVMODE_PAPER_LONG) {
    p->EffPaperCut = cutForced ? 1 : p->PaperCut;
    p->EffSLPPrtMode = p->SLPPrtMode;
    p->EffSLPAdjMode = p->SLPAdjMode;
    p->EffSLPStart = p->SLPStart;
    p->EffSLPCut = p->SLPCut;
    p->EffSLPMargin = p->SLPMargin;
    p->EffWidthThou = p->SuperLongWidthThou;
    p->EffLengthThou = p->SuperLongLengthThou;
    p->EffSLPCutFly = p->SLPCutFly;
  }
}

void ResetLongPaper(DEVMODEW* pub, PrivateDevmode* p, const ModelInfo* info, DevmodeBuild build) {
  SHORT row = FindDevmodePaperRow(info, pub->dmPaperSize, build);
  BOOL longPaper = row == PAPER_ROW_USER_LONG ||
                   (row >= 0 && GetModelPaperFlags(info, row) == PAPER_TYPE_LONG);
  if (!longPaper) return;
  p->FinishingMode = 0;
  p->FitFlags = 0;
  p->PagesPerSheet = 1;
  p->NupColumns = 1;
  p->NupRows = 1;
  p->PageBorder = 1;
  pub->dmFields &= ~static_cast<DWORD>(DM_SCALE);
  p->BindingEdgeBooklet = 0;
  p->BindingEdgeNup = 1;
  pub->dmScale = 100;
}

// Paper, media, output bin and finishing that fit together.
void CheckSourceMediaFinishing(DEVMODEW* pub, PrivateDevmode* p, const ModelInfo* info,
                               DevmodeBuild build) {
  SHORT q = (p->FitFlags & kFitToPage) != 0 ? static_cast<SHORT>(p->FitOutputPaper) : pub->dmPaperSize;
  if (q >= DEVMODE_PAPER_USER_FIRST) q = DEVMODE_PAPER_CUSTOM;
  if (IsDevmodeLongListPaper(pub->dmPaperSize)) q = DEVMODE_PAPER_LONG;
  DWORD paperMask = GetPaperSourceTypeMask(info, FindDevmodePaperRow(info, q, build));
  DWORD mediaMask = GetMediaTypeMask(info, FindMediaTypeIndex(info, p->MediaType));

  DWORD sourceBit = SourceBit(pub->dmDefaultSource);
  if ((paperMask & sourceBit) == 0) {
    pub->dmDefaultSource = kManualSourceModel;
    sourceBit = SourceBit(kManualSourceModel);
  }
  if (pub->dmDefaultSource != kAnyMediaSource && (mediaMask & sourceBit) == 0) {
    p->MediaType = 0;
    mediaMask = GetMediaTypeMask(info, FindMediaTypeIndex(info, 0));
  }

  BOOL finisher = (p->InstalledOptions & kInstalledFinisher) != 0;
  DWORD binBit = BinBit(p->OutputBin);
  if ((paperMask & binBit) == 0 || (mediaMask & binBit) == 0) {
    if (finisher)
      p->OutputBin = p->OutputBin == 17 ? 0 : 17;
    else
      p->OutputBin = 1;
  }

  if (!finisher && p->FinishingFlags != 0) {
    p->FinishingFlags = 0;
    p->FinishingPosition = 0;
    p->StaplePosition = 0;
    p->PunchHoles = 0;
  }
  if (p->PunchUnit == 0) {
    p->FinishingFlags &= 0xFFFF;
    p->PunchHoles = 0;
  }
  if (p->FinishingFlags != 0) {
    DWORD finishingMask = p->OutputBin == 18 ? kFinisherBinFinishing : 0;
    if ((paperMask & finishingMask) == 0 || (mediaMask & finishingMask) == 0) p->FinishingFlags = 0;
  }
}

// A4, letter and B5 fed by hand.
BOOL IsLongEdgeFeedPaper(SHORT paper) { return paper == 9 || paper == 1 || paper == 13; }

void CheckManualFeed(const DEVMODEW& pub, PrivateDevmode* p, const ModelInfo* info) {
  BOOL envMode = (info->Flags & MODEL_FLAG_ENV_MODE) != 0;
  if (envMode) {
    p->PaperFeedFlags = 0;
    SHORT paper = pub.dmPaperSize;
    BOOL customSize = paper == DEVMODE_PAPER_CUSTOM || (paper >= DEVMODE_PAPER_USER_FIRST && paper <= 533);
    if ((p->PaperCheckFlags & kPaperCheckLongEdgeManual) != 0 &&
        (IsManualSource(pub.dmDefaultSource) || IsManualSource(p->CoverSource)) &&
        (IsLongEdgeFeedPaper(paper) || customSize) && (info->Flags & MODEL_FLAG_A3_PRINTER) != 0) {
      p->PaperFeedFlags = (customSize && pub.dmPaperLength > kLongEdgePaperLimit) ? 0 : kPaperFeedLongEdge;
    }
  }
  if (IsManualSource(pub.dmDefaultSource) && IsLongEdgeFeedPaper(pub.dmPaperSize)) {
    if (p->OutputBin == 18 || (p->FinishingFlags & kPunchLongEdge) != 0) {
      p->PaperCheckFlags |= kPaperCheckLongEdgeManual;
      if (envMode) p->PaperFeedFlags |= kPaperFeedLongEdge;
    } else if ((p->FinishingFlags & kPunchShortEdge) != 0) {
      p->PaperCheckFlags &= static_cast<WORD>(~kPaperCheckLongEdgeManual);
      if (envMode) p->PaperFeedFlags &= static_cast<SHORT>(~kPaperFeedLongEdge);
    }
  }
}

// A private word of any device mode, read at this driver's offset as far as the device mode's
// stated size reaches; 0 beyond it.
SHORT ReadPrivateShort(const DEVMODEW* devmode, size_t privateOffset) {
  DWORD stated = static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra;
  size_t at = kDevmodePublicSize + privateOffset;
  if (at + sizeof(SHORT) > stated) return 0;
  SHORT value;
  CopyMemory(&value, reinterpret_cast<const BYTE*>(devmode) + at, sizeof(value));
  return value;
}

// The extent (1/300 inch) of a paper for the poster test: custom, long and user papers by the
// device mode's size, others by the printable extent of their row.
void PosterExtent(const DriverDevmode* devmode, const ModelInfo* info, SHORT paper,
                  BOOL bySize, DevmodeBuild build, LONGLONG* width, LONGLONG* length) {
  SHORT row = FindDevmodePaperRow(info, paper, build);
  if (bySize || IsDevmodeCustomPaper(paper) || row == PAPER_ROW_USER || row == PAPER_ROW_USER_LONG) {
    *width = TenthMmToDots(devmode->Public.dmPaperWidth);
    *length = TenthMmToDots(devmode->Public.dmPaperLength);
    return;
  }
  SHORT w = 0;
  SHORT l = 0;
  GetPaperPrintableExtent(info, row, devmode->Public.dmOrientation, &w, &l);
  *width = w;
  *length = l;
}

LONGLONG Min(LONGLONG a, LONGLONG b) { return a < b ? a : b; }

LONGLONG GridLimited(LONG value) {
  if (value > kPosterGridLimit) return kPosterGridLimit;
  if (value < -kPosterGridLimit) return -kPosterGridLimit;
  return value;
}

}  // namespace

void ValidateDevmodePrivate(DriverDevmode* cur, PrivateDevmode* p, const ModelInfo* info,
                            DevmodeBuild build) {
  if (cur == NULL || p == NULL) return;
  DEVMODEW* pub = &cur->Public;
  const ModelDefaults* defaults = FindModelDefaultsOfInfo(info);

  // Validation code.
  KeepIn(&p->ValCode, 0, 1, 0);
  KeepIn(&p->ValCodeDel, 0, 1, 0);
  KeepIn(&p->ValCodeRegions, 0, 1, 0);
  KeepIn(&p->ValCodeCustom1, 0, 1, 0);
  KeepIn(&p->ValCodeCustom2, 0, 1, 0);
  KeepIn(&p->ValCodeCustom3, 0, 1, 0);
  KeepIn(&p->ValCodeDensity, 0, 16, 8);
  KeepIn(&p->ValCodeOffLev, 0, 2, 0);
  KeepIn(&p->ValCodeLite, 0, 1, 0);
  KeepIn(&p->ValCodeAccess, 0, 1, 0);
  KeepIn(&p->ValCodeType, 0, 1, 0);
  KeepIn(&p->ValCodeAnswer, 0, 1, 0);

  // CMY density and the user's super-long values.
  if (p->CMYDensity != 0 && p->CMYDensity != 16 && p->CMYDensity != 17 && p->CMYDensity != 18)
    p->CMYDensity = 0;
  KeepIn(&p->PaperCut, 0, 1, 1);
  KeepIn(&p->SLPPrtMode, 0, 1, 0);
  KeepIn(&p->SLPAdjMode, 0, 2, 0);
  KeepIn(&p->SLPStart, -32768, 32767, 0);
  KeepIn(&p->SLPCut, 0, 32767, 0);

  // The values in force for the job; the renderer takes them as the interface library set them.
  if (build == DEVMODE_BUILD_INTERFACE && info != NULL) SetEffectiveLongPaper(*pub, p, info, defaults);
  KeepIn(&p->EffPaperCut, 0, 1, 1);
  KeepIn(&p->EffSLPPrtMode, 0, 1, 0);
  KeepIn(&p->EffSLPAdjMode, 0, 2, 0);
  KeepIn(&p->EffSLPStart, -31575, 33960, 0);
  KeepIn(&p->EffSLPCut, 0, 32767, 0);
  KeepIn(&p->SLPCutFly, 0, 1, 0);
  KeepIn(&p->EffSLPCutFly, 0, 1, 0);
  KeepIn(&p->SLPPrtRgnOff, 0, 1, 0);

  // Colour options and user authentication.
  KeepIn(&p->ZazezIzova, 0, 1, 0);
  KeepIn(&p->Reserved2570, 0, 1, 1);
  KeepIn(&p->ColorDensity, 0, 1, 0);
  KeepIn(&p->CustomSizeMaxNum, 32, 200, 32);
  KeepIn(&p->UAUseWinLogin, 0, 1, 0);
  KeepIn(&p->UAGuest, 0, 1, 0);
  KeepIn(&p->UASaveUserInfo, 0, 1, 0);
  KeepIn(&p->UALoginOption, 0, 1, 0);
  p->UAUserName[sizeof(p->UAUserName) / sizeof(WCHAR) - 1] = 0;
  p->UAPassword[sizeof(p->UAPassword) / sizeof(WCHAR) - 1] = 0;
  KeepIn(&p->FixWMK, 0, 1, 0);

  // Job type.
  p->InstalledOptions &= static_cast<WORD>(~kInstalledEncryptedOnly);
  if (p->JobTypeReset != 0) {
    p->JobTypeOption &= ~kJobPermanent;
    p->JobTypeReset = 0;
    p->JobType = 0;
  }

  // Words that always follow the model.
  if (build == DEVMODE_BUILD_INTERFACE && defaults != NULL) {
    p->DisableFontAlias = static_cast<DWORD>(defaults->UDbDisableFontAlias);
    p->PatternSize = defaults->UDPatternSize;
  }
  KeepIn(&p->ManualDuplex, 0, 1, 0);
  if (info == NULL) return;
  ResetLongPaper(pub, p, info, build);

  CheckSourceMediaFinishing(pub, p, info, build);
  CheckManualFeed(*pub, p, info);
}

void ValidatePrivateDevmode(DriverDevmode* cur, PrivateDevmode* privateDevmode) {
  if (privateDevmode == NULL) return;
  ValidateDevmodePrivate(cur, privateDevmode,
                         FindDevmodeModelOf(privateDevmode, DEVMODE_BUILD_INTERFACE),
                         DEVMODE_BUILD_INTERFACE);
}

void ValidateRenderPrivateDevmode(DriverDevmode* cur, PrivateDevmode* privateDevmode) {
  if (privateDevmode == NULL) return;
  ValidateDevmodePrivate(cur, privateDevmode,
                         FindDevmodeModelOf(privateDevmode, DEVMODE_BUILD_RENDERER),
                         DEVMODE_BUILD_RENDERER);
}

void ResetForLongPaperFor(DriverDevmode* devmode, const ModelInfo* info, DevmodeBuild build) {
  if (devmode == NULL || info == NULL) return;
  ResetLongPaper(&devmode->Public, &devmode->Private, info, build);
}

void ResetForLongPaper(DriverDevmode* devmode, const ModelInfo* info) {
  ResetForLongPaperFor(devmode, info, DEVMODE_BUILD_INTERFACE);
}

void ApplyIcmDefaults(DriverDevmode* cur, const DEVMODEW* in, const ModelInfo* info) {
  if (cur == NULL) return;
  const ModelDefaults* defaults = FindModelDefaultsOfInfo(info);
  if (defaults == NULL) return;
  const DEVMODEW* settings = in != NULL ? in : &cur->Public;
  DEVMODEW* pub = &cur->Public;
  const DWORD icmBits = DM_ICMMETHOD | DM_ICMINTENT;
  if (defaults->UDICMMethod != 0 &&
      ReadPrivateShort(settings, offsetof(PrivateDevmode, ColorMode)) == 1 &&
      ReadPrivateShort(settings, offsetof(PrivateDevmode, ColorSubMode)) == 0 &&
      ReadPrivateShort(settings, offsetof(PrivateDevmode, ColorAdjustMode)) == 2) {
    pub->dmFields |= icmBits;
    pub->dmICMMethod = static_cast<DWORD>(static_cast<LONG>(defaults->UDICMMethod));
    pub->dmICMIntent = static_cast<DWORD>(static_cast<LONG>(defaults->UDICMIntent));
  } else {
    pub->dmFields &= ~icmBits;
    pub->dmICMMethod = 0;
    pub->dmICMIntent = 0;
  }
}

void UpdateDevmodeColorFinishFor(PrivateDevmode* p, const ModelDefaults* defaults) {
  if (p == NULL) return;
  WORD w = p->ColorOptionFlags;
  if (p->ColorKind == 1 && p->Halftone == 2) w |= kColorFineScreen;
  if ((w & kColorFineScreen) != 0 && (w & (kColorBlackChoiceBits | kColorKeptBit3)) == kColorBlackChoice1)
    w = static_cast<WORD>((w & ~(kColorBlackChoice1 | kColorBlackChoice4 | kColorKeptBit3)) | kColorBlackChoice2);

  p->TextBlackMode2 = 0;
  p->FineScreen = (w & kColorFineScreen) != 0 ? 1 : 0;

  if (p->ColorMode == 1 && p->ColorKind == 1) {
    // The black choice of the colour page.
    if ((w & kColorBlackChoice1) != 0) {
      p->BlackFinish = 1;
      p->BlackGenerateMode = 1;
      if (p->ColorSubMode == 1 && (w & kColorTextBlackMode2) != 0) p->TextBlackMode2 = 1;
    } else if ((w & kColorBlackChoice4) != 0) {
      p->BlackFinish = 0;
      p->BlackGenerateMode = 3;
    } else {
      p->BlackGenerateMode = 0;
      if ((w & kColorBlackChoice2) != 0) p->BlackFinish = 1;
    }
    if (p->ColorSubMode == 2) p->BlackFinish = 1;
  } else if (defaults == NULL) {
    p->BlackFinish = 1;
    p->BlackGenerateMode = 1;
  } else if (defaults->UDBlackFinish == 2) {
    p->BlackFinish = 0;
    p->BlackGenerateMode = 3;
  } else if (defaults->UDBlackFinish == 1) {
    p->BlackFinish = 1;
    p->BlackGenerateMode = 0;
  } else {
    p->BlackFinish = 1;
    p->BlackGenerateMode = 1;
    if (p->ColorMode == 1 && defaults->UDAutoColorBkMode == 1 && (w & kColorTextBlackMode2) != 0)
      p->TextBlackMode2 = 1;
  }

  if ((w & kColorBlackFinish2) != 0)
    p->BlackFinish = 2;
  else if ((w & kColorBlackFinish0) != 0)
    p->BlackFinish = 0;
}

void UpdateDevmodeColorFinish(PrivateDevmode* privateDevmode) {
  UpdateDevmodeColorFinishFor(privateDevmode, FindDevmodeModelDefaultsOf(privateDevmode));
}

void UpdateDevmodeCollateFor(DriverDevmode* devmode, const ModelDefaults* defaults) {
  if (devmode == NULL) return;
  if (defaults != NULL && defaults->UDCollateStyle != 0 && devmode->Private.Collate == 0 &&
      (devmode->Private.DetailFlags & kDetailPrinterCollate) != 0) {
    devmode->Public.dmFields &= ~static_cast<DWORD>(DM_COLLATE);
    devmode->Public.dmCollate = 0;
  } else {
    devmode->Public.dmFields |= DM_COLLATE;
  }
}

void UpdateDevmodeCollate(DriverDevmode* devmode) {
  if (devmode == NULL) return;
  UpdateDevmodeCollateFor(devmode, FindDevmodeModelDefaultsOf(&devmode->Private));
}

SHORT IsLayoutFitRotatedFor(const DriverDevmode* devmode, const ModelInfo* info,
                            DevmodeBuild build) {
  if (devmode == NULL) return 1;
  const PrivateDevmode& p = devmode->Private;
  if ((p.PosterFlags & kPosterAutoDirection) == 0) return (p.PosterFlags & kPosterPortrait) != 0 ? 1 : 2;

  LONGLONG w = 0;
  LONGLONG l = 0;
  PosterExtent(devmode, info, devmode->Public.dmPaperSize, devmode->Public.dmPaperSize == DEVMODE_PAPER_LONG,
               build, &w, &l);
  BOOL portrait = devmode->Public.dmOrientation == 1;
  LONGLONG a = portrait ? w : l;
  LONGLONG b = portrait ? l : w;
  if ((p.FitFlags & kFitToPage) != 0)
    PosterExtent(devmode, info, static_cast<SHORT>(p.FitOutputPaper),
                 devmode->Public.dmPaperSize == DEVMODE_PAPER_LONG, build, &w, &l);
  // A page without extent has no scale to compare.
  if (a == 0 || b == 0) return 1;

  LONGLONG c = GridLimited(p.PosterColumns);
  LONGLONG r = GridLimited(p.PosterRows);
  LONGLONG o = TenthMmToDots(p.OverlapWidth);
  LONGLONG s1 = Min((r * l - (r - 1) * o) * 100 / b, (c * w - (c - 1) * o) * 100 / a);
  LONGLONG s2 = Min((r * w - (r - 1) * o) * 100 / b, (c * l - (c - 1) * o) * 100 / a);
  return s1 < s2 ? 2 : 1;
}

SHORT IsLayoutFitRotated(const DriverDevmode* devmode, const ModelInfo* info) {
  return IsLayoutFitRotatedFor(devmode, info, DEVMODE_BUILD_INTERFACE);
}

SHORT IsRenderLayoutFitRotated(const DriverDevmode* devmode, const ModelInfo* info) {
  return IsLayoutFitRotatedFor(devmode, info, DEVMODE_BUILD_RENDERER);
}
