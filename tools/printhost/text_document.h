// `printhost print FILE.txt`: a plain UTF-8 text file printed in pages, as a print command would:
// margins of half an inch inside the printable area, one font (a resident font of the printer or
// a TrueType face) at one size, lines broken at blanks where they are wider than the page (or
// anywhere in a word that is wider alone), tabs to every eighth column, a form feed starting a
// new page.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace printhost {

struct TextDocument {
  std::u16string font = u"Courier";  // the face the text prints in
  int pointSize = 10;
  std::u16string text;               // the file's characters, CR LF and CR as LF
};

// The pages of a text document on a device context: each page its lines, the line height and
// the top left corner of the text, in device units.
struct TextPages {
  std::vector<std::vector<std::u16string>> pages;
  int lineHeight = 0;
  int left = 0, top = 0;
};

// Reads a UTF-8 text file (at most 16 MiB); false with the reason in *error.
bool LoadTextFile(const std::string& path, std::u16string* text, std::string* error);

// The document's font at its size on the device context, or NULL.
HFONT CreateDocumentFont(HDC dc, const TextDocument& document);

// Breaks the text into lines and pages with the font selected into the device context; at least
// one page, empty for an empty text.
TextPages LayOutText(HDC dc, const TextDocument& document);

// Draws one laid-out page with the font selected into the device context; false when a line
// could not be drawn.
bool DrawTextPage(HDC dc, const TextPages& layout, size_t page);

}  // namespace printhost
