// Property sheets: pages (CreatePropertySheetPageW, DestroyPropertySheetPage and their
// callbacks), and the sheet (PropertySheetW): a dialog with a tab control, OK, Cancel, Apply and
// Help, whose pages are child dialogs made when they are first shown. The notifications follow
// Windows' protocol:
//   switching pages   PSN_KILLACTIVE to the page left (TRUE in DWLP_MSGRESULT keeps it, and the
//                     focus stays where it is); the old page is hidden, the new one made when it
//                     is first shown, brought to the top (WM_CHILDACTIVATE), told PSN_SETACTIVE
//                     and shown;
//   Apply, OK         PSN_KILLACTIVE to the current page, then PSN_APPLY to every page made so
//                     far, in order (lParam TRUE for OK); PSNRET_INVALID brings the refusing page
//                     to the front, PSNRET_INVALID_NOCHANGEPAGE stays; Apply then tells the
//                     current page PSN_SETACTIVE again, OK closes the sheet (result 1);
//   Cancel, close     PSN_QUERYCANCEL to the current page (TRUE keeps the sheet), then PSN_RESET
//                     to every page made (lParam TRUE for the close box); the result is 0, also
//                     after an Apply;
// (the order and the results as a probe of the property sheet under Wine shows them)
//   end               the pages' windows go with the sheet, then every page is released
//                     (PSPCB_RELEASE) in order.
#include <algorithm>
#include <map>

#include "kernel/resources.h"
#include "commctrl.h"
#include "prsht.h"
#include "user/scripted_user.h"
#include "user/window.h"

