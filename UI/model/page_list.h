// Page lists of overlay definitions: the text a user types ("1-3, 7, 20-") and the page bit set
// that the renderer tests for each page it starts.
//
// Text: page numbers 0..999 and ranges (two numbers joined by '-', either way round) separated
// by commas; blanks are ignored. A range without an end ("995-") runs to page 999, a range
// without a start ("-5") starts at page 0. Bit set: page n is bit (n % 16) of word n / 16; pages
// 1..999 print (page 0 can be set by a range from 0 but is never printed).
#pragma once

#include <windows.h>

constexpr int kPageListWords = 64;
constexpr int kPageListLastPage = 999;
// Room for the longest text the overlay definition keeps, terminator included.
constexpr int kPageListCch = 256;

// Results of ParsePageList and FormatPageList.
constexpr WORD kPageListOk = 0;
constexpr WORD kPageListNumberTooLarge = 0xFFFE;  // a number above 999
constexpr WORD kPageListBadCharacter = 0xFFFF;    // another character, or '-' after a range
constexpr WORD kPageListNoRoom = 0xFFFD;          // the canonical form does not fit the buffer

// Fills bits (kPageListWords words, cleared first) from the text. An empty text sets no page;
// a text that does not parse leaves every word cleared.
WORD ParsePageList(LPCWSTR text, WORD* bits);

// Rewrites the text (cchText characters of room, terminator included) in canonical form: pages
// 1..999 ascending, single pages as the number, runs of two or more as "first-last", separated by
// commas, no blanks; a run that reaches page 999 ends in 999. On any error the text is left as
// it was.
WORD FormatPageList(LPWSTR text, int cchText);
