// The soft fonts a job has downloaded into the printer: one DownloadedFont record per font, in a
// list of the render device in creation order (CommandState::downloadedFonts), with the PCL font
// id it holds (0..31; bit n of the device's softFontIds is set while id n is in use) and the
// character codes and glyph handles already sent under it, so that each glyph goes once per job.
//
// The printer drops its soft fonts at a reset and when a form overlay deletes them; the list is
// forgotten at those moments (ForgetDownloadedFonts) as at the end of the job, so that fonts and
// glyphs are sent again and ids are not taken to be in use.
#pragma once

#include <windows.h>
#include <winddi.h>

#include "record/page_text_state.h"
#include "record/render_device.h"
#include "text/soft_font_truetype.h"

constexpr DWORD kSoftFontIdCount = 32;          // PCL font ids the driver uses, 0..31
constexpr WORD kSoftFontIdOverflow = 32;        // the id a font takes when all 32 are in use
constexpr DWORD kDownloadSlotsStep = 100;       // code slots at creation and per growth
constexpr DWORD kOutlineFontFirstUseCount = 10; // outline fonts outlive bitmap fonts when ids run out

// softFontFlags
constexpr DWORD kSoftFontTookOverflowId = 0x200;  // the current string's font had to take id 32

struct DownloadedFont {
  ULONG fontId;                 // FONTOBJ iUniq: one size of one face
  ULONG_PTR trueTypeId;         // FONTOBJ iTTUniq: the TrueType file, all sizes
  TrueTypeFontView font;        // the chosen font of the file; valid during the current string only
  HGLYPH* glyphHandles;         // every glyph handle of the font
  DWORD glyphHandleCount;
  BYTE* verticalTable;          // BuildVerticalTable of a '@' outline face, or NULL
  DWORD downloadCapacity;       // slots of the two arrays below
  WORD* downloadedCodes;        // code a glyph was sent under, 0 = free slot
  DWORD* downloadedGlyphs;      // glyph handle sent under that code
  DownloadedFont* next;
  WORD softFontId;              // PCL font id, kSoftFontIdOverflow when none was free
  DWORD outline;                // 1: a scalable (TrueType outline) soft font, 0: bitmap glyphs
  DWORD useCount;               // strings that found it, kOutlineFontFirstUseCount start for outlines
};

// The soft-font words of the render device, at the end of its page text state.
struct SoftFontState {
  DWORD softFontFlags;  // kSoftFont*
  DWORD reserved[3];
};
constexpr SIZE_T kSoftFontStateOffset = sizeof(RenderDevice::pageTextState) - sizeof(SoftFontState);
static_assert(sizeof(TextCaches) <= kSoftFontStateOffset, "the text caches reach the soft-font words");
static_assert(kSoftFontStateOffset % 8 == 0);

inline SoftFontState* GetSoftFontState(RenderDevice* device) {
  return reinterpret_cast<SoftFontState*>(device->pageTextState + kSoftFontStateOffset);
}

// The face name of the font's metrics, or an empty text; never read past the metrics block.
LPCWSTR SoftFontFaceName(FONTOBJ* font);

// The record of the font: the one made for its iUniq, or, while the current string is downloaded
// as outlines, the outline record of its TrueType file (one scalable font serves every size).
// A found record's use count grows by 1 and, in outline mode, its view of the font file is taken
// again from the font object. When none is found and all 32 ids are in use, the least used font
// is deleted from the printer and the list. NULL when none is found.
DownloadedFont* FindDownloadedFont(RenderDevice* device, FONTOBJ* font);

// A new record for the font, appended to the list with the lowest free id (id 32 and
// kSoftFontTookOverflowId when none is free): its file view (the matching font of a collection),
// 100 code slots and every glyph handle. NULL when the font gives no file or no glyph handles,
// when an outline font lacks the tables its glyphs are read from, or when memory runs out.
DownloadedFont* CreateDownloadedFont(RenderDevice* device, FONTOBJ* font);

// Unlinks and frees the record with every buffer, and resets the text selection state so that
// every later string selects its font again. Returns 1.
int FreeDownloadedFont(RenderDevice* device, DownloadedFont* record);

// Frees the whole list with every buffer of each record (FreeDownloadedFonts, declared for the
// device's life cycle in device/pending_workers.h, does the same).
void FreeDownloadedFontList(RenderDevice* device);

// The slot for `code`: the first that holds the code or is free. *alreadySent is set when it
// holds the code with this glyph handle. A free slot, or the code's slot with another glyph, is
// filled with code and handle. With no such slot the arrays grow by 100 slots; when they cannot,
// -1 is returned and the glyph is sent without being recorded.
LONG TakeDownloadSlot(DownloadedFont* record, WORD code, HGLYPH glyph, BOOL* alreadySent);
// Frees the slot again (its glyph could not be sent).
void ReleaseDownloadSlot(DownloadedFont* record, LONG slot);