// The page a program hands to a sheet: its own copy of the PROPSHEETPAGEW (dwSize bytes, so
// that data a program places behind the record comes along), which the page's WM_INITDIALOG
// receives as its lParam.
struct _PSP {
  // Must not be resized once the page is made: the callback and the page's dialog hold pointers
  // into it.
  std::vector<BYTE> bytes;
  std::u16string title;  // the page's own copy of a PSP_USETITLE text, as comctl32 keeps one
  PROPSHEETPAGEW* page() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

namespace platform::user {

namespace {

// A template given directly in memory comes without a size, so the parser gets this upper bound
// instead.
constexpr size_t kTemplateBound = 0x10000;
// The sheet's layout, in dialog units.
constexpr int kMargin = 7, kTabTop = 7, kTabHeader = 14, kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 6;

// The vectors pages, ownsPage, windows and changed run in parallel: one index means the same page
// in all four, and in the tab control. Adding or removing a page must change them together.
struct Sheet {
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  DWORD flags = 0;
  HWND owner = nullptr;
  std::u16string caption;
  PFNPROPSHEETCALLBACK callback = nullptr;
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<bool> ownsPage;      // made from PSH_PROPSHEETPAGE records: released by the sheet
  // An entry is null until its page is first shown. Code that goes through the pages has to skip
  // those.
  std::vector<HWND> windows;
  std::vector<bool> changed;
  // Stays -1 until a page has been activated, so it must be tested before it is used as an index.
  int current = -1;
  int start = 0;
  // Set by EndSheet to stop the modal loop; the window itself still exists at that point.
  bool ended = false;
  INT_PTR result = 0;              // 0 cancelled, 1 (or the restart flags) confirmed with OK
  int restart = 0;                 // ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM asked by a page
  RECT pageRect{};                 // where pages stand, in the sheet's client coordinates
  bool modeless = false;           // PSH_MODELESS: the sheet lives with its window
};

// Filled at WM_INITDIALOG and emptied at WM_NCDESTROY. The map does not own the sheets:
// PropertySheetW holds a modal one, and a modeless one is deleted with its window.
std::map<HWND, Sheet*> g_sheets;

Sheet* SheetOf(HWND hwnd) {
  auto it = g_sheets.find(hwnd);
  return it == g_sheets.end() ? nullptr : it->second;
}

std::u16string Resource(HINSTANCE instance, LPCWSTR text) {
  if (!text) return std::u16string();
  // The pointer is either real text or a small number naming a string resource, and only the
  // latter is loaded. Such a string is cut to what fits in the 256-character buffer.
  if (!IS_INTRESOURCE(text)) return text;
  WCHAR buf[256];
  int n = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buf, 256);
  return n > 0 ? std::u16string(buf, n) : std::u16string();
}

// The template bytes of a page, and their bound.
bool PageTemplate(PROPSHEETPAGEW* p, const void** data, size_t* size) {
  if (p->dwFlags & PSP_DLGINDIRECT) {
    *data = p->pResource;
    *size = kTemplateBound;
    return *data != nullptr;
  }
  // When the resource is missing, data and size are left unset, so callers must look at the result
  // before using them.
  HRSRC res = FindResourceW(p->hInstance, p->pszTemplate, RT_DIALOG);
  if (!res) return false;
  HGLOBAL loaded = LoadResource(p->hInstance, res);
  *data = loaded ? LockResource(loaded) : nullptr;
  *size = SizeofResource(p->hInstance, res);
  return *data != nullptr;
}

std::u16string PageTitle(HPROPSHEETPAGE h) {
  PROPSHEETPAGEW* p = h->page();
  // A title set by the program wins over the caption in the page's template. The template is read
  // directly, so a tab can be labelled before its page has a window.
  if (p->dwFlags & PSP_USETITLE) return Resource(p->hInstance, p->pszTitle);
  const void* data;
  size_t size;
  DialogTemplate t;
  if (PageTemplate(p, &data, &size) && ParseDialogTemplate(data, size, &t)) return t.title;
  return std::u16string();
}

LRESULT Notify(Sheet* s, int index, UINT code, LPARAM lParam) {
  HWND page = s->windows[index];
  // A page without a window answers 0, the same as a page that raises no objection.
  if (!page) return 0;
  PSHNOTIFY n{};
  n.hdr.hwndFrom = s->hwnd;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  // The record lives on this stack, which works because SendMessageW returns only after the page
  // has handled it.
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

bool MakePage(Sheet* s, int index) {
  if (s->windows[index]) return true;
  PROPSHEETPAGEW* p = s->pages[index]->page();
  // The page's callback can veto its creation by returning 0. As nothing is stored then, a later
  // attempt asks it again.
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback && !p->pfnCallback(nullptr, PSPCB_CREATE, p)) return false;
  const void* data;
  size_t size;
  if (!PageTemplate(p, &data, &size)) return false;
  // A page is a child dialog that takes part in the sheet's tabbing, whatever its template says.
  HWND page = CreateDialogFromTemplate(p->hInstance, data, size, s->hwnd, p->pfnDlgProc, reinterpret_cast<LPARAM>(p),
                                       false,
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_DISABLED | DS_MODALFRAME |
                                           WS_THICKFRAME,
                                       WS_CHILD | WS_TABSTOP | DS_3DLOOK | DS_CONTROL);
  if (!page) return false;
  // Stored only once the dialog exists, so while the page handles its own WM_INITDIALOG,
  // IndexOfWindow does not find it yet.
  s->windows[index] = page;
  // The page takes the area inside the tab control and starts at the bottom of the order; Activate
  // raises it when it is really shown.
  SetWindowPos(page, HWND_BOTTOM, s->pageRect.left, s->pageRect.top, s->pageRect.right - s->pageRect.left,
               s->pageRect.bottom - s->pageRect.top, SWP_NOACTIVATE);
  return true;
}

HWND Button(Sheet* s, int id) { return GetDlgItem(s->hwnd, id); }

void UpdateHelp(Sheet* s) {
  HWND help = Button(s, IDHELP);
  if (!help || s->current < 0) return;
  // Help follows the page in front, so it is set anew on each activation.
  EnableWindow(help, (s->pages[s->current]->page()->dwFlags & PSP_HASHELP) ? TRUE : FALSE);
}

// Asks the current page whether it may be left.
bool CanLeave(Sheet* s) {
  if (s->current < 0 || !s->windows[s->current]) return true;
  return Notify(s, s->current, PSN_KILLACTIVE, 0) == 0;
}

// Shows page `index` after the current one agreed to be left.
bool Activate(Sheet* s, int index, bool focusTab) {
  if (index < 0 || index >= static_cast<int>(s->pages.size())) return false;
  int old = s->current;
  // The old page is hidden before the new one is made. If making it fails, the old page is shown
  // again and stays current.
  if (old >= 0 && old != index && s->windows[old]) ShowWindow(s->windows[old], SW_HIDE);
  if (!MakePage(s, index)) {
    if (old >= 0 && old != index && s->windows[old]) ShowWindow(s->windows[old], SW_SHOW);
    return false;
  }
  // Set before the page is notified, so that a handler of PSN_SETACTIVE asking for the current
  // page gets the new one.
  s->current = index;
  HWND page = s->windows[index];
  SetWindowPos(page, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Comes before the page is shown, so it can fill its controls while still invisible.
  Notify(s, index, PSN_SETACTIVE, 0);
  ShowWindow(page, SW_SHOW);
  // Brings the tab in step when the change came from the program and not from a click.
  if (s->tab) SendMessageW(s->tab, TCM_SETCURSEL, index, 0);
  UpdateHelp(s);
  // After a click the focus stays on the tabs. Otherwise it moves to the page's first control only
  // if it is outside the sheet or on the sheet window itself; a control inside the sheet keeps it.
  HWND focus = GetFocus();
  if (focusTab && s->tab) SetFocus(s->tab);
  else if (!focus || (focus != s->hwnd && !IsChild(s->hwnd, focus)) || focus == s->hwnd)
    if (HWND first = GetNextDlgTabItem(page, nullptr, FALSE)) SetFocus(first);
  if (ScriptedUser* user = CurrentScript()) user->PageShown(s->hwnd, PageTitle(s->pages[index]));
  return true;
}

bool SetCurSel(Sheet* s, int index, bool byUser) {
  if (index < 0 || index >= static_cast<int>(s->pages.size())) return false;
  // Choosing the page already in front succeeds without any notification.
  if (index == s->current) return true;
  if (!CanLeave(s)) return false;
  return Activate(s, index, byUser);
}

// Only marks the sheet as ended and hides it. Destroying the window is left to the code that runs
// the loop, so handlers still on the stack can go on using the sheet.
void EndSheet(Sheet* s, INT_PTR result) {
  s->ended = true;
  s->result = result;
  // The owner is enabled before the sheet disappears, so that it can take the activation; a
  // disabled window could not, and another program's window might come to the front.
  if (s->owner && IsWindow(s->owner)) EnableWindow(s->owner, TRUE);
  if (GetWindowLongW(s->hwnd, GWL_STYLE) & WS_VISIBLE)
    SetWindowPos(s->hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // An empty message gives a loop waiting for input a reason to wake and notice that the sheet has
  // ended.
  PostMessageW(s->hwnd, WM_NULL, 0, 0);
}

bool Apply(Sheet* s, bool ok) {
  if (!CanLeave(s)) return false;
  // Pages ahead of a refusing one have already applied their settings. If the second of three
  // refuses, the first is done, the third is not asked, and the changed marks stay as they are.
  for (int i = 0; i < static_cast<int>(s->pages.size()); ++i) {
    if (!s->windows[i]) continue;
    LRESULT r = Notify(s, i, PSN_APPLY, ok ? TRUE : FALSE);
    if (r == PSNRET_INVALID) {
      // The current page has already agreed to be left at the top of this method, so the refusing
      // page is activated without asking again.
      if (i != s->current) Activate(s, i, false);
      return false;
    }
    if (r == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  std::fill(s->changed.begin(), s->changed.end(), false);
  if (HWND apply = Button(s, IDC_APPLY_BUTTON)) EnableWindow(apply, FALSE);
  // Makes up for the PSN_KILLACTIVE sent above, since the page stays in front after Apply. After
  // OK the sheet closes, so nothing is sent.
  if (!ok && s->current >= 0) Notify(s, s->current, PSN_SETACTIVE, 0);
  return true;
}

void Cancel(Sheet* s, bool closeBox) {
  if (s->current >= 0 && s->windows[s->current] && Notify(s, s->current, PSN_QUERYCANCEL, 0)) return;
  for (int i = 0; i < static_cast<int>(s->pages.size()); ++i)
    if (s->windows[i]) Notify(s, i, PSN_RESET, closeBox ? TRUE : FALSE);
  EndSheet(s, 0);
}

int IndexOfWindow(Sheet* s, HWND page) {
  for (size_t i = 0; i < s->windows.size(); ++i)
    if (s->windows[i] == page) return static_cast<int>(i);
  return -1;
}

int IndexOfPage(Sheet* s, HPROPSHEETPAGE page) {
  for (size_t i = 0; i < s->pages.size(); ++i)
    if (s->pages[i] == page) return static_cast<int>(i);
  return -1;
}

void AddTab(Sheet* s, int index) {
  if (!s->tab) return;
  // The text must outlive the message below, as the item only points to it.
  std::u16string title = PageTitle(s->pages[index]);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = title.data();
  item.cchTextMax = static_cast<int>(title.size());
  SendMessageW(s->tab, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
}

INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Sheet* s = SheetOf(hwnd);
  if (msg == WM_INITDIALOG) {
    s = reinterpret_cast<Sheet*>(lParam);
    s->hwnd = hwnd;
    // Registered before the callback and the first page run, so that messages they send to the
    // sheet already find it.
    g_sheets[hwnd] = s;
    s->tab = GetDlgItem(hwnd, IDC_TABCONTROL);
    // The tabs go in before the display area is measured, because the room they take is part of
    // that calculation.
    for (size_t i = 0; i < s->pages.size(); ++i) AddTab(s, static_cast<int>(i));
    if (s->tab) {
      RECT r;
      GetClientRect(s->tab, &r);
      // With FALSE the control's whole rectangle is turned into the area left for pages. The
      // mapping below then moves it from the tab's coordinates to the sheet's.
      SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
      MapWindowPoints(s->tab, hwnd, reinterpret_cast<POINT*>(&r), 2);
      s->pageRect = r;
    }
    std::u16string title = s->caption;
    if (s->flags & PSH_PROPTITLE) title += u" Properties";
    SetWindowTextW(hwnd, title.c_str());
    if (HWND apply = Button(s, IDC_APPLY_BUTTON)) EnableWindow(apply, FALSE);
    // The program's callback sees the caption and buttons ready, but no page exists yet.
    if (s->callback && (s->flags & PSH_USECALLBACK)) s->callback(hwnd, PSCB_INITIALIZED, 0);
    // The wanted start is forced into range: with three pages, 7 becomes 2 and -1 becomes 0. With
    // no pages it is 0, which Activate refuses.
    if (!Activate(s, std::clamp(s->start, 0, std::max(0, static_cast<int>(s->pages.size()) - 1)), false)) {
      // If the start page cannot be made, the first page that can be made is shown instead.
      for (int i = 0; i < static_cast<int>(s->pages.size()); ++i)
        if (Activate(s, i, false)) break;
    }
    return FALSE;  // the page placed the focus
  }
  // Messages that arrive before WM_INITDIALOG have no sheet yet and get the default handling.
  if (!s) return FALSE;
  // A dialog procedure returns only whether it handled the message. The real answer goes into
  // DWLP_MSGRESULT, from where the sender receives it.
  auto answer = [&](LRESULT r) {
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, r);
    return TRUE;
  };
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // If a page asked for a restart, its flags replace the plain 1 as the result.
          if (Apply(s, true)) EndSheet(s, s->restart ? s->restart : 1);
          return TRUE;
        case IDCANCEL:
          Cancel(s, false);
          return TRUE;
        case IDC_APPLY_BUTTON:
          Apply(s, false);
          return TRUE;
        case IDHELP:
          if (s->current >= 0) Notify(s, s->current, PSN_HELP, 0);
          return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are used by the system and must be masked off: 0xF063 still
      // means SC_CLOSE, 0xF060.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        HWND cancel = Button(s, IDCANCEL);
        // Once PSM_CANCELTOCLOSE has disabled Cancel, the close box does nothing either. The
        // message still counts as handled, so the default does not close the window.
        if (!cancel || IsWindowEnabled(cancel)) Cancel(s, true);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<NMHDR*>(lParam);
      if (!n || n->hwndFrom != s->tab) return FALSE;
      // Here TRUE forbids the change, the reverse of what CanLeave returns.
      if (n->code == TCN_SELCHANGING) return answer(CanLeave(s) ? FALSE : TRUE);
      if (n->code == TCN_SELCHANGE) {
        int index = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
        // The page being left has already agreed during TCN_SELCHANGING, so it is not asked a
        // second time.
        Activate(s, index, true);
        return answer(0);
      }
      return FALSE;
    }
    case PSM_CHANGED: {
      int i = IndexOfWindow(s, reinterpret_cast<HWND>(wParam));
      // A window that is not a known page marks nothing, yet Apply is still enabled.
      if (i >= 0) s->changed[i] = true;
      if (HWND apply = Button(s, IDC_APPLY_BUTTON)) EnableWindow(apply, TRUE);
      return answer(TRUE);
    }
    case PSM_UNCHANGED: {
      int i = IndexOfWindow(s, reinterpret_cast<HWND>(wParam));
      if (i >= 0) s->changed[i] = false;
      // Apply goes grey only when no page is left with changes. With pages 0 and 2 changed, taking
      // back page 0 leaves it enabled.
      if (std::none_of(s->changed.begin(), s->changed.end(), [](bool b) { return b; }))
        if (HWND apply = Button(s, IDC_APPLY_BUTTON)) EnableWindow(apply, FALSE);
      return answer(TRUE);
    }
    case PSM_QUERYSIBLINGS:
      for (HWND page : s->windows) {
        if (!page) continue;
        LRESULT r = SendMessageW(page, PSM_QUERYSIBLINGS, wParam, lParam);
        // The first page to answer with something other than 0 ends the round, and pages not yet
        // made are not asked.
        if (r) return answer(r);
      }
      return answer(0);
    case PSM_SETCURSEL: {
      // A page handle in lParam takes precedence over the index in wParam.
      int index = lParam ? IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
      return answer(SetCurSel(s, index, false) ? TRUE : FALSE);
    }
    // The template pointers themselves are compared. That suits numeric resource ids; a template
    // named by text matches only through the very same pointer.
    case PSM_SETCURSELID:
      for (size_t i = 0; i < s->pages.size(); ++i)
        if (s->pages[i]->page()->pszTemplate == reinterpret_cast<LPCWSTR>(lParam))
          return answer(SetCurSel(s, static_cast<int>(i), false) ? TRUE : FALSE);
      return answer(FALSE);
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = Button(s, IDCANCEL)) EnableWindow(cancel, FALSE);
      if (HWND ok = Button(s, IDOK)) SetWindowTextW(ok, u"Close");
      return answer(0);
    case PSM_RESTARTWINDOWS:
      s->restart |= ID_PSRESTARTWINDOWS;
      return answer(0);
    case PSM_REBOOTSYSTEM:
      // The reboot flag includes the restart bit, so a sheet asked for both returns the reboot
      // value on OK.
      s->restart |= ID_PSREBOOTSYSTEM;
      return answer(0);
    case PSM_APPLY:
      return answer(Apply(s, false) ? TRUE : FALSE);
    case PSM_PRESSBUTTON: {
      // Indexed by the PSBTN_ numbers, so 3 presses OK and 6 Help. The zeros are wizard buttons,
      // which this sheet does not have; they are ignored like numbers beyond the table.
      static const int kIds[] = {0, 0, 0, IDOK, IDC_APPLY_BUTTON, IDCANCEL, IDHELP};
      // The press is posted, not sent, so the page that asked for it finishes its own handler
      // before the sheet applies or closes.
      if (wParam < sizeof(kIds) / sizeof(kIds[0]) && kIds[wParam])
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(kIds[wParam], BN_CLICKED), reinterpret_cast<LPARAM>(Button(s, kIds[wParam])));
      return answer(0);
    }
    case PSM_GETCURRENTPAGEHWND:
      return answer(reinterpret_cast<LRESULT>(s->current >= 0 ? s->windows[s->current] : nullptr));
    case PSM_GETTABCONTROL:
      return answer(reinterpret_cast<LRESULT>(s->tab));
    case PSM_ISDIALOGMESSAGE:
      return answer(IsDialogMessageW(hwnd, reinterpret_cast<LPMSG>(lParam)));
    case PSM_INDEXTOHWND:
      return answer(wParam < s->windows.size() ? reinterpret_cast<LRESULT>(s->windows[wParam]) : 0);
    case PSM_HWNDTOINDEX:
      return answer(IndexOfWindow(s, reinterpret_cast<HWND>(wParam)));
    case PSM_INDEXTOPAGE:
      return answer(wParam < s->pages.size() ? reinterpret_cast<LRESULT>(s->pages[wParam]) : 0);
    case PSM_PAGETOINDEX:
      return answer(IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)));
    case PSM_INDEXTOID:
      return answer(wParam < s->pages.size() ? reinterpret_cast<LRESULT>(s->pages[wParam]->page()->pszTemplate) : 0);
    case PSM_IDTOINDEX:
      for (size_t i = 0; i < s->pages.size(); ++i)
        if (s->pages[i]->page()->pszTemplate == reinterpret_cast<LPCWSTR>(lParam)) return answer(static_cast<LRESULT>(i));
      return answer(-1);
    case PSM_GETRESULT:
      // Before the sheet has ended the answer is -1, which keeps "still open" apart from 0 for
      // cancelled.
      return answer(s->ended ? s->result : -1);
    case PSM_SETTITLEW: {
      std::u16string title = Resource(nullptr, reinterpret_cast<LPCWSTR>(lParam));
      if (wParam & PSH_PROPTITLE) title += u" Properties";
      SetWindowTextW(hwnd, title.c_str());
      return answer(0);
    }
    case PSM_ADDPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      if (!page) return answer(FALSE);
      // The sheet takes over the page and will release it. All four vectors grow before AddTab
      // runs, and the null window means the page is made when first shown.
      s->pages.push_back(page);
      s->ownsPage.push_back(true);
      s->windows.push_back(nullptr);
      s->changed.push_back(false);
      AddTab(s, static_cast<int>(s->pages.size()) - 1);
      return answer(TRUE);
    }
    case PSM_REMOVEPAGE: {
      int index = lParam ? IndexOfPage(s, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->pages.size())) return answer(FALSE);
      // Another page comes forward first, without the current one being asked: the next, or the
      // one before when the last is removed. Of pages 0 to 2, removing 2 shows 1.
      if (index == s->current) {
        int other = index + 1 < static_cast<int>(s->pages.size()) ? index + 1 : index - 1;
        if (other >= 0) Activate(s, other, false);
      }
      // The window goes before the page is released, because its dialog was given a pointer into
      // the page's record.
      if (s->windows[index]) DestroyWindow(s->windows[index]);
      if (s->ownsPage[index]) DestroyPropertySheetPage(s->pages[index]);
      s->pages.erase(s->pages.begin() + index);
      s->ownsPage.erase(s->ownsPage.begin() + index);
      s->windows.erase(s->windows.begin() + index);
      s->changed.erase(s->changed.begin() + index);
      // Later pages move down by one, and the current index with them. Removing page 1 while it is
      // current first activates 2, which then becomes 1.
      if (s->current > index) --s->current;
      if (s->tab) SendMessageW(s->tab, TCM_DELETEITEM, index, 0);
      return answer(TRUE);
    }
    case WM_NCDESTROY:
      // This is the last message the window gets, so from here on the handle no longer leads to a
      // sheet.
      g_sheets.erase(hwnd);
      if (s->modeless) {
        // A modeless sheet is ended by destroying it: its pages are released with it.
        for (size_t i = 0; i < s->pages.size(); ++i)
          if (s->ownsPage[i]) DestroyPropertySheetPage(s->pages[i]);
        // Nothing may use the sheet after this. A modal sheet skips it, since PropertySheetW still
        // needs the result and the pages.
        delete s;
      }
      return FALSE;
  }
  return FALSE;
}

