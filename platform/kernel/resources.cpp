// The resource calls: finding, loading and enumerating resources of a module, string tables,
// bitmaps, icons and cursors, and dialog templates.
#include "kernel/resources.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

#include "kernel/ansi.h"
#include "kernel/machine.h"
#include "kernel/modules.h"

namespace platform {

namespace {

// Zero means no override for this thread; ThreadResourceLanguage then works the language out from
// the thread locale. Being thread-local, a language set on one thread does not change lookups on
// another.
thread_local LANGID t_resourceLanguage = 0;


ResourceKey IdKey(WORD id) {
  ResourceKey k;
  k.id = id;
  return k;
}

// ---- bounded reads ----

struct Reader {
  // The bytes are borrowed, so they must outlive the Reader. While `ok` holds, `off` never passes
  // `n`.
  const BYTE* p;
  size_t n;
  size_t off = 0;
  // Sticky: once a read runs past the end it stays false and later reads give 0 without moving. A
  // parser can therefore read a whole run of fields and test `ok` once at the end.
  bool ok = true;

  // Compares `len` with the space left instead of adding it to `off`, so a huge length cannot wrap
  // around and pass. With n = 10 and off = 8, a length of 2 passes and 3 fails. It does not
  // advance `off`.
  bool Need(size_t len) {
    if (!ok || off > n || len > n - off) ok = false;
    return ok;
  }
  // Copied with memcpy because fields may lie at odd addresses, where reading through a WORD
  // pointer would be undefined.
  WORD U16() {
    WORD v = 0;
    if (Need(2)) { memcpy(&v, p + off, 2); off += 2; }
    return v;
  }
  DWORD U32() {
    DWORD v = 0;
    if (Need(4)) { memcpy(&v, p + off, 4); off += 4; }
    return v;
  }
  SHORT S16() { return static_cast<SHORT>(U16()); }
  BYTE U8() {
    BYTE v = 0;
    if (Need(1)) v = p[off++];
    return v;
  }
  // Rounds `off` up to a multiple of `to`, which must be a power of two for the mask to work: with
  // to = 4, 18 becomes 20 and 20 stays 20. The alignment counts from the start of the block, not
  // from the memory address. Padding that would end past the block fails the reader.
  void Align(size_t to) {
    size_t a = (off + to - 1) & ~(to - 1);
    if (a > n) ok = false;
    else off = a;
  }
  // A NUL-terminated UTF-16 text.
  std::u16string Text() {
    std::u16string s;
    for (;;) {
      WORD c = U16();
      // A text cut off by the end of the data stops here as well, returning the characters read so
      // far with `ok` false, so the caller has to check `ok` before using it.
      if (!ok || c == 0) break;
      s.push_back(static_cast<char16_t>(c));
    }
    return s;
  }
  // A name-or-ordinal field: 0x0000 nothing, 0xFFFF and an ordinal, or a text.
  DialogText SzOrOrd() {
    DialogText t;
    WORD first = U16();
    if (!ok || first == 0) return t;
    if (first == 0xFFFF) {
      t.isOrdinal = true;
      t.ordinal = U16();
      return t;
    }
    // The word just read was already the first character, so step back and let Text read it again
    // as part of the string.
    off -= 2;
    t.text = Text();
    return t;
  }
};

// ---- string tables ----

// Finds string `id` in the string tables of `tree`; nullptr/0 when missing or empty.
bool FindString(const ResourceTree& tree, UINT id, LANGID language, bool exactOnly, const WCHAR** text,
                size_t* length, DWORD* error) {
  // A missing type, bundle and language each report their own error code, because
  // LoadStringForLanguage hands the code on to SetLastError.
  const ResourceTypeNode* type = tree.FindType(IdKey(6));  // RT_STRING
  if (!type) { *error = ERROR_RESOURCE_TYPE_NOT_FOUND; return false; }
  // Sixteen strings per bundle; bundle n holds ids (n - 1) * 16 .. (n - 1) * 16 + 15.
  const WORD wid = static_cast<WORD>(id);
  // Id 37 gives (37 >> 4) + 1 = bundle 3, and 37 & 15 = slot 5 within it. Only the low 16 bits of
  // the id take part.
  const ResourceNameNode* bundle = tree.FindName(*type, IdKey(static_cast<WORD>((wid >> 4) + 1)));
  if (!bundle) { *error = ERROR_RESOURCE_NAME_NOT_FOUND; return false; }
  const ResourceLeaf* leaf = SelectResourceLanguage(tree, *bundle, language, exactOnly);
  if (!leaf) { *error = ERROR_RESOURCE_LANG_NOT_FOUND; return false; }
  Reader r{leaf->data, leaf->size};
  // A bundle has no offset table: each string is a length word followed by that many UTF-16 units
  // without a terminator. Reaching slot 5 means stepping over slots 0 to 4, and an empty slot
  // still takes up its length word.
  for (unsigned i = 0; i <= (wid & 15u); ++i) {
    WORD len = r.U16();
    // Need only checks that the text fits; `off` stays at its first character so that the pointer
    // below can be taken from it.
    if (!r.ok || !r.Need(len * 2ull)) { *error = ERROR_RESOURCE_DATA_NOT_FOUND; return false; }
    if (i == (wid & 15u)) {
      *text = reinterpret_cast<const WCHAR*>(leaf->data + r.off);
      *length = len;
      // An empty slot returns false but leaves `*error` alone, so the caller can tell an empty
      // string from a failed lookup.
      return len != 0;
    }
    r.off += len * 2ull;
  }
  return false;
}

// ---- handles of bitmaps and icons ----

std::mutex g_objectLock;
// These maps own the objects behind the handles, and erasing an entry destroys its object.
// g_objectLock guards both maps, the two counters and g_sharedIcons.
std::map<ULONG_PTR, std::unique_ptr<ResourceBitmap>> g_bitmaps;
std::map<ULONG_PTR, std::unique_ptr<ResourceIcon>> g_icons;
// Handles are counted, never reused, in ranges of their own.
ULONG_PTR g_nextBitmap = 0x7B000004;
// Starts in a different range from the bitmaps, so a bitmap handle looked up among the icons is
// simply not found.
ULONG_PTR g_nextIcon = 0x7C000004;
// Shared icons and cursors, so that repeated LoadIconW calls give the same handle.
std::map<std::u16string, ULONG_PTR> g_sharedIcons;

// Takes ownership; the bitmap lives until DeleteResourceBitmap is called with the returned handle.
HBITMAP AddBitmap(std::unique_ptr<ResourceBitmap> b) {
  std::lock_guard<std::mutex> lock(g_objectLock);
  ULONG_PTR h = g_nextBitmap;
  g_nextBitmap += 4;
  g_bitmaps.emplace(h, std::move(b));
  return reinterpret_cast<HBITMAP>(h);
}

// Checks a packed DIB (BITMAPINFOHEADER or a later header, colour table, bits) and copies it.
std::unique_ptr<ResourceBitmap> MakeBitmap(const BYTE* header, size_t headerAvail, const BYTE* bits, size_t bitsAvail,
                                           bool packed) {
  // The fields are read in the order of BITMAPINFOHEADER. A later, longer header starts with the
  // same fields, so one parse serves both.
  Reader r{header, headerAvail};
  DWORD biSize = r.U32();
  LONG width = static_cast<LONG>(r.U32());
  LONG height = static_cast<LONG>(r.U32());
  WORD planes = r.U16();
  WORD bitCount = r.U16();
  DWORD compression = r.U32();
  DWORD sizeImage = r.U32();
  r.U32();
  r.U32();
  DWORD clrUsed = r.U32();
  // Height may be negative, which marks a top-down image, but not INT32_MIN, which has no positive
  // 32-bit counterpart. A size below 40 would mean a header lacking some of the fields just read.
  if (!r.ok || biSize < 40 || biSize > headerAvail || width <= 0 || height == 0 || height == INT32_MIN || planes != 1)
    return nullptr;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return nullptr;
  uint64_t colors = 0;
  if (bitCount <= 8) {
    // Zero colours used means the full palette: 16 entries at 4 bits, 256 at 8 bits. A count above
    // what the depth can index, such as 20 at 4 bits, is refused.
    colors = clrUsed ? clrUsed : (1u << bitCount);
    if (colors > (1u << bitCount)) return nullptr;
  } else {
    // Above 8 bits the pixels do not index a palette, but a table may still be present and must be
    // counted, or the bits would be taken from the wrong offset.
    colors = clrUsed;
    if (colors > 256) return nullptr;
  }
  uint64_t tableBytes = colors * 4;
  if (compression == 3 && biSize == 40) tableBytes += 12;  // BI_BITFIELDS masks follow a 40-byte header
  // Rows are padded to whole 32-bit units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
  // units, so 32 bytes. The 64-bit arithmetic holds even the largest width and height accepted
  // above.
  uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  // Widened before negating; only the number of rows matters here, while the sign is kept in the
  // stored height.
  uint64_t rows = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  uint64_t bitsBytes = 0;
  if (compression == 0 || compression == 3) bitsBytes = stride * rows;
  else if (compression == 1 || compression == 2) bitsBytes = sizeImage;  // RLE: as stored
  else return nullptr;
  // Must come before the packed case below, whose subtraction would wrap if the header and table
  // were larger than the block.
  if (biSize + tableBytes > headerAvail) return nullptr;
  if (packed) {
    // The bits follow the colour table in the same block.
    bits = header + biSize + tableBytes;
    // For a packed block the `bits` and `bitsAvail` arguments are ignored, which is why
    // LoadBitmapW passes nullptr and 0.
    bitsAvail = headerAvail - biSize - tableBytes;
  }
  if (bitsBytes > bitsAvail) return nullptr;
  auto b = std::make_unique<ResourceBitmap>();
  // Header, colour table and bits are joined into one block, so any gap a file leaves between
  // table and bits disappears. `bitsOffset` is taken before the bits are appended and marks where
  // they start.
  b->dib.assign(header, header + biSize + tableBytes);
  b->bitsOffset = b->dib.size();
  b->dib.insert(b->dib.end(), bits, bits + bitsBytes);
  b->width = width;
  b->height = height;
  b->bitCount = bitCount;
  b->compression = compression;
  b->colorCount = static_cast<DWORD>(colors);
  b->bitsSize = static_cast<size_t>(bitsBytes);
  return b;
}

// Finds a resource of the module by type and name with the FindResourceW language rule and
// copies its bytes.
bool CopyResource(HMODULE module, WORD type, LPCWSTR name, std::vector<BYTE>* out, DWORD* error) {
  ResourceKey key;
  // An unusable name is refused before the module is looked at. On any failure `out` is left as it
  // was.
  if (!ResourceKeyFromParam(name, &key)) { *error = ERROR_RESOURCE_NAME_NOT_FOUND; return false; }
  bool found = false;
  *error = ERROR_SUCCESS;
  bool valid = WithModuleResources(module, [&](const ResourceTree& tree) {
    const ResourceTypeNode* t = tree.FindType(IdKey(type));
    if (!t) { *error = ERROR_RESOURCE_TYPE_NOT_FOUND; return; }
    const ResourceNameNode* n = tree.FindName(*t, key);
    if (!n) { *error = ERROR_RESOURCE_NAME_NOT_FOUND; return; }
    // Language 0 asks for the thread's language with the full fallback order.
    const ResourceLeaf* leaf = SelectResourceLanguage(tree, *n, 0);
    if (!leaf) { *error = ERROR_RESOURCE_LANG_NOT_FOUND; return; }
    // Copied inside the callback, so the bytes the caller keeps do not depend on the module
    // staying loaded.
    out->assign(leaf->data, leaf->data + leaf->size);
    found = true;
  });
  // Replaces whatever was set above: with an invalid module the callback's result means nothing.
  if (!valid) *error = ERROR_INVALID_HANDLE;
  return found;
}

// The system icons and cursors are built in: a handle per id, no image data.
HANDLE SystemIcon(WORD id, bool cursor) {
  // The two sets overlap, so an id alone is not enough: 32512 is known both as an icon and as a
  // cursor, while 32650 is known only as a cursor. The key prefixes below keep their handles
  // apart.
  const bool known = cursor ? ((id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32651 && id != 32647))
                            : (id >= 32512 && id <= 32518);
  if (!known) return nullptr;
  std::u16string key = std::u16string(cursor ? u"system-cursor:" : u"system-icon:") + static_cast<char16_t>(id);
  // Held from the search to the insertion, so two threads asking for the same id get one handle.
  std::lock_guard<std::mutex> lock(g_objectLock);
  auto it = g_sharedIcons.find(key);
  if (it != g_sharedIcons.end()) return reinterpret_cast<HANDLE>(it->second);
  auto icon = std::make_unique<ResourceIcon>();
  icon->cursor = cursor;
  // Marked shared so that DestroyResourceIcon reports success but keeps it; the cached handle
  // would otherwise lead nowhere.
  icon->shared = true;
  icon->systemId = id;
  icon->width = icon->height = 32;
  ULONG_PTR h = g_nextIcon;
  g_nextIcon += 4;
  g_icons.emplace(h, std::move(icon));
  g_sharedIcons.emplace(key, h);
  return reinterpret_cast<HANDLE>(h);
}

// Loads an icon or cursor group and its image nearest to cx x cy (0 x 0: the first image's size).
HANDLE LoadIconResource(HMODULE module, LPCWSTR name, bool cursor, int cx, int cy, bool shared) {
  ResourceKey key;
  if (!ResourceKeyFromParam(name, &key)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::u16string cacheKey;
  if (shared) {
    ULONG_PTR mh = reinterpret_cast<ULONG_PTR>(module);
    cacheKey = u"module:";
    // The module handle is stored as four 16-bit units, lowest first, to fit into a UTF-16 key.
    // Kind, requested size and resource name follow, so the same icon asked for at 16 x 16 and at
    // 32 x 32 gets two handles.
    for (int i = 0; i < 4; ++i) cacheKey.push_back(static_cast<char16_t>(mh >> (16 * i)));
    cacheKey += cursor ? u"C" : u"I";
    cacheKey.push_back(static_cast<char16_t>(cx));
    cacheKey.push_back(static_cast<char16_t>(cy));
    // The N and # marks keep a named resource distinct from a numbered one.
    cacheKey += key.named ? u"N" + key.name : u"#" + std::u16string(1, static_cast<char16_t>(key.id));
    // The lock covers only this search and is released before the resource is read; the cache is
    // searched again before inserting.
    std::lock_guard<std::mutex> lock(g_objectLock);
    auto it = g_sharedIcons.find(cacheKey);
    if (it != g_sharedIcons.end()) return reinterpret_cast<HANDLE>(it->second);
  }
  auto icon = std::make_unique<ResourceIcon>();
  icon->cursor = cursor;
  icon->shared = shared;
  DWORD error = 0;
  // This is only the directory of the group, which lists sizes and ids; the image itself is a
  // separate resource, fetched after the best entry is known.
  if (!CopyResource(module, cursor ? 12 : 14, name, &icon->group, &error)) {
    SetLastError(error);
    return nullptr;
  }
  // The group directory: reserved, type, count, then 14-byte entries.
  Reader r{icon->group.data(), icon->group.size()};
  r.U16();
  r.U16();
  WORD count = r.U16();
  int bestScore = INT32_MAX;
  WORD bestId = 0, bestBits = 0;
  int bestW = 0, bestH = 0;
  for (WORD i = 0; i < count && r.ok; ++i) {
    int w, h;
    WORD bits;
    // Both layouts take 8 bytes here, so the size and id that follow are read the same way for
    // icons and cursors.
    if (cursor) {
      w = r.U16();
      h = r.U16() / 2;  // the stored height counts the mask too
      r.U16();
      bits = r.U16();
    } else {
      w = r.U8();
      h = r.U8();
      r.U8();
      r.U8();
      r.U16();
      bits = r.U16();
      // An icon's width and height are single bytes, which cannot hold 256, so 0 stands for it.
      if (w == 0) w = 256;
      if (h == 0) h = 256;
    }
    r.U32();
    WORD id = r.U16();
    // An entry cut short is dropped before it is scored; a candidate found earlier is still used.
    if (!r.ok) break;
    // The score is the distance in width plus the distance in height, lowest wins. For 32 x 32, a
    // 48 x 48 image scores 16 + 16 = 32 and a 24 x 24 one 8 + 8 = 16, so the smaller is taken.
    // With 0 x 0 the score is the position, so the first entry wins.
    int score = (cx == 0 && cy == 0) ? static_cast<int>(i) : abs(w - cx) + abs(h - cy);
    // Between equally near sizes the one with more bits per pixel wins; if those match too, the
    // earlier entry stays.
    if (score < bestScore || (score == bestScore && bits > bestBits)) {
      bestScore = score;
      bestId = id;
      bestBits = bits;
      bestW = w;
      bestH = h;
    }
  }
  // Still INT32_MAX when the directory gave no usable entry; `error` is then 0 from the successful
  // first copy, and the fallback code below is reported.
  if (bestScore == INT32_MAX || !CopyResource(module, cursor ? 1 : 3, MAKEINTRESOURCEW(bestId), &icon->image, &error)) {
    SetLastError(error ? error : ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The size comes from the chosen directory entry, not from the header of the image.
  icon->width = bestW;
  icon->height = bestH;
  // A cursor image starts with two 16-bit hotspot coordinates. They are read but not removed, so
  // in `image` the bitmap header follows at offset 4.
  if (cursor && icon->image.size() >= 4) {
    memcpy(&icon->hotspotX, icon->image.data(), 2);
    memcpy(&icon->hotspotY, icon->image.data() + 2, 2);
  }
  std::lock_guard<std::mutex> lock(g_objectLock);
  if (shared) {
    // Another thread may have loaded the same icon while the lock was free. Its handle is then
    // returned, and the copy made here is destroyed on return, so a key never gets two handles.
    auto it = g_sharedIcons.find(cacheKey);
    if (it != g_sharedIcons.end()) return reinterpret_cast<HANDLE>(it->second);
  }
  ULONG_PTR h = g_nextIcon;
  g_nextIcon += 4;
  g_icons.emplace(h, std::move(icon));
  if (shared) g_sharedIcons.emplace(cacheKey, h);
  return reinterpret_cast<HANDLE>(h);
}

// Reads the whole file into memory, then hands the part after the 14-byte file header to
// MakeBitmap as two separate pieces, header and bits. Any failure to open the file is reported as
// ERROR_FILE_NOT_FOUND.
HBITMAP LoadBitmapFromFile(LPCWSTR path) {
  std::string host;
  if (!MapWindowsPath(path, &host)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::vector<BYTE> bytes;
  BYTE buf[65536];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + got);
  close(fd);
  // BITMAPFILEHEADER: "BM", file size, two reserved words, offset of the bits.
  Reader r{bytes.data(), bytes.size()};
  WORD magic = r.U16();
  r.U32();
  r.U32();
  DWORD bitsOff = r.U32();
  // 0x4D42 is "BM" read as a little-endian word. The range check on the offset keeps both
  // subtractions below from wrapping.
  if (!r.ok || magic != 0x4D42 || bitsOff < 14 || bitsOff > bytes.size()) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The header piece ends where the bits begin, so a colour table that would run into the bits is
  // refused.
  auto b = MakeBitmap(bytes.data() + 14, bitsOff - 14, bytes.data() + bitsOff, bytes.size() - bitsOff, false);
  if (!b) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return AddBitmap(std::move(b));
}

}  // namespace

// ---- internal interface ----

void SetThreadResourceLanguage(LANGID language) { t_resourceLanguage = language; }

// Never returns the override's 0: it falls through to the thread locale, then to the user's UI
// language if the locale yields no language.
LANGID ThreadResourceLanguage() {
  // The driver switches languages with SetThreadLocale around a lookup (as resource lookups on
  // older Windows followed the thread locale), so the thread locale is what FindResourceW honours.
  if (t_resourceLanguage) return t_resourceLanguage;
  LANGID fromLocale = LANGIDFROMLCID(GetThreadLocale());
  return fromLocale ? fromLocale : GetUserDefaultUILanguage();
}

// Language 0 means the thread's language, not the neutral one. With `exactOnly` only that single
// language is tried; otherwise nullptr comes back only when the name has no leaves at all.
const ResourceLeaf* SelectResourceLanguage(const ResourceTree& tree, const ResourceNameNode& name, LANGID language,
                                           bool exactOnly) {
  const bool fromThread = language == 0;
  const LANGID first = fromThread ? ThreadResourceLanguage() : language;
  if (const ResourceLeaf* leaf = tree.FindLanguage(name, first)) return leaf;
  if (exactOnly) return nullptr;
  // For 0x0409 the tries after the exact one are 0x0009, 0x0000, 0x0400 and 0x0800.
  const LANGID order[] = {
      static_cast<LANGID>(MAKELANGID(PRIMARYLANGID(first), SUBLANG_NEUTRAL)),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
  };
  for (LANGID l : order)
    if (const ResourceLeaf* leaf = tree.FindLanguage(name, l)) return leaf;
  // Skipped when the caller named a language; that case goes straight on to the first leaf.
  if (fromThread) {
    // The user's UI language, then English (US), before any language at all.
    if (const ResourceLeaf* leaf = tree.FindLanguage(name, GetUserDefaultUILanguage())) return leaf;
    if (const ResourceLeaf* leaf = tree.FindLanguage(name, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US))) return leaf;
  }
  // Leaves are held as indexes into `tree.leaves`, so the last resort is the first one listed
  // under this name.
  return name.leaves.empty() ? nullptr : &tree.leaves[name.leaves.front()];
}

// Returns the number of characters without the terminator. When the string is missing or empty the
// buffer is not written, which is why LoadStringW clears it beforehand. With `bufferMax` 0,
// `buffer` must point to room for a pointer.
int LoadStringForLanguage(HINSTANCE instance, UINT id, LANGID language, LPWSTR buffer, int bufferMax,
                          bool exactOnly) {
  if (buffer == nullptr || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int result = 0;
  DWORD error = ERROR_SUCCESS;
  bool valid = WithModuleResources(instance, [&](const ResourceTree& tree) {
    const WCHAR* text = nullptr;
    size_t length = 0;
    if (!FindString(tree, id, language, exactOnly, &text, &length, &error)) return;
    if (bufferMax == 0) {
      // The caller gets a pointer to the string inside the resource; it is not terminated.
      memcpy(buffer, &text, sizeof text);
      result = static_cast<int>(length);
      return;
    }
    // One place is kept for the terminator: a 10-character string in a buffer of 10 is cut to 9,
    // while a buffer of 11 takes it whole.
    size_t n = length < static_cast<size_t>(bufferMax) ? length : static_cast<size_t>(bufferMax) - 1;
    memcpy(buffer, text, n * sizeof(WCHAR));
    buffer[n] = 0;
    result = static_cast<int>(n);
  });
  if (!valid) return 0;
  // An empty string arrives here with ERROR_SUCCESS, so it returns 0 without touching the last
  // error.
  if (error != ERROR_SUCCESS) SetLastError(error);
  return result;
}

// Gives a pointer into the module's resource data, not a copy, so it must not be used after the
// module is gone. On failure it returns false, leaves `data` and `size` unset and sets no last
// error itself.
bool FindDialogTemplate(HMODULE module, LPCWSTR name, LANGID language, const BYTE** data, DWORD* size) {
  ResourceKey key;
  if (!ResourceKeyFromParam(name, &key)) return false;
  bool found = false;
  WithModuleResources(module, [&](const ResourceTree& tree) {
    const ResourceTypeNode* t = tree.FindType(IdKey(5));  // RT_DIALOG
    const ResourceNameNode* n = t ? tree.FindName(*t, key) : nullptr;
    const ResourceLeaf* leaf = n ? SelectResourceLanguage(tree, *n, language) : nullptr;
    if (!leaf) return;
    *data = leaf->data;
    *size = leaf->size;
    found = true;
  });
  return found;
}

// Reads either dialog format into `out`, which is reset first. After a false return `out` may hold
// the fields and items read up to the failure, so it should not be used.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate* out) {
  *out = DialogTemplate();
  if (data == nullptr) return false;
  Reader r{static_cast<const BYTE*>(data), size};
  WORD version = r.U16();
  WORD signature = r.U16();
  WORD count = 0;
  // The extended format starts with version 1 and 0xFFFF. In the older format the same four bytes
  // are the style, so the reader goes back to the start and reads them again. Note that the two
  // formats also store style and extended style in opposite order.
  if (r.ok && version == 1 && signature == 0xFFFF) {
    out->extended = true;
    out->helpId = r.U32();
    out->exStyle = r.U32();
    out->style = r.U32();
  } else {
    r.off = 0;
    r.ok = true;
    out->style = r.U32();
    out->exStyle = r.U32();
  }
  count = r.U16();
  out->x = r.S16();
  out->y = r.S16();
  out->cx = r.S16();
  out->cy = r.S16();
  out->menu = r.SzOrOrd();
  out->windowClass = r.SzOrOrd();
  out->title = r.Text();
  if (out->style & 0x40) {  // DS_SETFONT (DS_SHELLFONT includes it)
    out->hasFont = true;
    out->pointSize = r.U16();
    // Weight, italic and charset exist only in the extended format; reading them from the older
    // one would swallow the start of the typeface.
    if (out->extended) {
      out->weight = r.U16();
      out->italic = r.U8();
      out->charset = r.U8();
    }
    out->typeface = r.Text();
  }
  if (!r.ok) return false;
  for (WORD i = 0; i < count; ++i) {
    // Each item starts on a 4-byte boundary. Aligning before an item rather than after it means
    // the last one needs no padding behind it.
    r.Align(4);
    DialogItem item;
    if (out->extended) {
      item.helpId = r.U32();
      item.exStyle = r.U32();
      item.style = r.U32();
    } else {
      item.style = r.U32();
      item.exStyle = r.U32();
    }
    item.x = r.S16();
    item.y = r.S16();
    item.cx = r.S16();
    item.cy = r.S16();
    // The id is 32 bits wide in the extended format and 16 in the older one, where 0xFFFF is read
    // as 65535, not as -1.
    item.id = out->extended ? r.U32() : r.U16();
    item.windowClass = r.SzOrOrd();
    item.title = r.SzOrOrd();
    // Creation data: a count of the bytes that follow it (both formats, as the resource compilers
    // write them), starting on the WORD boundary the count ends on.
    WORD extra = r.U16();
    // A count larger than the data left makes Need clear `ok`, and the check below then rejects
    // the whole template.
    if (extra && r.Need(extra)) {
      item.creationData.assign(r.p + r.off, r.p + r.off + extra);
      r.off += extra;
    }
    if (!r.ok) return false;
    out->items.push_back(std::move(item));
  }
  return true;
}

// The lock covers the lookup only. The pointer stays valid until DeleteResourceBitmap is called
// for the handle, so the caller must not let another thread delete it meanwhile.
const ResourceBitmap* ResourceBitmapFromHandle(HBITMAP bitmap) {
  std::lock_guard<std::mutex> lock(g_objectLock);
  auto it = g_bitmaps.find(reinterpret_cast<ULONG_PTR>(bitmap));
  return it == g_bitmaps.end() ? nullptr : it->second.get();
}

// False for an unknown handle, including one already deleted.
bool DeleteResourceBitmap(HBITMAP bitmap) {
  std::lock_guard<std::mutex> lock(g_objectLock);
  return g_bitmaps.erase(reinterpret_cast<ULONG_PTR>(bitmap)) != 0;
}

// A shared icon's pointer stays valid for the life of the process; any other only until
// DestroyResourceIcon.
const ResourceIcon* ResourceIconFromHandle(HANDLE icon) {
  std::lock_guard<std::mutex> lock(g_objectLock);
  auto it = g_icons.find(reinterpret_cast<ULONG_PTR>(icon));
  return it == g_icons.end() ? nullptr : it->second.get();
}

// Returns true for a shared icon although it is kept, so callers cannot tell from the result
// whether the object is gone.
bool DestroyResourceIcon(HANDLE icon) {
  std::lock_guard<std::mutex> lock(g_objectLock);
  auto it = g_icons.find(reinterpret_cast<ULONG_PTR>(icon));
  if (it == g_icons.end()) return false;
  if (!it->second->shared) g_icons.erase(it);  // shared ones live as long as the process
  return true;
}

}  // namespace platform

using namespace platform;

// ---- Windows API ----

extern "C" HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  ResourceKey typeKey, nameKey;
  if (!ResourceKeyFromParam(lpType, &typeKey)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  if (!ResourceKeyFromParam(lpName, &nameKey)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HRSRC found = nullptr;
  DWORD error = ERROR_SUCCESS;
  bool valid = WithModuleResources(hModule, [&](const ResourceTree& tree) {
    // A module with no resources at all gets its own error code, distinct from a missing type.
    if (tree.empty()) { error = ERROR_RESOURCE_DATA_NOT_FOUND; return; }
    const ResourceTypeNode* t = tree.FindType(typeKey);
    if (!t) { error = ERROR_RESOURCE_TYPE_NOT_FOUND; return; }
    const ResourceNameNode* n = tree.FindName(*t, nameKey);
    if (!n) { error = ERROR_RESOURCE_NAME_NOT_FOUND; return; }
    const ResourceLeaf* leaf = SelectResourceLanguage(tree, *n, wLanguage);
    if (!leaf) { error = ERROR_RESOURCE_LANG_NOT_FOUND; return; }
    // The handle is the address of the leaf in the module's tree. LoadResource and SizeofResource
    // pass it to WithResourceLeaf to get back to the leaf.
    found = reinterpret_cast<HRSRC>(const_cast<ResourceLeaf*>(leaf));
  });
  // For an invalid module no error is set here, since `error` would still say success.
  if (valid && !found) SetLastError(error);
  return found;
}

// The neutral language passed here is 0, which SelectResourceLanguage takes as the thread's
// language. Type and name change places between the two calls.
extern "C" HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return FindResourceExW(hModule, lpType, lpName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

// Numeric ids are passed on unchanged, as converting them would mean reading from an address that
// is really a number. Converted texts live in the two local strings, which last until the call
// returns.
extern "C" HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  std::u16string name, type;
  LPCWSTR n = reinterpret_cast<LPCWSTR>(lpName), t = reinterpret_cast<LPCWSTR>(lpType);
  if (lpName && !IS_INTRESOURCE(lpName)) { name = AnsiToWide(lpName); n = name.c_str(); }
  if (lpType && !IS_INTRESOURCE(lpType)) { type = AnsiToWide(lpType); t = type.c_str(); }
  return FindResourceW(hModule, n, t);
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  HGLOBAL result = nullptr;
  bool ok = WithResourceLeaf(hModule, hResInfo, [&](HMODULE, const ResourceTree&, const ResourceLeaf& leaf) {
    // As on Windows, the "global handle" of a resource is its address; LockResource returns it.
    result = const_cast<BYTE*>(leaf.data);
  });
  if (!ok) SetLastError(ERROR_INVALID_HANDLE);
  return result;
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

extern "C" BOOL WINAPI FreeResource(HGLOBAL) {
  // Resources live as long as their module; there is nothing to free (Windows returns FALSE too).
  return FALSE;
}

// Returns 0 both for a bad handle and for an empty resource; only the bad handle sets the last
// error.
extern "C" DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  DWORD size = 0;
  bool ok = WithResourceLeaf(hModule, hResInfo,
                             [&](HMODULE, const ResourceTree&, const ResourceLeaf& leaf) { size = leaf.size; });
  if (!ok) SetLastError(ERROR_INVALID_HANDLE);
  return size;
}

namespace {

// The enumerations copy the keys first and call back without any lock held, so a callback may
// use every other call (even free the module: the enumeration then stops at the next step).
LPWSTR KeyParam(ResourceKey& key) {
  // For a named key the pointer leads into the key's own string, so it lasts only as long as the
  // caller's key list. A callback that wants to keep the name has to copy it.
  return key.named ? key.name.data() : MAKEINTRESOURCEW(key.id);
}

}  // namespace

extern "C" BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam) {
  if (lpEnumFunc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<ResourceKey> keys;
  if (!WithModuleResources(hModule, [&](const ResourceTree& tree) {
        for (const auto& t : tree.types) keys.push_back(t.key);
      }))
    return FALSE;
  if (keys.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return FALSE;
  }
  // Stops at the first callback that returns FALSE, and the whole call then returns FALSE with
  // ERROR_RESOURCE_ENUM_USER_STOP.
  for (auto& k : keys) {
    if (!lpEnumFunc(hModule, KeyParam(k), lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  return TRUE;
}

extern "C" BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                                          LONG_PTR lParam) {
  ResourceKey typeKey;
  // Both bad arguments are caught by one test; the next line picks the code, a missing callback
  // taking precedence over a bad type.
  if (lpEnumFunc == nullptr || !ResourceKeyFromParam(lpType, &typeKey)) {
    SetLastError(lpEnumFunc ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<ResourceKey> keys;
  DWORD error = ERROR_SUCCESS;
  if (!WithModuleResources(hModule, [&](const ResourceTree& tree) {
        if (tree.empty()) { error = ERROR_RESOURCE_DATA_NOT_FOUND; return; }
        const ResourceTypeNode* t = tree.FindType(typeKey);
        if (!t) { error = ERROR_RESOURCE_TYPE_NOT_FOUND; return; }
        for (const auto& n : t->names) keys.push_back(n.key);
      }))
    return FALSE;
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  for (auto& k : keys) {
    // The callback gets the caller's own `lpType` back, not the parsed key.
    if (!lpEnumFunc(hModule, lpType, KeyParam(k), lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  return TRUE;
}

extern "C" BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                              ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam) {
  ResourceKey typeKey, nameKey;
  if (lpEnumFunc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ResourceKeyFromParam(lpType, &typeKey)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  if (!ResourceKeyFromParam(lpName, &nameKey)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return FALSE;
  }
  std::vector<LANGID> languages;
  DWORD error = ERROR_SUCCESS;
  if (!WithModuleResources(hModule, [&](const ResourceTree& tree) {
        if (tree.empty()) { error = ERROR_RESOURCE_DATA_NOT_FOUND; return; }
        const ResourceTypeNode* t = tree.FindType(typeKey);
        if (!t) { error = ERROR_RESOURCE_TYPE_NOT_FOUND; return; }
        const ResourceNameNode* n = tree.FindName(*t, nameKey);
        if (!n) { error = ERROR_RESOURCE_NAME_NOT_FOUND; return; }
        // Only the language ids are copied, in the order the leaves are listed under the name.
        for (size_t i : n->leaves) languages.push_back(tree.leaves[i].language);
      }))
    return FALSE;
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  for (LANGID l : languages) {
    if (!lpEnumFunc(hModule, lpType, lpName, l, lParam)) {
      SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
      return FALSE;
    }
  }
  return TRUE;
}

extern "C" int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  // Windows empties the caller's buffer first, so a string that is not found (or a module without
  // strings) leaves an empty text behind, never what the buffer held before.
  if (lpBuffer != nullptr && cchBufferMax > 0) lpBuffer[0] = 0;
  return LoadStringForLanguage(hInstance, uID, 0, lpBuffer, cchBufferMax);
}

extern "C" int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer == nullptr || cchBufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  lpBuffer[0] = 0;  // emptied first, as LoadStringW does
  const WCHAR* text = nullptr;
  // A size of 0 asks for a pointer to the text inside the resource, stored into `text`, so the
  // full string is converted before it is cut to the caller's buffer.
  int length = LoadStringForLanguage(hInstance, uID, 0, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return 0;
  std::string ansi = WideToAnsi(std::u16string_view(text, static_cast<size_t>(length)));
  // The limit counts bytes of the converted text, with one kept for the terminator.
  size_t n = ansi.size() < static_cast<size_t>(cchBufferMax) ? ansi.size() : static_cast<size_t>(cchBufferMax) - 1;
  memcpy(lpBuffer, ansi.data(), n);
  lpBuffer[n] = 0;
  return static_cast<int>(n);
}

extern "C" HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  if (hInstance == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);  // the system's own bitmaps are not provided
    return nullptr;
  }
  std::vector<BYTE> dib;
  DWORD error = 0;
  if (!CopyResource(hInstance, 2, lpBitmapName, &dib, &error)) {
    SetLastError(error);
    return nullptr;
  }
  auto b = MakeBitmap(dib.data(), dib.size(), nullptr, 0, true);
  if (!b) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return AddBitmap(std::move(b));
}

// Without a module only numeric ids of the built-in set are found. Otherwise the icon is loaded at
// 32 x 32 and shared, so repeated calls return the same handle and DestroyResourceIcon does not
// remove it.
extern "C" HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (hInstance == nullptr) {
    HANDLE h = IS_INTRESOURCE(lpIconName) ? SystemIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpIconName)), false)
                                          : nullptr;
    if (!h) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return static_cast<HICON>(h);
  }
  return static_cast<HICON>(LoadIconResource(hInstance, lpIconName, false, 32, 32, true));
}

extern "C" HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  if (hInstance == nullptr) {
    HANDLE h = IS_INTRESOURCE(lpCursorName)
                   ? SystemIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpCursorName)), true)
                   : nullptr;
    if (!h) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return static_cast<HCURSOR>(h);
  }
  return static_cast<HCURSOR>(LoadIconResource(hInstance, lpCursorName, true, 32, 32, true));
}

