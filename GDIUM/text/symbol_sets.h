// Code pages, character sets and PCL symbol sets of text: which character set a code page is,
// and the symbol set the printer's resident fonts print a string's characters with.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

// The character set of a code page and the code page it stands for.
struct CharsetCodePage {
  BYTE charset;
  WORD codePage;
};

// A character set the resident fonts can print, its PCL symbol-set value (number x 32 + letter
// - 64) and its text ("19U").
struct SymbolSetRow {
  BYTE charset;
  WORD value;
  CHAR text[4];
};

constexpr int kCharsetCodePageCount = 14;
constexpr int kSymbolSetCount = 10;
extern const CharsetCodePage kCharsetCodePageTable[kCharsetCodePageCount];
extern const SymbolSetRow kSymbolSetTable[kSymbolSetCount];

// Symbol-set values without a row of their own: 9U (Windows 3.0 Latin 1) and 19K.
constexpr WORD kSymbolSet9U = 309;
constexpr WORD kSymbolSet19K = 619;
constexpr WORD kSymbolSet9R = 306;  // Windows Cyrillic

// Looks the code page (its low 16 bits) up: 1 with *out filled, 0 when it is not in the table.
int CodePageToCharset(DWORD codePage, CharsetCodePage* out);
// The row of a character set in kSymbolSetTable, or NULL when the resident fonts cannot print it.
const SymbolSetRow* FindSymbolSet(BYTE charset);
// The symbol-set value of the string's code page; sets the device's textCodePage.
WORD GetSymbolSetValue(RenderDevice* device, STROBJ* string);
// Copies the symbol-set text of the string's code page into text (4 bytes) when it has one; sets
// the device's textCodePage.
void GetSymbolSetText(RenderDevice* device, STROBJ* string, CHAR* text);
// The value of a symbol-set text: the number before the last character x 32 + that character -
// 64 ("19U" 629, "9E" 293, "0O" 15); 0 for an empty text.
WORD SymbolSetTextValue(const CHAR* text);