// The sheet's own template: a tab control over the pages and the buttons beneath, in the
// dialog font of Windows' sheets, sized to the largest page.
std::vector<BYTE> SheetTemplate(int pageCx, int pageCy, DWORD flags) {
  std::vector<BYTE> t;
  // Values are written low byte first, as the template format wants: 0x1234 becomes 34 12.
  auto word = [&](WORD v) { t.push_back(v & 0xFF), t.push_back(v >> 8); };
  auto dword = [&](DWORD v) { word(v & 0xFFFF), word(v >> 16); };
  auto text = [&](const char16_t* s) {
    for (; *s; ++s) word(*s);
    word(0);
  };
  auto align = [&] {
    while (t.size() % 4) t.push_back(0);
  };
  const bool apply = !(flags & PSH_NOAPPLYNOW), help = (flags & PSH_HASHELP) != 0;
  // The tab control surrounds the page with its header and a small border: the default page of 212
  // by 188 gives 220 by 210.
  const int tabCx = pageCx + 8, tabCy = pageCy + kTabHeader + 8;
  // Must agree with the buttons added at the end, since this number also goes into the template's
  // item count.
  const int buttons = 2 + (apply ? 1 : 0) + (help ? 1 : 0);
  // Wide enough for both the tabs and the row of buttons. With the default page and three buttons
  // that is the larger of 234 and 175, so 234; the buttons stand at 224 and the height is 245.
  const int cx = std::max(tabCx + 2 * kMargin, buttons * (kButtonWidth + kButtonGap) + kMargin);
  const int by = kTabTop + tabCy + kMargin;
  const int cy = by + kButtonHeight + kMargin;
  // A version of 1 followed by 0xFFFF marks the extended template format, which decides the order
  // of all fields after it.
  word(1), word(0xFFFF), dword(0), dword(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
  dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_3DLOOK | WS_CLIPCHILDREN);
  word(static_cast<WORD>(1 + buttons)), word(0), word(0), word(static_cast<WORD>(cx)), word(static_cast<WORD>(cy));
  // No menu, the standard dialog class and no title; the caption is set at WM_INITDIALOG.
  word(0), word(0), text(u"");
  // Size, weight, italic, character set and face name. The parser expects them only because
  // DS_SETFONT is in the style above.
  word(8), word(FW_NORMAL), t.push_back(0), t.push_back(1), text(u"MS Shell Dlg");
  auto item = [&](DWORD style, int x, int y, int w, int h, WORD id, const char16_t* cls, const char16_t* title) {
    // Each item must begin on a 4-byte boundary, and the texts of the one before can end anywhere.
    align();
    dword(0), dword(0), dword(style | WS_CHILD | WS_VISIBLE);
    word(static_cast<WORD>(x)), word(static_cast<WORD>(y)), word(static_cast<WORD>(w)), word(static_cast<WORD>(h));
    dword(id);
    text(cls);
    text(title);
    word(0);
  };
  item(WS_TABSTOP | WS_GROUP | WS_CLIPSIBLINGS, kMargin, kTabTop, cx - 2 * kMargin, tabCy, IDC_TABCONTROL,
       u"SysTabControl32", u"");
  // The row of buttons ends at the right margin. At a width of 234 with three buttons it starts at
  // 65, then 121 and 177, and the last ends at 227, which is 234 less the margin of 7.
  int x = cx - kMargin - buttons * kButtonWidth - (buttons - 1) * kButtonGap;
  auto button = [&](WORD id, const char16_t* caption, bool def) {
    item(WS_TABSTOP | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x, by, kButtonWidth, kButtonHeight, id, u"Button", caption);
    x += kButtonWidth + kButtonGap;
  };
  button(IDOK, u"OK", true);
  button(IDCANCEL, u"Cancel", false);
  if (apply) button(IDC_APPLY_BUTTON, u"&Apply", false);
  if (help) button(IDHELP, u"Help", false);
  return t;
}

}  // namespace

