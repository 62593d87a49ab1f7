// Pattern values of the printer description, as tables of groups.
#include "model/pattern_parsers.h"

namespace {

inline WCHAR Upper(WCHAR c) { return (c >= TEXT('a') && c <= TEXT('z')) ? static_cast<WCHAR>(c - 32) : c; }

enum PatternFault {
  FAULT_ADD,  // the fault value is added to the mask
  FAULT_SET,  // the mask becomes the fault value, dropping every bit found before
};

struct PatternGroup {
  const WCHAR* text;   // the group letter, its fixed text, then one character per position
  int fixed;           // characters of `text` before the first position ("TRAY." is 5)
  const DWORD* bits;   // bit of each position; 0 marks a position that must hold its character
  PatternFault fault;
  DWORD faultValue;
};

struct PatternSyntax {
  const PatternGroup* groups;
  int groupCount;
  BOOL commaEnds;      // a comma ends the scan
  BOOL quoteIsEnd;     // a double quote is overwritten by the end of text and skipped
};

// [PaperSourceType] and [AllMediatype]. The tray bits are the feed-mask bits of the sources; M
// allows both the manual feed (0x4) and source 258 (0x8).
const DWORD kSourceTrayBits[] = {0x1, 0x2, 0x10, 0x20, 0x40, 0x80, 0xC, 0x100, 0x200};
const DWORD kSourceStackerBits[] = {0x1000, 0x2000};
const DWORD kSourceFinisherBits[] = {0x4000, 0x8000};
const DWORD kSourceEjectionBits[] = {0x10000, 0x20000, 0x100000, 0x1000000, 0x2000000, 0,
                                     0x40000, 0x80000, 0x400000, 0x4000000, 0x8000000,
                                     0x20000000, 0x80000000};
const PatternGroup kSourceGroups[] = {
    {TEXT("TRAY.12345AMDF"), 5, kSourceTrayBits, FAULT_ADD, 0xFF},
    {TEXT("STK.UD"), 4, kSourceStackerBits, FAULT_ADD, 0x3000},
    {TEXT("FIN.UD"), 4, kSourceFinisherBits, FAULT_ADD, 0xC000},
    {TEXT("EJS22344L22344SD"), 3, kSourceEjectionBits, FAULT_SET, SOURCE_MASK_EJECTION_ALL},
};
const PatternSyntax kSourceSyntax = {kSourceGroups, 4, TRUE, TRUE};

// wFinisherType: punch units and finisher trays.
const DWORD kFinisherPunchBits[] = {0x1, 0x2, 0x4, 0x8, 0x10};
const DWORD kFinisherTrayBits[] = {0x100, 0x200, 0x400, 0x800, 0x1000};
const PatternGroup kFinisherGroups[] = {
    {TEXT("PUNCH.22344"), 6, kFinisherPunchBits, FAULT_SET, 0x3},
    {TEXT("TRAY.12345"), 5, kFinisherTrayBits, FAULT_ADD, 0x1A00},
};
const PatternSyntax kFinisherSyntax = {kFinisherGroups, 2, FALSE, FALSE};

// IntrayType: the installed input trays.
const DWORD kIntrayBits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x8000};
const PatternGroup kIntrayGroups[] = {
    {TEXT("TRAY.12345MED"), 5, kIntrayBits, FAULT_SET, 0},
};
const PatternSyntax kIntraySyntax = {kIntrayGroups, 1, FALSE, FALSE};

const PatternGroup* FindGroup(const PatternSyntax& syntax, WCHAR c) {
  for (int i = 0; i < syntax.groupCount; i++) {
    if (Upper(c) == syntax.groups[i].text[0]) return &syntax.groups[i];
  }
  return NULL;
}

DWORD ScanPattern(LPWSTR& cursor, const PatternSyntax& syntax) {
  LPWSTR p = cursor;
  DWORD mask = 0;
  for (;;) {
    WCHAR c = *p;
    if (c == TEXT('"') && syntax.quoteIsEnd) {
      *p = 0;
      p++;
      continue;
    }
    if (c == 0 || c == TEXT(';') || (c == TEXT(',') && syntax.commaEnds)) break;
    const PatternGroup* group = FindGroup(syntax, c);
    p++;
    if (group == NULL) continue;
    for (int i = 1; group->text[i] != 0; i++) {
      WCHAR want = group->text[i];
      WCHAR have = *p;
      DWORD bit = i >= group->fixed ? group->bits[i - group->fixed] : 0;
      if (Upper(have) == want) {
        mask |= bit;
      } else if (!(have == TEXT('_') && bit != 0)) {
        // The group ends at the character that does not fit, which the scan then sees again:
        // the end of the text, a separator or the start of the next group.
        mask = group->fault == FAULT_SET ? group->faultValue : (mask | group->faultValue);
        break;
      }
      p++;
    }
  }
  cursor = p;
  return mask;
}

}  // namespace

DWORD ParseSourceTypePattern(LPWSTR& cursor) { return ScanPattern(cursor, kSourceSyntax); }

DWORD ParseFinisherPattern(LPWSTR& cursor) { return ScanPattern(cursor, kFinisherSyntax); }

DWORD ParseIntrayPattern(LPWSTR& cursor) { return ScanPattern(cursor, kIntraySyntax); }
