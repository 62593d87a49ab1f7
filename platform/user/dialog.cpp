// The dialog manager: dialogs built from DLGTEMPLATEEX and DLGTEMPLATE resources (or templates in
// memory), the default dialog procedure, modal loops, keyboard navigation (Tab, arrows, Enter,
// Esc), dialog units and the dialog-item helpers.
#include <algorithm>

#include "kernel/resources.h"
#include "user/window.h"

namespace platform::user {

// Dialog base units of a font (dialog_font.cpp): the average width of the alphabet and the
// character height, in pixels, as Windows measures them.
void MeasureDialogFont(HFONT font, int* baseX, int* baseY);
HFONT CreateDialogFont(const DialogTemplate& t);

namespace {

// The built-in classes of the template's ordinal class field.
LPCWSTR OrdinalClass(WORD ordinal) {
  // An ordinal outside this table gives null, and CreateDialogFromTemplate then leaves that
  // control out and goes on with the next one.
  switch (ordinal) {
    case 0x0080: return u"Button";
    case 0x0081: return u"Edit";
    case 0x0082: return u"Static";
    case 0x0083: return u"ListBox";
    case 0x0084: return u"ScrollBar";
    case 0x0085: return u"ComboBox";
  }
  return nullptr;
}

// Null for a dead handle and also for a window that carries no dialog state.
// CreateDialogFromTemplate attaches the state only once CreateWindowExW has returned, so messages
// sent during creation find none, and callers have to check.
DialogState* StateOf(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  return w && w->dialog ? w->dialog.get() : nullptr;
}

// Every control a dialog's keyboard reaches, in tab order: the children in z-order, looking
// into child dialogs (WS_EX_CONTROLPARENT) instead of stopping at them.
void CollectControls(HWND parent, std::vector<HWND>* out) {
  Window* p = LookupWindow(parent);
  if (!p) return;
  for (HWND c : p->children) {
    Window* w = LookupWindow(c);
    if (!w) continue;
    if ((w->exStyle & WS_EX_CONTROLPARENT) && !w->children.empty()) {
      // A hidden or disabled container drops out with everything in it. Other controls are listed
      // whatever their state, so the navigation functions still have to filter with Reachable.
      if ((w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) CollectControls(c, out);
      continue;
    }
    out->push_back(c);
  }
}

bool Reachable(HWND hwnd) { return IsReallyVisible(hwnd) && IsReallyEnabled(hwnd); }

// Focus moves the way WM_NEXTDLGCTL moves it: an edit that gets the focus by the keyboard has
// its text selected; a push button that gets it becomes the default button.
void SetDialogFocus(HWND dlg, HWND control) {
  if (!control) return;
  // The control's own answer decides, not its class name, so anything that reports DLGC_HASSETSEL
  // gets its text selected. 0 to -1 selects the whole text.
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  (void)dlg;
}

// Leaves defId alone and only moves the default look. With defId 1, focus on push button 2 gives
// the look to 2; focus on an edit afterwards gives it back to 1.
void UpdateDefaultButton(HWND dlg, HWND focus) {
  DialogState* d = StateOf(dlg);
  if (!d) return;
  UINT code = focus ? static_cast<UINT>(SendMessageW(focus, WM_GETDLGCODE, 0, 0)) : 0;
  std::vector<HWND> all;
  CollectControls(dlg, &all);
  HWND target = nullptr;
  // A focused push button is the target whether or not it has the default look yet. Any other
  // focus, or none, falls back to the button named by defId, which may be null.
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) target = focus;
  else target = GetDlgItem(dlg, d->defId);
  for (HWND c : all) {
    UINT cc = static_cast<UINT>(SendMessageW(c, WM_GETDLGCODE, 0, 0));
    // Only buttons whose look has to change get a message. With a null target every default button
    // in the list becomes a plain one.
    if ((cc & DLGC_DEFPUSHBUTTON) && c != target) SendMessageW(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if ((cc & DLGC_UNDEFPUSHBUTTON) && c == target) SendMessageW(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
}

}  // namespace

// Builds the window hidden, attaches its state and procedure, creates the controls, sends
// WM_INITDIALOG and only then sets the focus and shows it. The messages sent on the way run
// application code that can destroy the window, hence the repeated IsWindow checks.
HWND CreateDialogFromTemplate(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc,
                              LPARAM param, bool modal, DWORD styleOff, DWORD styleOn) {
  EnsureSystemClasses();
  DialogTemplate t;
  if (!data || !ParseDialogTemplate(data, size, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Bits are cleared before others are set, so a bit present in both masks ends up set.
  t.style = (t.style & ~styleOff) | styleOn;
  HFONT font = nullptr;
  int baseX = 0, baseY = 0;
  if (t.hasFont) font = CreateDialogFont(t);
  if (font) {
    MeasureDialogFont(font, &baseX, &baseY);
  } else {
    // Taken when the template names no font and also when its font could not be created; the width
    // is in the low word and the height in the high word.
    LONG units = GetDialogBaseUnits();
    baseX = LOWORD(units);
    baseY = HIWORD(units);
  }
  // Horizontal units are quarters of the base width, vertical ones eighths of the base height.
  // MulDiv rounds to the nearest pixel: with a base width of 6, 7 units are 42 / 4 = 10.5, which
  // becomes 11.
  auto toX = [&](int v) { return MulDiv(v, baseX, 4); };
  auto toY = [&](int v) { return MulDiv(v, baseY, 8); };

  DWORD style = t.style;
  if (style & DS_CONTROL) {
    // A dialog inside another one (a property page): a child that takes part in tabbing.
    style &= ~(WS_CAPTION | WS_SYSMENU | WS_POPUP);
    style |= WS_CHILD;
  }
  DWORD exStyle = t.exStyle;
  // This style is what makes CollectControls look inside the page, so that Tab in the outer dialog
  // reaches its controls.
  if (style & DS_CONTROL) exStyle |= WS_EX_CONTROLPARENT;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;

  // The template gives the client area; the window adds its frame and caption.
  Window probe;
  // The outer size must be known before the real window exists, so a local Window carries just the
  // two styles into NonClientInsets.
  probe.style = style;
  probe.exStyle = exStyle;
  RECT nc = NonClientInsets(probe);
  // With a base width of 8, a template width of 200 is 400 pixels of client area; insets of 3 on
  // each side make the window 406 wide.
  int cx = toX(t.cx) + nc.left + nc.right;
  int cy = toY(t.cy) + nc.top + nc.bottom;
  int x = toX(t.x), y = toY(t.y);
  if (style & WS_CHILD) {
    // Placed in the parent's client area as it stands.
  } else if (style & DS_CENTER) {
    RECT area;
    GetWindowRect(parent ? parent : GetDesktopWindow(), &area);
    // Centred over the parent's whole window, or over the desktop without a parent. In an area
    // from 0 to 1024, a dialog 400 wide starts at (1024 - 400) / 2 = 312.
    x = area.left + (area.right - area.left - cx) / 2;
    y = area.top + (area.bottom - area.top - cy) / 2;
  } else if (parent && !(style & DS_ABSALIGN)) {
    // The template's position counts from the parent's client area, while a window that is not a
    // child is placed in screen coordinates. DS_ABSALIGN skips this shift and takes the position
    // as a screen position.
    POINT o = ClientOrigin(parent);
    x += o.x;
    y += o.y;
  }

  LPCWSTR cls = u"#32770";
  // Owns the class name that `cls` may point into, so it has to live until CreateWindowExW has
  // returned.
  std::u16string clsName;
  if (t.windowClass.isOrdinal) cls = MAKEINTRESOURCEW(t.windowClass.ordinal);
  else if (!t.windowClass.text.empty()) cls = (clsName = t.windowClass.text).c_str();

  HWND owner = parent;
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has run; the end of this function shows it.
  HWND hwnd = CreateWindowExW(exStyle, cls, t.title.c_str(), style & ~WS_VISIBLE, x, y, cx, cy, owner, nullptr,
                              instance, nullptr);
  if (!hwnd) {
    // Until the window exists the font belongs to this function. Afterwards the DialogState holds
    // it, with ownsFont set.
    if (font) DeleteObject(font);
    return nullptr;
  }
  Window* w = LookupWindow(hwnd);
  w->dialog = std::make_unique<DialogState>();
  w->dialog->baseX = baseX;
  w->dialog->baseY = baseY;
  w->dialog->font = font;
  w->dialog->ownsFont = font != nullptr;
  w->dialog->modal = modal;
  // From here on the dialog procedure sees messages, starting with the WM_SETFONT below. A window
  // class with fewer than DLGWINDOWEXTRA extra bytes has no slot for the procedure and runs on the
  // defaults alone.
  if (w->extra.size() >= DLGWINDOWEXTRA) SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (font) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);

  for (const DialogItem& item : t.items) {
    LPCWSTR itemClass = nullptr;
    std::u16string itemClassName;
    if (item.windowClass.isOrdinal) itemClass = OrdinalClass(item.windowClass.ordinal);
    else itemClass = (itemClassName = item.windowClass.text).c_str();
    if (!itemClass) continue;
    // An ordinal title names a resource (a static's icon or bitmap): passed as 0xFFFF and the id.
    std::u16string title = item.title.isOrdinal ? std::u16string{char16_t(0xFFFF), char16_t(item.title.ordinal)}
                                                : item.title.text;
    std::vector<BYTE> creation;
    LPVOID createParam = nullptr;
    if (!item.creationData.empty()) {
      // The control receives a leading WORD that counts itself as well: 6 bytes of data are
      // preceded by the value 8. The buffer is local to this round of the loop, so the pointer is
      // good only while the control is being created.
      WORD n = static_cast<WORD>(item.creationData.size() + sizeof(WORD));
      creation.resize(n);
      memcpy(creation.data(), &n, sizeof n);
      memcpy(creation.data() + sizeof n, item.creationData.data(), item.creationData.size());
      createParam = creation.data();
    }
    // An item is always made a child of the dialog, even when its template asks for a popup.
    DWORD itemStyle = (item.style | WS_CHILD) & ~WS_POPUP;
    DWORD itemExStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
    // Edits and lists framed with WS_BORDER get the sunken 3-D edge of Windows' dialogs.
    std::u16string upper = ToUpper(itemClassName.empty() ? std::u16string(itemClass) : itemClassName);
    // The class name was put in upper case first, and comes from either the ordinal table or the
    // template's text, so both spellings of a class are treated alike.
    if ((itemStyle & WS_BORDER) && (upper == u"EDIT" || upper == u"LISTBOX")) {
      itemStyle &= ~WS_BORDER;
      itemExStyle |= WS_EX_CLIENTEDGE;
    }
    HWND c = CreateWindowExW(itemExStyle, itemClass, title.c_str(), itemStyle, toX(item.x), toY(item.y), toX(item.cx),
                             toY(item.cy), hwnd, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)),
                             instance, createParam);
    if (!c) {
      // One control that cannot be created takes the whole dialog down, unless DS_NOFAILCREATE
      // allows it to be missing.
      if (!(t.style & DS_NOFAILCREATE)) {
        DestroyWindow(hwnd);
        return nullptr;
      }
      continue;
    }
    if (Window* cw = LookupWindow(c)) cw->helpId = item.helpId;
    if (font) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // If several controls report themselves as the default button, the last one in template order
    // sets defId.
    if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
      if (DialogState* d = StateOf(hwnd)) d->defId = static_cast<WORD>(item.id);
  }
  if (!IsWindow(hwnd)) return nullptr;

  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  // FALSE from the dialog procedure means that it has placed the focus itself, so nothing is
  // moved. A DS_CONTROL page without WS_VISIBLE does not take the focus either, whatever the
  // procedure answers.
  if (SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(hwnd) &&
      (!(t.style & DS_CONTROL) || (t.style & WS_VISIBLE))) {
    // TRUE asks for the default focus: the first tab stop, found again as WM_INITDIALOG may have
    // changed the controls.
    if (HWND focus = GetNextDlgTabItem(hwnd, nullptr, FALSE)) SetDialogFocus(hwnd, focus);
  }
  // The live style is read again because the procedure may already have shown the window during
  // WM_INITDIALOG.
  if (IsWindow(hwnd) && (t.style & WS_VISIBLE) && !(GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE))
    ShowWindow(hwnd, SW_SHOWNORMAL);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Runs the modal loop of `hwnd` until EndDialog, or until it is destroyed. The scripted user acts
// whenever every message is handled; with nothing left to do, the window is closed as a person
// would close it, and when even that does not end it, given up with -1.
INT_PTR RunModalLoop(HWND hwnd, const std::function<bool()>& ended, const std::function<void()>& giveUp) {
  // Every way out of the loop below is a break or its own condition, so PopModal at the end always
  // matches this call.
  PushModal(hwnd);
  int idle = 0;
  while (IsWindow(hwnd) && !ended()) {
    if (!PumpMessages(hwnd)) break;
    // Handling the messages may have ended or destroyed the window, and the steps below must not
    // act on it then.
    if (!IsWindow(hwnd) || ended()) break;
    // A modal window that is still hidden would leave nobody able to end it, so it is shown here;
    // the round then starts again to handle the messages this causes.
    if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE)) {
      ShowWindow(hwnd, SW_SHOWNORMAL);
      continue;
    }
    if (FireDueTimers() > 0) continue;
    if (RunNextScriptStep(hwnd)) {
      // The count covers only idle rounds in a row, so a script step that did something earns the
      // window a fresh attempt at closing.
      idle = 0;
      continue;
    }
    if (ScriptHasFailed()) {
      giveUp();
      break;
    }
    // The first idle round asks the window to close and goes back to the pump, because DefDlgProcW
    // answers WM_CLOSE by posting the Cancel command rather than running it at once. A second idle
    // round in a row means that this did not help.
    if (++idle == 1) {
      SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
      giveUp();
      break;
    }
  }
  PopModal(hwnd);
  // The value carries no result: DoModal reads that from the DialogState, where its giveUp
  // callback stores -1 through EndDialog.
  return 0;
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDlgProcW(hwnd, msg, wParam, lParam);
}

}  // namespace platform::user

using namespace platform::user;

namespace {

INT_PTR DoModal(HINSTANCE instance, const void* data, size_t size, HWND parent, DLGPROC proc, LPARAM param) {
  // The parent may be a control or a child window; it is the top-level window around it that gets
  // disabled.
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  bool disabledOwner = false;
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    // Remembers that this call disabled the owner. Both the failure path and the end of the
    // function enable it again only in that case.
    disabledOwner = true;
  }
  HWND hwnd = CreateDialogFromTemplate(instance, data, size, parent, proc, param, true);
  if (!hwnd) {
    if (disabledOwner) EnableWindow(owner, TRUE);
    return -1;
  }
  // The state is looked up by handle on each check instead of being kept as a pointer, since it
  // goes away with the window. A missing state counts as ended.
  RunModalLoop(
      hwnd, [&] { DialogState* d = StateOf(hwnd); return !d || d->ended; },
      [&] { EndDialog(hwnd, -1); });
  // Stays -1 when the window was destroyed without EndDialog, as no state is left to read a result
  // from.
  INT_PTR result = -1;
  if (DialogState* d = StateOf(hwnd)) result = d->ended ? d->result : -1;
  // EndDialog only marks and hides the dialog, so it is destroyed here, after its result has been
  // read.
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return result;
}

// The size of a template a caller passes by address: it has none, so the reads are bounded by
// the template's own counts; a template is at most this long.
constexpr size_t kTemplateBound = 0x10000;

// Returns false for a resource that is not there and for one that cannot be loaded; the callers
// report both with the same error.
bool LoadTemplate(HINSTANCE instance, LPCWSTR name, const void** data, size_t* size) {
  HRSRC res = FindResourceW(instance, name, RT_DIALOG);
  if (!res) return false;
  HGLOBAL loaded = LoadResource(instance, res);
  *data = loaded ? LockResource(loaded) : nullptr;
  *size = SizeofResource(instance, res);
  return *data != nullptr;
}

}  // namespace

