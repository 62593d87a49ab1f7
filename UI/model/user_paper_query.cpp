// The operation-coded queries of the two paper lists.
#include "model/model_queries.h"
#include "model/resource_library.h"
#include "model/text_routines.h"
#include "model/units.h"
#include "model/user_paper_store.h"

namespace {

// Only user-defined papers use these strings. Without a library, or when the string does not load,
// their display text ends after the length.
const UINT kMillimetreUnitText = 2902;
const UINT kInchUnitText = 2903;
const int kUnitTextCch = 32;  // 31 characters and the end

// Writes bytes at the cursor and moves it on. The cursor has no alignment of its own (an id is
// followed by a whole entry), so every value goes through a byte copy.
inline void Put(BYTE*& cursor, const void* data, SIZE_T bytes) {
  CopyMemory(cursor, data, bytes);
  cursor += bytes;
}

inline void PutU16(BYTE*& cursor, SHORT value) {
  // The cast keeps the bits, so a negative value is written as its 16-bit pattern, -1 as 0xFFFF.
  WORD v = static_cast<WORD>(value);
  Put(cursor, &v, sizeof(v));
}

// A SHORT argument is sign-extended by the conversion to LONG, which operations such as the paper
// cut rely on.
inline void PutI32(BYTE*& cursor, LONG value) { Put(cursor, &value, sizeof(value)); }

// The name as the display texts show it: its first 12 characters.
void ShortName(const WCHAR* name, WCHAR* out) { lstrcpynW(out, name, USER_PAPER_EDIT_NAME_CCH + 1); }

void AppendText(WCHAR* text, int cch, LPCWSTR tail) {
  // cch is the size of the whole buffer, and the tail is cut to what is left. With 60 characters
  // in a buffer of 64, three more and the terminator fit.
  int length = lstrlenW(text);
  if (length < cch - 1) lstrcpynW(text + length, tail, cch - length);
}

// "name width x length" and the unit text of the string library.
void DisplayText(const UserPaperEntry& entry, HMODULE stringLibrary, WCHAR* text) {
  WCHAR name[USER_PAPER_EDIT_NAME_CCH + 1];
  WCHAR width[FIXED_POINT_TEXT_CCH];
  WCHAR length[FIXED_POINT_TEXT_CCH];
  ShortName(entry.name, name);
  BOOL inch = (entry.unit == 1);
  // The sizes are shown as unsigned, so one above 32767 does not turn negative here.
  WORD w = static_cast<WORD>(entry.width);
  WORD l = static_cast<WORD>(entry.length);
  if (inch) {
    // The stored sizes are always in tenths of a millimetre and are converted for display only:
    // 2540 becomes 1000 hundredths of an inch, formatted with two decimals.
    FormatFixedPoint(width, static_cast<DWORD>(TenthMmToHundredthInch(w)), 2);
    FormatFixedPoint(length, static_cast<DWORD>(TenthMmToHundredthInch(l)), 2);
  } else {
    FormatFixedPoint(width, w, 1);
    FormatFixedPoint(length, l, 1);
  }
  wsprintfW(text, TEXT("%s %s x %s"), name, width, length);
  if (stringLibrary != NULL) {
    WCHAR unit[kUnitTextCch];
    unit[0] = 0;
    if (LoadLocalizedString(stringLibrary, inch ? kInchUnitText : kMillimetreUnitText, unit,
                            kUnitTextCch) > 0)
      AppendText(text, PAPER_QUERY_TEXT_CCH, unit);
  }
}

// Long papers show fixed unit texts: millimetres with one decimal, inches with three.
void DisplayText(const LongPaperEntry& entry, HMODULE, WCHAR* text) {
  WCHAR name[USER_PAPER_EDIT_NAME_CCH + 1];
  WCHAR width[FIXED_POINT_TEXT_CCH];
  WCHAR length[FIXED_POINT_TEXT_CCH];
  ShortName(entry.name, name);
  if (entry.unit == 1) {
    // The stored inch copies are shown rather than a conversion of the metric size. They are
    // WORDs, so 35433 reaches the formatter as a positive number and stands for 35.433 inches.
    FormatSignedFixedPoint(width, entry.widthInch, 3);
    FormatSignedFixedPoint(length, entry.lengthInch, 3);
    wsprintfW(text, TEXT("%s %s x %sin"), name, width, length);
  } else {
    FormatFixedPoint(width, static_cast<WORD>(entry.width), 1);
    FormatFixedPoint(length, static_cast<WORD>(entry.length), 1);
    wsprintfW(text, TEXT("%s %s x %smm"), name, width, length);
  }
}

void PutText(BYTE*& cursor, const UserPaperEntry& entry, HMODULE stringLibrary) {
  WCHAR slot[PAPER_QUERY_TEXT_CCH];
  // The whole slot goes to the caller, not just the text, so it is cleared first to leave zeros
  // after the terminator. The fixed slot size lets a caller index the texts as an array.
  ZeroMemory(slot, sizeof(slot));
  DisplayText(entry, stringLibrary, slot);
  Put(cursor, slot, sizeof(slot));
}

void PutText(BYTE*& cursor, const LongPaperEntry& entry, HMODULE stringLibrary) {
  WCHAR slot[PAPER_QUERY_TEXT_CCH];
  ZeroMemory(slot, sizeof(slot));
  DisplayText(entry, stringLibrary, slot);
  Put(cursor, slot, sizeof(slot));
}

// The values of the operations both lists answer. Returns FALSE for an operation it does not
// know, which the long list then tries.
template <class Entry>
BOOL PutCommon(int operation, const Entry& entry, BYTE*& cursor, HMODULE stringLibrary) {
  switch (operation) {
    case PAPER_QUERY_ID:
      PutU16(cursor, entry.id);
      return TRUE;
    case PAPER_QUERY_TEXT:
      PutText(cursor, entry, stringLibrary);
      return TRUE;
    case PAPER_QUERY_ID_TEXT:
      PutU16(cursor, entry.id);
      PutText(cursor, entry, stringLibrary);
      return TRUE;
    case PAPER_QUERY_SIZE:
      PutU16(cursor, entry.width);
      PutU16(cursor, entry.length);
      return TRUE;
    case PAPER_QUERY_ID_SIZE:
      PutU16(cursor, entry.id);
      PutU16(cursor, entry.width);
      PutU16(cursor, entry.length);
      return TRUE;
    case PAPER_QUERY_ENTRY:
      // This copies the raw structure, so callers depend on the layout that the header's
      // static_asserts fix.
      Put(cursor, &entry, sizeof(entry));
      return TRUE;
    case PAPER_QUERY_ID_ENTRY:
      PutU16(cursor, entry.id);
      Put(cursor, &entry, sizeof(entry));
      return TRUE;
    case PAPER_QUERY_ENVELOPE:
      PutU16(cursor, entry.envelope);
      return TRUE;
    case PAPER_QUERY_ID_ENVELOPE:
      PutU16(cursor, entry.id);
      PutU16(cursor, entry.envelope);
      return TRUE;
    case PAPER_QUERY_ID_SIZE32:
      // The id goes first, and the case below then adds the size, giving three 32-bit values per
      // entry.
      PutI32(cursor, entry.id);
      [[fallthrough]];
    case PAPER_QUERY_SIZE32:
      PutI32(cursor, entry.width);
      // Unlike the width, the length passes through WORD first: stored bits of -25536 come out as
      // 40000.
      PutI32(cursor, static_cast<LONG>(static_cast<WORD>(entry.length)));
      return TRUE;
    case PAPER_QUERY_NAME: {
      WCHAR slot[PAPER_QUERY_NAME_CCH];
      // A name fills at most 12 of the 16 characters, so at least four zeros follow it.
      ZeroMemory(slot, sizeof(slot));
      ShortName(entry.name, slot);
      Put(cursor, slot, sizeof(slot));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void PutEntry(int operation, const UserPaperEntry& entry, BYTE*& cursor, BYTE* out,
              HMODULE stringLibrary) {
  // PutCommon moves the cursor itself when it knows the operation, so the code below handles only
  // the codes it refused.
  if (PutCommon(operation, entry, cursor, stringLibrary)) return;
  // The user list answers the unit at the start of out for every entry, so only the last
  // processed entry's unit remains there; the long list gives one unit per entry (below).
  if (operation == PAPER_QUERY_UNIT) {
    BYTE* fixed = out;
    PutU16(fixed, entry.unit);
  }
}

void PutEntry(int operation, const LongPaperEntry& entry, BYTE*& cursor, BYTE* out,
              HMODULE stringLibrary) {
  if (PutCommon(operation, entry, cursor, stringLibrary)) return;
  // PutU16 advances this copy and leaves cursor and out alone, so the fixed operations overwrite
  // the same two bytes for each entry.
  BYTE* fixed = out;
  switch (operation) {
    case PAPER_QUERY_UNIT: PutU16(cursor, entry.unit); break;
    case PAPER_QUERY_PRINT_MODE: PutU16(cursor, entry.printMode); break;
    case PAPER_QUERY_ADJUST_MODE: PutU16(cursor, entry.adjustMode); break;
    case PAPER_QUERY_PAPER_CUT: PutI32(cursor, entry.paperCut); break;
    case PAPER_QUERY_PRINT_START: PutI32(cursor, entry.printStart); break;
    case PAPER_QUERY_CUT_POSITION: PutI32(cursor, entry.cutPosition); break;
    case PAPER_QUERY_END_MARGIN: PutU16(cursor, entry.endMargin); break;
    case PAPER_QUERY_PRINT_START_IN: PutI32(cursor, entry.printStartInch); break;
    case PAPER_QUERY_CUT_POSITION_IN: PutI32(cursor, entry.cutPositionInch); break;
    case PAPER_QUERY_END_MARGIN_IN: PutU16(cursor, entry.endMarginInch); break;
    case PAPER_QUERY_WIDTH_IN: PutU16(cursor, static_cast<SHORT>(entry.widthInch)); break;
    case PAPER_QUERY_LENGTH_IN: PutU16(fixed, static_cast<SHORT>(entry.lengthInch)); break;
    case PAPER_QUERY_CUT_ON_THE_FLY: PutU16(fixed, entry.cutOnTheFly); break;
    // Other codes write nothing per entry. The pass count needs this, as its single value is
    // written after the loop.
    default: break;
  }
}

// The shortest length an entry may have: the model's, except for long papers.
WORD MinimumLength(const UserPaperEntry&, const PaperSizeLimits& limits) {
  return static_cast<WORD>(limits.minLengthMm);
}

// The model's minimum is ignored for long papers; its other three limits still apply in
// InsideLimits.
WORD MinimumLength(const LongPaperEntry&, const PaperSizeLimits&) { return LONG_PAPER_MIN_LENGTH; }

template <class Entry>
BOOL InsideLimits(const Entry& entry, const PaperSizeLimits& limits) {
  // All bounds are inclusive. Limits and sizes are compared as unsigned 16-bit numbers without
  // conversion, so both must be in the same unit.
  WORD width = static_cast<WORD>(entry.width);
  WORD length = static_cast<WORD>(entry.length);
  return width <= static_cast<WORD>(limits.maxWidthMm) &&
         length <= static_cast<WORD>(limits.maxLengthMm) &&
         width >= static_cast<WORD>(limits.minWidthMm) && length >= MinimumLength(entry, limits);
}

template <class Kind>
SHORT Query(const ModelInfo* modelInfo, int operation, LPVOID outBuffer, SHORT id,
            HMODULE stringLibrary) {
  typedef typename Kind::Entry Entry;
  typedef typename Kind::Header Header;

  // Without limits (no model record) nothing lies inside them.
  PaperSizeLimits limits;
  ZeroMemory(&limits, sizeof(limits));
  const PaperSizeLimits* modelLimits = GetCustomPaperLimits(modelInfo);
  if (modelLimits != NULL) limits = *modelLimits;

  // The lock keeps a reload on another thread from freeing the block while it is read.
  EnterDriverLock();
  // The handle is read only after the lock is taken, because a reload may have replaced it just
  // before.
  HGLOBAL list = Kind::List();
  int count = 0;
  BYTE* block = LockPaperList(list, sizeof(Header), sizeof(Entry), &count);
  if (block == NULL) {
    LeaveDriverLock();
    return -1;
  }
  Header header;
  CopyMemory(&header, block, sizeof(header));
  const Entry* entries = reinterpret_cast<const Entry*>(block + sizeof(Header));
  BYTE* out = static_cast<BYTE*>(outBuffer);
  // The filter flags lie above the low byte: 0x105 is operation 5, the size, for every entry.
  const int code = operation & 0xFF;

  SHORT result = 0;
  // The count and the highest id describe the whole list, so id and the filter flags have no
  // effect on them.
  if (code == PAPER_QUERY_COUNT) {
    if (out != NULL) PutU16(out, static_cast<SHORT>(count));
    result = count > 0 ? entries[0].id : 0;
  } else if (code == PAPER_QUERY_HIGHEST_ID) {
    result = header.highestId;
  } else {
    int first = 0;
    int end = count;
    if (id == 0) {
      // This is the number of slots in the list, not of those that pass the filter; callers who
      // need the latter use the pass count.
      result = static_cast<SHORT>(count);
    } else {
      first = 0;
      while (first < count && entries[first].id != id) first++;
      if (first == count) {
        result = -1;
        // An empty range makes the loop below write nothing for an unknown id.
        end = first;
      } else {
        end = first + 1;
        // The next id is taken from the following slot whether or not that entry passes the
        // filter. If 400 follows the requested entry and that entry is outside the limits, the
        // result is 0x8190. Ids end at 656, so the top bit is free and the result cannot be
        // mistaken for -1.
        WORD next = static_cast<WORD>(end < count ? entries[end].id : 0);
        if (!InsideLimits(entries[first], limits)) next |= PAPER_QUERY_OUTSIDE_BIT;
        result = static_cast<SHORT>(next);
      }
    }
    // For id 0 this starts at the full count and drops by one per skipped entry: five entries with
    // two filtered out leave 3.
    int passed = count;
    BYTE* cursor = out;
    for (int i = first; i < end; i++) {
      BOOL inside = InsideLimits(entries[i], limits);
      BOOL skip = FALSE;
      // PAPER_QUERY_ALL wins when both flags are set. With neither, the entries outside the limits
      // are skipped.
      if ((operation & PAPER_QUERY_ALL) == 0)
        skip = (operation & PAPER_QUERY_OUTSIDE) != 0 ? inside : !inside;
      if (skip) {
        passed--;
        continue;
      }
      // With no buffer the loop still runs, so the pass count and the result are worked out the
      // same way.
      if (out != NULL) PutEntry(code, entries[i], cursor, out, stringLibrary);
    }
    if (code == PAPER_QUERY_PASS_COUNT) {
      // The loop moved only cursor, so out still points at the start of the buffer here.
      if (out != NULL) PutU16(out, static_cast<SHORT>(passed));
      if (passed != 0 && count > 0) result = entries[0].id;
    }
  }
  // The block is unlocked before the driver lock is released, since from then on a reload may free
  // it.
  GlobalUnlock(list);
  LeaveDriverLock();
  return result;
}

}  // namespace

SHORT QueryUserPaperList(const ModelInfo* modelInfo, int operation, LPVOID out, SHORT id,
                         HMODULE stringLibrary) {
  return Query<UserPaperKind>(modelInfo, operation, out, id, stringLibrary);
}

SHORT QueryUserLongPaperList(const ModelInfo* modelInfo, int operation, LPVOID out, SHORT id) {
  // The long papers' DisplayText ignores the library, so NULL loses nothing.
  return Query<LongPaperKind>(modelInfo, operation, out, id, NULL);
}
