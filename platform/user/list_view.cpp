// The list view control as the pages use it: report view with columns and subitems (other views
// draw the labels in one column), item data, selection and focus, check boxes, and the
// notifications Windows sends: LVN_ITEMCHANGING / LVN_ITEMCHANGED for every state change,
// LVN_INSERTITEM, LVN_DELETEITEM, NM_CLICK and NM_DBLCLK.
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The default width and left alignment hold for a column inserted without LVCF_WIDTH or LVCF_FMT.
// A subitem's text is matched to its column by position alone: texts[k] is drawn under columns[k].
struct Column {
  std::u16string text;
  int width = 50;
  int fmt = LVCFMT_LEFT;
};

// texts may be shorter than the column list, so readers check the size and treat a missing entry
// as empty. state holds the LVIS_ flags together with the state image index in bits 12 to 15,
// where 1 is an unchecked box and 2 a checked one.
struct Item {
  std::vector<std::u16string> texts;  // by subitem
  LPARAM param = 0;
  UINT state = 0;
  int image = 0;
};

// One instance belongs to each window, from WM_NCCREATE to WM_NCDESTROY. top is the index of the
// first row drawn, counted in items and not in pixels.
struct ListView {
  std::vector<Column> columns;
  std::vector<Item> items;
  DWORD exStyle = 0;
  int top = 0;
  HIMAGELIST images[3] = {};
};

constexpr int kRowHeight = 17, kHeaderHeight = 20, kCheckSize = 13;

// The pointer lives at offset 0 of the window's extra bytes, so the window class must reserve room
// for it. It is null before WM_NCCREATE and again after WM_NCDESTROY.
ListView* StateOf(HWND hwnd) { return reinterpret_cast<ListView*>(GetWindowLongPtrW(hwnd, 0)); }
LONG Style(HWND hwnd) { return GetWindowLongW(hwnd, GWL_STYLE); }
bool Report(HWND hwnd) { return (Style(hwnd) & LVS_TYPEMASK) == LVS_REPORT; }
// Painting, hit testing and the row counts take the header offset from here, which keeps them in
// step. It is 0 outside report view or with LVS_NOCOLUMNHEADER.
int HeaderHeight(HWND hwnd) { return Report(hwnd) && !(Style(hwnd) & LVS_NOCOLUMNHEADER) ? kHeaderHeight : 0; }

