// The text route of vector mode (text_output.h).
#include "text/text_output.h"

#include "model/devmode.h"
#include "output/command_encoders.h"
#include "raster/blit_clip.h"
#include "record/page_text_state.h"
#include "record/render_device.h"
#include "record/text_string_state.h"
#include "text/device_font_queries.h"
#include "text/resident_text.h"
#include "text/symbol_sets.h"
#include "text/text_fallbacks.h"
#include "vector/brush_fills.h"
#include "vector/path_writers.h"
#include "vector/vector_blits.h"

namespace {


// dmTTOption values: outline download, and the bitmap download the substitution falls back to.
constexpr SHORT kTTOptionOutline = 4;
constexpr SHORT kTTOptionBitmapDownload = 5;

// Palettes the text colour may be set in; 6 is the text palette.
constexpr LONG kTextPalette = 6;
constexpr LONG kTextPaletteAlternate = 5;

// The weights a bold variant of a family has.
constexpr DWORD kFontAnyBold = DEVICE_FONT_BOLD | DEVICE_FONT_EXTRA_BOLD | DEVICE_FONT_DEMI_BOLD;

// The font counts as double-byte with one of these character sets.
const BYTE kDoubleByteCharsets[] = {SHIFTJIS_CHARSET, HANGEUL_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET};

// The top bit of a vertical face's substitution index carries no index.
constexpr DWORD kVerticalIndexMask = 0x7FFFFFFF;

// Resolutions whose clip margin differs from the 8 dots of 600 dpi.
struct ClipMargin {
  SHORT resolution;
  LONG margin;
};
const ClipMargin kClipMargins[] = {{1200, 16}, {300, 4}};
constexpr LONG kDefaultClipMargin = 8;

const PrivateDevmode& Priv(const RenderDevice* device) { return device->devmode.Private; }

RenderDevice* DeviceOf(SURFOBJ* pso) {
  return pso != NULL ? reinterpret_cast<RenderDevice*>(pso->dhpdev) : NULL;
}

// The font's transform, kept in the device's text state; FALSE without one.
BOOL RefreshTransform(RenderDevice* device, FONTOBJ* pfo, XFORML* out) {
  XFORMOBJ* pxo = pfo != NULL ? FONTOBJ_pxoGetXform(pfo) : NULL;
  if (pxo == NULL) return FALSE;
  XFORML m = {1, 0, 0, 1, 0, 0};
  XFORMOBJ_iGetXform(pxo, &m);
  GetTextStringState(device)->fontTransform = m;
  if (out != NULL) *out = m;
  return TRUE;
}

LONG Round(double v) { return static_cast<LONG>(v < 0 ? v - 0.5 : v + 0.5); }

// Length of the vector (0, value) through the transform, in 28.4 fixed point.
ULONG FixLengthOfY(const XFORML& m, LONG value) {
  const LONG x = Round(value * static_cast<double>(m.eM21) * 16.0);
  const LONG y = Round(value * static_cast<double>(m.eM22) * 16.0);
  return IntegerHypot(x, y);
}

// A transform element rounded to thousandths.
LONG Thousandths(FLOATL v) { return (static_cast<LONG>(static_cast<double>(v) * 256000.0) + 128) >> 8; }
LONG Abs(LONG v) { return v < 0 ? -v : v; }
LONG Smaller(LONG a, LONG b) { return a < b ? a : b; }

bool IsDeviceFont(const FONTOBJ* pfo) { return (pfo->flFontType & FO_TYPE_DEVICE) != 0; }
bool IsTrueTypeFont(const FONTOBJ* pfo) { return (pfo->flFontType & FO_TYPE_TRUETYPE) != 0; }

bool SameText(LPCWSTR a, LPCWSTR b) {
  if (a == NULL || b == NULL) return false;
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

// A face name from the IFIMETRICS (an offset from its start), or NULL.
LPCWSTR IfiName(const IFIMETRICS* ifi, PTRDIFF offset) {
  if (ifi == NULL || offset <= 0 || static_cast<ULONG>(offset) >= ifi->cjThis) return NULL;
  return reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(ifi) + offset);
}

// The face name of a substitution record, which the record need not end.
bool RecordNameIs(const FontSubstitutionRecord& record, LPCWSTR name) {
  for (int i = 0; i < 32; ++i) {
    if (record.faceName[i] != name[i]) return false;
    if (name[i] == 0) return true;
  }
  return false;  // a record name without its end matches nothing
}

// ROP4 of a fill made from the mix: background operation in the high byte, foreground in the low.
ROP4 MixRop4(MIX mix) { return (MixBackgroundRop(mix) << 8) | MixForegroundRop(mix); }

// The glyph count of a string: its cGlyphs when it carries its positions, else the sum over a
// complete enumeration.
ULONG StringGlyphCount(STROBJ* string) {
  if (string->pgp != NULL) return string->cGlyphs;
  ULONG total = 0;
  STROBJ_vEnumStart(string);
  BOOL more = TRUE;
  while (more) {
    ULONG count = 0;
    GLYPHPOS* glyphs = NULL;
    more = STROBJ_bEnum(string, &count, &glyphs);
    total += count;
    if (count == 0 && more) break;  // an enumeration that makes no progress
  }
  return total;
}

// The two fallback routes, in order: the soft-font download and the glyph bitmaps. `ttOption`
// (when not 0) is the dmTTOption in force during the download; `keepOpaque` hands the routes the
// opaque rectangle and brush. A string the resident font has printed in part has its opaque box
// filled already: filling it again would cover the glyphs printed, so neither route gets it.
BOOL FallBack(RenderDevice* device, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
              BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix, BYTE* done, SHORT ttOption,
              bool keepOpaque) {
  const SHORT saved = device->devmode.Public.dmTTOption;
  if (ttOption != 0) device->devmode.Public.dmTTOption = ttOption;
  const BOOL downloaded = TextOutDownloadedFont(pso, pstro, pfo, pco, extra, keepOpaque ? opaque : NULL, fore,
                                                keepOpaque ? opaqueBrush : NULL, origin, mix, done);
  device->devmode.Public.dmTTOption = saved;
  if (downloaded) return downloaded;
  return TextOutAsBitmap(pso, pstro, pfo, pco, extra, keepOpaque ? opaque : NULL, fore, keepOpaque ? opaqueBrush : NULL,
                         origin, mix, done);
}

}  // namespace

