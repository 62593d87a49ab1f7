// The EDIT class: single-line and basic multi-line edits with a selection, typing (ES_NUMBER,
// ES_PASSWORD, ES_UPPERCASE/LOWERCASE, ES_READONLY, the text limit) and the notifications
// Windows sends: EN_UPDATE then EN_CHANGE after every change a person makes and after WM_SETTEXT
// of a single-line edit (not of a multi-line one, nor of a combo box's edit), EN_MAXTEXT when
// the limit refuses a character, EN_SETFOCUS and EN_KILLFOCUS.
#include "user/controls.h"

namespace platform::user {

namespace {

// The state is made on the first message that finds the window, so passwordChar and inCombo
// reflect the style and the parent at that moment. Returns null for an unknown handle. The cast
// relies on this class storing nothing but an EditState in control.
EditState* StateOf(HWND hwnd) {
  Window* w = LookupWindow(hwnd);
  if (!w) return nullptr;
  if (!w->control) {
    auto s = std::make_unique<EditState>();
    if (w->style & ES_PASSWORD) s->passwordChar = u'*';
    s->inCombo = w->parent && IsClass(w->parent, u"COMBOBOX");
    w->control = std::move(s);
  }
  return static_cast<EditState*>(w->control.get());
}

// The text lives in the Window, not in EditState, and the lookup is not tested for null, so call
// this after StateOf has found the window.
std::u16string& TextOf(HWND hwnd) { return LookupWindow(hwnd)->text; }

void Notify(HWND hwnd, WORD code) { NotifyParent(hwnd, code); }

// The modified flag is set before the parent hears of the change, so a handler that sends
// EM_GETMODIFY during EN_CHANGE gets true.
void Changed(HWND hwnd, EditState* s) {
  s->modified = true;
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

// Pulls both ends back into the text before they are used as offsets: with three characters, 5 and
// 2 become 3 and 2. Which end is the larger is left alone.
void Normalize(EditState* s, size_t length) {
  s->selStart = std::min(s->selStart, length);
  s->selEnd = std::min(s->selEnd, length);
}

// Replaces the selection with `text`, within the limit. False (nothing changed) when the limit
// leaves no room.
bool Replace(HWND hwnd, EditState* s, const std::u16string& text, bool byUser) {
  std::u16string& t = TextOf(hwnd);
  Normalize(s, t.size());
  size_t a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
  std::u16string insert = text;
  // The selected characters count as free, as they are about to go: ten characters with three
  // selected keep seven, so a limit of 8 leaves room for one. The comparison comes first because
  // the unsigned subtraction would wrap once the kept text is over the limit.
  size_t room = s->limit > t.size() - (b - a) ? s->limit - (t.size() - (b - a)) : 0;
  // Text from EM_REPLACESEL comes with byUser false and is not cut. A deletion passes an empty
  // string, which is not larger than a room of 0, so the limit does not refuse it.
  if (byUser && insert.size() > room) {
    insert.resize(room);
    if (insert.empty()) {
      Notify(hwnd, EN_MAXTEXT);
      return false;
    }
  }
  t.replace(a, b - a, insert);
  // The caret ends up behind the new text: "abcd" with 1 to 3 selected and X inserted becomes
  // "aXd" with the caret at 2.
  s->selStart = s->selEnd = a + insert.size();
  return true;
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState* s = StateOf(hwnd);
  if (!s) return 0;
  DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  switch (msg) {
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (style & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      std::u16string& t = TextOf(hwnd);
      t = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
      if (style & ES_UPPERCASE) t = ToUpper(t);
      s->selStart = s->selEnd = 0;
      s->modified = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (!(style & ES_MULTILINE) && !s->inCombo) {
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
      }
      return TRUE;
    }
    case EM_SETSEL: {
      size_t length = TextOf(hwnd).size();
      // Narrowing to INT first makes a 32-bit -1 (0xFFFFFFFF) negative even where WPARAM has 64
      // bits.
      LONG_PTR a = static_cast<LONG_PTR>(static_cast<INT>(wParam)), b = static_cast<LONG_PTR>(static_cast<INT>(lParam));
      if (a == -1) {
        s->selStart = s->selEnd;  // -1 as the start removes the selection
        return 0;
      }
      s->selStart = a < 0 ? length : std::min<size_t>(static_cast<size_t>(a), length);
      // A negative end means the end of the text, so 0 and -1 select everything; larger values are
      // cut to the length.
      s->selEnd = b < 0 ? length : std::min<size_t>(static_cast<size_t>(b), length);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(std::min(s->selStart, s->selEnd));
      DWORD b = static_cast<DWORD>(std::max(s->selStart, s->selEnd));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // Each half of the packed result has 16 bits, so a position such as 70000 gives -1 and the
      // caller has to use the pointers.
      return (a > 0xFFFF || b > 0xFFFF) ? -1 : MAKELRESULT(a, b);
    }
    case EM_REPLACESEL: {
      std::u16string text = lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
      if (Replace(hwnd, s, text, false)) Changed(hwnd, s);
      return 0;
    }
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. A lower limit leaves the present text as it is and holds
      // for later typing.
      s->limit = wParam ? static_cast<size_t>(wParam) : ((style & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(s->limit);
    case EM_GETMODIFY: return s->modified;
    case EM_SETMODIFY: s->modified = wParam != 0; return 0;
    case EM_SETPASSWORDCHAR:
      s->passwordChar = static_cast<WCHAR>(wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case EM_GETPASSWORDCHAR: return s->passwordChar;
    case EM_SETREADONLY: {
      Window* w = LookupWindow(hwnd);
      if (wParam) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      return TRUE;
    }
    case EM_CANUNDO: case EM_UNDO: case EM_EMPTYUNDOBUFFER: case EM_SCROLLCARET: return 0;
    case EM_GETLINECOUNT: {
      const std::u16string& t = TextOf(hwnd);
      return 1 + std::count(t.begin(), t.end(), u'\n');
    }
    case EM_LINEINDEX: {
      const std::u16string& t = TextOf(hwnd);
      LONG_PTR line = static_cast<INT>(wParam);
      if (line < 0) return 0;
      size_t pos = 0;
      for (LONG_PTR i = 0; i < line; ++i) {
        size_t n = t.find(u'\n', pos);
        if (n == std::u16string::npos) return -1;
        pos = n + 1;
      }
      return static_cast<LRESULT>(pos);
    }
    case EM_LINELENGTH: {
      const std::u16string& t = TextOf(hwnd);
      size_t pos = std::min<size_t>(static_cast<size_t>(wParam), t.size());
      // The search starts before pos, so a line feed at pos counts as the end of its own line. In
      // "ab", CR, LF, "cd", position 5 finds the line feed at 3, which gives start 4 and length 2.
      size_t start = t.rfind(u'\n', pos == 0 ? 0 : pos - 1);
      start = (start == std::u16string::npos || pos == 0) ? 0 : start + 1;
      size_t end = t.find_first_of(u"\r\n", start);
      return static_cast<LRESULT>((end == std::u16string::npos ? t.size() : end) - start);
    }
    case EM_GETLINE: {
      const std::u16string& t = TextOf(hwnd);
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out) return 0;
      // The caller puts the buffer's size in its first WORD, which has to be read before the copy
      // overwrites it.
      WORD max = *reinterpret_cast<WORD*>(out);
      size_t pos = 0;
      for (WPARAM i = 0; i < wParam; ++i) {
        size_t n = t.find(u'\n', pos);
        if (n == std::u16string::npos) return 0;
        pos = n + 1;
      }
      size_t end = t.find_first_of(u"\r\n", pos);
      std::u16string line = t.substr(pos, (end == std::u16string::npos ? t.size() : end) - pos);
      size_t n = std::min<size_t>(line.size(), max);
      std::copy(line.begin(), line.begin() + n, out);
      return static_cast<LRESULT>(n);  // not terminated, as on Windows
    }
    case WM_CHAR: {
      if (style & ES_READONLY) {
        MessageBeep(0);
        return 0;
      }
      WCHAR ch = static_cast<WCHAR>(wParam);
      if (ch == 0x08) {
        std::u16string& t = TextOf(hwnd);
        Normalize(s, t.size());
        // With nothing selected, Backspace selects the character before the caret and lets Replace
        // remove it: "abc" with the caret at 2 becomes "ac" with the caret at 1. At 0 there is
        // nothing to remove and no notification.
        if (s->selStart == s->selEnd) {
          if (s->selStart == 0) return 0;
          s->selStart -= 1;
        }
        Replace(hwnd, s, u"", true);
        Changed(hwnd, s);
        return 0;
      }
      if (ch == u'\r' || ch == u'\n') {
        if (!(style & ES_MULTILINE)) return 0;
        if (Replace(hwnd, s, u"\r\n", true)) Changed(hwnd, s);
        return 0;
      }
      if (ch < 0x20 && ch != u'\t') return 0;
      if (ch == u'\t' && !(style & ES_MULTILINE)) return 0;
      // A number edit refuses anything but digits.
      if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
        MessageBeep(0);
        return 0;
      }
      if (style & ES_UPPERCASE && ch >= u'a' && ch <= u'z') ch = static_cast<WCHAR>(ch - 32);
      if (style & ES_LOWERCASE && ch >= u'A' && ch <= u'Z') ch = static_cast<WCHAR>(ch + 32);
      // When the limit refuses the character, Replace has already sent EN_MAXTEXT and Changed is
      // skipped.
      if (Replace(hwnd, s, std::u16string(1, ch), true)) Changed(hwnd, s);
      return 0;
    }
    case WM_KEYDOWN: {
      std::u16string& t = TextOf(hwnd);
      Normalize(s, t.size());
      switch (wParam) {
        case VK_DELETE:
          if (style & ES_READONLY) return 0;
          if (s->selStart == s->selEnd) {
            if (s->selEnd >= t.size()) return 0;
            s->selEnd += 1;
          }
          Replace(hwnd, s, u"", true);
          Changed(hwnd, s);
          return 0;
        // The movement keys collapse the selection and count from selEnd; the test for 0 keeps the
        // unsigned position from wrapping.
        case VK_LEFT: s->selStart = s->selEnd = s->selEnd > 0 ? s->selEnd - 1 : 0; break;
        case VK_RIGHT: s->selStart = s->selEnd = std::min(s->selEnd + 1, t.size()); break;
        case VK_HOME: s->selStart = s->selEnd = 0; break;
        case VK_END: s->selStart = s->selEnd = t.size(); break;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      s->selStart = s->selEnd = TextOf(hwnd).size();
      return 0;
    case WM_LBUTTONUP:
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintEdit(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT: {
      Window* w = LookupWindow(hwnd);
      if (w) w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace platform::user
