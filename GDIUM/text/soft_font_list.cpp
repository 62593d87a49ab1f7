// The job's list of downloaded soft fonts (see soft_font_list.h).
#include "text/soft_font_list.h"

#include "device/pending_workers.h"
#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "record/text_string_state.h"

namespace {

constexpr char kPrefixFontControl[] = "\x1b*c";  // ESC*c: font and character control
constexpr WORD kMaxFaceChars = 64;

// Frees the buffers of a record and the record.
void FreeRecord(DownloadedFont* record) {
  if (record->glyphHandles != nullptr) GlobalFree(record->glyphHandles);
  if (record->verticalTable != nullptr) GlobalFree(record->verticalTable);
  if (record->downloadedCodes != nullptr) GlobalFree(record->downloadedCodes);
  if (record->downloadedGlyphs != nullptr) GlobalFree(record->downloadedGlyphs);
  GlobalFree(record);
}

// The view of the font's file: the font of a collection whose family is the face, else the file.
BOOL TakeFontFile(FONTOBJ* font, TrueTypeFontView* view) {
  ULONG size = 0;
  const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  if (file == nullptr || size == 0) return FALSE;
  return SelectTrueTypeFont(file, size, SoftFontFaceName(font), view);
}

// TRUE when the outlines of the font can be read at all: a glyph table, its locations and the
// header that tells their format (an OpenType font with CFF outlines has none of them).
BOOL HasTrueTypeOutlines(const TrueTypeFontView& view) {
  TrueTypeTable table{};
  return FindTrueTypeTable(view, kTagHead, &table) && FindTrueTypeTable(view, kTagLoca, &table) &&
         FindTrueTypeTable(view, kTagGlyf, &table);
}

// Takes the lowest free id; kSoftFontIdOverflow (and the flag) when all are in use.
WORD TakeSoftFontId(RenderDevice* device) {
  for (DWORD n = 0; n < kSoftFontIdCount; ++n) {
    if ((device->softFontIds & (1u << n)) == 0) {
      device->softFontIds |= 1u << n;
      return static_cast<WORD>(n);
    }
  }
  GetSoftFontState(device)->softFontFlags |= kSoftFontTookOverflowId;
  return kSoftFontIdOverflow;
}

// Deletes a soft font from the printer and from the list; its id becomes free.
void DeleteSoftFont(RenderDevice* device, DownloadedFont* record) {
  if (record->softFontId < kSoftFontIdCount) device->softFontIds &= ~(1u << record->softFontId);
  SetHpglMode(device, kPclContext);                           // return to PCL (ESC%0A)
  SetFontId(device, record->softFontId);                      // font id to delete (ESC*c<id>D)
  WritePclCommand(device, kPrefixFontControl, 'f', "2", TRUE);  // delete that soft font (ESC*c2F)
  FreeDownloadedFont(device, record);
}

}  // namespace

LPCWSTR SoftFontFaceName(FONTOBJ* font) {
  static const WCHAR kNone[] = {0};
  const IFIMETRICS* ifi = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  if (ifi == nullptr || ifi->dpwszFaceName <= 0) return kNone;
  const SIZE_T at = static_cast<SIZE_T>(ifi->dpwszFaceName);
  if (at + sizeof(WCHAR) > ifi->cjThis || at % sizeof(WCHAR) != 0) return kNone;
  const WCHAR* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + at);
  // The name must end inside the metrics block.
  const SIZE_T room = (ifi->cjThis - at) / sizeof(WCHAR);
  for (SIZE_T i = 0; i < room && i < kMaxFaceChars; ++i) {
    if (name[i] == 0) return name;
  }
  return kNone;
}

DownloadedFont* FindDownloadedFont(RenderDevice* device, FONTOBJ* font) {
  if (device == nullptr || font == nullptr) return nullptr;
  const DWORD outlineMode = GetTextStringState(device)->outlineFontMode;
  DownloadedFont* leastUsed = nullptr;
  for (DownloadedFont* r = device->commandState.downloadedFonts; r != nullptr; r = r->next) {
    if (leastUsed == nullptr || r->useCount < leastUsed->useCount) leastUsed = r;
    // A font made in the other mode holds other glyph data under the same codes: it is not this
    // string's font.
    if (r->outline != outlineMode) continue;
    const bool sameFont = r->fontId == font->iUniq;
    const bool sameFile = outlineMode == 1 && r->trueTypeId == font->iTTUniq;
    if (!sameFont && !sameFile) continue;
    r->useCount += 1;
    if (outlineMode == 1 && !TakeFontFile(font, &r->font)) return nullptr;
    return r;
  }
  if (leastUsed != nullptr && device->softFontIds == 0xFFFFFFFF) DeleteSoftFont(device, leastUsed);
  return nullptr;
}