const DeviceFontEntry* ActiveFontEntry(const RenderDevice* device, LONG index) {
  if (device->deviceFontTable == NULL || index < 1 || static_cast<DWORD>(index) > device->deviceFontCount) return NULL;
  return &device->deviceFontTable[index - 1];
}

LONG GetTextHeight(RenderDevice* device, FONTOBJ* pfo) {
  TextStringState* text = GetTextStringState(device);
  const IFIMETRICS* ifi = text->fontMetrics;
  GetTextCaches(device)->fontBoxWidth = ifi != NULL ? ifi->rclFontBox.right - ifi->rclFontBox.left : 1000;
  XFORML m;
  if (!RefreshTransform(device, pfo, &m)) return -1;
  const LONG em = ifi != NULL ? ifi->fwdUnitsPerEm : 1000;
  const ULONG length = FixLengthOfY(m, em);
  const LONG resolution = device->resolution > 0 ? device->resolution : 600;
  LONG height = MulDiv(static_cast<int>(length * 16), 72, resolution);
  if ((Priv(device).DetailFlags & kDetailPageZoom) != 0 && device->zoom != 1000)
    height = static_cast<LONG>(static_cast<LONGLONG>(height) * device->zoom / 1000);
  return height;
}

LONG TransformedLength(RenderDevice* device, FONTOBJ* pfo, LONG value) {
  XFORML m;
  if (!RefreshTransform(device, pfo, &m)) return 0;
  return static_cast<LONG>(FixLengthOfY(m, value) >> 4);
}

LONG FindDeviceGlyph(RenderDevice* device, LONG index, WORD code) {
  const DeviceFontEntry* entry = ActiveFontEntry(device, index);
  if (entry == NULL || entry->widthTable == NULL || entry->widthCount == 0) return -1;
  LONG low = 0, high = static_cast<LONG>(entry->widthCount) - 1;
  while (low <= high) {
    const LONG mid = low + (high - low) / 2;
    const WORD at = entry->widthTable[mid].code;
    if (at == code) return mid;
    if (at < code) low = mid + 1;
    else high = mid - 1;
  }
  return -1;
}