extern "C" HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The size arguments have no effect on bitmaps: they keep the size they are stored with.
  if (type == IMAGE_BITMAP) {
    if (fuLoad & LR_LOADFROMFILE) return LoadBitmapFromFile(name);
    return LoadBitmapW(hInst, name);
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool cursor = type == IMAGE_CURSOR;
  if (fuLoad & LR_LOADFROMFILE) {
    SetLastError(ERROR_NOT_SUPPORTED);  // icon files are not read from disk here
    return nullptr;
  }
  // Built-in icons and cursors are always 32 x 32 and shared, whatever size and flags were asked
  // for.
  if (hInst == nullptr) {
    HANDLE h = IS_INTRESOURCE(name) ? SystemIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), cursor) : nullptr;
    if (!h) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return h;
  }
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // With LR_DEFAULTSIZE a zero side becomes 32. Without it a single zero side copies the other, so
  // 0 x 48 becomes 48 x 48, and 0 x 0 is passed on to mean the first image of the group.
  if ((fuLoad & LR_DEFAULTSIZE) != 0) {
    if (cx == 0) cx = 32;
    if (cy == 0) cy = 32;
  } else if (cx == 0 || cy == 0) {
    if (cx == 0) cx = cy;
    if (cy == 0) cy = cx;
  }
  // Without LR_SHARED each call loads a new object that the caller has to release with
  // DestroyResourceIcon.
  return LoadIconResource(hInst, name, cursor, cx, cy, (fuLoad & LR_SHARED) != 0);
}
