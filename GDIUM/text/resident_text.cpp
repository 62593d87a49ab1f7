// Glyph runs in resident fonts (resident_text.h).
#include "text/resident_text.h"

#include "model/devmode.h"
#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "output/format_string.h"
#include "output/spool_buffer.h"
#include "record/page_text_state.h"
#include "record/render_device.h"
#include "record/text_string_state.h"
#include "text/symbol_sets.h"
#include "text/text_output.h"

namespace {

// PCL prefixes of the text commands.
constexpr CHAR kPrefixSymbolSet[] = "\x1B(";     // ESC(: primary symbol set
constexpr CHAR kPrefixFontSelect[] = "\x1B(s";   // ESC(s: primary font characteristics
constexpr CHAR kPrefixTextPath[] = "\x1B&c";     // ESC&c: text path direction
constexpr CHAR kPrefixTextParsing[] = "\x1B&t";  // ESC&t: text parsing method
constexpr CHAR kPrefixFramedData[] = "\x1B/b";   // ESC/b: framed pass-through data

// The label terminator (ETX), and the two-byte terminator of double-byte labels.
constexpr BYTE kLabelTerminator = 0x03;
constexpr BYTE kEscape = 0x1B;
constexpr BYTE kBlank = 0x20;
constexpr BYTE kDelete = 0x7F;

// Merge controls of resident-font glyphs: transparent, and black printed over what lies below.
constexpr DWORD kRopTransparentText = 184;
constexpr DWORD kRopBlackOverprint = 168;

// Label modes (LM): single-byte or double-byte, horizontal or vertical.
constexpr DWORD kLabelSingleByte = 0, kLabelDoubleByte = 1, kLabelSingleVertical = 2, kLabelDoubleVertical = 3;

// Code pages of the double-byte resident fonts.
const WORD kDoubleByteCodePages[] = {932, 936, 949, 950};
constexpr WORD kCodePageJapanese = 932;

// Stroke weights in order of precedence and the PCL weight each gives; the styles likewise.
struct WeightRow {
  DWORD flag;
  LONG weight;
};
const WeightRow kWeights[] = {{DEVICE_FONT_BOLD, 3},      {DEVICE_FONT_EXTRA_BOLD, 4}, {DEVICE_FONT_BLACK, 5},
                              {DEVICE_FONT_DEMI_BOLD, 2}, {DEVICE_FONT_SEMI_BOLD, 1},  {DEVICE_FONT_LIGHT, -3}};
const WeightRow kStyles[] = {
    {DEVICE_FONT_STYLE_ITALIC, 1}, {DEVICE_FONT_STYLE_CONDENSED, 4}, {DEVICE_FONT_STYLE_CONDENSED_ITALIC, 5}};

// Sizes in 24.8 fixed point.
constexpr LONG kPitch10 = 2560, kHeight12 = 3072, kPitch16_67 = 4267, kHeight8_5 = 2176;
constexpr LONG kFixedHeight = 16588;

// Typefaces that hold the Cyrillic symbol set.
const DWORD kCyrillicTypefaces[] = {4099, 4101};

// The 27 characters that code page 1252 places in 0x80..0x9F.
const WCHAR kWindowsLatinExtras[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                     0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                     0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
constexpr UINT kCodePageSymbol = 42;
constexpr UINT kCodePageLatin = 1252;

TextStringState* Text(RenderDevice* device) { return GetTextStringState(device); }

// Appends bytes to the stream; a failed write is carried by the device's failure bit.
void Put(RenderDevice* device, const void* bytes, DWORD length) {
  DWORD written = 0;
  WriteSpoolData(device, bytes, length, &written);
}

bool IsDeviceFont(const FONTOBJ* pfo) { return (pfo->flFontType & FO_TYPE_DEVICE) != 0; }

bool IsDoubleByteCodePage(WORD codePage) {
  for (WORD cp : kDoubleByteCodePages)
    if (cp == codePage) return true;
  return false;
}

bool IsWindowsLatinExtra(WCHAR w) {
  for (WCHAR c : kWindowsLatinExtras)
    if (c == w) return true;
  return false;
}

LONG FirstMatch(const WeightRow* rows, size_t count, DWORD bits) {
  for (size_t i = 0; i < count; ++i)
    if ((bits & rows[i].flag) != 0) return rows[i].weight;
  return 0;
}

// A 24.8 value as HP-GL/2 and PCL write it ("12", "16.67").
void FixedText(LONG value, CHAR* out, SIZE_T size) { PrintToBuffer(out, size, "%f", value); }

// Bytes the label and PCL text routes must never carry from a document: the label terminator
// would end the label early and let the document's next bytes run as HP-GL/2 instructions, and
// ESC would start a printer command (a universal exit among them).
bool IsCommandByte(BYTE b) { return b == kLabelTerminator || b == kEscape; }

// One glyph as PCL text or as a label, by the rule the direction cache and clip decide.
void PrintGlyph(RenderDevice* device, LONG x, LONG y, WORD code, const BYTE* bytes, DWORD length) {
  const TextCaches* caches = GetTextCaches(device);
  if (Text(device)->textClipped == 0 && caches->pclTextAllowed == 1 && code > 0x1F && caches->labelRise == 0 &&
      caches->labelRun == 0) {
    SetCursorPosition(device, x, y);  // PCL cursor to the glyph's origin
    WritePclText(device, bytes, length);
  } else {
    PenUpTo(device, x, y);  // pen to the glyph's origin
    DWORD written = 0;
    WriteLabel(device, bytes, length, &written);
  }
}

// Emboldening by overstrike: the glyph printed a few times, one dot apart.
void OverstrikeGlyph(RenderDevice* device, const GlyphRunState*, POINTL position, STROBJ* string, FONTOBJ* pfo,
                     LONG nominalWidth, LONG offset, WORD code, const BYTE* bytes, DWORD length) {
  const LONG points = Text(device)->fontHeight >> 8;
  LONG strikes = (points - 1) / 5 + 2;
  const SHORT resolution = device->devmode.Public.dmYResolution;
  if (resolution == 300) strikes = strikes / 2 < 2 ? 2 : strikes / 2;
  if (resolution == 1200) strikes *= 2;
  for (LONG k = 0; k < strikes; ++k) {
    if (position.x < 0 || position.y < 0 || position.y > device->surfaceHeight) continue;
    if (position.x + nominalWidth > device->surfaceWidth) continue;
    LONG x = position.x, y = position.y;
    if ((string->flAccel & SO_HORIZONTAL) != 0) x += offset;
    else y += offset;
    SetLabelDirection(device, pfo);
    PrintGlyph(device, x + k, y, code, bytes, length);
  }
}

}  // namespace

int WriteLabel(RenderDevice* device, const BYTE* bytes, DWORD length, DWORD* written) {
  HpglPrintf(device, "LB");  // label: the glyph's bytes follow up to the terminator
  const bool dbcs = Text(device)->dbcsText != 0;
  DWORD sent = 0;
  if (dbcs && length == 1) {
    const BYTE pair[2] = {0x00, bytes[0]};
    Put(device, pair, 2);
    sent = 2;
  } else {
    Put(device, bytes, length);
    sent = length;
  }
  if (dbcs) {
    const BYTE terminator[2] = {0x00, kLabelTerminator};
    Put(device, terminator, 2);  // end of the double-byte label
    sent += 2;
  } else {
    Put(device, &kLabelTerminator, 1);  // end of the label (ETX)
    sent += 1;
  }
  if (written != NULL) *written = sent;
  return 1;
}

int WritePclText(RenderDevice* device, const BYTE* bytes, DWORD length) {
  SetHpglMode(device, kPclContext);  // return to PCL (ESC%0A): the bytes print as text
  Put(device, bytes, length);
  return 1;
}

BOOL SetLabelDirection(RenderDevice* device, FONTOBJ* pfo) {
  XFORMOBJ* pxo = pfo != NULL ? FONTOBJ_pxoGetXform(pfo) : NULL;
  if (pxo == NULL) return FALSE;
  XFORML m = {1, 0, 0, 1, 0, 0};
  XFORMOBJ_iGetXform(pxo, &m);
  Text(device)->fontTransform = m;
  LONG run = static_cast<LONG>(m.eM11 * 256.0f), rise = static_cast<LONG>(m.eM21 * 256.0f);
  if (device->nupFlags != 0 && device->pageRotation == 90) {
    run = static_cast<LONG>(m.eM12 * 256.0f);
    rise = static_cast<LONG>(m.eM22 * 256.0f);
  } else if (device->nupFlags != 0 && device->pageRotation == 270) {
    run = -static_cast<LONG>(m.eM12 * 256.0f);
    rise = -static_cast<LONG>(m.eM22 * 256.0f);
  }
  if (rise == 0) run = run < 0 ? -1 : 0;
  else if (run == 0) rise = rise < 0 ? -1 : 1;
  TextCaches* caches = GetTextCaches(device);
  if (caches->labelDirectionState == 1 && rise == caches->labelRise && run == caches->labelRun) return TRUE;
  caches->labelDirectionState = 1;
  caches->labelRise = rise;
  caches->labelRun = run;
  if (run == 0 && rise == 0) HpglPrintf(device, "DI;");                      // label direction: along x
  else if (run == 0 || rise == 0) HpglPrintf(device, "DI%d,%d;", run, rise);  // label direction: a quarter turn
  else HpglPrintf(device, "DI%f,%f;", run, rise);                           // label direction: run and rise
  return TRUE;
}

int SetLabelDirectionByAngle(RenderDevice* device, LONG angle) {
  const LONG rotation = device->commandState.rotation > 0 ? device->commandState.rotation : 0;
  LONG a = angle + 360 - rotation;
  if (a >= 360) a -= 360;
  LONG run = 0, rise = 0;
  if (a == 90) rise = 1;
  else if (a == 180) run = -1;
  else if (a == 270) rise = -1;
  TextCaches* caches = GetTextCaches(device);
  if (caches->labelDirectionState == 1 && rise == caches->labelRise && run == caches->labelRun) return 1;
  caches->labelDirectionState = 1;
  caches->labelRise = rise;
  caches->labelRun = run;
  if (run == 0 && rise == 0) HpglPrintf(device, "DI;");  // label direction: along x
  else HpglPrintf(device, "DI%d,%d;", run, rise);        // label direction: a quarter turn
  return 1;
}

int SetTextPathAndParsing(RenderDevice* device, DWORD mode, BOOL force21) {
  SetHpglMode(device, kPclContext);  // return to PCL (ESC%0A)
  TextCaches* caches = GetTextCaches(device);
  const bool vertical = mode == kLabelSingleVertical || mode == kLabelDoubleVertical;
  const LONG path = vertical ? -1 : 0;
  if (path != caches->textPathCache) {
    caches->textPathCache = path;
    WritePclNumber(device, kPrefixTextPath, 't', path, TRUE);  // text path: horizontal (0) or vertical (-1)
  }
  LONG parsing = 0;
  if (mode == kLabelDoubleByte || mode == kLabelDoubleVertical)
    parsing = force21 ? 21 : (GetACP() == kCodePageJapanese ? 31 : 38);
  if (parsing != caches->textParsingCache) {
    caches->textParsingCache = parsing;
    WritePclNumber(device, kPrefixTextParsing, 'p', parsing, TRUE);  // text parsing method: bytes per character
  }
  return 1;
}

BOOL PrepareDeviceFont(RenderDevice* device, FONTOBJ* pfo, STROBJ*, GlyphRunState* state) {
  TextStringState* text = Text(device);
  text->fontHeight = GetTextHeight(device, pfo);
  if (state->useDeviceFont != 1) return TRUE;
  TextCaches* caches = GetTextCaches(device);
  const bool same = static_cast<LONG>(pfo->iUniq) == caches->lastFontId && state->matched == caches->lastFontMatched &&
                    text->currentDeviceFont != NULL;
  if (!same) {
    if (static_cast<DWORD>(state->fontIndex - 1) >= device->deviceFontCount) return FALSE;
    text->currentDeviceFont = &device->deviceFontTable[state->fontIndex - 1];
    if (state->fontIndex <= static_cast<LONG>(device->deviceFontCount)) {
      if ((device->jobFlags2 & kJob2BlackOverprintPending) != 0) {
        device->jobFlags2 &= ~kJob2BlackOverprintPending;
        SetMergeControl(device, kRopBlackOverprint);  // MC: black text over what lies below
      } else {
        SetMergeControl(device, kRopTransparentText);  // MC: glyphs leave their background
      }
      SetHpglMode(device, kPclContext);  // return to PCL (ESC%0A)
    }
  }
  caches->lastFontId = static_cast<LONG>(pfo->iUniq);
  caches->lastFontMatched = state->matched;
  return TRUE;
}

int SelectResidentFont(RenderDevice* device, FONTOBJ* pfo, STROBJ* string, GlyphRunState* state) {
  const DeviceFontEntry* entry = ActiveFontEntry(device, state->fontIndex);
  const DeviceFontEntry* current = Text(device)->currentDeviceFont;
  if (entry == NULL || current == NULL) return 0;
  TextStringState* text = Text(device);
  TextCaches* caches = GetTextCaches(device);

  // Symbol set: the entry's own, or for the Unicode set the one of the string's code page.
  CHAR symbolSet[8] = {};
  for (int i = 0; i < 4; ++i) symbolSet[i] = entry->symbolSet[i];
  if (symbolSet[0] == '1' && symbolSet[1] == '9' && symbolSet[2] == 'U' && symbolSet[3] == 0)
    GetSymbolSetText(device, string, symbolSet);
  const LONG symbolValue = SymbolSetTextValue(symbolSet);

  const LONG spacing = (entry->flags & DEVICE_FONT_PROPORTIONAL) != 0 ? 1 : 0;
  const bool fixedSize = (current->flags & DEVICE_FONT_FIXED_SIZE) != 0;
  LONG pitch = kSelectOmitted, height = kSelectOmitted;
  if (fixedSize) {
    // A fixed-size entry without a size of its own takes the 10-pitch 12-point size.
    const bool small = (current->style & DEVICE_FONT_STYLE_16_PITCH) != 0 && (current->style & DEVICE_FONT_STYLE_10_PITCH) == 0;
    pitch = small ? kPitch16_67 : kPitch10;
    height = small ? kHeight8_5 : kHeight12;
  } else {
    height = (current->style & DEVICE_FONT_STYLE_FIXED_HEIGHT) != 0 ? kFixedHeight : GetTextHeight(device, pfo);
  }
  if (spacing == 0) {
    LONG width = 0;
    if (IsDeviceFont(pfo)) {
      DeviceFontWidth blank = {};
      if (GetDeviceGlyphMetrics(device, pfo, state->metricsIndex, kBlank, &blank)) width = blank.advance;
      else width = TransformedLength(device, pfo, caches->fontBoxWidth & 0xFFFF);
    } else {
      width = TransformedLength(device, pfo, text->fontMetrics != NULL ? text->fontMetrics->fwdAveCharWidth : 0);
    }
    SHORT zoomed = static_cast<SHORT>(static_cast<LONGLONG>(device->zoom) * width / 1000);
    if (zoomed <= 0) zoomed = 1;
    pitch = static_cast<LONG>(device->devmode.Public.dmYResolution) * 256 / zoomed;
  }

  LONG weight = 0, style = 0;
  if (text->dbcsText == 0) {
    weight = FirstMatch(kWeights, sizeof(kWeights) / sizeof(kWeights[0]), current->flags);
    style = FirstMatch(kStyles, sizeof(kStyles) / sizeof(kStyles[0]), current->style);
  } else {
    weight = state->simBold == 1 && (current->style & DEVICE_FONT_STYLE_DOUBLE_BYTE_BOLD) != 0 ? 3 : 0;
    style = state->simItalic == 1 && (current->style & DEVICE_FONT_STYLE_DOUBLE_BYTE_SLANT) != 0 ? 1 : 0;
  }
  const LONG typeface = static_cast<LONG>(entry->typeface);

  if (caches->scalableFontsEnabled == 0) {
    HpglPrintf(device, "SB1;");  // scalable or bitmap fonts: both may be selected
    caches->scalableFontsEnabled = 1;
  }
  // The forms of "SD": fixed-size fonts give pitch and height, scalable ones one of them.
  const bool givesPitch = fixedSize || spacing == 0;
  const bool givesHeight = fixedSize || spacing == 1;
  const LONG cachedPitch = givesPitch ? pitch : kSelectOmitted;
  const LONG cachedHeight = givesHeight ? height : kSelectOmitted;
  FontSelectCache* cache = GetFontSelectCache(device);
  const bool same = caches->symbolSetCache == symbolValue && cache->spacing == spacing &&
                    cache->pitch == cachedPitch && cache->height == cachedHeight && cache->style == style &&
                    cache->weight == weight && cache->typeface == typeface;
  if (!same) {
    if (fixedSize) {
      // font selection: symbol set, spacing, pitch, height, style, weight, typeface
      HpglPrintf(device, "SD1,%l,2,%l,3,%f,4,%f,5,%l,6,%l,7,%l;", symbolValue, spacing, pitch, height, style, weight,
                 typeface);
    } else if (spacing == 1) {
      // font selection: symbol set, proportional spacing, height, style, weight, typeface
      HpglPrintf(device, "SD1,%l,2,%l,4,%f,5,%l,6,%l,7,%l;", symbolValue, spacing, height, style, weight, typeface);
    } else {
      // font selection: symbol set, fixed spacing, pitch, style, weight, typeface
      HpglPrintf(device, "SD1,%l,2,0,3,%f,5,%l,6,%l,7,%l;", symbolValue, pitch, style, weight, typeface);
    }
    caches->symbolSetCache = symbolValue;
    cache->spacing = spacing;
    cache->pitch = cachedPitch;
    cache->height = cachedHeight;
    cache->style = style;
    cache->weight = weight;
    cache->typeface = typeface;

    // The same font for PCL text.
    SetHpglMode(device, kPclContext);                                 // return to PCL (ESC%0A)
    WritePclCommand(device, kPrefixSymbolSet, 0, symbolSet, TRUE);    // primary symbol set
    WritePclNumber(device, kPrefixFontSelect, 'p', spacing, FALSE);   // spacing: fixed or proportional
    CHAR number[24];
    if (givesPitch) {
      FixedText(pitch, number, sizeof(number));
      WritePclCommand(device, kPrefixFontSelect, 'h', number, FALSE);  // pitch, characters per inch
    }
    if (givesHeight) {
      FixedText(height, number, sizeof(number));
      WritePclCommand(device, kPrefixFontSelect, 'v', number, FALSE);  // height in points
    }
    WritePclNumber(device, kPrefixFontSelect, 's', style, FALSE);      // style: upright, italic, condensed
    WritePclNumber(device, kPrefixFontSelect, 'b', weight, FALSE);     // stroke weight
    WritePclNumber(device, kPrefixFontSelect, 't', typeface, TRUE);    // typeface
  }
  if (symbolValue == kSymbolSet9R) {
    for (DWORD t : kCyrillicTypefaces)
      if (entry->typeface == t) return 1;
    return 0;
  }
  return 1;
}

BOOL WritePassThroughText(RenderDevice* device, ULONG n, const WCHAR* characters, GlyphRunState* state) {
  BYTE* bytes = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(n) * 4 + 4));
  if (bytes == NULL) return FALSE;
  for (ULONG i = 0; i < n; ++i) {
    WCHAR w = characters != NULL ? characters[i] : kBlank;
    if (w == 0x00A0) w = kBlank;
    CHAR b = '?';
    WideCharToMultiByte(kCodePageLatin, 0, &w, 1, &b, 1, NULL, NULL);
    bytes[i] = static_cast<BYTE>(b);
  }
  const DeviceFontEntry* entry = ActiveFontEntry(device, state->fontIndex);
  const bool framed = entry != NULL && (entry->style & DEVICE_FONT_STYLE_FRAMED) != 0;
  SetHpglMode(device, kPclContext);  // return to PCL (ESC%0A)
  if (framed) WritePclUnsigned(device, kPrefixFramedData, 'w', n + 1, TRUE);  // framed data: n + 1 bytes follow
  Put(device, bytes, n);  // the font's bytes, as they are
  if (framed) Put(device, "@", 1);  // end of the framed data
  GlobalFree(bytes);
  return TRUE;
}