int GetDeviceGlyphMetrics(RenderDevice* device, FONTOBJ* pfo, LONG index, WORD code, DeviceFontWidth* out) {
  const LONG at = FindDeviceGlyph(device, index, code);
  if (at < 0) return 0;
  XFORML m;
  if (!RefreshTransform(device, pfo, &m)) return 0;
  const LONG s = static_cast<LONG>(FixLengthOfY(m, 16));
  const DeviceFontWidth& record = ActiveFontEntry(device, index)->widthTable[at];
  out->code = record.code;
  out->advance = static_cast<SHORT>((record.advance * s) >> 8);
  out->second = static_cast<SHORT>((record.second * s) >> 8);
  return 1;
}

LONG SelectDeviceFontTable(RenderDevice* device, FONTOBJ*) {
  const IFIMETRICS* ifi = GetTextStringState(device)->fontMetrics;
  if (device->devmode.Public.dmTTOption == kTTOptionOutline && ifi != NULL && device->altFontTable != NULL) {
    LPCWSTR face = IfiName(ifi, ifi->dpwszFaceName);
    for (DWORD i = 0; face != NULL && i < device->altFontCount; ++i) {
      if (!SameText(face, device->altFontTable[i].name)) continue;
      device->deviceFontTable = device->altFontTable;
      device->deviceFontCount = device->altFontCount;
      return static_cast<LONG>(i + 1);
    }
  }
  device->deviceFontTable = device->mainFontTable;
  device->deviceFontCount = device->mainFontCount;
  return -1;
}

LONG PickStyleVariant(RenderDevice* device, LONG i, FONTOBJ* pfo) {
  const IFIMETRICS* ifi = GetTextStringState(device)->fontMetrics;
  const USHORT selection = ifi != NULL ? ifi->fsSelection : 0;
  const bool bold = (selection & FM_SEL_BOLD) != 0, italic = (selection & FM_SEL_ITALIC) != 0;
  const LONG count = static_cast<LONG>(device->deviceFontCount);
  // The first entry at or after i with the wanted bits, as a 1-based index; 0 when none.
  auto first = [&](bool wantBold, bool wantItalic) -> LONG {
    for (LONG j = i; j >= 0 && j < count; ++j) {
      const DeviceFontEntry& e = device->deviceFontTable[j];
      if (wantBold && (e.flags & kFontAnyBold) == 0) continue;
      if (wantItalic && (e.style & DEVICE_FONT_STYLE_ITALIC) == 0) continue;
      return j + 1;
    }
    return 0;
  };
  LONG found = 0;
  if (bold && italic) found = first(true, true);
  if (found == 0 && bold) found = first(true, false);
  if (found == 0 && italic) found = first(false, true);
  if (found != 0) return found;
  if ((pfo->flFontType & (FO_SIM_ITALIC | FO_SIM_BOLD)) != 0) return -1;
  return i + 1;
}