extern "C" {

// The dialog procedure sees each message first. If it answers 0, the defaults below apply;
// otherwise its answer, or the value it left in DWLP_MSGRESULT, is returned.
LRESULT WINAPI DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = LookupWindow(hwnd);
  if (!w) return 0;
  DLGPROC proc = w->extra.size() >= DLGWINDOWEXTRA
                     ? reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC))
                     : nullptr;
  // Cleared before each call, or a value stored for an earlier message would be returned for this
  // one.
  if (w->extra.size() >= DLGWINDOWEXTRA) SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
  INT_PTR result = proc ? proc(hwnd, msg, wParam, lParam) : 0;
  // The procedure may have destroyed its own window, after which neither the state nor the window
  // data can be read.
  if (!IsWindow(hwnd)) return result;
  if (!result) {
    DialogState* d = StateOf(hwnd);
    switch (msg) {
      case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The window is asked through its own procedure, so the application can choose the
        // background brush. The default handler is the fallback when that gives none.
        HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (brush) {
          RECT r;
          GetClientRect(hwnd, &r);
          FillWithBrush(dc, r, brush);
        }
        return 1;
      }
      case WM_CLOSE: {
        // The close box acts as the Cancel button, when there is none or it is enabled.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        // Posted, so the command runs after WM_CLOSE has returned. A disabled Cancel button makes
        // the close box do nothing.
        if (!cancel || IsWindowEnabled(cancel))
          PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
      }
      case WM_SETFOCUS: {
        // The remembered control may have been destroyed or moved elsewhere while the dialog was
        // inactive; the first tab stop takes its place then.
        HWND target = d && d->savedFocus && IsWindow(d->savedFocus) && IsChild(hwnd, d->savedFocus)
                          ? d->savedFocus
                          : GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (target) SetDialogFocus(hwnd, target);
        return 0;
      }
      case WM_ACTIVATE:
        if (d && LOWORD(wParam) == WA_INACTIVE) {
          HWND focus = GetFocus();
          // Focus is remembered only if it lies inside this dialog; WM_SETFOCUS puts it back
          // later.
          if (focus && IsChild(hwnd, focus)) d->savedFocus = focus;
        }
        return 0;
      case DM_GETDEFID:
        if (d) {
          HWND def = GetDlgItem(hwnd, d->defId);
          // A nonzero id is reported even when no control has it. With defId 0 and no control 0
          // the answer is 0, and IsDialogMessageW then falls back to IDOK.
          if (def || d->defId) return MAKELRESULT(d->defId, DC_HASDEFID);
        }
        return 0;
      case DM_SETDEFID:
        if (d) {
          d->defId = static_cast<WORD>(wParam);
          // The new default button is passed as though it had the focus, so a push button with
          // this id gets the default look at once, wherever the real focus is.
          UpdateDefaultButton(hwnd, GetDlgItem(hwnd, d->defId));
        }
        return TRUE;
      case WM_NEXTDLGCTL: {
        // The meaning of wParam depends on lParam: with lParam set it is the handle of the control
        // to go to, otherwise a direction from the current focus, where nonzero means backwards.
        HWND target = lParam ? reinterpret_cast<HWND>(wParam)
                             : GetNextDlgTabItem(hwnd, GetFocus(), wParam ? TRUE : FALSE);
        if (target) {
          SetDialogFocus(hwnd, target);
          UpdateDefaultButton(hwnd, target);
        }
        return 0;
      }
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d ? d->font : nullptr);
      case WM_SETFONT:
        if (d) d->font = reinterpret_cast<HFONT>(wParam);
        return 0;
      case WM_NCDESTROY:
        if (d && d->ownsFont && d->font) {
          DeleteObject(d->font);
          d->font = nullptr;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
      case WM_INITDIALOG:
        return 0;
      default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  }
  // Only a nonzero answer gets this far, since every case above returns. For these messages that
  // answer is itself the return value, such as a brush or a compare result.
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return result;
  }
  // For any other message the procedure's answer only says "handled". To return 5 it stores 5
  // under DWLP_MSGRESULT and answers TRUE.
  return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
  return DoModal(instance, tmpl, kTemplateBound, parent, proc, param);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const void* data;
  size_t size;
  if (!LoadTemplate(instance, name, &data, &size)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return DoModal(instance, data, size, parent, proc, param);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND parent, DLGPROC proc,
                                       LPARAM param) {
  // Passing false for `modal` keeps EndDialog from enabling the owner, which was never disabled on
  // this path.
  return CreateDialogFromTemplate(instance, tmpl, kTemplateBound, parent, proc, param, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  const void* data;
  size_t size;
  if (!LoadTemplate(instance, name, &data, &size)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateDialogFromTemplate(instance, data, size, parent, proc, param, false);
}

// Does not destroy the window: it records the result, hides the dialog and leaves the rest to the
// loop in DoModal. It fails for a window without dialog state.
BOOL WINAPI EndDialog(HWND hwnd, INT_PTR result) {
  DialogState* d = StateOf(hwnd);
  if (!d) return FALSE;
  d->result = result;
  d->ended = true;
  // The owner is enabled again before the dialog goes, so that it can take the activation.
  HWND owner = GetWindow(hwnd, GW_OWNER);
  if (owner && d->modal) EnableWindow(owner, TRUE);
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // This message does nothing in itself; it brings the modal loop round to its check of `ended`.
  PostMessageW(hwnd, WM_NULL, 0, 0);
  return TRUE;
}

// TRUE means that the message is finished with, including when it was merely dispatched at the
// end, so the caller must not dispatch it again. FALSE means that it belongs to a window outside
// this dialog.
BOOL WINAPI IsDialogMessageW(HWND dlg, LPMSG msg) {
  if (!msg || !dlg || !IsWindow(dlg)) return FALSE;
  if (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd)) return FALSE;
  HWND target = msg->hwnd;
  if (msg->message == WM_KEYDOWN) {
    // The control is shown the very message, so it can claim a single key with DLGC_WANTMESSAGE. A
    // claimed key skips the navigation and is dispatched normally.
    UINT code = static_cast<UINT>(SendMessageW(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
    if (!(code & DLGC_WANTMESSAGE)) {
      switch (msg->wParam) {
        case VK_TAB:
          if (!(code & DLGC_WANTTAB)) {
            // The high bit of GetKeyState means that the key is down, so Shift+Tab passes 1 and
            // moves backwards.
            SendMessageW(dlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
            return TRUE;
          }
          break;
        case VK_RIGHT:
        case VK_DOWN:
        case VK_LEFT:
        case VK_UP:
          if (!(code & DLGC_WANTARROWS)) {
            bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dlg, target, previous ? TRUE : FALSE);
            // GetNextDlgGroupItem gives back the same control when the group has no other
            // reachable one. The arrow key is used up even so.
            if (next && next != target) {
              SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
              // Arrowing onto an automatic radio button selects it.
              if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
                if ((GetWindowLongW(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                  SendMessageW(next, BM_CLICK, 0, 0);
            }
            return TRUE;
          }
          break;
        case VK_ESCAPE:
          // The command goes out even if the dialog has no Cancel button; lParam is null then.
          SendMessageW(dlg, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
          return TRUE;
        case VK_RETURN: {
          if (code & DLGC_DEFPUSHBUTTON) {
            // The focused push button is the one Enter presses.
            SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                         reinterpret_cast<LPARAM>(target));
            return TRUE;
          }
          LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
          WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
          HWND button = GetDlgItem(dlg, id);
          // A disabled default button swallows Enter without a command, while an id that no
          // control has still sends one.
          if (!button || IsWindowEnabled(button))
            SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

// Uses the same factors as the creation of the controls. At base units of 8 by 16, the rectangle
// 7, 7, 57, 21 becomes 14, 14, 114, 42.
BOOL WINAPI MapDialogRect(HWND dlg, LPRECT r) {
  DialogState* d = StateOf(dlg);
  if (!d || !r) return FALSE;
  r->left = MulDiv(r->left, d->baseX, 4);
  r->right = MulDiv(r->right, d->baseX, 4);
  r->top = MulDiv(r->top, d->baseY, 8);
  r->bottom = MulDiv(r->bottom, d->baseY, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) { return MAKELONG(8, 16); }

// Searches direct children only, first for an id equal to the whole 16-bit value, then for one
// that agrees in its low word. With children 0x10001 and 1, in that order, asking for 1 finds the
// second; a child created with id -1 is found by the second pass.
HWND WINAPI GetDlgItem(HWND dlg, int id) {
  Window* w = LookupWindow(dlg);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* cw = LookupWindow(c);
    if (cw && static_cast<int>(static_cast<WORD>(cw->id)) == static_cast<int>(static_cast<WORD>(id)) &&
        cw->id == static_cast<LONG_PTR>(static_cast<WORD>(id)))
      return c;
  }
  for (HWND c : w->children) {
    Window* cw = LookupWindow(c);
    if (cw && static_cast<WORD>(cw->id) == static_cast<WORD>(id)) return c;
  }
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  // The id is reported for child windows only; any other window gives 0.
  return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextW(c, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR text, int max) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) {
    // The buffer is emptied even when the control is missing, so the caller does not read old
    // contents.
    if (text && max > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c, text, max));
}

BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  std::u16string s;
  bool negative = isSigned && static_cast<int>(value) < 0;
  // Widened to 64 bits before the sign is turned, as the lowest int has no positive counterpart in
  // 32 bits. 0xFFFFFFFB is written as -5 when signed and as 4294967291 when not.
  unsigned long long v = negative ? static_cast<unsigned long long>(-static_cast<long long>(static_cast<int>(value))) : value;
  // Digits come out last first and go in at the front; testing at the end lets 0 produce one
  // digit.
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  if (negative) s.insert(s.begin(), u'-');
  return SetDlgItemTextW(dlg, id, s.c_str());
}

// 0 is both a valid number and the answer on failure, and only `translated` tells them apart; it
// stays FALSE until the whole text has been accepted.
UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WCHAR buf[64];
  if (!GetDlgItem(dlg, id)) return 0;
  GetDlgItemTextW(dlg, id, buf, 64);
  const WCHAR* p = buf;
  while (*p == u' ') ++p;
  bool negative = false;
  // A sign is skipped only for signed reads, so "-5" read as unsigned fails at the digit test
  // below.
  if (isSigned && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
  if (*p < u'0' || *p > u'9') return 0;
  unsigned long long v = 0;
  while (*p >= u'0' && *p <= u'9') {
    v = v * 10 + (*p++ - u'0');
    // Checked after every digit, so `v` stays far below the 64-bit limit however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == u' ') ++p;
  // Spaces may surround the number but nothing else may follow it: " 12 " gives 12 and "12a"
  // fails.
  if (*p) return 0;
  if (isSigned) {
    long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    // The signed range is checked after the sign is applied: -2147483648 is accepted and
    // 2147483648 is not.
    if (s < INT32_MIN || s > INT32_MAX) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(static_cast<int>(s));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int check) {
  Window* w = LookupWindow(dlg);
  if (!w) return FALSE;
  // A copy, because the messages sent in the loop run window procedures that may change the list
  // of children.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    int id = GetDlgCtrlID(c);
    // Every control in the id range is set or cleared, so a `check` outside the range clears them
    // all.
    if (id >= first && id <= last) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

HWND WINAPI GetNextDlgTabItem(HWND dlg, HWND control, BOOL previous) {
  std::vector<HWND> all;
  CollectControls(dlg, &all);
  std::vector<HWND> stops;
  for (HWND c : all)
    if ((GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && Reachable(c)) stops.push_back(c);
  // With no reachable tab stop the caller gets its own control back, which is null if it passed
  // null.
  if (stops.empty()) return control;
  if (!control || std::find(all.begin(), all.end(), control) == all.end())
    return previous ? stops.back() : stops.front();
  // Walk the whole list from the control, so that a control that is not a tab stop itself still
  // finds its neighbours.
  auto pos = std::find(all.begin(), all.end(), control) - all.begin();
  size_t n = all.size();
  for (size_t step = 1; step <= n; ++step) {
    // Adding n first keeps the unsigned index from going below zero: from position 0 of 4, one
    // step back is (0 + 4 - 1) % 4 = 3. The last step, n, comes back to the control itself.
    size_t i = previous ? (pos + n - step) % n : (pos + step) % n;
    HWND c = all[i];
    if ((GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && Reachable(c)) return c;
  }
  return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dlg, HWND control, BOOL previous) {
  std::vector<HWND> all;
  CollectControls(dlg, &all);
  auto it = std::find(all.begin(), all.end(), control);
  if (it == all.end()) return control;
  // The group: from the last WS_GROUP control at or before this one, to the next WS_GROUP.
  size_t pos = it - all.begin();
  // If no control up to this one has WS_GROUP, the group starts at the first control in the list.
  size_t start = pos;
  while (start > 0 && !(GetWindowLongW(all[start], GWL_STYLE) & WS_GROUP)) --start;
  size_t end = pos + 1;
  while (end < all.size() && !(GetWindowLongW(all[end], GWL_STYLE) & WS_GROUP)) ++end;
  size_t n = end - start;
  for (size_t step = 1; step < n; ++step) {
    // Wraps inside the group: in a group at positions 3 to 5, one step back from 3 is 3 + (0 + 3 -
    // 1) % 3 = 5. WS_TABSTOP plays no part here, only whether the control is visible and enabled.
    size_t i = start + (previous ? (pos - start + n - step) % n : (pos - start + step) % n);
    if (Reachable(all[i])) return all[i];
  }
  return control;
}

}  // extern "C"
