// Text files printed in pages (text_document.h).
#include "text_document.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "kernel/machine.h"

namespace printhost {

namespace {

// A file of exactly 16 MiB (16777216 bytes) still passes, since LoadTextFile refuses only sizes
// above this.
constexpr std::streamoff kMaxTextFile = 16 << 20;
constexpr int kTabColumns = 8;

// Measures with the font currently selected into dc. A failed measurement gives 0, which BreakLine
// takes as fitting, so its loop ends.
int TextWidth(HDC dc, const std::u16string& text) {
  SIZE size{};
  if (text.empty() || !GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size)) return 0;
  return size.cx;
}

// Tabs to the next multiple of eight columns.
std::u16string ExpandTabs(const std::u16string& line) {
  std::u16string out;
  for (char16_t c : line) {
    if (c != u'\t') {
      out += c;
      continue;
    }
    // A tab adds at least one blank: after "ab" it adds six, and at column 8 it adds eight, up to
    // 16.
    do out += u' ';
    while (out.size() % kTabColumns != 0);
  }
  return out;
}

// One source line as the lines that fit `width`: broken after the last blank that keeps the line
// inside, or inside a word that is wider than the page on its own.
void BreakLine(HDC dc, const std::u16string& line, int width, std::vector<std::u16string>* out) {
  std::u16string rest = line;
  while (TextWidth(dc, rest) > width) {
    // Binary search over head lengths. Starting at 1 guarantees progress even when a single
    // character is wider than the page.
    size_t fit = 1;  // the longest head that fits, at least one character
    size_t low = 1, high = rest.size();
    while (low <= high) {
      const size_t mid = (low + high) / 2;
      if (TextWidth(dc, rest.substr(0, mid)) <= width) fit = mid, low = mid + 1;
      else high = mid - 1;
    }
    // The search includes index fit, the character just behind the head, so a word ending exactly
    // at the edge stays whole. For "hello world" with fit 5 the blank at 5 is found, giving
    // "hello" and "world". A blank at index 0 would cut off nothing, so fit is used instead.
    size_t cut = rest.rfind(u' ', fit);
    if (cut == std::u16string::npos || cut == 0) cut = fit;
    out->push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
    if (!rest.empty() && rest[0] == u' ') rest.erase(0, 1);
  }
  // An empty source line also yields one entry, which keeps blank lines in the layout.
  out->push_back(rest);
}

}  // namespace

bool LoadTextFile(const std::string& path, std::u16string* text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the text file " + path;
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure, hence the test for a negative size.
  if (size < 0 || size > kMaxTextFile) {
    *error = "the text file " + path + " is larger than 16 MiB";
    return false;
  }
  in.seekg(0);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);  // byte-order mark
  std::u16string decoded = platform::Utf8ToUtf16(bytes);
  text->clear();
  for (size_t i = 0; i < decoded.size(); ++i) {
    // LayOutText splits only at LF and form feed, so "a\r\nb\rc" has to become "a\nb\nc" here.
    if (decoded[i] == u'\r') {
      *text += u'\n';
      if (i + 1 < decoded.size() && decoded[i + 1] == u'\n') ++i;
    } else {
      *text += decoded[i];
    }
  }
  return true;
}

HFONT CreateDocumentFont(HDC dc, const TextDocument& document) {
  LOGFONTW lf{};
  // A negative height asks for character height without internal leading. At 600 dpi, 10 points
  // give -83.
  lf.lfHeight = -MulDiv(document.pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Longer names are cut to leave room for the terminating zero that lf{} already supplies.
  const size_t n = std::min<size_t>(document.font.size(), LF_FACESIZE - 1);
  std::copy(document.font.begin(), document.font.begin() + n, lf.lfFaceName);
  // The caller owns the font and must delete it once it is no longer selected.
  return CreateFontIndirectW(&lf);
}

TextPages LayOutText(HDC dc, const TextDocument& document) {
  TextPages layout;
  const int marginX = GetDeviceCaps(dc, LOGPIXELSX) / 2, marginY = GetDeviceCaps(dc, LOGPIXELSY) / 2;
  const int width = std::max(1, GetDeviceCaps(dc, HORZRES) - 2 * marginX);
  const int height = std::max(1, GetDeviceCaps(dc, VERTRES) - 2 * marginY);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  layout.lineHeight = std::max<int>(1, tm.tmHeight + tm.tmExternalLeading);
  layout.left = marginX;
  layout.top = marginY;
  // At least 1, because with 0 the page-full test below would match only a page that is still
  // empty.
  const size_t perPage = std::max(1, height / layout.lineHeight);

  layout.pages.emplace_back();
  size_t start = 0;
  // Equality is let in so that an empty text, or one ending in a separator, still reaches the
  // `last` branch.
  while (start <= document.text.size()) {
    size_t end = document.text.find_first_of(u"\n\f", start);
    if (end == std::u16string::npos) end = document.text.size();
    std::vector<std::u16string> lines;
    BreakLine(dc, ExpandTabs(document.text.substr(start, end - start)), width, &lines);
    const bool last = end == document.text.size();
    if (!(last && lines.size() == 1 && lines[0].empty())) {  // no empty line behind the last LF
      for (auto& line : lines) {
        // A page is opened only when another line needs it, so text that exactly fills a page
        // leaves no blank one behind.
        if (layout.pages.back().size() == perPage) layout.pages.emplace_back();
        layout.pages.back().push_back(std::move(line));
      }
    }
    if (last) break;
    if (document.text[end] == u'\f') layout.pages.emplace_back();
    start = end + 1;
  }
  return layout;
}

bool DrawTextPage(HDC dc, const TextPages& layout, size_t page) {
  // A page past the end counts as success and draws nothing.
  if (page >= layout.pages.size()) return true;
  bool ok = true;
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  int y = layout.top;
  for (const std::u16string& line : layout.pages[page]) {
    // After a failure the remaining lines are still drawn; empty lines only advance y.
    if (!line.empty() && !TextOutW(dc, layout.left, y, line.data(), static_cast<int>(line.size()))) ok = false;
    y += layout.lineHeight;
  }
  return ok;
}

}  // namespace printhost
