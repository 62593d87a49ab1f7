// Text in downloaded soft fonts (see soft_font_text.h).
#include "text/soft_font_text.h"

#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "output/format_string.h"
#include "record/page_text_state.h"
#include "record/render_device.h"
#include "record/text_string_state.h"
#include "text/resident_text.h"
#include "text/soft_font_glyphs.h"
#include "text/soft_font_header.h"
#include "text/soft_font_list.h"
#include "text/symbol_sets.h"
#include "text/text_output.h"
#include "vector/path_writers.h"
#include "vector/vector_blits.h"

namespace {

constexpr char kPrefixFontControl[] = "\x1b*c";  // ESC*c: font id, character code, font control
constexpr char kPrefixSymbolSet[] = "\x1b(";     // ESC(: primary symbol set, primary font by id
constexpr char kPrefixFontSelect[] = "\x1b(s";   // ESC(s: primary font characteristics

// Merge controls of the text colour: 184 paints the glyphs in the colour, 168 merges black text
// into what the page holds when the job overprints black.
constexpr DWORD kTextRop = 184;
constexpr DWORD kTextOverprintRop = 168;

// Label modes: double-byte codes, vertical text.
constexpr DWORD kLabelModeDoubleByte = 1;
constexpr DWORD kLabelModeVertical = 2;

// The blanks a font may have no glyph for, and the face whose blanks must print all the same.
constexpr WORD kSingleByteBlank = 0x20;
constexpr WORD kDoubleByteBlank = 0x8140;
constexpr WCHAR kFaceBlanksMustPrint[] = {'Z', 'A', 'R', 'I', 'V', 'O', 'V', 'O', 'D', 0};

// A single-byte character converting below 0x20 is downloaded and printed under '?', so that no
// control byte of the document reaches the printer.
constexpr BYTE kControlStandIn = 0x3F;
constexpr WCHAR kSymbolFirst = 0xF020, kSymbolLast = 0xF0FF;
constexpr UINT kCodePageSymbol = 42;
constexpr UINT kCodePageDefault = 1252;

// Double-byte fonts: their character sets, and how many entries of the set list are read.
constexpr BYTE kDoubleByteCharsets[] = {136, 134, 128, 129};
constexpr DWORD kMaxCharsetEntries = 16;
constexpr BYTE kDefaultCharset = 1;

// Glyph-index text: how glyph indexes become codes.
constexpr DWORD kGlyphIndexBias = 0x20;
constexpr DWORD kGlyphIndexDoubleBias = 0x2100;

constexpr DWORD kMaxExtraRects = 8;  // underline and strike-out, with room to spare

TextStringState* Text(RenderDevice* device) { return GetTextStringState(device); }

ROP4 MixRop4(MIX mix) { return (MixBackgroundRop(mix) << 8) | MixForegroundRop(mix); }

bool IsDoubleByteCharset(BYTE charset) {
  for (BYTE c : kDoubleByteCharsets) {
    if (c == charset) return true;
  }
  return false;
}

// A double-byte font: its character-set list (or its Windows character set) holds a Far East set,
// or it says it has fixed-pitch double-byte glyphs.
bool IsDoubleByteFont(const IFIMETRICS* ifi) {
  if (ifi == nullptr) return false;
  if ((ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0) return true;
  if (ifi->dpCharSets > 0 && static_cast<ULONG>(ifi->dpCharSets) < ifi->cjThis) {
    const BYTE* sets = reinterpret_cast<const BYTE*>(ifi) + ifi->dpCharSets;
    const DWORD room = ifi->cjThis - static_cast<ULONG>(ifi->dpCharSets);
    for (DWORD i = 0; i < kMaxCharsetEntries && i < room && sets[i] != kDefaultCharset; ++i) {
      if (IsDoubleByteCharset(sets[i])) return true;
    }
    return false;
  }
  return IsDoubleByteCharset(ifi->jWinCharSet);
}

// Case-blind comparison of two faces.
bool SameFace(LPCWSTR a, LPCWSTR b) {
  for (;; ++a, ++b) {
    WCHAR x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<WCHAR>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<WCHAR>(y - 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The symbol-set text of a symbol-set value: the number, then the letter ("19U").
void SymbolSetText(WORD value, CHAR* number, SIZE_T size, CHAR* letter) {
  PrintToBuffer(number, size, "%u", static_cast<DWORD>(value / 32));
  *letter = static_cast<CHAR>((value & 0x1F) + 64);
}

// The selection for PCL text: the symbol set (ESC(<text>), then font-id selection.
void SelectSymbolSet(RenderDevice* device, WORD value) {
  CHAR number[8];
  CHAR letter = 0;
  SymbolSetText(value, number, sizeof(number), &letter);
  const CHAR lower = static_cast<CHAR>(letter >= 'A' && letter <= 'Z' ? letter + 32 : letter);
  WritePclCommand(device, kPrefixSymbolSet, lower, number, TRUE);  // primary symbol set
}

// "SB1;" once: scalable and bitmap fonts may be selected.
void EnableSoftFonts(RenderDevice* device) {
  TextCaches* caches = GetTextCaches(device);
  if (caches->scalableFontsEnabled != 0) return;
  HpglPrintf(device, "SB1;");  // allow bitmap fonts in label font selection
  caches->scalableFontsEnabled = 1;
}

// TRUE when the last selection sent is (symbol set, proportional, pitch, height, style, weight, id).
bool SelectionIs(RenderDevice* device, WORD symbolSet, LONG height, LONG style, LONG weight, LONG id) {
  const FontSelectCache* c = GetFontSelectCache(device);
  return GetTextCaches(device)->symbolSetCache == symbolSet && c->spacing == 1 && c->pitch == kSelectOmitted &&
         c->height == height && c->style == style && c->weight == weight && c->typeface == id;
}

void RememberSelection(RenderDevice* device, WORD symbolSet, LONG height, LONG style, LONG weight, LONG id) {
  FontSelectCache* c = GetFontSelectCache(device);
  GetTextCaches(device)->symbolSetCache = symbolSet;
  c->spacing = 1;
  c->pitch = kSelectOmitted;
  c->height = height;
  c->style = style;
  c->weight = weight;
  c->typeface = id;
}

// The label direction of outline text: the font's own, but a slanted direction (both components
// non-zero) only while the printer data allow characters to be rotated; else "DI;".
void SetOutlineLabelDirection(RenderDevice* device, FONTOBJ* font) {
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(font);
  XFORML m = {1, 0, 0, 1, 0, 0};
  if (pxo != nullptr) XFORMOBJ_iGetXform(pxo, &m);
  LONG run = static_cast<LONG>(m.eM11 * 256.0f), rise = static_cast<LONG>(m.eM21 * 256.0f);
  if (device->nupFlags != 0 && device->pageRotation == 90) {
    run = static_cast<LONG>(m.eM12 * 256.0f);
    rise = static_cast<LONG>(m.eM22 * 256.0f);
  } else if (device->nupFlags != 0 && device->pageRotation == 270) {
    run = -static_cast<LONG>(m.eM12 * 256.0f);
    rise = -static_cast<LONG>(m.eM22 * 256.0f);
  }
  if (run != 0 && rise != 0 && device->charRotate == 0) {
    TextCaches* caches = GetTextCaches(device);
    if (caches->labelDirectionState == 1 && caches->labelRise == 0 && caches->labelRun == 0) return;
    caches->labelDirectionState = 1;
    caches->labelRise = 0;
    caches->labelRun = 0;
    HpglPrintf(device, "DI;");  // label direction: along x (the printer may not turn characters)
    return;
  }
  SetLabelDirection(device, font);
}

// The code of one glyph and the bytes that print it; false when the character cannot be expressed.
struct GlyphCode {
  WORD code;      // the code the glyph is downloaded under
  BYTE bytes[2];  // what prints it
  DWORD length;
};

bool SingleByteCode(BYTE b, GlyphCode* out) {
  if (b < 0x20) b = kControlStandIn;
  out->code = b;
  out->bytes[0] = b;
  out->length = 1;
  return true;
}

bool CharacterCode(RenderDevice* device, WCHAR w, BOOL doubleByte, GlyphCode* out) {
  UINT codePage = CP_ACP;
  if (!doubleByte) {
    codePage = device->textCodePage != 0 ? device->textCodePage : kCodePageDefault;
    if (w >= kSymbolFirst && w <= kSymbolLast) codePage = kCodePageSymbol;
  }
  // The character buffer of the device: at most two bytes are used.
  CHAR* buffer = reinterpret_cast<CHAR*>(device->softFontBlock);
  CHAR local[4] = {};
  if (buffer == nullptr) buffer = local;
  const int n = WideCharToMultiByte(codePage, 0, &w, 1, buffer, 2, nullptr, nullptr);
  if (n <= 0 || (!doubleByte && n != 1)) return false;
  WCHAR back = 0;
  if (MultiByteToWideChar(codePage, 0, buffer, n, &back, 1) != 1 || back != w) return false;
  const BYTE b0 = static_cast<BYTE>(buffer[0]);
  if (n == 1) return SingleByteCode(b0, out);
  const BYTE b1 = static_cast<BYTE>(buffer[1]);
  out->code = static_cast<WORD>((b0 << 8) | b1);
  out->bytes[0] = b0;
  out->bytes[1] = b1;
  out->length = 2;
  return true;
}

void GlyphIndexCode(HGLYPH g, BOOL doubleByte, GlyphCode* out) {
  if (!doubleByte) {
    DWORD v = g < 0xFFE0 ? g + kGlyphIndexBias : g;
    if (v > 0xFF) v = (v & 0x1F) | 0xE0;
    out->code = static_cast<WORD>(v);
    out->bytes[0] = static_cast<BYTE>(v);
    out->length = 1;
    return;
  }
  const DWORD v = (g < 0xDF00 ? g + kGlyphIndexDoubleBias : g) & 0xFFFF;
  out->code = static_cast<WORD>(v);
  out->bytes[0] = static_cast<BYTE>(v >> 8);
  out->bytes[1] = static_cast<BYTE>(v);
  out->length = 2;
}

// Prints one glyph at the pen position: as PCL text where nothing needs labels, else as a label.
void PrintSoftFontGlyph(RenderDevice* device, POINTL at, const GlyphCode& glyph) {
  const TextCaches* caches = GetTextCaches(device);
  const DWORD value = glyph.length == 2 ? static_cast<DWORD>((glyph.bytes[0] << 8) | glyph.bytes[1]) : glyph.bytes[0];
  if (Text(device)->textClipped == 0 && caches->pclTextAllowed == 1 && value > 0x1F && caches->labelRise == 0 &&
      caches->labelRun == 0) {
    SetCursorPosition(device, at.x, at.y);  // PCL cursor to the glyph's origin
    WritePclText(device, glyph.bytes, glyph.length);
  } else {
    PenUpTo(device, at.x, at.y);  // pen to the glyph's origin
    DWORD written = 0;
    WriteLabel(device, glyph.bytes, glyph.length, &written);
  }
}

}  // namespace

void SelectBitmapSoftFont(RenderDevice* device, STROBJ* string, DownloadedFont* record) {
  const WORD v = GetSymbolSetValue(device, string);
  const LONG id = record->softFontId;
  EnableSoftFonts(device);
  if (SelectionIs(device, v, kSelectOmitted, kSelectOmitted, kSelectOmitted, id)) return;
  HpglPrintf(device, "SD1,%d,2,%d,7,%d;", static_cast<LONG>(v), 1L, id);  // label font: symbol set, proportional, typeface
  HpglPrintf(device, "FI%d;", id);                                          // label font: the soft font by id
  RememberSelection(device, v, kSelectOmitted, kSelectOmitted, kSelectOmitted, id);
  // The same font for PCL text.
  SetHpglMode(device, kPclContext);  // return to PCL (ESC%0A)
  SelectSymbolSet(device, v);
  WritePclCommand(device, kPrefixFontSelect, 'p', "1", FALSE);  // proportional spacing
  WritePclNumber(device, kPrefixFontSelect, 't', id, TRUE);     // typeface: the soft font's
  WritePclNumber(device, kPrefixSymbolSet, 'x', id, TRUE);      // primary font: the soft font by id
}

void SelectOutlineSoftFont(RenderDevice* device, FONTOBJ* font, STROBJ* string, DownloadedFont* record) {
  const WORD v = GetSymbolSetValue(device, string);
  const LONG id = record->softFontId;
  const LONG weight = (font->flFontType & FO_SIM_BOLD) != 0 ? 3 : 0;
  const LONG style = (font->flFontType & FO_SIM_ITALIC) != 0 ? 1 : 0;
  const LONG height = Text(device)->fontHeight;
  EnableSoftFonts(device);
  if (SelectionIs(device, v, height, style, weight, id)) return;
  HpglPrintf(device, "SD1,%d,2,%d,7,%d;", static_cast<LONG>(v), 1L, id);  // label font: symbol set, proportional, typeface
  HpglPrintf(device, "FI%d;", id);                                          // label font: the soft font by id
  HpglPrintf(device, "SD4,%f,5,%d,6,%d;", height, style, weight);          // label font: height, style, weight
  RememberSelection(device, v, height, style, weight, id);
  // The same font for PCL text.
  SetHpglMode(device, kPclContext);  // return to PCL (ESC%0A)
  SelectSymbolSet(device, v);
  WritePclCommand(device, kPrefixFontSelect, 'p', "1", FALSE);  // proportional spacing
  WritePclNumber(device, kPrefixFontSelect, 't', id, FALSE);    // typeface: the soft font's (group left open)
  WritePclNumber(device, kPrefixSymbolSet, 'x', id, TRUE);      // primary font: the soft font by id
  const LONG values[3] = {height >> 8, style, weight};
  CHAR heightText[24];
  PrintToBuffer(heightText, sizeof(heightText), "%f", height);
  WritePclCommand(device, kPrefixFontSelect, 'v', heightText, FALSE);  // height in points
  WritePclNumbers(device, kPrefixFontSelect, "sb", values + 1, 2);    // style and stroke weight
}

int DownloadAndPrintGlyphs(RenderDevice* device, FONTOBJ* font, STROBJ* string, CLIPOBJ*, SoftFontRunState* state,
                           BYTE* doneFlags) {
  TextStringState* text = Text(device);
  const DWORD outline = text->outlineFontMode;
  const BOOL doubleByte = text->dbcsText != 0;

  // The font in the printer: found, or made and its header sent.
  DownloadedFont* record = FindDownloadedFont(device, font);
  if (record == nullptr) {
    record = CreateDownloadedFont(device, font);
    if (record == nullptr) return 0;
    SetFontId(device, record->softFontId);  // the font id the header is for (ESC*c<id>D)
    if (!DownloadSoftFontHeader(device, font, string, record, GetSymbolSetValue(device, string), doubleByte)) {
      // No font went to the printer: its id is free again and no later string may use it.
      if (record->softFontId < kSoftFontIdCount) device->softFontIds &= ~(1u << record->softFontId);
      GetSoftFontState(device)->softFontFlags &= ~kSoftFontTookOverflowId;
      FreeDownloadedFont(device, record);
      return 0;
    }
  }

  // Label mode, text path and parsing method.
  LPCWSTR face = SoftFontFaceName(font);
  const DWORD labelMode = (doubleByte ? kLabelModeDoubleByte : 0) + (face[0] == '@' ? kLabelModeVertical : 0);
  if (device->labelMode != labelMode) {
    HpglPrintf(device, "LM%d;", static_cast<LONG>(labelMode));  // label mode: single/double-byte, vertical
    device->labelMode = labelMode;
  }
  const BOOL glyphIndexText = (string->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
  SetTextPathAndParsing(device, labelMode, glyphIndexText);

  if (outline) SelectOutlineSoftFont(device, font, string, record);
  else SelectBitmapSoftFont(device, string, record);

  const bool blanksMustPrint = SameFace(face, kFaceBlanksMustPrint);
  int result = 1;
  ULONG number = 0;  // the glyph's number in the string
  POINTL pen = {0, 0};
  bool penSet = false;
  const bool given = string->pgp != nullptr;
  if (!given) STROBJ_vEnumStart(string);
  BOOL more = TRUE;
  while (more) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    if (given) {
      count = string->cGlyphs;
      glyphs = string->pgp;
      more = FALSE;
    } else {
      more = STROBJ_bEnum(string, &count, &glyphs);
      if (glyphs == nullptr) count = 0;
      if (count == 0 && more) break;  // an enumeration that makes no progress
    }
    for (ULONG i = 0; i < count; ++i, ++number) {
      // The pen: the glyph's own position, or moved by the fixed increment.
      if (!penSet || string->ulCharInc == 0) {
        pen = glyphs[i].ptl;
        penSet = true;
      }
      const POINTL at = pen;
      if (string->ulCharInc != 0) {
        const LONG step = (string->flAccel & SO_REVERSED) != 0 ? -static_cast<LONG>(string->ulCharInc)
                                                               : static_cast<LONG>(string->ulCharInc);
        if ((string->flAccel & SO_HORIZONTAL) != 0) pen.x += step;
        else pen.y += step;
      }
      if (doneFlags != nullptr && doneFlags[number] != 0) continue;

      GlyphCode glyph{};
      WCHAR w = 0;
      if (glyphIndexText) {
        GlyphIndexCode(glyphs[i].hg, doubleByte, &glyph);
      } else {
        // The characters are as many as the string's glyphs: none is read past them.
        const bool haveCharacter = string->pwszOrg != nullptr && number < string->cGlyphs;
        w = haveCharacter ? string->pwszOrg[number] : 0;
        if (!haveCharacter || !CharacterCode(device, w, doubleByte, &glyph)) {
          result = 0;  // the bitmap route prints it
          continue;
        }
      }

      // Sent once per font and code: the slot says whether this glyph is in the printer already.
      BOOL inPrinter = FALSE;
      const LONG slot = TakeDownloadSlot(record, glyph.code, glyphs[i].hg, &inPrinter);
      if (!inPrinter) {
        SetFontId(device, record->softFontId);                                // the font the glyph is for
        WritePclUnsigned(device, kPrefixFontControl, 'e', glyph.code, TRUE);  // character code of the glyph
        const int sent = outline ? DownloadOutlineGlyph(device, font, record, glyph.code, w, glyphIndexText,
                                                        glyphs[i].hg)
                                 : DownloadBitmapGlyph(device, font, &glyphs[i]);
        if (!sent) {
          ReleaseDownloadSlot(record, slot);
          const bool blank = glyph.code == (glyph.length == 2 ? kDoubleByteBlank : kSingleByteBlank);
          if (!(blank && !glyphIndexText && !blanksMustPrint)) result = 0;
          continue;
        }
      }

      if (outline) SetOutlineLabelDirection(device, font);
      else SetLabelDirectionByAngle(device, device->pageRotation);
      PrintSoftFontGlyph(device, at, glyph);
      if (doneFlags != nullptr) doneFlags[number] = 1;
    }
  }
  (void)state;

  text->textClipped = 0;
  // The view of the font file belongs to this string's font object.
  record->font = TrueTypeFontView{};
  SoftFontState* soft = GetSoftFontState(device);
  if ((soft->softFontFlags & kSoftFontTookOverflowId) != 0) {
    // The font had no id of its own: it leaves the printer with the string.
    soft->softFontFlags &= ~kSoftFontTookOverflowId;
    SetHpglMode(device, kPclContext);                             // return to PCL (ESC%0A)
    WritePclCommand(device, kPrefixFontControl, 'f', "2", TRUE);  // delete the current soft font (ESC*c2F)
    FreeDownloadedFont(device, record);
  }
  return (device->jobFlags & kJobWriteFailed) != 0 ? 0 : result;
}

int PrintWithSoftFont(RenderDevice* device, FONTOBJ* font, STROBJ* string, CLIPOBJ* clip, SoftFontRunState* state,
                      BYTE* doneFlags) {
  TextStringState* text = Text(device);
  text->fontHeight = GetTextHeight(device, font);
  text->dbcsText = IsDoubleByteFont(FONTOBJ_pifi(font)) ? 1 : 0;
  const int result = DownloadAndPrintGlyphs(device, font, string, clip, state, doneFlags);
  GetTextCaches(device)->lastFontId = static_cast<LONG>(font->iUniq);
  return result;
}

BOOL TextOutDownloadedFont(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                           BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix, BYTE* doneFlags) {
  if (pso == nullptr || pstro == nullptr || pfo == nullptr) return FALSE;
  RenderDevice* device = reinterpret_cast<RenderDevice*>(pso->dhpdev);
  if (!IsValidRenderDevice(device) || (device->jobFlags & kJobWriteFailed) != 0) return FALSE;
  if ((device->jobFlags & kJobOutputSuppressed) != 0) return TRUE;
  if ((device->jobFlags & kJobMergeDrawing) != 0) return FALSE;
  TextStringState* text = Text(device);

  // Bitmap or outline download.
  const DriverDevmode& dm = device->devmode;
  DWORD outline = 0;
  if (dm.Public.dmTTOption == kTTOptionDownloadOutlines) {
    if ((pfo->flFontType & FO_TYPE_TRUETYPE) == 0) return FALSE;
    outline = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 ? 0 : 1;
  }
  const bool driverZoom = (dm.Private.DetailFlags & kDetailPageZoom) != 0 && device->zoom != 1000;
  if (driverZoom) outline = 1;
  text->outlineFontMode = outline;
  if (outline == 1 && TransformNeedsBitmap(device, pfo, pstro) == 1) {
    if (driverZoom) return FALSE;
    text->outlineFontMode = 0;
  }

  if (opaque != nullptr && opaqueBrush != nullptr &&
      !VectorBitBlt(pso, nullptr, nullptr, pco, nullptr, opaque, nullptr, nullptr, opaqueBrush, origin, MixRop4(mix)))
    return FALSE;

  // The clip window: only while a string reaches outside its clip.
  if (text->textClipped == 0) {
    if (TextInsideClip(device, pstro, pfo, pco) == 0) {
      text->textClipped = 1;
      SetInputWindowFromClip(device, pco);
    } else {
      SetInputWindowFromClip(device, nullptr);
    }
  }

  // Merge control and text colour.
  const bool overprint = (dm.Private.OverPrint & kOverPrintText) != 0 || dm.Public.dmPrintQuality == kOverPrintTextQuality;
  const bool solid = fore != nullptr && fore->iSolidColor != 0xFFFFFFFF;
  // merge control (MC1,<rop>): black text merged onto the page when overprinted, else painted
  SetMergeControl(device, solid && fore->iSolidColor == 0 && overprint ? kTextOverprintRop : kTextRop);
  if (!SetTextColor(device, fore)) return FALSE;

  SoftFontRunState state{pstro->flAccel, pfo->iFace, (pfo->flFontType & FO_SIM_BOLD) != 0,
                         (pfo->flFontType & FO_SIM_ITALIC) != 0};
  if (!PrintWithSoftFont(device, pfo, pstro, pco, &state, doneFlags)) {
    GetTextCaches(device)->scalableFontsEnabled = 0;
    return FALSE;
  }
  GetTextCaches(device)->lastFontId = 0;  // the next resident-font string selects its font again

  // Underlines and strike-outs in the text colour, each filled on its own: a box around an
  // underline and a strike-out together would cover the text between them.
  if (extra != nullptr && fore != nullptr) {
    for (DWORD i = 0; i < kMaxExtraRects; ++i) {
      RECTL r = extra[i];
      if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) break;
      if (!VectorBitBlt(pso, nullptr, nullptr, pco, nullptr, &r, nullptr, nullptr, fore, origin, MixRop4(mix)))
        return FALSE;
    }
  }
  return TRUE;
}
