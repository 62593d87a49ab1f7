// Routines every property page and dialog of the library shares (dialog_routines.h).
#include "dialogs/dialog_routines.h"

#include "model/resource_library.h"
#include "model/text_routines.h"

namespace {

// Works through window messages alone: helpers set captions and fonts and refill combo boxes from
// consecutive string ids, while two filters judge an edit on its own notifications. The filters
// rely on EN_UPDATE arriving before EN_CHANGE: while a new character is judged, lastGood still
// holds the text before it, and Refuse puts that back. The caller must therefore pass on
// EN_SETFOCUS and EN_CHANGE too, with the same lastGood buffer for the same field.
BOOL CALLBACK SetChildFont(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

// The selection of an edit: the caret is at `start` after a keystroke.
void GetSelection(HWND edit, DWORD* start, DWORD* end) {
  *start = 0;
  *end = 0;
  // Read through pointers, since the message's return value packs each position into 16 bits.
  // Without an edit both stay 0.
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(end));
}

// A refused keystroke: a beep, the last good text back and the caret where it was.
void Refuse(HWND window, int editId, LPCWSTR lastGood, DWORD start, DWORD end) {
  MessageBeep(0xFFFFFFFF);
  SetDlgItemTextW(window, editId, lastGood);
  // With no selection left after a keystroke, start equals end. Typing x after "12" gives 3 and 3;
  // the restored "12" gets its caret at 2.
  SendMessageW(GetDlgItem(window, editId), EM_SETSEL, static_cast<WPARAM>(end - 1), static_cast<LPARAM>(start - 1));
}

BOOL IsSign(WCHAR c) { return c == '-' || c == '+'; }

}  // namespace

void SetDialogItemTexts(HWND window, const CaptionEntry* table, HMODULE stringLibrary) {
  if (table == NULL) return;
  for (const CaptionEntry* entry = table; entry->controlId != CAPTION_TABLE_END; entry++) {
    HWND child = GetDlgItem(window, entry->controlId);
    // A control the window lacks is skipped, so one table can serve windows with different
    // controls.
    if (child == NULL) continue;
    WCHAR text[CAPTION_TEXT_CCH];
    text[0] = 0;
    LoadLocalizedString(stringLibrary, static_cast<UINT>(entry->stringId), text, CAPTION_TEXT_CCH);
    SetWindowTextW(child, text);
  }
}

void SetDialogFont(HWND window, HFONT font) {
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The enumeration reaches nested children as well. The windows do not take ownership, so the
  // font must outlive their use of it.
  EnumChildWindows(window, SetChildFont, reinterpret_cast<LPARAM>(font));
}

void FillComboWithValues(HWND window, int comboId, UINT firstId, UINT lastId, const LONG* values, LONG currentValue,
                         HMODULE stringLibrary) {
  HWND combo = GetDlgItem(window, comboId);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // Without a match the current value itself is taken as the index.
  LRESULT selected = currentValue;
  // The break at lastId comes before the increment, so a range ending at the largest UINT cannot
  // wrap round.
  for (UINT id = firstId; id <= lastId && id >= firstId; id++) {
    WCHAR text[COMBO_VALUE_TEXT_CCH];
    text[0] = 0;
    LoadLocalizedString(stringLibrary, id, text, COMBO_VALUE_TEXT_CCH);
    LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (values != NULL && item >= 0) {
      // Indexed by the string's place in the range, not by combo position: with firstId 100, id
      // 102 takes values[2]. The table needs lastId - firstId + 1 entries.
      const LONG value = values[id - firstId];
      SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(value));
      if (value == currentValue) selected = item;
    }
    if (id == lastId) break;
  }
  // An index beyond the last item, or -1, leaves the combo with no selection.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

int FillComboWithIndexes(HWND window, HMODULE sheetStringLibrary, int comboId, WORD count, WORD firstId,
                         WORD wantedIndex) {
  HWND combo = GetDlgItem(window, comboId);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  int remembered = 0;
  for (WORD i = 0; i < count; i++) {
    WCHAR text[COMBO_INDEX_TEXT_CCH];
    text[0] = 0;
    LoadLocalizedString(sheetStringLibrary, static_cast<UINT>(firstId) + i, text, COMBO_INDEX_TEXT_CCH);
    LRESULT item = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (item < 0) continue;
    // The data keeps the original index even when a string could not be added and later items
    // moved up.
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(i));
    if (i == wantedIndex) remembered = static_cast<int>(item);
  }
  return remembered;
}