int FindSubstituteFont(RenderDevice* device, FONTOBJ* pfo, LONG* index, STROBJ* string) {
  *index = -1;
  const IFIMETRICS* ifi = GetTextStringState(device)->fontMetrics;
  if (ifi == NULL || pfo == NULL) return kNoSubstitute;
  if (string != NULL && (string->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0) return kNoSubstitute;
  if (device->fontSubstitutions == NULL || device->deviceFontTable == NULL) return kNoSubstitute;
  bool doubleByte = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
  for (BYTE charset : kDoubleByteCharsets) doubleByte = doubleByte || ifi->jWinCharSet == charset;
  LPCWSTR name = IfiName(ifi, doubleByte ? ifi->dpwszFaceName : ifi->dpwszFamilyName);
  if (name == NULL) return kNoSubstitute;
  const bool vertical = name[0] == '@';
  if (vertical) ++name;

  const DWORD count = device->deviceFontCount;
  // The substitution records come from the document's job data: an index outside the active
  // table (or a vertical variant outside it) is no substitute, and an entry that passes its
  // bytes through unchanged never prints a TrueType face's text.
  auto usable = [&](DWORD i) {
    return i < count && (device->deviceFontTable[i].flags & DEVICE_FONT_NO_SUBSTITUTION) == 0 &&
           (device->deviceFontTable[i].style & DEVICE_FONT_STYLE_PASS_THROUGH) == 0;
  };
  for (DWORD r = 0; r < device->fontSubstitutionCount; ++r) {
    const FontSubstitutionRecord& record = device->fontSubstitutions[r];
    if (record.deviceFontIndex == -1) continue;
    if (!RecordNameIs(record, name)) continue;
    if (vertical) {
      const DWORD i = static_cast<DWORD>(record.deviceFontIndex) & kVerticalIndexMask;
      if (i >= count) return kNoSubstitute;
      const DWORD variant = device->deviceFontTable[i].relatedIndex;
      if (variant == 0 || !usable(variant)) return kNoSubstitute;
      *index = static_cast<LONG>(variant + 1);
      return kSubstitute;
    }
    if (record.deviceFontIndex < 0) return kNoSubstitute;
    const DWORD i = static_cast<DWORD>(record.deviceFontIndex);
    if (!usable(i)) return kNoSubstitute;
    if (doubleByte) {
      *index = static_cast<LONG>(i + 1);
      return (device->deviceFontTable[i].flags & DEVICE_FONT_DOUBLE_BYTE_ONLY) != 0 ? kSubstituteDoubleByteOnly : kSubstitute;
    }
    *index = PickStyleVariant(device, static_cast<LONG>(i), pfo);
    return *index > 0 ? kSubstitute : kNoSubstitute;
  }
  return kNoSubstitute;
}

// The font queries' substitution (DrvQueryAdvanceWidths): the 1-based index of the resident font
// that prints a TrueType font, in the main directory, or -1.
LONG FindSubstituteFontIndex(RenderDevice* device, FONTOBJ* pfo) {
  if (!IsValidRenderDevice(device) || pfo == NULL) return -1;
  TextStringState* text = GetTextStringState(device);
  const IFIMETRICS* savedMetrics = text->fontMetrics;
  DeviceFontEntry* const savedTable = device->deviceFontTable;
  const DWORD savedCount = device->deviceFontCount;
  text->fontMetrics = FONTOBJ_pifi(pfo);
  device->deviceFontTable = device->mainFontTable;
  device->deviceFontCount = device->mainFontCount;
  LONG index = -1;
  const int kind = FindSubstituteFont(device, pfo, &index, NULL);
  text->fontMetrics = savedMetrics;
  device->deviceFontTable = savedTable;
  device->deviceFontCount = savedCount;
  return kind == kNoSubstitute ? -1 : index;
}

int TransformNeedsBitmap(RenderDevice* device, FONTOBJ* pfo, STROBJ*) {
  XFORML m;
  if (!RefreshTransform(device, pfo, &m)) return 0;
  if (GetTextStringState(device)->outlineFontMode != 0 && device->charRotate != 0) return 0;
  const LONG e = Thousandths(m.eM11), b = Thousandths(m.eM12), c = Thousandths(m.eM21), d = Thousandths(m.eM22);
  if (e != 0 && b != 0 && c != 0 && d != 0) return 1;  // turned by an angle that is no multiple of 90 degrees
  if (e == 0 && d == 0 && b != -c) {
    // A quarter turn that is not a pure rotation: the axes are mirrored or stretched apart.
    if ((b > 0) == (c > 0)) return 1;
    const LONG smaller = Smaller(Abs(b), Abs(c));
    return Abs(Abs(b) - Abs(c)) > smaller / 10 ? 1 : 0;
  }
  if (b != 0) return 0;
  if (c == 0 && e != d) return Abs(e - d) > Smaller(e, d) / 10 ? 1 : 0;  // stretched or mirrored
  return 0;
}

int TextInsideClip(RenderDevice* device, STROBJ* string, FONTOBJ*, CLIPOBJ* clip) {
  LONG m = kDefaultClipMargin;
  for (const ClipMargin& row : kClipMargins)
    if (row.resolution == device->devmode.Public.dmYResolution) m = row.margin;
  if (string->cGlyphs == 0) return 1;
  if (string->pgp != NULL && string->pwszOrg != NULL) {
    bool blanks = true;
    for (ULONG i = 0; i < string->cGlyphs && blanks; ++i) blanks = string->pwszOrg[i] == 0x20;
    if (blanks) return 1;
  }
  if (clip == NULL || clip->iDComplexity == DC_TRIVIAL) return 1;
  const RECTL& b = clip->rclBounds;
  const RECTL& r = string->rclBkGround;
  return r.top >= b.top - m && r.bottom <= b.bottom + m && r.left >= b.left - m && r.right <= b.right + m ? 1 : 0;
}

BOOL SetTextColor(RenderDevice* device, BRUSHOBJ* brush) {
  const DWORD color = brush == NULL || brush->iSolidColor == 0xFFFFFFFF ? kColorBlack : brush->iSolidColor & 0x00FFFFFF;
  SetTwoColorPens(device, color, TRUE);  // pens 0 white and 1 the text colour, the colour selected
  SelectPattern(device, 0);              // solid fill for the glyphs
  return (device->jobFlags & kJobWriteFailed) == 0;
}

BOOL TextOutDeviceFont(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                       BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, LONG altIndex,
                       BYTE* doneFlags) {
  if (pso == NULL || pstro == NULL || pfo == NULL) return FALSE;
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device) || (device->jobFlags & kJobWriteFailed) != 0) return FALSE;
  if ((device->jobFlags & kJobOutputSuppressed) != 0) return TRUE;
  const bool deviceFont = IsDeviceFont(pfo);
  if (deviceFont && (pfo->iFace < 1 || pfo->iFace > device->deviceFontCount)) return FALSE;

  // The strings a resident font cannot print: A as they are, B and C downloaded as bitmap glyphs
  // (the font's transform or its preparation failed; C after the resident font printed part of
  // the string, whose opaque box is filled already).
  enum class Fallback { kA, kB, kC };
  auto fallBack = [&](Fallback which) -> BOOL {
    const SHORT option = which == Fallback::kA ? 0 : kTTOptionBitmapDownload;
    return FallBack(device, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix, doneFlags,
                    option, which != Fallback::kC);
  };

  // Which resident font prints the string.
  GlyphRunState state = {};
  state.accelFlags = pstro->flAccel;
  int kind = kSubstitute;
  if (altIndex != -1) {
    state.fontIndex = altIndex;
    state.matched = 1;
    if (TransformNeedsBitmap(device, pfo, pstro))
      return TextOutAsBitmap(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix, NULL);
  } else {
    state.fontIndex = static_cast<LONG>(pfo->iFace);
    if (IsTrueTypeFont(pfo) && device->deviceFontCount != 0 && Priv(device).UsePrinterFont != 0) {
      LONG found = -1;
      const int result = device->fontSubstitutions != NULL ? FindSubstituteFont(device, pfo, &found, pstro)
                                                           : kNoSubstitute;
      if (result == kNoSubstitute) return fallBack(Fallback::kA);
      state.fontIndex = found;
      state.matched = 1;
      kind = result;
      if (TransformNeedsBitmap(device, pfo, pstro)) return fallBack(Fallback::kB);
    }
  }
  const DeviceFontEntry* own = deviceFont ? ActiveFontEntry(device, static_cast<LONG>(pfo->iFace)) : NULL;
  state.centreGlyphs = deviceFont && own != NULL && (own->flags & DEVICE_FONT_WIDTH_POSITIONED) == 0 ? 0 : 1;
  state.metricsIndex = deviceFont ? static_cast<LONG>(pfo->iFace) : state.fontIndex;
  if (altIndex != -1 || state.matched == 1 || deviceFont) {
    state.useDeviceFont = 1;
    state.simItalic = (pfo->flFontType & FO_SIM_ITALIC) != 0 ? 1 : 0;
    state.simBold = (pfo->flFontType & FO_SIM_BOLD) != 0 ? 1 : 0;
  }
  if (state.useDeviceFont == 0) return fallBack(Fallback::kA);

  // The opaque rectangle behind the text.
  if (prclOpaque != NULL) {
    if (!VectorBitBlt(pso, NULL, NULL, pco, NULL, prclOpaque, NULL, NULL, pboOpaque, pptlOrg, MixRop4(mix)))
      return FALSE;
  }

  // The text colour; black text may be printed over what lies below it.
  BRUSHOBJ solidBlack = {};
  BRUSHOBJ* fore = pboFore;
  if (fore == NULL || fore->iSolidColor == 0xFFFFFFFF) {
    solidBlack.iSolidColor = kColorBlack;
    fore = &solidBlack;
  }
  if (pboFore != NULL && pboFore->iSolidColor == 0 &&
      ((Priv(device).OverPrint & kOverPrintText) != 0 || device->devmode.Public.dmPrintQuality == kOverPrintTextQuality))
    device->jobFlags2 |= kJob2BlackOverprintPending;
  if (!SetTextColor(device, fore)) return FALSE;

  if (!PrepareDeviceFont(device, pfo, pstro, &state)) return fallBack(Fallback::kB);

  TextStringState* text = GetTextStringState(device);
  text->textClipped = TextInsideClip(device, pstro, pfo, pco) ? 0 : 1;
  SetInputWindowFromClip(device, text->textClipped ? pco : NULL);  // IW: the clip window, or the page

  // The glyph runs.
  if (pstro->pgp != NULL) {
    const ULONG printed = TextOutResidentRun(device, pstro->cGlyphs, pstro->pwszOrg, &state, pstro->pgp, pfo,
                                             pstro->rclBkGround, pstro, pco, kind, 0, doneFlags);
    if (printed < pstro->cGlyphs) return fallBack(Fallback::kC);
  } else {
    bool runShort = false;
    ULONG first = 0;
    const WCHAR* chars = pstro->pwszOrg;
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more) {
      ULONG count = 0;
      GLYPHPOS* glyphs = NULL;
      more = STROBJ_bEnum(pstro, &count, &glyphs);
      if (count == 0) {
        if (more) break;
        continue;
      }
      const ULONG printed = TextOutResidentRun(device, count, chars, &state, glyphs, pfo, pstro->rclBkGround, pstro,
                                               pco, kind, first, doneFlags);
      if (printed < count) runShort = true;
      first += count;
      if (chars != NULL) chars += count;
    }
    if (runShort && state.matched == 1) return fallBack(Fallback::kC);
  }
  if ((device->jobFlags & kJobWriteFailed) != 0) return FALSE;

  // Underlines and strike-outs (a list ended by an all-zero rectangle), each filled on its own: a
  // box around an underline and a strike-out together would cover the text between them.
  if (prclExtra != NULL) {
    for (const RECTL* r = prclExtra; r->left != 0 || r->top != 0 || r->right != 0 || r->bottom != 0; ++r) {
      RECTL rect = *r;
      if (!VectorBitBlt(pso, NULL, NULL, pco, NULL, &rect, NULL, NULL, fore, pptlOrg, MixRop4(mix))) return FALSE;
    }
  }
  return TRUE;
}

