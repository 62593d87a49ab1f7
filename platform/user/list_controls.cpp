// The LISTBOX and COMBOBOX classes. Program messages (LB_SETCURSEL, CB_SETCURSEL,
// CB_SELECTSTRING, ...) change the selection silently; only what a person does notifies:
// LBN_SELCHANGE (with LBS_NOTIFY) and CBN_SELCHANGE, in Windows' order for a drop-down list:
// CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE, and for the arrow keys on a closed
// list CBN_SELENDOK, CBN_SELCHANGE (the order Windows' combo box follows, seen under Wine).
#include "user/controls.h"

namespace platform::user {

// Both sides go through ToUpper, so "a" equals "A" and "apple" comes before "Banana". Beyond that
// the order is that of the code units, not of a language.
int CompareItemText(const std::u16string& a, const std::u16string& b) {
  std::u16string x = ToUpper(a), y = ToUpper(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Searches in a circle from the item after start and reaches start itself last: with three items
// and start 1 the order is 2, 0, 1. A start of -1 or outside the list begins at item 0. Without
// exact, an item matches if it begins with the text, so an empty text matches the first item
// tried. Returns -1 if nothing matches.
int FindItem(const std::vector<ListItem>& items, int start, const std::u16string& text, bool exact) {
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  std::u16string want = ToUpper(text);
  int first = (start < -1 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    std::u16string have = ToUpper(items[i].text);
    if (exact ? have == want : have.compare(0, want.size(), want) == 0) return i;
  }
  return -1;
}

// Passes over items that compare equal, so duplicates keep the order they were added in; "B" goes
// to position 1 in "a", "c". This finds the right place only if the items are already in order. An
// unsorted list appends.
int InsertPosition(const std::vector<ListItem>& items, const std::u16string& text, bool sorted) {
  if (!sorted) return static_cast<int>(items.size());
  int i = 0;
  while (i < static_cast<int>(items.size()) && CompareItemText(items[i].text, text) <= 0) ++i;
  return i;
}

namespace {

// T has to be the state type of the window's class: the cast is unchecked, and the first call
// creates the object that later calls reuse. Null means the handle is unknown.
template <class T>
T* StateAs(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_unique<T>();
  return static_cast<T*>(w->control.get());
}

// Without strings lParam is the program's own value and must not be read as a pointer to text.
std::u16string ItemText(bool hasStrings, LPARAM lParam) {
  if (!hasStrings || !lParam) return std::u16string();
  return std::u16string(reinterpret_cast<LPCWSTR>(lParam));
}

// The messages both lists answer alike, on their item vector: returns true when handled.
bool ItemMessage(std::vector<ListItem>& items, int& current, bool sorted, bool hasStrings, UINT msg, WPARAM wParam,
                 LPARAM lParam, bool combo, LRESULT* result) {
  const int n = static_cast<int>(items.size());
  const LRESULT err = -1;
  // The two classes number the same requests differently, so the set is picked once and the rest
  // of the function is shared.
  UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING, insert = combo ? CB_INSERTSTRING : LB_INSERTSTRING;
  UINT del = combo ? CB_DELETESTRING : LB_DELETESTRING, reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
  UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT, getText = combo ? CB_GETLBTEXT : LB_GETTEXT;
  UINT getLen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, getData = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
  UINT setData = combo ? CB_SETITEMDATA : LB_SETITEMDATA, find = combo ? CB_FINDSTRING : LB_FINDSTRING;
  UINT findExact = combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
  if (msg == add || msg == insert) {
    ListItem item;
    item.text = ItemText(hasStrings, lParam);
    // The value itself becomes the item's data, and getText hands it back in place of text.
    if (!hasStrings) item.data = static_cast<ULONG_PTR>(lParam);
    int pos;
    if (msg == add) pos = InsertPosition(items, item.text, sorted);
    else {
      // Insertion by index leaves the sort order aside. A negative index appends, as does n
      // itself, and a larger one is an error.
      int at = static_cast<int>(static_cast<INT>(wParam));
      if (at > n) return *result = err, true;
      pos = at < 0 ? n : at;
    }
    items.insert(items.begin() + pos, item);
    // The selection stays on its item: with item 2 current, an insertion at 1 makes it 3. With
    // none current, -1 is below any position and stays.
    if (current >= pos) ++current;
    *result = pos;
    return true;
  }
  if (msg == del) {
    int at = static_cast<int>(static_cast<INT>(wParam));
    if (at < 0 || at >= n) return *result = err, true;
    items.erase(items.begin() + at);
    // Deleting the current item leaves no selection. Deleting one before it moves the index down,
    // so 3 becomes 2 when item 1 goes.
    if (current == at) current = -1;
    else if (current > at) --current;
    *result = n - 1;
    return true;
  }
  if (msg == reset) {
    items.clear();
    current = -1;
    *result = combo ? CB_OKAY : LB_OKAY;
    return true;
  }
  // The comma form stores the answer and then returns true for "handled"; a request that fails
  // with -1 counts as handled too.
  if (msg == count) return *result = n, true;
  if (msg == getText || msg == getLen) {
    int at = static_cast<int>(static_cast<INT>(wParam));
    if (at < 0 || at >= n) return *result = err, true;
    const std::u16string& t = items[at].text;
    if (msg == getLen) return *result = static_cast<LRESULT>(hasStrings ? t.size() : sizeof(ULONG_PTR)), true;
    if (!lParam) return *result = err, true;
    if (!hasStrings) {
      memcpy(reinterpret_cast<void*>(lParam), &items[at].data, sizeof(ULONG_PTR));
      return *result = sizeof(ULONG_PTR), true;
    }
    // The message carries no buffer size, so the caller's buffer has to hold the text plus its
    // null, one more than getLen reports.
    auto* out = reinterpret_cast<LPWSTR>(lParam);
    std::copy(t.begin(), t.end(), out);
    out[t.size()] = 0;
    return *result = static_cast<LRESULT>(t.size()), true;
  }
  if (msg == getData) {
    int at = static_cast<int>(static_cast<INT>(wParam));
    if (at < 0 || at >= n) return *result = err, true;
    return *result = static_cast<LRESULT>(items[at].data), true;
  }
  if (msg == setData) {
    int at = static_cast<int>(static_cast<INT>(wParam));
    if (at < 0 || at >= n) return *result = err, true;
    items[at].data = static_cast<ULONG_PTR>(lParam);
    return *result = TRUE, true;
  }
  if (msg == find || msg == findExact) {
    if (!lParam) return *result = err, true;
    *result = FindItem(items, static_cast<int>(static_cast<INT>(wParam)), reinterpret_cast<LPCWSTR>(lParam),
                       msg == findExact);
    return true;
  }
  return false;
}

// An owner-drawn list asks its parent for the height of its items when it is made
// (WM_MEASUREITEM; a combo box asks for its field, item -1, and its list items).
int MeasureItem(HWND hwnd, UINT type, UINT item, int height) {
  // SendMessageW returns after the parent has handled the message, so a local structure will do.
  // It starts with the given height, which stands if the parent changes nothing or sets 0.
  MEASUREITEMSTRUCT mi{type, static_cast<UINT>(GetDlgCtrlID(hwnd)), item, 0, static_cast<UINT>(height), 0};
  RECT r;
  GetClientRect(hwnd, &r);
  mi.itemWidth = static_cast<UINT>(r.right);
  SendMessageW(GetParent(hwnd), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  return mi.itemHeight ? static_cast<int>(mi.itemHeight) : height;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LISTBOX
// ---------------------------------------------------------------------------------------------

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState* s = StateAs<ListState>(hwnd);
  if (!s) return 0;
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  bool owner = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  // A plain list holds text; an owner-drawn one does so with LBS_HASSTRINGS and otherwise holds
  // bare values.
  bool hasStrings = !owner || (style & LBS_HASSTRINGS);
  bool multi = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  LRESULT r;
  if (ItemMessage(s->items, s->current, (style & LBS_SORT) != 0, hasStrings, msg, wParam, lParam, false, &r)) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return r;
  }
  const int n = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_CREATE:
      // The fixed style asks for its height once, here; measured then keeps WM_SETFONT from
      // replacing the parent's answer.
      if (style & LBS_OWNERDRAWFIXED) s->itemHeight = MeasureItem(hwnd, ODT_LISTBOX, 0, s->itemHeight);
      s->measured = (style & LBS_OWNERDRAWFIXED) != 0;
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_SETCURSEL: {
      int at = static_cast<int>(static_cast<INT>(wParam));
      if (multi) return LB_ERR;
      // Clearing every flag first leaves at most one item selected, in step with current.
      for (auto& item : s->items) item.selected = false;
      if (at < 0 || at >= n) {
        s->current = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        // LB_ERR is the answer even when -1 cleared the selection as asked.
        return at == -1 ? LB_ERR : LB_ERR;
      }
      s->current = at;
      s->items[at].selected = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case LB_GETCURSEL:
      if (multi) return s->current;
      return s->current;
    case LB_SETSEL: {
      // Here the index comes in lParam and the new state in wParam, and index -1 means every item.
      int at = static_cast<int>(static_cast<INT>(lParam));
      if (!multi) return LB_ERR;
      if (at == -1) for (auto& item : s->items) item.selected = wParam != 0;
      else if (at >= 0 && at < n) s->items[at].selected = wParam != 0;
      else return LB_ERR;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case LB_GETSEL: {
      int at = static_cast<int>(static_cast<INT>(wParam));
      if (at < 0 || at >= n) return LB_ERR;
      return s->items[at].selected ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const ListItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multi || !lParam) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int k = 0;
      // Indexes go out in rising order, and wParam is the number of ints the caller's array can
      // take.
      for (int i = 0; i < n && k < static_cast<int>(wParam); ++i)
        if (s->items[i].selected) out[k++] = i;
      return k;
    }
    case LB_SELECTSTRING: {
      if (!lParam) return LB_ERR;
      int at = FindItem(s->items, static_cast<int>(static_cast<INT>(wParam)), reinterpret_cast<LPCWSTR>(lParam), false);
      if (at < 0) return LB_ERR;
      if (!multi) {
        for (auto& item : s->items) item.selected = false;
        s->items[at].selected = true;
        s->current = at;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case LB_SETTOPINDEX: {
      int at = static_cast<int>(static_cast<INT>(wParam));
      if (at < 0 || (at >= n && n > 0)) return LB_ERR;
      s->top = at;
      InvalidateRect(hwnd, nullptr, FALSE);
      return LB_OKAY;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETCARETINDEX: s->current = static_cast<int>(static_cast<INT>(wParam)); return LB_OKAY;
    case LB_GETCARETINDEX: return s->current;
    case LB_SETITEMHEIGHT: s->itemHeight = std::max(1, static_cast<int>(LOWORD(lParam))); return LB_OKAY;
    case LB_GETITEMHEIGHT: return s->itemHeight;
    case LB_GETITEMRECT: {
      int at = static_cast<int>(static_cast<INT>(wParam));
      // An empty list still answers for item 0. Rows count from top: with top 2 and an item height
      // of 16, item 5 spans 48 to 64.
      if (at < 0 || at >= std::max(1, n) || !lParam) return LB_ERR;
      RECT c;
      GetClientRect(hwnd, &c);
      *reinterpret_cast<RECT*>(lParam) = RECT{0, (at - s->top) * s->itemHeight, c.right, (at - s->top + 1) * s->itemHeight};
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      // With top 2 and an item height of 16, y 40 is item 4. A click below the last item gives n
      // or more and picks nothing.
      int at = s->top + GET_Y_LPARAM(lParam) / std::max(1, s->itemHeight);
      if (at >= 0 && at < n) ListUserPick(hwnd, at, msg == WM_LBUTTONDBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      int at = s->current;
      // With no selection current is -1, so Down picks item 0. In an empty list Down gives -1 and
      // Up gives 0; the test below drops the first and ListUserPick the second.
      if (wParam == VK_DOWN) at = std::min(n - 1, at + 1);
      else if (wParam == VK_UP) at = std::max(0, at - 1);
      else if (wParam == VK_HOME) at = 0;
      else if (wParam == VK_END) at = n - 1;
      else return DefWindowProcW(hwnd, msg, wParam, lParam);  // F1 and the rest
      if (at >= 0 && at != s->current) ListUserPick(hwnd, at, false);
      return 0;
    }
    case WM_SETFOCUS:
      s->focused = true;
      if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_SETFONT: {
      Window* w = LookupWindow(hwnd);
      if (w) w->font = reinterpret_cast<HFONT>(wParam);
      // A height given by the parent survives a change of font; other lists take theirs from the
      // new font.
      if (!(style & (LBS_OWNERDRAWVARIABLE | LBS_OWNERDRAWFIXED)) || !s->measured)
        s->itemHeight = FontItemHeight(reinterpret_cast<HFONT>(wParam));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintListBox(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Mouse and keyboard picks both end here. The state is complete before the parent is told, so an
// LB_GETCURSEL sent from its LBN_SELCHANGE handler sees the new item. An index outside the list
// does nothing.
void ListUserPick(HWND list, int index, bool doubleClick) {
  ListState* s = StateAs<ListState>(list);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return;
  DWORD style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
  bool multi = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  bool changed;
  if (multi) {
    // In a multiple-selection list a pick toggles its item and leaves the others, so it counts as
    // a change each time.
    s->items[index].selected = !s->items[index].selected;
    changed = true;
  } else {
    // Has to be compared before current is overwritten. Picking the current item again sends no
    // LBN_SELCHANGE, but a double click on it still sends LBN_DBLCLK.
    changed = s->current != index;
    for (auto& item : s->items) item.selected = false;
    s->items[index].selected = true;
  }
  s->current = index;
  InvalidateRect(list, nullptr, FALSE);
  if (style & LBS_NOTIFY) {
    if (changed) NotifyParent(list, LBN_SELCHANGE);
    if (doubleClick) NotifyParent(list, LBN_DBLCLK);
  }
}

// ---------------------------------------------------------------------------------------------
// COMBOBOX
// ---------------------------------------------------------------------------------------------

namespace {

constexpr int kComboEditId = 1001;

// The parent hears nothing of this: the edit knows that it sits in a combo box and sends no
// notifications for WM_SETTEXT, so no CBN_EDITCHANGE follows. Without a selection the field is
// emptied. EM_SETSEL with 0 and -1 then selects the whole text.
void ShowSelectionInEdit(ComboState* s) {
  if (!s->edit) return;
  std::u16string text = s->current >= 0 ? s->items[s->current].text : std::u16string();
  SendMessageW(s->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(s->edit, EM_SETSEL, 0, -1);
}

// A closed drop-down combo box is as high as its field, as on Windows; the list it opens (not
// shown as a window here) takes the rest of the height the template gave.
void FitField(HWND hwnd, ComboState* s) {
  // The low two bits of the style are the kind of combo box. A simple one shows its list all the
  // time, so it keeps its full height.
  if ((GetWindowLongW(hwnd, GWL_STYLE) & 3) == CBS_SIMPLE) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  // Saved on the first call, before the window shrinks; a later call would find the height of the
  // field instead. CB_GETDROPPEDCONTROLRECT reports this value.
  if (!s->droppedHeight) s->droppedHeight = r.bottom - r.top;
  // With an item height of 16 the field is 24 high; the edit takes 18 of that from y 3, which
  // leaves 3 below it.
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, s->itemHeight + 8, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (s->edit) SetWindowPos(s->edit, nullptr, 3, 3, std::max<LONG>(0, r.right - r.left - 6 - GetSystemMetrics(SM_CXVSCROLL)),
                            s->itemHeight + 2, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Asking for the state the list is already in sends nothing. CBN_DROPDOWN goes out while dropped
// is still false, so the parent can fill the list before it counts as open; at CBN_CLOSEUP dropped
// is already false again.
void Drop(HWND hwnd, ComboState* s, bool down) {
  if (s->dropped == down) return;
  DWORD type = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & 3;
  if (type == CBS_SIMPLE) return;
  if (down) {
    NotifyParent(hwnd, CBN_DROPDOWN);
    s->dropped = true;
  } else {
    s->dropped = false;
    NotifyParent(hwnd, CBN_CLOSEUP);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState* s = StateAs<ComboState>(hwnd);
  if (!s) return 0;
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  DWORD type = style & 3;
  bool owner = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
  bool hasStrings = !owner || (style & CBS_HASSTRINGS);
  LRESULT r;
  if (ItemMessage(s->items, s->current, (style & CBS_SORT) != 0, hasStrings, msg, wParam, lParam, true, &r)) {
    // ItemMessage clears the items but does not know the edit, whose text would otherwise stay.
    if (msg == CB_RESETCONTENT && s->edit) SendMessageW(s->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    InvalidateRect(hwnd, nullptr, FALSE);
    return r;
  }
  const int n = static_cast<int>(s->items.size());
  switch (msg) {
    case WM_CREATE: {
      // A drop-down list gets no edit, so s->edit stays null, and the tests of it below tell the
      // two kinds apart.
      if (type == CBS_DROPDOWN || type == CBS_SIMPLE) {
        RECT c;
        GetClientRect(hwnd, &c);
        s->edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3,
                                  std::max<LONG>(0, c.right - 3 - GetSystemMetrics(SM_CXVSCROLL)), s->itemHeight,
                                  hwnd, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(kComboEditId)),
                                  LookupWindow(hwnd)->instance, nullptr);
      }
      if (style & CBS_OWNERDRAWFIXED) {
        // The field is measured before the list items, as its height is the suggestion for theirs.
        // After this WM_SETFONT changes neither.
        s->itemHeight = MeasureItem(hwnd, ODT_COMBOBOX, static_cast<UINT>(-1), s->itemHeight);
        s->listItemHeight = MeasureItem(hwnd, ODT_COMBOBOX, 0, s->itemHeight);
        s->measured = true;
      }
      // Comes last because it needs the final itemHeight and places the edit made above.
      FitField(hwnd, s);
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case CB_SETCURSEL: {
      int at = static_cast<int>(static_cast<INT>(wParam));
      // An index outside the list clears the selection and the edit, and the answer is CB_ERR;
      // that includes -1, the usual way to clear.
      s->current = (at >= 0 && at < n) ? at : -1;
      ShowSelectionInEdit(s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return s->current >= 0 ? s->current : CB_ERR;
    }
    case CB_GETCURSEL: return s->current;
    case CB_SELECTSTRING: {
      if (!lParam) return CB_ERR;
      int at = FindItem(s->items, static_cast<int>(static_cast<INT>(wParam)), reinterpret_cast<LPCWSTR>(lParam), false);
      if (at < 0) return CB_ERR;
      s->current = at;
      ShowSelectionInEdit(s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return at;
    }
    case CB_SHOWDROPDOWN:
      // Goes through Drop, so opening the list from the program sends CBN_DROPDOWN as well.
      Drop(hwnd, s, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_SETEXTENDEDUI: s->extendedUi = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return s->extendedUi;
    case CB_SETITEMHEIGHT:
      // Item -1 is the field, any other the list's items.
      (static_cast<INT>(wParam) == -1 ? s->itemHeight : s->listItemHeight) = std::max(1, static_cast<int>(LOWORD(lParam)));
      if (static_cast<INT>(wParam) == -1) FitField(hwnd, s);
      return CB_OKAY;
    case CB_GETITEMHEIGHT: return static_cast<INT>(wParam) == -1 ? s->itemHeight : s->listItemHeight;
    case CB_LIMITTEXT:
      if (s->edit) SendMessageW(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (s->edit) return SendMessageW(s->edit, EM_GETSEL, wParam, lParam);
      return CB_ERR;
    case CB_SETEDITSEL:
      // The message packs both ends into lParam, while EM_SETSEL wants them apart. The SHORT cast
      // turns an end of 0xFFFF into -1, the end of the text. The comma replaces EM_SETSEL's 0 by
      // TRUE.
      if (s->edit) return SendMessageW(s->edit, EM_SETSEL, LOWORD(lParam), static_cast<SHORT>(HIWORD(lParam))), TRUE;
      return CB_ERR;
    case CB_GETDROPPEDCONTROLRECT:
      if (lParam) {
        GetWindowRect(hwnd, reinterpret_cast<RECT*>(lParam));
        // The open size is reported even while the list is closed: the top stays, and the bottom
        // follows from the height FitField saved, or from the field's height if that is larger.
        reinterpret_cast<RECT*>(lParam)->bottom =
            reinterpret_cast<RECT*>(lParam)->top + std::max(s->droppedHeight, s->itemHeight + 8);
      }
      return TRUE;
    case CB_SETDROPPEDWIDTH: return CB_OKAY;
    case CB_GETDROPPEDWIDTH: {
      RECT c;
      GetClientRect(hwnd, &c);
      return c.right;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      // With an edit its text is the answer, and that may match no item.
      if (s->edit) return SendMessageW(s->edit, msg, wParam, lParam);
      std::u16string t = s->current >= 0 ? s->items[s->current].text : std::u16string();
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the null: a buffer of 4 gets "hel" from "hello" and the answer is 3. The
      // test for 0 above keeps wParam - 1 from wrapping.
      size_t k = std::min<size_t>(t.size(), wParam - 1);
      std::copy(t.begin(), t.begin() + k, out);
      out[k] = 0;
      return static_cast<LRESULT>(k);
    }
    case WM_SETTEXT: {
      if (s->edit) return SendMessageW(s->edit, WM_SETTEXT, wParam, lParam);
      // A drop-down list has no free text, so the call selects the item with this text, whatever
      // its case, and fails if there is none.
      int at = lParam ? FindItem(s->items, -1, reinterpret_cast<LPCWSTR>(lParam), true) : -1;
      if (at < 0) return CB_ERR;
      s->current = at;
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case WM_COMMAND:
      // The edit's notifications, as the combo box's own.
      if (reinterpret_cast<HWND>(lParam) == s->edit && s->edit) {
        // The edit reports to its own parent, which is this combo box, so the codes have to be
        // sent on in the combo box's name. Codes not listed here go no further.
        switch (HIWORD(wParam)) {
          case EN_CHANGE: NotifyParent(hwnd, CBN_EDITCHANGE); break;
          case EN_UPDATE: NotifyParent(hwnd, CBN_EDITUPDATE); break;
          case EN_SETFOCUS:
            s->focused = true;
            NotifyParent(hwnd, CBN_SETFOCUS);
            break;
          case EN_KILLFOCUS:
            s->focused = false;
            NotifyParent(hwnd, CBN_KILLFOCUS);
            break;
        }
      }
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      Drop(hwnd, s, !s->dropped);
      return 0;
    case WM_KEYDOWN: {
      // The high bit of GetKeyState says that Alt is down; with it the arrows open or close the
      // list instead of moving the selection.
      if (wParam == VK_F4 || ((wParam == VK_DOWN || wParam == VK_UP) && (GetKeyState(VK_MENU) & 0x8000))) {
        Drop(hwnd, s, !s->dropped);
        return 0;
      }
      int at = s->current;
      if (wParam == VK_DOWN) at = std::min(n - 1, at + 1);
      else if (wParam == VK_UP) at = std::max(0, at - 1);
      else if (wParam == VK_HOME) at = 0;
      else if (wParam == VK_END) at = n - 1;
      else if (wParam == VK_RETURN && s->dropped) {
        // Enter and Escape are taken while the list is open; on a closed list they go to
        // DefWindowProcW.
        NotifyParent(hwnd, CBN_SELENDOK);
        Drop(hwnd, s, false);
        return 0;
      } else if (wParam == VK_ESCAPE && s->dropped) {
        NotifyParent(hwnd, CBN_SELENDCANCEL);
        Drop(hwnd, s, false);
        return 0;
      } else return DefWindowProcW(hwnd, msg, wParam, lParam);
      if (at >= 0 && at != s->current) {
        s->current = at;
        ShowSelectionInEdit(s);
        InvalidateRect(hwnd, nullptr, FALSE);
        // A closed list that the arrows move ends the selection at once.
        if (!s->dropped) NotifyParent(hwnd, CBN_SELENDOK);
        // While the list is open the arrows send this alone, and CBN_SELENDOK waits for Enter.
        NotifyParent(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
      // The edit takes the typing, so the focus is passed on. Its EN_SETFOCUS comes back through
      // WM_COMMAND and sends CBN_SETFOCUS; sending one here too would notify twice.
      if (s->edit) {
        SetFocus(s->edit);
        return 0;
      }
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s->dropped) {
        NotifyParent(hwnd, CBN_SELENDCANCEL);
        Drop(hwnd, s, false);
      }
      // With an edit, CBN_KILLFOCUS comes from the edit's own EN_KILLFOCUS.
      if (s->edit) return 0;
      s->focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, wParam ? TRUE : FALSE);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETFONT: {
      Window* w = LookupWindow(hwnd);
      if (w) w->font = reinterpret_cast<HFONT>(wParam);
      if (!s->measured) s->itemHeight = s->listItemHeight = FontItemHeight(reinterpret_cast<HFONT>(wParam));
      if (s->edit) SendMessageW(s->edit, WM_SETFONT, wParam, lParam);
      // The item height may have changed with the font, so the field and the edit are sized again.
      FitField(hwnd, s);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintComboBox(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Sends a whole pick in order. The new index is in place before CBN_SELENDOK, so a handler that
// asks sees it. CBN_SELENDOK goes out even for the item already selected, CBN_SELCHANGE just for a
// different one. For a simple combo box both Drop calls do nothing, which leaves these two.
void ComboUserPick(HWND combo, int index) {
  ComboState* s = StateAs<ComboState>(combo);
  if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return;
  // A person opens the list, clicks the item, and the list closes.
  SetFocus(combo);
  Drop(combo, s, true);
  bool changed = s->current != index;
  s->current = index;
  ShowSelectionInEdit(s);
  InvalidateRect(combo, nullptr, FALSE);
  NotifyParent(combo, CBN_SELENDOK);
  Drop(combo, s, false);
  if (changed) NotifyParent(combo, CBN_SELCHANGE);
}

// ---------------------------------------------------------------------------------------------
// SCROLLBAR
// ---------------------------------------------------------------------------------------------

namespace {

// Afterwards nMin is not above nMax, the page is no larger than the range, and the position lies
// within its limits. Each setter calls this after its changes.
void ClampScroll(SCROLLINFO& si) {
  if (si.nMax < si.nMin) si.nMax = si.nMin;
  UINT range = static_cast<UINT>(si.nMax - si.nMin + 1);
  if (si.nPage > range) si.nPage = range;
  // The position stops where the last page begins: a range of 0 to 100 with a page of 10 ends at
  // 91. A page of 0 or 1 allows 100.
  int maxPos = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
  si.nPos = std::clamp(si.nPos, si.nMin, std::max(si.nMin, maxPos));
}

// Returns a pointer to the live record, not a copy: the control's own state for SB_CTL, the
// window's entry for its standard bars. Null means an unknown window or bar.
SCROLLINFO* InfoOf(HWND hwnd, int bar) {
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  if (bar == SB_CTL) {
    // Tested first because StateAs would cast the state of another control to ScrollState.
    if (!IsClass(hwnd, u"SCROLLBAR")) return nullptr;
    return &StateAs<ScrollState>(hwnd)->info;
  }
  if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
  SCROLLINFO& si = w->scroll[bar];
  // A cbSize of 0 marks a record not used yet; it gets the range 0 to 100 that Windows gives
  // standard bars.
  if (si.cbSize == 0) si = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
  return &si;
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ScrollState* s = StateAs<ScrollState>(hwnd);
  if (!s) return 0;
  SCROLLINFO& si = s->info;
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      int old = si.nPos;
      si.nPos = static_cast<int>(static_cast<INT>(wParam));
      ClampScroll(si);
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case SBM_GETPOS: return si.nPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = si.nPos;
      si.nMin = static_cast<int>(static_cast<INT>(wParam));
      si.nMax = static_cast<int>(static_cast<INT>(lParam));
      // A narrower range can move the position; the answer is the position from before.
      ClampScroll(si);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = si.nMin;
      if (lParam) *reinterpret_cast<int*>(lParam) = si.nMax;
      return 0;
    case SBM_ENABLE_ARROWS: return TRUE;
    case SBM_SETSCROLLINFO: {
      auto* in = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!in) return si.nPos;
      if (in->fMask & SIF_RANGE) {
        si.nMin = in->nMin;
        si.nMax = in->nMax;
      }
      if (in->fMask & SIF_PAGE) si.nPage = in->nPage;
      if (in->fMask & SIF_POS) si.nPos = in->nPos;
      // Clamping waits until all the fields are in. Going from 0 to 100 over to 0 to 500 with
      // position 300 in one call would otherwise cut the position to 100.
      ClampScroll(si);
      if (wParam) InvalidateRect(hwnd, nullptr, FALSE);
      return si.nPos;
    }
    case SBM_GETSCROLLINFO: {
      auto* out = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!out) return FALSE;
      // The caller's fMask chooses what is filled in; the other fields keep what they held.
      if (out->fMask & SIF_RANGE) {
        out->nMin = si.nMin;
        out->nMax = si.nMax;
      }
      if (out->fMask & SIF_PAGE) out->nPage = si.nPage;
      if (out->fMask & SIF_POS) out->nPos = si.nPos;
      if (out->fMask & SIF_TRACKPOS) out->nTrackPos = si.nTrackPos;
      return TRUE;
    }
    case WM_KEYDOWN: {
      bool vertical = (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0;
      WORD code;
      switch (wParam) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      HWND parent = GetParent(hwnd);
      UINT m = vertical ? WM_VSCROLL : WM_HSCROLL;
      // A key does not move the bar: the parent gets the request and has to set the new position
      // itself. The handle in lParam tells it which control asked.
      SendMessageW(parent, m, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(hwnd));
      // Closes the request, as a parent may wait for SB_ENDSCROLL before it does its final work.
      SendMessageW(parent, m, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS: s->focused = true; return 0;
    case WM_KILLFOCUS: s->focused = false; return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintScrollBar(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO in, BOOL redraw) {
  // A scroll bar control takes the values by message, so its own procedure clamps them and
  // repaints; the rest of this function serves the window's standard bars.
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(in)));
  SCROLLINFO* si = InfoOf(hwnd, bar);
  if (!si || !in) return 0;
  if (in->fMask & SIF_RANGE) {
    si->nMin = in->nMin;
    si->nMax = in->nMax;
  }
  if (in->fMask & SIF_PAGE) si->nPage = in->nPage;
  if (in->fMask & SIF_POS) si->nPos = in->nPos;
  ClampScroll(*si);
  return si->nPos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO out) {
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(out)));
  SCROLLINFO* si = InfoOf(hwnd, bar);
  if (!si || !out) return FALSE;
  if (out->fMask & SIF_RANGE) {
    out->nMin = si->nMin;
    out->nMax = si->nMax;
  }
  if (out->fMask & SIF_PAGE) out->nPage = si->nPage;
  if (out->fMask & SIF_POS) out->nPos = si->nPos;
  if (out->fMask & SIF_TRACKPOS) out->nTrackPos = si->nTrackPos;
  return TRUE;
}

int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO* si = InfoOf(hwnd, bar);
  if (!si) return 0;
  // Read before the change, as the old position is the answer. An unknown bar also gives 0, so 0
  // alone does not show a failure.
  int old = si->nPos;
  SCROLLINFO in{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &in, redraw);
  return old;
}

int WINAPI GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO* si = InfoOf(hwnd, bar);
  return si ? si->nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int lo, int hi, BOOL redraw) {
  SCROLLINFO in{sizeof(SCROLLINFO), SIF_RANGE, lo, hi, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &in, redraw);
  // SetScrollInfo answers with a position, which does not tell success from failure, so the bar is
  // looked up again for that.
  return InfoOf(hwnd, bar) != nullptr;
}

BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT lo, LPINT hi) {
  SCROLLINFO* si = InfoOf(hwnd, bar);
  if (!si) return FALSE;
  // Either pointer may be null when the caller wants one end alone.
  if (lo) *lo = si->nMin;
  if (hi) *hi = si->nMax;
  return TRUE;
}

}  // extern "C"
