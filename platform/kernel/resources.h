// Internal to the platform: resource lookups by explicit language, dialog templates, and the
// records behind the bitmap and icon handles that the resource loaders hand out. The future GDI
// and window layers draw and show these through the accessors here.
#pragma once

#include <string>
#include <vector>

#include "kernel/pe_resources.h"
#include "windows.h"

namespace platform {

// ---- languages ----

// The language FindResourceW and LoadStringW look for first on the calling thread: the override
// set here (for SetThreadUILanguage and tests; 0 removes it), else the thread locale
// (GetThreadLocale, which defaults to the machine's language).
void SetThreadResourceLanguage(LANGID language);
LANGID ThreadResourceLanguage();

// Picks the language of a resource.
//   explicit language L (FindResourceExW): L, then MAKELANGID(PRIMARYLANGID(L), SUBLANG_NEUTRAL),
//     then the neutral ones (LANG_NEUTRAL with SUBLANG_NEUTRAL, SUBLANG_DEFAULT, SUBLANG_SYS_DEFAULT),
//     then the first language stored;
//   L == 0 (FindResourceW, and FindResourceExW with MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)):
//     the same with the thread's language, and the user's UI language and en-US just before the
//     first language stored.
// With `exactOnly` only L itself (after replacing 0 by the thread's language) is accepted.
const ResourceLeaf* SelectResourceLanguage(const ResourceTree& tree, const ResourceNameNode& name, LANGID language,
                                           bool exactOnly = false);

// LoadStringW with an explicit language (0 = the thread's, as LoadStringW). Same buffer rules as
// LoadStringW: nBufferMax 0 stores a read-only pointer to the string into *(LPCWSTR*)buffer; a
// missing bundle or empty string returns 0 and leaves the buffer as it was.
int LoadStringForLanguage(HINSTANCE instance, UINT id, LANGID language, LPWSTR buffer, int bufferMax,
                          bool exactOnly = false);

// ---- dialog templates ----

// The bytes of an RT_DIALOG resource (language 0 = the thread's, with the FindResourceW fallback).
// They stay valid while the module is loaded.
bool FindDialogTemplate(HMODULE module, LPCWSTR name, LANGID language, const BYTE** data, DWORD* size);

// A name-or-ordinal field of a template: nothing, an ordinal (0x0080 button, 0x0081 edit,
// 0x0082 static, 0x0083 list box, 0x0084 scroll bar, 0x0085 combo box; or a menu/resource id),
// or a text.
struct DialogText {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::u16string text;
  bool empty() const { return !isOrdinal && text.empty(); }
};

struct DialogItem {
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;                  // a WORD in the old template format
  DialogText windowClass;
  DialogText title;
  std::vector<BYTE> creationData;
};

struct DialogTemplate {
  bool extended = false;         // DLGTEMPLATEEX (dlgVer 1, signature 0xFFFF)
  DWORD helpId = 0;
  DWORD exStyle = 0;
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  DialogText menu;
  DialogText windowClass;
  std::u16string title;
  bool hasFont = false;          // DS_SETFONT (or DS_SHELLFONT) in style
  WORD pointSize = 0;
  WORD weight = 0;               // old templates carry no weight, italic or charset: 0
  BYTE italic = 0;
  BYTE charset = 0;
  std::u16string typeface;
  std::vector<DialogItem> items;
};

// Parses a DLGTEMPLATEEX or an old DLGTEMPLATE of `size` bytes. Every read is bounds-checked;
// false for a template that is cut short or malformed.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out);

// ---- bitmaps, icons and cursors ----

// What LoadBitmapW and LoadImageW(IMAGE_BITMAP) return a handle to: a packed DIB, copied out of
// the resource (so it outlives the module, as a GDI bitmap does).
struct ResourceBitmap {
  std::vector<BYTE> dib;         // BITMAPINFOHEADER, colour table (or masks), then the bits
  LONG width = 0;
  LONG height = 0;               // as stored: positive = bottom-up rows
  WORD bitCount = 0;
  DWORD compression = 0;
  DWORD colorCount = 0;          // entries of the colour table
  size_t bitsOffset = 0;         // offset of the bits in `dib`
  size_t bitsSize = 0;
};
const ResourceBitmap* ResourceBitmapFromHandle(HBITMAP bitmap);
// For DeleteObject: frees a bitmap made here. False when the handle is not one.
bool DeleteResourceBitmap(HBITMAP bitmap);

// What LoadIconW, LoadCursorW and LoadImageW(IMAGE_ICON / IMAGE_CURSOR) return a handle to.
struct ResourceIcon {
  bool cursor = false;
  bool shared = false;           // LoadIconW / LoadCursorW / LR_SHARED: never destroyed
  WORD systemId = 0;             // IDI_* / IDC_* of a built-in one (no image data), else 0
  std::vector<BYTE> group;       // the RT_GROUP_ICON / RT_GROUP_CURSOR directory
  std::vector<BYTE> image;       // the chosen RT_ICON / RT_CURSOR image (a cursor's starts with the hot spot)
  int width = 0;
  int height = 0;
  WORD hotspotX = 0, hotspotY = 0;
};
const ResourceIcon* ResourceIconFromHandle(HANDLE icon);
// For DestroyIcon / DestroyCursor: frees an icon that is not shared. False for an unknown handle.
bool DestroyResourceIcon(HANDLE icon);

}  // namespace platform