// Callers pass the hdr at the start of a larger structure, so the parent can cast lParam back to
// the full type. The call is synchronous: the parent's handler runs, and may send messages back to
// this control, before its answer is returned.
LRESULT Notify(HWND hwnd, NMHDR* hdr, UINT code) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  return SendMessageW(GetParent(hwnd), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// Changes the state bits of `mask` of one item to `state`, asking the parent first
// (LVN_ITEMCHANGING may refuse) and telling it after (LVN_ITEMCHANGED). False when refused.
bool ChangeState(HWND hwnd, ListView& lv, int index, UINT state, UINT mask) {
  Item& it = lv.items[static_cast<size_t>(index)];
  // Bits outside the mask survive. A selected, unchecked item has 0x1002; state 0x2000 with mask
  // 0xF000 gives 0x2002, so it is checked and still selected.
  const UINT next = (it.state & ~mask) | (state & mask);
  // A request that changes nothing counts as success and sends no notification.
  if (next == it.state) return true;
  NMLISTVIEW nm{};
  nm.iItem = index;
  // Both fields carry the full state words, not only the bits in the mask, so a parent finds the
  // change by comparing them.
  nm.uNewState = next;
  nm.uOldState = it.state;
  nm.uChanged = LVIF_STATE;
  nm.lParam = it.param;
  if (Notify(hwnd, &nm.hdr, LVN_ITEMCHANGING)) return false;
  it.state = next;
  // The parent may have given the item new data, or written to the structure, while handling the
  // first notification, so the value is read again.
  nm.lParam = it.param;
  Notify(hwnd, &nm.hdr, LVN_ITEMCHANGED);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// A user's selection of one item: the others lose selection and focus first.
void SelectOnly(HWND hwnd, ListView& lv, int index) {
  // Only the selection and focus bits are in the mask, so check marks stay as they are. Refusals
  // are not looked at: an item whose change the parent refuses keeps its old state.
  for (int i = 0; i < static_cast<int>(lv.items.size()); ++i)
    if (i != index) ChangeState(hwnd, lv, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // Both bits go in one call, so the parent sees a single change. A negative index leaves the list
  // with nothing newly selected.
  if (index >= 0) ChangeState(hwnd, lv, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Gives the row in client coordinates, relative to the first visible item. With a header and top
// 3, item 5 starts at 20 + 2 * 17 = 54 and ends at 71. Items above top get positions higher up,
// which may be negative.
RECT ItemRect(HWND hwnd, const ListView& lv, int index) {
  RECT c;
  GetClientRect(hwnd, &c);
  const int y = HeaderHeight(hwnd) + (index - lv.top) * kRowHeight;
  int width = 0;
  for (const Column& col : lv.columns) width += col.width;
  // Without usable columns the single label column fills the client width, as it does in Paint.
  if (!Report(hwnd) || width == 0) width = c.right;
  return RECT{0, y, width, y + kRowHeight};
}

// The inverse of ItemRect: with a header and top 3, y 60 gives 3 + (60 - 20) / 17 = 5. Returns -1
// with LVHT_NOWHERE when no item is hit.
int HitTest(HWND hwnd, const ListView& lv, POINT p, UINT* flags) {
  *flags = LVHT_NOWHERE;
  // This also turns away negative y, so the division below never rounds a negative number towards
  // zero and onto the first row.
  if (p.y < HeaderHeight(hwnd)) return -1;
  const int index = lv.top + (p.y - HeaderHeight(hwnd)) / kRowHeight;
  if (index < 0 || index >= static_cast<int>(lv.items.size())) return -1;
  const RECT r = ItemRect(hwnd, lv, index);
  // In report view a point right of the last column misses the item, unless full row selection is
  // on.
  if (p.x >= r.right && !(lv.exStyle & LVS_EX_FULLROWSELECT) && Report(hwnd)) return -1;
  *flags = (lv.exStyle & LVS_EX_CHECKBOXES) && p.x < kCheckSize + 4 ? LVHT_ONITEMSTATEICON : LVHT_ONITEMLABEL;
  return index;
}

// Copies at most max - 1 characters and always ends them with a null: with max 5, a text of 8
// characters is cut to 4. A null buffer or a max of 0 or less writes nothing.
void CopyOut(const std::u16string& s, LPWSTR out, int max) {
  if (!out || max <= 0) return;
  const size_t n = std::min<size_t>(s.size(), static_cast<size_t>(max - 1));
  std::copy_n(s.begin(), n, out);
  out[n] = 0;
}

// Null and other values up to 0xFFFF are not read as string addresses and give an empty text.
std::u16string TextOf(LPCWSTR s) {
  return reinterpret_cast<ULONG_PTR>(s) > 0xFFFF ? std::u16string(s) : std::u16string();
}

// Shared by LVM_SETITEMW and LVM_SETITEMTEXTW. Only the fields named in the mask are read, and an
// index outside the list returns false before anything changes.
bool SetItem(HWND hwnd, ListView& lv, const LVITEMW& in) {
  if (in.iItem < 0 || in.iItem >= static_cast<int>(lv.items.size()) || in.iSubItem < 0) return false;
  Item& it = lv.items[static_cast<size_t>(in.iItem)];
  if (in.mask & LVIF_TEXT) {
    // The list grows just far enough: writing subitem 3 of an item with one text makes four
    // entries, with 1 and 2 left empty.
    if (it.texts.size() <= static_cast<size_t>(in.iSubItem)) it.texts.resize(static_cast<size_t>(in.iSubItem) + 1);
    it.texts[static_cast<size_t>(in.iSubItem)] = TextOf(in.pszText);
  }
  // Item data, image and state belong to the whole item, so they are ignored when a subitem is
  // addressed.
  if (in.iSubItem == 0) {
    if (in.mask & LVIF_PARAM) it.param = in.lParam;
    if (in.mask & LVIF_IMAGE) it.image = in.iImage;
    // A refusal by the parent does not show in the result; LVM_SETITEMSTATE does report it for a
    // single item.
    if (in.mask & LVIF_STATE) ChangeState(hwnd, lv, in.iItem, in.state, in.stateMask);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

void Paint(HWND hwnd, HDC dc, const ListView& lv) {
  RECT c;
  GetClientRect(hwnd, &c);
  // The whole background is filled here because WM_ERASEBKGND does no erasing.
  FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
  // The font is the one the parent reports. The previous font is kept so that it can be selected
  // back at the end.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  const bool enabled = IsWindowEnabled(hwnd);
  const bool focused = GetFocus() == hwnd;
  std::vector<Column> cols = lv.columns;
  // Other views, and a report without columns, are drawn as one column as wide as the client area,
  // so the loops below need no separate case.
  if (!Report(hwnd) || cols.empty()) cols = {Column{u"", c.right, LVCFMT_LEFT}};
  if (HeaderHeight(hwnd)) {
    int x = 0;
    for (const Column& col : cols) {
      RECT h{x, 0, x + col.width, kHeaderHeight};
      FillRect(dc, &h, GetSysColorBrush(COLOR_BTNFACE));
      DrawEdge(dc, &h, EDGE_RAISED, BF_RECT);
      RECT t{h.left + 6, h.top, h.right - 4, h.bottom};
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      DrawTextW(dc, reinterpret_cast<LPCWSTR>(col.text.c_str()), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      x += col.width;
    }
  }
  for (int i = lv.top; i < static_cast<int>(lv.items.size()); ++i) {
    const RECT row = ItemRect(hwnd, lv, i);
    // Rows follow each other downwards, so the first one starting below the client area ends the
    // loop. A partly visible last row is still drawn.
    if (row.top >= c.bottom) break;
    const Item& it = lv.items[static_cast<size_t>(i)];
    // Without the focus the selection is hidden unless LVS_SHOWSELALWAYS is set; the item's state
    // itself does not change.
    const bool selected = (it.state & LVIS_SELECTED) && (focused || (Style(hwnd) & LVS_SHOWSELALWAYS));
    int x = 0;
    for (size_t k = 0; k < cols.size(); ++k) {
      RECT cell{x, row.top, x + cols[k].width, row.bottom};
      if (k == 0 && (lv.exStyle & LVS_EX_CHECKBOXES)) {
        RECT box{cell.left + 2, cell.top + 2, cell.left + 2 + kCheckSize, cell.top + 2 + kCheckSize};
        FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
        DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
        // The state image sits in bits 12 to 15: 0x2000 >> 12 is 2, which means checked.
        if (((it.state & LVIS_STATEIMAGEMASK) >> 12) == 2) {
          // The tick.
          HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
          HGDIOBJ old = SelectObject(dc, pen);
          MoveToEx(dc, box.left + 3, box.top + 6, nullptr);
          LineTo(dc, box.left + 5, box.top + 9);
          LineTo(dc, box.left + 10, box.top + 3);
          // The pen has to be out of the device context before it can be deleted.
          SelectObject(dc, old);
          DeleteObject(pen);
        }
        // Highlight and label start to the right of the box. The same width, 13 + 4 = 17, decides
        // in HitTest what counts as a click on the box. x stays untouched, so later columns keep
        // their place.
        cell.left += kCheckSize + 4;
      }
      // Without full row selection only the first column is highlighted.
      if (selected && (k == 0 || (lv.exStyle & LVS_EX_FULLROWSELECT)))
        FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
      // Disabled comes first: a selected row in a disabled list still gets grey text.
      SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected && (k == 0 || (lv.exStyle & LVS_EX_FULLROWSELECT)) ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT t{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
      const std::u16string text = k < it.texts.size() ? it.texts[k] : u"";
      const UINT align = cols[k].fmt & LVCFMT_RIGHT ? DT_RIGHT : cols[k].fmt & LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
      DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), -1, &t, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      // The line takes the bottom pixel row of the cell and is drawn after the highlight, which
      // would otherwise cover it.
      if (lv.exStyle & LVS_EX_GRIDLINES) {
        RECT g{cell.left, cell.bottom - 1, x + cols[k].width, cell.bottom};
        FillRect(dc, &g, GetSysColorBrush(COLOR_BTNFACE));
      }
      x += cols[k].width;
    }
    if (focused && (it.state & LVIS_FOCUSED)) {
      RECT f = row;
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldFont);
}

}  // namespace

namespace platform::user {

// Handles the window's messages against its ListView. State changes go through ChangeState, so the
// parent is asked and told, except for the initial state of new items and the check box setup,
// which are written directly.
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListView* lv = StateOf(hwnd);
  // Messages can arrive before WM_NCCREATE, and after WM_NCDESTROY has cleared the pointer; these
  // get default handling, so the cases below can rely on lv.
  if (!lv && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const int count = lv ? static_cast<int>(lv->items.size()) : 0;
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new ListView()));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete lv;
      // Clearing the slot keeps a later message from reaching the deleted object.
      SetWindowLongPtrW(hwnd, 0, 0);
      return 0;
    case LVM_GETITEMCOUNT: return count;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = lv->exStyle;
      // A mask of 0 means the whole style is replaced. Otherwise only masked bits change: style
      // 0x20 with mask 4 and value 4 becomes 0x24.
      const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      lv->exStyle = (lv->exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
      // Check boxes start unchecked (state image 1).
      if ((lv->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (Item& it : lv->items)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return lv->exStyle;
    case LVM_SETIMAGELIST: {
      if (wParam > 2) return 0;
      // The previous list goes back to the caller. Deleting the ListView does not destroy the
      // image lists, which are held as plain handles.
      return reinterpret_cast<LRESULT>(std::exchange(lv->images[wParam], reinterpret_cast<HIMAGELIST>(lParam)));
    }
    case LVM_INSERTCOLUMNW: {
      const auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!col) return -1;
      Column c;
      if (col->mask & LVCF_TEXT) c.text = TextOf(col->pszText);
      if (col->mask & LVCF_WIDTH) c.width = col->cx;
      if (col->mask & LVCF_FMT) c.fmt = col->fmt;
      // An index past the end appends, and the position actually used is returned.
      const size_t at = std::min<size_t>(wParam, lv->columns.size());
      lv->columns.insert(lv->columns.begin() + static_cast<ptrdiff_t>(at), c);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_GETCOLUMNW: {
      auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
      if (!col || wParam >= lv->columns.size()) return FALSE;
      const Column& c = lv->columns[wParam];
      if (col->mask & LVCF_TEXT) CopyOut(c.text, col->pszText, col->cchTextMax);
      if (col->mask & LVCF_WIDTH) col->cx = c.width;
      if (col->mask & LVCF_FMT) col->fmt = c.fmt;
      if (col->mask & LVCF_SUBITEM) col->iSubItem = static_cast<int>(wParam);
      return TRUE;
    }
    case LVM_SETCOLUMNW: {
      const auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!col || wParam >= lv->columns.size()) return FALSE;
      if (col->mask & LVCF_TEXT) lv->columns[wParam].text = TextOf(col->pszText);
      if (col->mask & LVCF_WIDTH) lv->columns[wParam].width = col->cx;
      if (col->mask & LVCF_FMT) lv->columns[wParam].fmt = col->fmt;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if (wParam >= lv->columns.size()) return FALSE;
      lv->columns.erase(lv->columns.begin() + static_cast<ptrdiff_t>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETCOLUMNWIDTH: return wParam < lv->columns.size() ? lv->columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH:
      if (wParam >= lv->columns.size()) return FALSE;
      lv->columns[wParam].width = static_cast<SHORT>(LOWORD(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_INSERTITEMW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      // A new item starts with its label only; the texts of its subitems are set afterwards.
      if (!in || in->iSubItem != 0) return -1;
      Item it;
      it.texts.push_back((in->mask & LVIF_TEXT) ? TextOf(in->pszText) : u"");
      if (in->mask & LVIF_PARAM) it.param = in->lParam;
      if (in->mask & LVIF_IMAGE) it.image = in->iImage;
      // The starting state is stored without LVN_ITEMCHANGING or LVN_ITEMCHANGED.
      if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
      if ((lv->exStyle & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      // With 3 items, index 10 becomes 3 and appends, and -5 becomes 0.
      const int at = std::clamp(in->iItem, 0, count);
      lv->items.insert(lv->items.begin() + at, it);
      NMLISTVIEW nm{};
      nm.iItem = at;
      nm.lParam = it.param;
      // Sent after the insertion, so the parent can already query the item at that index.
      Notify(hwnd, &nm.hdr, LVN_INSERTITEM);
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case LVM_SETITEMW: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      return in && SetItem(hwnd, *lv, *in) ? TRUE : FALSE;
    }
    case LVM_GETITEMW: {
      auto* out = reinterpret_cast<LVITEMW*>(lParam);
      if (!out || out->iItem < 0 || out->iItem >= count || out->iSubItem < 0) return FALSE;
      const Item& it = lv->items[static_cast<size_t>(out->iItem)];
      if (out->mask & LVIF_TEXT)
        CopyOut(static_cast<size_t>(out->iSubItem) < it.texts.size() ? it.texts[static_cast<size_t>(out->iSubItem)] : u"", out->pszText,
                out->cchTextMax);
      if (out->mask & LVIF_PARAM) out->lParam = it.param;
      if (out->mask & LVIF_IMAGE) out->iImage = it.image;
      // Only the bits asked for in stateMask are returned.
      if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
      return TRUE;
    }
    case LVM_SETITEMTEXTW: {
      auto* in = reinterpret_cast<LVITEMW*>(lParam);
      if (!in) return FALSE;
      // The item index comes from wParam and only the text is to be set, so a copy is adjusted and
      // the caller's structure stays unchanged.
      LVITEMW copy = *in;
      copy.iItem = static_cast<int>(wParam);
      copy.mask = LVIF_TEXT;
      return SetItem(hwnd, *lv, copy) ? TRUE : FALSE;
    }
    case LVM_GETITEMTEXTW: {
      auto* out = reinterpret_cast<LVITEMW*>(lParam);
      if (!out || static_cast<int>(wParam) >= count || out->iSubItem < 0) return 0;
      const Item& it = lv->items[wParam];
      const std::u16string s = static_cast<size_t>(out->iSubItem) < it.texts.size() ? it.texts[static_cast<size_t>(out->iSubItem)] : u"";
      CopyOut(s, out->pszText, out->cchTextMax);
      // Returns the number of characters copied, without the null: a buffer of 5 and a text of 8
      // give 4.
      return static_cast<LRESULT>(std::min<size_t>(s.size(), out->cchTextMax > 0 ? static_cast<size_t>(out->cchTextMax - 1) : 0));
    }
    case LVM_SETITEMSTATE: {
      const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in) return FALSE;
      // Item -1 sets the state of every item.
      if (static_cast<int>(wParam) == -1) {
        // Each item is asked about separately; refusals are skipped over and the answer is TRUE
        // anyway.
        for (int i = 0; i < count; ++i) ChangeState(hwnd, *lv, i, in->state, in->stateMask);
        return TRUE;
      }
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count) return FALSE;
      return ChangeState(hwnd, *lv, static_cast<int>(wParam), in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count) return 0;
      return lv->items[wParam].state & static_cast<UINT>(lParam);
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(lv->items.begin(), lv->items.end(), [](const Item& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_GETNEXTITEM: {
      const UINT flags = LOWORD(lParam);
      // The search starts after the given item, so -1 starts at the first. With both flags set an
      // item must be selected and focused; with neither, the next item is returned.
      for (int i = static_cast<int>(wParam) + 1; i < count; ++i) {
        const UINT s = lv->items[static_cast<size_t>(i)].state;
        if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
        return i;
      }
      return -1;
    }
    case LVM_DELETEITEM: {
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count) return FALSE;
      NMLISTVIEW nm{};
      nm.iItem = static_cast<int>(wParam);
      nm.lParam = lv->items[wParam].param;
      // Sent while the item is still in the list, so the parent can read it and release what its
      // data refers to.
      Notify(hwnd, &nm.hdr, LVN_DELETEITEM);
      lv->items.erase(lv->items.begin() + static_cast<ptrdiff_t>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      // LVN_DELETEALLITEMS first; a parent answering 0 gets an LVN_DELETEITEM for each item.
      NMLISTVIEW all{};
      all.iItem = -1;
      if (!Notify(hwnd, &all.hdr, LVN_DELETEALLITEMS))
        for (int i = 0; i < count; ++i) {
          NMLISTVIEW nm{};
          nm.iItem = i;
          nm.lParam = lv->items[static_cast<size_t>(i)].param;
          Notify(hwnd, &nm.hdr, LVN_DELETEITEM);
        }
      lv->items.clear();
      // top is an item index and must not point past the emptied list.
      lv->top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= count) return FALSE;
      *r = ItemRect(hwnd, *lv, static_cast<int>(wParam));
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->iItem = HitTest(hwnd, *lv, info->pt, &info->flags);
      info->iSubItem = 0;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE: {
      RECT c;
      GetClientRect(hwnd, &c);
      // At least one row is assumed, so a very small window still scrolls to the item. At height
      // 190 with a header there are (190 - 20) / 17 = 10 rows; item 15 then moves top from 0 to 15
      // - 10 + 1 = 6.
      const int rows = std::max(1, static_cast<int>((c.bottom - HeaderHeight(hwnd)) / kRowHeight));
      const int i = static_cast<int>(wParam);
      if (i < 0 || i >= count) return FALSE;
      if (i < lv->top) lv->top = i;
      else if (i >= lv->top + rows) lv->top = i - rows + 1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETTOPINDEX: return lv->top;
    case LVM_GETCOUNTPERPAGE: {
      RECT c;
      GetClientRect(hwnd, &c);
      // Only whole rows count, and unlike in LVM_ENSUREVISIBLE the result may be 0.
      return std::max(0, static_cast<int>((c.bottom - HeaderHeight(hwnd)) / kRowHeight));
    }
    // Without this a dialog would use the arrow keys to move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      NMHDR nm{};
      Notify(hwnd, &nm, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      // The selection colours and the focus rectangle depend on the focus, so they must be
      // redrawn.
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      UINT flags = 0;
      const int index = HitTest(hwnd, *lv, p, &flags);
      // The second press of a double click arrives as WM_LBUTTONDBLCLK and only notifies, so it
      // neither toggles the box again nor changes the selection.
      if (msg == WM_LBUTTONDOWN) {
        if (index >= 0 && flags == LVHT_ONITEMSTATEICON) {
          // A click on the check box toggles it (state image 1 and 2).
          const UINT image = (lv->items[static_cast<size_t>(index)].state & LVIS_STATEIMAGEMASK) >> 12;
          ChangeState(hwnd, *lv, index, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
        }
        // A click on the check box continues here too, so it also selects the item.
        const bool multi = !(Style(hwnd) & LVS_SINGLESEL) && (wParam & MK_CONTROL);
        if (index >= 0 && multi) {
          const bool on = lv->items[static_cast<size_t>(index)].state & LVIS_SELECTED;
          // Ctrl toggles this one item; the others keep their selection, and the focus does not
          // move.
          ChangeState(hwnd, *lv, index, on ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        } else if (index >= 0) {
          SelectOnly(hwnd, *lv, index);
        } else if (!multi) {
          // A click beside the items clears the selection.
          for (int i = 0; i < count; ++i) ChangeState(hwnd, *lv, i, 0, LVIS_SELECTED);
        }
      }
      NMITEMACTIVATE nm{};
      // Stays -1 when no item was hit; the parent is still told, after the state changes above.
      nm.iItem = index;
      nm.ptAction = p;
      Notify(hwnd, &nm.hdr, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      // -1 means no item has the focus. Up and Down then both lead to item 0: max(0, -2) and
      // min(count - 1, 0).
      int focus = -1;
      for (int i = 0; i < count; ++i)
        if (lv->items[static_cast<size_t>(i)].state & LVIS_FOCUSED) focus = i;
      int next = focus;
      switch (wParam) {
        case VK_UP: next = std::max(0, focus - 1); break;
        case VK_DOWN: next = std::min(count - 1, focus + 1); break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        case VK_SPACE:
          if (focus >= 0 && (lv->exStyle & LVS_EX_CHECKBOXES)) {
            const UINT image = (lv->items[static_cast<size_t>(focus)].state & LVIS_STATEIMAGEMASK) >> 12;
            ChangeState(hwnd, *lv, focus, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
          }
          return 0;
        default: return 0;
      }
      // Covers the empty list, where Home and Up give 0 and End and Down give -1, and a move at
      // either end that leads nowhere.
      if (next >= 0 && next < count && next != focus) {
        SelectOnly(hwnd, *lv, next);
        // Runs after the selection, to scroll only as far as needed to show the new item.
        SendMessageW(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(next), FALSE);
      }
      return 0;
    }
    // Reports the background as erased; Paint fills it itself, which avoids drawing it twice.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc, *lv);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace platform::user
