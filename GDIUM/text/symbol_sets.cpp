// Code pages, character sets and symbol sets (symbol_sets.h).
#include "text/symbol_sets.h"

#include "record/render_device.h"
#include "record/text_string_state.h"

// Turns a string's code page into a character set, and that into a symbol set, through two small
// tables searched from the top. GetSymbolSetValue and GetSymbolSetText share this path and leave
// the code page found, or 1252 when the table lacks it, in the device's textCodePage. Only the
// value route consults the string state and the system code page when the string gives none.
const CharsetCodePage kCharsetCodePageTable[kCharsetCodePageCount] = {
    {ANSI_CHARSET, 1252},     {SHIFTJIS_CHARSET, 932}, {HANGEUL_CHARSET, 949}, {130, 1361},
    {GB2312_CHARSET, 936},    {CHINESEBIG5_CHARSET, 950}, {177, 1255},       {178, 1256},
    {161, 1253},              {162, 1254},             {186, 1257},          {238, 1250},
    {204, 1251},              {222, 874},
};

// Value and text of a row must agree: "18C" is 18 x 32 + 67 - 64 = 579.
const SymbolSetRow kSymbolSetTable[kSymbolSetCount] = {
    {238, 293, "9E"},  {204, 306, "9R"}, {ANSI_CHARSET, 629, "19U"}, {162, 180, "5T"},
    {186, 620, "19L"}, {SHIFTJIS_CHARSET, 619, "19K"}, {GB2312_CHARSET, 579, "18C"},
    {HANGEUL_CHARSET, 629, "19U"}, {178, 629, "19U"}, {CHINESEBIG5_CHARSET, 629, "19U"},
};

namespace {

const WORD kDefaultTextCodePage = 1252;

// The code page of the string's characters, as GDI gives it; 0 when there is no string.
DWORD StringCodePage(STROBJ* string) { return string != NULL ? STROBJ_dwGetCodePage(string) : 0; }

}  // namespace

int CodePageToCharset(DWORD codePage, CharsetCodePage* out) {
  const WORD cp = static_cast<WORD>(codePage & 0xFFFF);
  for (const CharsetCodePage& row : kCharsetCodePageTable) {
    if (row.codePage != cp) continue;
    if (out != NULL) *out = row;
    return 1;
  }
  return 0;
}

const SymbolSetRow* FindSymbolSet(BYTE charset) {
  for (const SymbolSetRow& row : kSymbolSetTable)
    if (row.charset == charset) return &row;
  return NULL;
}

WORD GetSymbolSetValue(RenderDevice* device, STROBJ* string) {
  DWORD codePage = StringCodePage(string);
  if (codePage == 0) {
    // The two returns in this block leave textCodePage as it was; other system code pages go
    // through the table below.
    if (GetTextStringState(device)->dbcsText != 0) return kSymbolSet19K;
    const UINT acp = GetACP();
    if (acp == 1252) return kSymbolSet9U;
    codePage = acp;
  }
  CharsetCodePage found;
  if (!CodePageToCharset(codePage, &found)) {
    device->textCodePage = kDefaultTextCodePage;
    return kSymbolSet9U;
  }
  device->textCodePage = found.codePage;
  const SymbolSetRow* row = FindSymbolSet(found.charset);
  // A known code page may still have no row: 1253 gives charset 161, so 309 comes back.
  return row != NULL ? row->value : kSymbolSet9U;
}

void GetSymbolSetText(RenderDevice* device, STROBJ* string, CHAR* text) {
  CharsetCodePage found;
  if (!CodePageToCharset(StringCodePage(string), &found)) {
    device->textCodePage = kDefaultTextCodePage;
    return;
  }
  device->textCodePage = found.codePage;
  const SymbolSetRow* row = FindSymbolSet(found.charset);
  // As with an unknown code page, text keeps what the caller put in it.
  if (row == NULL || text == NULL) return;
  for (int i = 0; i < 4; ++i) text[i] = row->text[i];
}

WORD SymbolSetTextValue(const CHAR* text) {
  int length = 0;
  while (length < 7 && text[length] != 0) ++length;
  if (length == 0) return 0;
  DWORD number = 0;
  for (int i = 0; i < length - 1 && text[i] >= '0' && text[i] <= '9'; ++i) number = number * 10 + (text[i] - '0');
  // The loop stops short of the last character, so "U" alone gives 0 + 85 - 64 = 21.
  return static_cast<WORD>(number * 32 + static_cast<BYTE>(text[length - 1]) - 64);
}