ULONG TextOutResidentRun(RenderDevice* device, ULONG n, const WCHAR* characters, GlyphRunState* state, GLYPHPOS* glyphs,
                         FONTOBJ* pfo, RECTL, STROBJ* string, CLIPOBJ* clip, int kind, ULONG first, BYTE* done) {
  TextStringState* text = Text(device);
  const DeviceFontEntry* current = text->currentDeviceFont;
  if (current == NULL || glyphs == NULL || n == 0) return 0;
  const bool deviceFont = IsDeviceFont(pfo);

  // A pass-through font sends its characters as they are; only a device font that GDI chose
  // by name does, never a TrueType font printed with a resident one.
  if ((current->style & DEVICE_FONT_STYLE_PASS_THROUGH) != 0) {
    if (!deviceFont || state->matched != 0) return 0;
    if (!WritePassThroughText(device, n, characters, state)) return 0;
    if (done != NULL)
      for (ULONG i = 0; i < n; ++i) done[first + i] = 1;
    return n;
  }

  // The clip window.
  if (text->textClipped == 0) {
    if (!TextInsideClip(device, string, pfo, clip)) {
      text->textClipped = 1;
      SetInputWindowFromClip(device, clip);  // IW: the clip window
    } else {
      SetInputWindowFromClip(device, NULL);  // IW: the whole page
    }
  }

  // Label mode, text path and parsing method of the font.
  const bool dbcs = IsDoubleByteCodePage(current->codePage);
  const bool vertical = current->vertical == 1;
  text->dbcsText = dbcs ? 1 : 0;
  const DWORD mode = dbcs ? (vertical ? kLabelDoubleVertical : kLabelDoubleByte)
                          : (vertical ? kLabelSingleVertical : kLabelSingleByte);
  if (mode != device->labelMode) {
    HpglPrintf(device, "LM%d;", mode);  // label mode: single- or double-byte, horizontal or vertical
    device->labelMode = mode;
  }
  SetTextPathAndParsing(device, mode, FALSE);

  if (!SelectResidentFont(device, pfo, string, state) && state->matched == 1) return 0;

  const UINT stringCodePage = device->textCodePage != 0 ? device->textCodePage : kCodePageLatin;
  const FLONG accel = string->flAccel;
  const TextCaches* caches = GetTextCaches(device);
  POINTL pen = glyphs[0].ptl;
  ULONG printed = 0;
  for (ULONG i = 0; i < n; ++i) {
    // Fixed pitch: GDI gives the first position; each next glyph is ulCharInc further on.
    if (string->ulCharInc != 0 && i > 0) {
      const LONG step = (accel & SO_REVERSED) != 0 ? -static_cast<LONG>(string->ulCharInc)
                                                   : static_cast<LONG>(string->ulCharInc);
      if ((accel & SO_HORIZONTAL) != 0) {
        pen.x += step;
        glyphs[i].ptl.x = pen.x;
        glyphs[i].ptl.y = glyphs[0].ptl.y;
      } else {
        pen.y += step;
        glyphs[i].ptl.y = pen.y;
        glyphs[i].ptl.x = glyphs[0].ptl.x;
      }
    }
    // A glyph an earlier route printed is not printed again.
    if (done != NULL && done[first + i] != 0) {
      ++printed;
      continue;
    }
    if (characters == NULL) continue;
    const WCHAR w = characters[i];

    // The glyph's bytes in the font's code page.
    BYTE bytes[4] = {};
    int length = 0;
    if (dbcs) {
      length = WideCharToMultiByte(CP_ACP, 0, &w, 1, reinterpret_cast<LPSTR>(bytes), 2, NULL, NULL);
      const WORD value = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
      if (kind == kSubstituteDoubleByteOnly && value >= 33 && value <= 255) continue;
    } else {
      const UINT codePage = w >= 0xF020 && w <= 0xF0FF ? kCodePageSymbol : stringCodePage;
      if (!(w < 0x100 || codePage == kCodePageSymbol || IsWindowsLatinExtra(w))) continue;
      length = WideCharToMultiByte(codePage, 0, &w, 1, reinterpret_cast<LPSTR>(bytes), 1, NULL, NULL);
    }
    WORD code = 0;
    LONG nominal = 0;
    if (length == 1) {
      const BYTE b = bytes[0];
      if (w >= 0x00A0 && w <= 0x00FF && b != w) continue;
      if (b == '?' && w != '?') continue;
      if (!deviceFont && (b < 0x20 || b == kDelete)) continue;
      if (IsCommandByte(b)) continue;
      code = b;
      nominal = 500;
    } else if (length == 2) {
      if (w >= 0xE000 && w <= 0xF8FF) continue;
      code = static_cast<WORD>(bytes[0] * 256 + bytes[1]);
      nominal = 1000;
    } else {
      continue;  // nothing to print this character with
    }

    // Offset along the baseline: the resident glyph centred on the glyph GDI laid out.
    LONG offset = 0;
    DeviceFontWidth own = {};
    if (GetDeviceGlyphMetrics(device, pfo, state->metricsIndex, code, &own)) {
      const LONG s1 = own.second * caches->fontBoxWidth / 1000;
      if (state->centreGlyphs == 1) {
        DeviceFontWidth resident = {};
        if (!deviceFont && GetDeviceGlyphMetrics(device, pfo, state->fontIndex, code, &resident)) {
          const LONG a2 = resident.advance * caches->fontBoxWidth / 1000;
          const LONG s2 = resident.second * caches->fontBoxWidth / 1000;
          LONG t = 0;
          GLYPHDATA* data = NULL;
          HGLYPH hg = glyphs[i].hg;
          if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) == 1 && data != NULL)
            t = data->fxD >> 4;
          offset = (t - a2) / 2;
          const DeviceFontEntry* entry = ActiveFontEntry(device, state->fontIndex);
          if (entry != NULL && (entry->flags & DEVICE_FONT_WIDTH_POSITIONED) != 0) offset += s2 - s1;
          if (entry != NULL && (entry->flags & DEVICE_FONT_LOOK_ALIKE) != 0) offset = 0;
        } else if (deviceFont) {
          DeviceFontWidth face = {};
          if (GetDeviceGlyphMetrics(device, pfo, static_cast<LONG>(pfo->iFace), code, &face)) nominal = face.advance;
        }
      }
    }

    const POINTL p = glyphs[i].ptl;
    const LONG x = (accel & SO_HORIZONTAL) != 0 ? p.x + offset : p.x;
    const LONG y = (accel & SO_HORIZONTAL) != 0 ? p.y : p.y + offset;
    if ((state->simBold == 1 && (current->style & DEVICE_FONT_STYLE_OVERSTRIKE_SIMULATED) != 0) ||
        (current->style & DEVICE_FONT_STYLE_OVERSTRIKE_ALWAYS) != 0) {
      OverstrikeGlyph(device, state, p, string, pfo, nominal, offset, code, bytes, static_cast<DWORD>(length));
    } else if (code != kBlank) {
      SetLabelDirection(device, pfo);
      PrintGlyph(device, x, y, code, bytes, static_cast<DWORD>(length));
    }
    ++printed;
    if (done != NULL) done[first + i] = 1;
  }
  text->textClipped = 0;
  return printed;
}