DownloadedFont* CreateDownloadedFont(RenderDevice* device, FONTOBJ* font) {
  if (device == nullptr || font == nullptr) return nullptr;
  const DWORD outlineMode = GetTextStringState(device)->outlineFontMode;
  auto* record = static_cast<DownloadedFont*>(GlobalAlloc(GPTR, sizeof(DownloadedFont)));
  if (record == nullptr) return nullptr;
  record->fontId = font->iUniq;
  record->trueTypeId = font->iTTUniq;
  record->outline = outlineMode;
  record->useCount = outlineMode == 1 ? kOutlineFontFirstUseCount : 0;
  if (!TakeFontFile(font, &record->font) || (outlineMode == 1 && !HasTrueTypeOutlines(record->font))) {
    FreeRecord(record);
    return nullptr;
  }
  record->downloadCapacity = kDownloadSlotsStep;
  record->downloadedCodes = static_cast<WORD*>(GlobalAlloc(GPTR, kDownloadSlotsStep * sizeof(WORD)));
  record->downloadedGlyphs = static_cast<DWORD*>(GlobalAlloc(GPTR, kDownloadSlotsStep * sizeof(DWORD)));
  const ULONG handles = FONTOBJ_cGetAllGlyphHandles(font, nullptr);
  if (handles != 0) {
    record->glyphHandles = static_cast<HGLYPH*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(handles) * sizeof(HGLYPH)));
    if (record->glyphHandles != nullptr) record->glyphHandleCount = FONTOBJ_cGetAllGlyphHandles(font, record->glyphHandles);
  }
  if (record->downloadedCodes == nullptr || record->downloadedGlyphs == nullptr || record->glyphHandles == nullptr ||
      record->glyphHandleCount != handles) {
    FreeRecord(record);
    return nullptr;
  }
  record->softFontId = TakeSoftFontId(device);
  DownloadedFont** tail = &device->commandState.downloadedFonts;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = record;
  return record;
}

int FreeDownloadedFont(RenderDevice* device, DownloadedFont* record) {
  if (device == nullptr || record == nullptr) return 1;
  for (DownloadedFont** link = &device->commandState.downloadedFonts; *link != nullptr; link = &(*link)->next) {
    if (*link != record) continue;
    *link = record->next;
    FreeRecord(record);
    break;
  }
  // The printer's current font is gone: every later string selects its font again.
  device->commandState.fontId = -1;
  ResetFontSelection(device);
  GetTextCaches(device)->lastFontId = 0;
  return 1;
}

void FreeDownloadedFontList(RenderDevice* device) {
  if (device == nullptr) return;
  DownloadedFont* record = device->commandState.downloadedFonts;
  device->commandState.downloadedFonts = nullptr;
  while (record != nullptr) {
    DownloadedFont* next = record->next;
    FreeRecord(record);
    record = next;
  }
}

void FreeDownloadedFonts(RenderDevice* device) { FreeDownloadedFontList(device); }

LONG TakeDownloadSlot(DownloadedFont* record, WORD code, HGLYPH glyph, BOOL* alreadySent) {
  *alreadySent = FALSE;
  for (DWORD i = 0; i < record->downloadCapacity; ++i) {
    if (record->downloadedCodes[i] != code && record->downloadedCodes[i] != 0) continue;
    if (record->downloadedCodes[i] == code && record->downloadedGlyphs[i] == glyph) {
      *alreadySent = TRUE;
    } else {
      record->downloadedCodes[i] = code;
      record->downloadedGlyphs[i] = glyph;
    }
    return static_cast<LONG>(i);
  }
  // Every slot holds another code: grow both arrays by a step.
  const DWORD capacity = record->downloadCapacity + kDownloadSlotsStep;
  if (capacity > 0x7FFFFFFF / sizeof(DWORD)) return -1;
  auto* codes = static_cast<WORD*>(GlobalAlloc(GPTR, capacity * sizeof(WORD)));
  auto* glyphs = static_cast<DWORD*>(GlobalAlloc(GPTR, capacity * sizeof(DWORD)));
  if (codes == nullptr || glyphs == nullptr) {
    if (codes != nullptr) GlobalFree(codes);
    if (glyphs != nullptr) GlobalFree(glyphs);
    return -1;
  }
  CopyMemory(codes, record->downloadedCodes, record->downloadCapacity * sizeof(WORD));
  CopyMemory(glyphs, record->downloadedGlyphs, record->downloadCapacity * sizeof(DWORD));
  GlobalFree(record->downloadedCodes);
  GlobalFree(record->downloadedGlyphs);
  record->downloadedCodes = codes;
  record->downloadedGlyphs = glyphs;
  const DWORD first = record->downloadCapacity;
  record->downloadCapacity = capacity;
  codes[first] = code;
  glyphs[first] = glyph;
  return static_cast<LONG>(first);
}

void ReleaseDownloadSlot(DownloadedFont* record, LONG slot) {
  if (record == nullptr || slot < 0 || static_cast<DWORD>(slot) >= record->downloadCapacity) return;
  record->downloadedCodes[slot] = 0;
  record->downloadedGlyphs[slot] = 0;
}