bool IsPropertySheet(HWND hwnd) { return SheetOf(hwnd) != nullptr; }

bool SheetUserSelectPage(HWND hwnd, int index, const std::u16string& title, std::string* why) {
  Sheet* s = SheetOf(hwnd);
  if (!s) {
    *why = "the front window is not a property sheet";
    return false;
  }
  // A negative index means the page is sought by title. If several pages share the title, the last
  // of them is taken.
  if (index < 0)
    for (size_t i = 0; i < s->pages.size(); ++i)
      if (PageTitle(s->pages[i]) == title) index = static_cast<int>(i);
  if (index < 0 || index >= static_cast<int>(s->pages.size())) {
    *why = "the sheet has no such page";
    return false;
  }
  // A person could not click hidden or disabled tabs, so the script may not either.
  if (!s->tab || !IsReallyVisible(s->tab) || !IsReallyEnabled(s->tab)) {
    *why = "the sheet's tabs cannot be clicked";
    return false;
  }
  // A click on the tab: a page that refuses to be left keeps the sheet (and the focus) as it is.
  SetCurSel(s, index, true);
  return true;
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) {
  if (!psp || psp->dwSize < PROPSHEETPAGEW_V1_SIZE || psp->dwSize > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* page = new _PSP;
  // Never smaller than the full record, and zeroed first: fields that a shorter, older record
  // lacks then read as 0.
  page->bytes.assign(std::max<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)), 0);
  memcpy(page->bytes.data(), psp, psp->dwSize);
  PROPSHEETPAGEW* p = page->page();
  // The caller's title text may be gone once the page is made (a buffer on its stack).
  if ((p->dwFlags & PSP_USETITLE) && p->pszTitle != nullptr && !IS_INTRESOURCE(p->pszTitle)) {
    page->title = p->pszTitle;
    // The copied record must point to the page's own text, which stays in place because the page
    // itself is never moved.
    p->pszTitle = page->title.c_str();
  }
  // The callback gets the finished copy, not the caller's record. DestroyPropertySheetPage later
  // balances this with PSPCB_RELEASE.
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_ADDREF, p);
  return page;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  if (!page) return FALSE;
  PROPSHEETPAGEW* p = page->page();
  // The callback runs while the record still exists, as it may want to free data reached through
  // it.
  if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(nullptr, PSPCB_RELEASE, p);
  delete page;
  return TRUE;
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
  EnsureSystemClasses();
  InitCommonControls();
  if (!header || header->dwSize < PROPSHEETHEADERW_V1_SIZE || header->nPages > 100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto sheet = std::make_unique<Sheet>();
  Sheet* s = sheet.get();
  s->flags = header->dwFlags;
  s->caption = Resource(header->hInstance, header->pszCaption);
  s->callback = header->pfnCallback;
  if (header->dwFlags & PSH_PROPSHEETPAGE) {
    const BYTE* at = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; at && i < header->nPages; ++i) {
      auto* p = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
      HPROPSHEETPAGE h = CreatePropertySheetPageW(p);
      // A bad record ends the list, since its size cannot be relied on to find the next; the pages
      // made so far are kept.
      if (!h) break;
      s->pages.push_back(h);
      s->ownsPage.push_back(true);
      // The step is the record's own size, so data placed behind each record is passed over
      // correctly.
      at += p->dwSize;
    }
  } else {
    for (UINT i = 0; header->phpage && i < header->nPages; ++i)
      if (header->phpage[i]) {
        // Null handles are left out, so later pages move up: {A, null, B} gives A index 0 and B
        // index 1.
        s->pages.push_back(header->phpage[i]);
        s->ownsPage.push_back(true);
      }
  }
  s->windows.assign(s->pages.size(), nullptr);
  s->changed.assign(s->pages.size(), false);
  if (header->dwFlags & PSH_USEPSTARTPAGE) {
    // Without a matching title the start stays at 0, and with several the last one counts.
    for (size_t i = 0; i < s->pages.size(); ++i)
      if (PageTitle(s->pages[i]) == Resource(header->hInstance, header->pStartPage)) s->start = static_cast<int>(i);
  } else {
    s->start = static_cast<int>(header->nStartPage);
  }

  // The sheet is as large as its largest page.
  int pageCx = 212, pageCy = 188;
  for (HPROPSHEETPAGE h : s->pages) {
    const void* data;
    size_t size;
    platform::DialogTemplate t;
    if (PageTemplate(h->page(), &data, &size) && platform::ParseDialogTemplate(data, size, &t)) {
      pageCx = std::max<int>(pageCx, t.cx);
      pageCy = std::max<int>(pageCy, t.cy);
    }
  }
  std::vector<BYTE> tmpl = SheetTemplate(pageCx, pageCy, s->flags);
  bool modeless = (s->flags & PSH_MODELESS) != 0;
  // The parent given may be a control inside a window, but it is the top-level window that must be
  // disabled while the sheet is modal.
  s->owner = header->hwndParent ? GetAncestor(header->hwndParent, GA_ROOT) : nullptr;
  bool disabledOwner = false;
  if (!modeless && s->owner && IsWindowEnabled(s->owner)) {
    EnableWindow(s->owner, FALSE);
    disabledOwner = true;
  }
  // The start page is already made during this call, because SheetProc activates it at
  // WM_INITDIALOG. The sheet's fields must therefore be complete by now.
  HWND hwnd = CreateDialogFromTemplate(header->hInstance, tmpl.data(), tmpl.size(), header->hwndParent, SheetProc,
                                       reinterpret_cast<LPARAM>(s), !modeless);
  if (!hwnd) {
    // The owner is enabled again only if this call disabled it.
    if (disabledOwner) EnableWindow(s->owner, TRUE);
    for (size_t i = 0; i < s->pages.size(); ++i)
      if (s->ownsPage[i]) DestroyPropertySheetPage(s->pages[i]);
    return -1;
  }
  if (modeless) {
    // Set only after creation has succeeded. Until then the local pointer owns the sheet, and
    // WM_NCDESTROY must not delete it as well.
    s->modeless = true;
    ShowWindow(hwnd, SW_SHOW);
    sheet.release();  // lives with its window; its pages are released with it
    return reinterpret_cast<INT_PTR>(hwnd);
  }
  // The loop runs until a button or a message sets the ended flag. The second function lets the
  // loop end the sheet itself, with -1 as the result.
  RunModalLoop(hwnd, [&] { return s->ended; }, [&] { EndSheet(s, -1); });
  INT_PTR result = s->ended ? s->result : -1;
  std::vector<HPROPSHEETPAGE> pages = s->pages;
  std::vector<bool> owns = s->ownsPage;
  // The windows go first, because the page dialogs may still read their records while they are
  // being destroyed; only then are the pages released.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  for (size_t i = 0; i < pages.size(); ++i)
    if (owns[i]) DestroyPropertySheetPage(pages[i]);
  if (disabledOwner && IsWindow(s->owner)) EnableWindow(s->owner, TRUE);
  return result;
}

}  // extern "C"