WORD FilterNumberEdit(HWND window, WORD code, int editId, INT defaultValue, INT minimum, INT maximum,
                      LPWSTR lastGood, BOOL isSigned) {
  switch (code) {
    case EN_SETFOCUS:
    case EN_CHANGE:
      // At most 63 characters, so that the buffer keeps its end.
      GetDlgItemTextW(window, editId, lastGood, NUMBER_LAST_GOOD_CCH);
      break;
    case EN_KILLFOCUS: {
      WCHAR text[FILTER_READ_CCH];
      // An empty field is tolerated during editing, so that the user can clear it and type anew.
      if (GetDlgItemTextW(window, editId, text, FILTER_READ_CCH) == 0)
        SetDlgItemInt(window, editId, static_cast<UINT>(defaultValue), isSigned);
      break;
    }
    case EN_UPDATE: {
      DWORD start, end;
      GetSelection(GetDlgItem(window, editId), &start, &end);
      // With the caret at the start no character was typed before it: nothing to judge.
      if (start == 0) break;
      WCHAR text[FILTER_READ_CCH];
      const int length = static_cast<int>(GetDlgItemTextW(window, editId, text, FILTER_READ_CCH));
      if (start > static_cast<DWORD>(length)) break;
      const WCHAR c = text[start - 1];
      const BOOL first = start == 1;
      // A zero may stand alone or follow another character, so "0" and "10" pass but putting 0
      // before "5" is refused. A sign must come first in a signed field, with no second sign
      // behind it.
      const BOOL acceptable = length == 0 || (c >= '1' && c <= '9') || (c == '0' && length == 1) ||
                              (c == '0' && !first) || (isSigned && first && IsSign(c) && !IsSign(text[1]));
      if (!acceptable) {
        Refuse(window, editId, lastGood, start, end);
        break;
      }
      // The whole number is judged at each keystroke: with a maximum of 400, typing 1 after "40"
      // gives 401, which becomes 400 at once.
      const INT value = TextToInt(text);
      if (value < minimum) {
        SetDlgItemInt(window, editId, static_cast<UINT>(minimum), isSigned);
      } else if (value > maximum) {
        SetDlgItemInt(window, editId, static_cast<UINT>(maximum), isSigned);
      }
      break;
    }
    default:
      break;
  }
  return code;
}

WORD FilterTextEdit(HWND window, WORD code, int editId, LPCWSTR defaultText, WORD lowest, WORD highest, int maxLength,
                    LPWSTR lastGood, int lastGoodCch, WORD kind) {
  switch (code) {
    case EN_SETFOCUS:
    case EN_CHANGE:
      GetDlgItemTextW(window, editId, lastGood, lastGoodCch);
      break;
    case EN_KILLFOCUS: {
      WCHAR text[FILTER_READ_CCH];
      if (GetDlgItemTextW(window, editId, text, FILTER_READ_CCH) == 0) SetDlgItemTextW(window, editId, defaultText);
      break;
    }
    case EN_UPDATE: {
      DWORD start, end;
      GetSelection(GetDlgItem(window, editId), &start, &end);
      WCHAR text[FILTER_READ_CCH];
      const int length = static_cast<int>(GetDlgItemTextW(window, editId, text, FILTER_READ_CCH));
      // The character before the caret, only when there is one.
      BOOL characterRefused = FALSE;
      if (start > 0 && start <= static_cast<DWORD>(length)) {
        const WORD c = static_cast<WORD>(text[start - 1]);
        BOOL acceptable = c >= lowest && c <= highest;
        // Kinds are compared as whole values, not as bits: 4 and 8 combined would refuse neither
        // character.
        if (kind == TEXT_FILTER_NO_QUOTE && c == '"') acceptable = FALSE;
        if (kind == TEXT_FILTER_NO_COMMA && c == ',') acceptable = FALSE;
        characterRefused = !acceptable;
      }
      // Length counts even when the character is allowed: with maxLength 3, a fourth letter brings
      // the last three back. The read stops at 510 characters, so a larger maxLength never
      // refuses.
      if (characterRefused || length > maxLength) Refuse(window, editId, lastGood, start, end);
      break;
    }
    default:
      break;
  }
  return code;
}

HFONT CreateLinkFont(HWND control) {
  HFONT parentFont = reinterpret_cast<HFONT>(SendMessageW(GetParent(control), WM_GETFONT, 0, 0));
  LOGFONTW source;
  if (parentFont == NULL || GetObjectW(parentFont, sizeof(source), &source) == 0) return NULL;
  LOGFONTW link;
  ZeroMemory(&link, sizeof(link));
  // Only height and width follow the parent; weight is normal even under a bold parent. Later
  // changes to the parent's font do not reach this one.
  link.lfHeight = source.lfHeight;
  link.lfWidth = source.lfWidth;
  link.lfWeight = FW_NORMAL;
  link.lfUnderline = TRUE;
  link.lfCharSet = DEFAULT_CHARSET;
  link.lfOutPrecision = OUT_DEFAULT_PRECIS;
  link.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  link.lfQuality = DEFAULT_QUALITY;
  link.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  lstrcpynW(link.lfFaceName, LINK_FONT_FACE, LF_FACESIZE);
  return CreateFontIndirectW(&link);
}
