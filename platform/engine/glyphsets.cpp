// EngComputeGlyphSet: the glyph set of a range of single-byte characters of a code page, as a
// printer driver hands it to GDI for fonts that have only the glyphs of that code page.
//
// The block is one EngAllocMem allocation: the FD_GLYPHSET header with its runs, then the glyph
// handles of every run. The runs cover the Unicode characters the bytes map to, in ascending
// order; a glyph handle is the byte that gives the character (the first such byte when two bytes
// give the same character).
#include <algorithm>
#include <vector>

#include "engine/engine.h"

extern "C" FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  if (cChars <= 0 || nFirstChar < 0 || nFirstChar > 255 || cChars > 256 - nFirstChar) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UINT codePage = nCodePage == 0 ? GetACP() : static_cast<UINT>(nCodePage);
  if (!IsValidCodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }

  struct Glyph {
    WCHAR wc;
    HGLYPH handle;
  };
  std::vector<Glyph> glyphs;
  for (INT c = nFirstChar; c < nFirstChar + cChars; ++c) {
    CHAR byte = static_cast<CHAR>(c);
    WCHAR wc = 0;
    // Lead bytes of a double-byte code page and bytes the code page leaves undefined give no
    // character and stay out of the set.
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &wc, 1) == 1) {
      glyphs.push_back({wc, static_cast<HGLYPH>(c)});
    }
  }
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const Glyph& a, const Glyph& b) { return a.wc < b.wc; });
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                           [](const Glyph& a, const Glyph& b) { return a.wc == b.wc; }),
               glyphs.end());
  if (glyphs.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }

  ULONG runs = 1;
  for (size_t i = 1; i < glyphs.size(); ++i) {
    if (glyphs[i].wc != glyphs[i - 1].wc + 1) ++runs;
  }
  const ULONG header = static_cast<ULONG>(offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN));
  const ULONG size = header + static_cast<ULONG>(glyphs.size() * sizeof(HGLYPH));
  auto* set = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, size, 0));
  if (set == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  set->cjThis = size;
  set->flAccel = GS_8BIT_HANDLES;
  set->cGlyphsSupported = static_cast<ULONG>(glyphs.size());
  set->cRuns = runs;

  HGLYPH* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + header);
  WCRUN* run = set->awcrun;
  run->wcLow = glyphs[0].wc;
  run->phg = handles;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (i > 0 && glyphs[i].wc != glyphs[i - 1].wc + 1) {
      ++run;
      run->wcLow = glyphs[i].wc;
      run->phg = handles + i;
    }
    ++run->cGlyphs;
    handles[i] = glyphs[i].handle;
  }
  return set;
}
