// Version information: the VERSIONINFO resource (RT_VERSION, id 1) of a file, read without
// running any of its code, and the VerQueryValueW walk over its blocks.
//
// A block is: WORD wLength (the whole block), WORD wValueLength (in WCHARs for text values, bytes
// for binary ones), WORD wType (1 text, 0 binary), the NUL-terminated key, padding to a DWORD, the
// value, padding to a DWORD, then the child blocks, each DWORD-aligned.
#include <string.h>

#include <string>
#include <vector>

#include "kernel/machine.h"
#include "kernel/pe_resources.h"
#include "windows.h"

namespace {

struct Block {
  size_t off = 0;
  size_t end = 0;        // one past the block
  WORD valueLength = 0;
  WORD type = 0;
  std::u16string key;
  size_t valueOff = 0;
  size_t children = 0;
};

size_t Align4(size_t v) { return (v + 3) & ~size_t{3}; }

// Reads the block at `off`, which must end by `limit`.
bool ReadBlock(const BYTE* base, size_t off, size_t limit, Block* b) {
  if (off > limit || limit - off < 6) return false;
  WORD length = 0;
  memcpy(&length, base + off, 2);
  memcpy(&b->valueLength, base + off + 2, 2);
  memcpy(&b->type, base + off + 4, 2);
  if (length < 6 || length > limit - off) return false;
  b->off = off;
  b->end = off + length;
  b->key.clear();
  size_t p = off + 6;
  for (;;) {
    if (p + 2 > b->end) return false;
    WORD c = 0;
    memcpy(&c, base + p, 2);
    p += 2;
    if (c == 0) break;
    b->key.push_back(static_cast<char16_t>(c));
  }
  b->valueOff = Align4(p);
  size_t valueBytes = b->type == 1 ? b->valueLength * size_t{2} : b->valueLength;
  // A value that does not fit its block (a cut copy, or damage) makes the block unusable: the
  // caller would read the value by its own idea of its size.
  if (b->valueLength != 0 && (b->valueOff > b->end || valueBytes > b->end - b->valueOff)) return false;
  b->children = Align4(b->valueOff + valueBytes);
  return true;
}

bool ReadRoot(const BYTE* data, size_t size, Block* root) {
  return ReadBlock(data, 0, size, root) && platform::EqualsNoCase(root->key, u"VS_VERSION_INFO");
}

// Loads the file as data and copies its version resource.
bool ReadVersionResource(LPCWSTR file, std::vector<BYTE>* out) {
  if (file == nullptr || file[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    DWORD error = GetLastError();
    SetLastError(error == ERROR_MOD_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
    return false;
  }
  bool ok = false;
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  if (res == nullptr) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  } else {
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    DWORD size = SizeofResource(module, res);
    Block root;
    if (data == nullptr || !ReadRoot(data, size, &root)) {
      SetLastError(ERROR_INVALID_DATA);
    } else {
      out->assign(data, data + size);
      ok = true;
    }
  }
  FreeLibrary(module);
  return ok;
}

struct LanguageName {
  WORD id;
  const char16_t* name;
};

const LanguageName kLanguageNames[] = {
    {0x0000, u"Language Neutral"},
    {0x0404, u"Chinese (Traditional)"},
    {0x0407, u"German (Germany)"},
    {0x0409, u"English (United States)"},
    {0x040A, u"Spanish (Traditional Sort)"},
    {0x040C, u"French (France)"},
    {0x0410, u"Italian (Italy)"},
    {0x0411, u"Japanese"},
    {0x0412, u"Korean"},
    {0x0804, u"Chinese (Simplified)"},
    {0x0809, u"English (United Kingdom)"},
    {0x0C0A, u"Spanish (Spain)"},
};

}  // namespace

extern "C" DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  std::vector<BYTE> data;
  if (!ReadVersionResource(lptstrFilename, &data)) return 0;
  return static_cast<DWORD>(data.size());
}

extern "C" BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (lpData == nullptr || dwLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<BYTE> data;
  if (!ReadVersionResource(lptstrFilename, &data)) return FALSE;
  size_t n = data.size() < dwLen ? data.size() : dwLen;
  memcpy(lpData, data.data(), n);
  if (n < data.size() && n >= 2) {
    // A short buffer holds a cut copy. The root length is set to what was copied, so that
    // VerQueryValueW, which has only the block to go by, never reads past the caller's buffer.
    WORD cut = static_cast<WORD>(n);
    memcpy(lpData, &cut, 2);
  }
  return TRUE;
}

extern "C" BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE* base = static_cast<const BYTE*>(pBlock);
  WORD rootLength = 0;
  memcpy(&rootLength, base, 2);
  Block node;
  if (!ReadRoot(base, rootLength, &node)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::u16string_view path(lpSubBlock);
  size_t i = 0;
  bool walked = false;
  while (i < path.size()) {
    if (path[i] == u'\\') { ++i; continue; }
    size_t j = path.find(u'\\', i);
    if (j == std::u16string_view::npos) j = path.size();
    std::u16string_view want = path.substr(i, j - i);
    i = j;
    walked = true;
    bool found = false;
    for (size_t off = node.children; off + 6 <= node.end;) {
      Block child;
      if (!ReadBlock(base, off, node.end, &child)) break;
      if (platform::EqualsNoCase(child.key, want)) {
        node = child;
        found = true;
        break;
      }
      off = Align4(child.end);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
  }
  if (!walked && node.valueLength == 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);  // "\" of a resource without the fixed part
    return FALSE;
  }
  *lplpBuffer = const_cast<BYTE*>(base + node.valueOff);
  if (puLen) *puLen = node.valueLength;
  return TRUE;
}

extern "C" DWORD WINAPI VerLanguageNameW(DWORD wLang, LPWSTR szLang, DWORD cchLang) {
  const char16_t* name = kLanguageNames[0].name;  // an unknown language reads as neutral
  for (const auto& l : kLanguageNames)
    if (l.id == wLang) name = l.name;
  std::u16string_view text(name);
  if (szLang == nullptr || cchLang == 0) return static_cast<DWORD>(text.size());
  size_t n = text.size() < cchLang ? text.size() : cchLang - 1;
  memcpy(szLang, text.data(), n * sizeof(WCHAR));
  szLang[n] = 0;
  return n == text.size() ? static_cast<DWORD>(n) : static_cast<DWORD>(text.size() + 1);
}