BOOL RenderTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // Raster mode (the band bitmap) and any other engine surface: the engine draws the text.
  if (!IsDriverDeviceSurface(pso))
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  RenderDevice* device = DeviceOf(pso);
  if (!IsValidRenderDevice(device) || pstro == NULL || pfo == NULL) return FALSE;

  const LONG palette = device->commandState.currentPalette;
  if (palette != kTextPalette && palette != kTextPaletteAlternate) SelectPalette(device, kTextPalette);  // text palette

  // A system code page whose characters no resident symbol set holds: the text goes as bitmaps.
  CharsetCodePage system;
  if (!CodePageToCharset(GetACP(), &system) || FindSymbolSet(system.charset) == NULL)
    return TextOutAsBitmap(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix, NULL);

  const ULONG glyphCount = StringGlyphCount(pstro);
  BYTE* done = static_cast<BYTE*>(GlobalAlloc(GPTR, glyphCount != 0 ? glyphCount : 1));
  if (done == NULL) return FALSE;
  GetTextStringState(device)->fontMetrics = FONTOBJ_pifi(pfo);
  const LONG alt = SelectDeviceFontTable(device, pfo);
  const bool merging = (device->jobFlags & kJobMergeDrawing) != 0;

  if (!merging && alt != -1)
    TextOutDeviceFont(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix, alt, done);

  BOOL result;
  const FLONG noSubstitution = SO_DO_NOT_SUBSTITUTE_DEVICE_FONT | SO_GLYPHINDEX_TEXTOUT;
  if (IsDeviceFont(pfo) ||
      (Priv(device).UsePrinterFont != 0 && !merging && (pstro->flAccel & noSubstitution) == 0)) {
    result = TextOutDeviceFont(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix, alt, done);
  } else {
    result = TextOutDownloadedFont(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix, done);
    if (!result)
      result = TextOutAsBitmap(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix, done);
  }
  GlobalFree(done);
  return result;
}
