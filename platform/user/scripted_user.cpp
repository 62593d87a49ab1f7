// The scripted user: the script format, the steps a person takes, and the answers of message
// boxes and common dialogs.
#include "user/scripted_user.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "user/controls.h"

namespace platform::user {

namespace {

// The script in force on this thread, or null when there is none. ScriptScope sets and restores
// it, and the free functions further down and MessageBoxExW pass their questions on to it. It is
// thread-local, so a message box raised on another thread does not take a step from this script.
thread_local ScriptedUser* t_script = nullptr;
// Boxes that came while no script was in force on this thread, kept until
// TakeUnscriptedMessageBoxes empties the list.
thread_local std::vector<MessageBoxRecord> t_unscripted;
// The modifier keys the scripted user holds down. GetKeyState reports them, so they are set just
// before the messages of a key or press step go out and cleared after, or later steps would seem
// to have the key held.
thread_local bool t_shift = false;
thread_local bool t_alt = false;
thread_local bool t_ctrl = false;

// Decodes by the lead byte, which gives the length n and the first bits; each following byte adds
// six more. For the bytes C3 A9, the lead gives 3 and n = 2, and (3 << 6) | 0x29 is U+00E9.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    // A sequence cut short by the end of the string ends the conversion; what was decoded before
    // it is kept.
    if (i + n > s.size()) break;
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    // Code points past the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, which
    // gives D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string ToUtf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // A high surrogate is joined with the unit after it, and ++i consumes that unit: D83D DE00
    // becomes 0x10000 + 0xF400 + 0x200 = U+1F600. One that ends the string has no partner and is
    // encoded by itself as three bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) out += static_cast<char>(0xC0 | (cp >> 6)), out += static_cast<char>(0x80 | (cp & 0x3F));
    else if (cp < 0x10000)
      out += static_cast<char>(0xE0 | (cp >> 12)), out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
          out += static_cast<char>(0x80 | (cp & 0x3F));
    else
      out += static_cast<char>(0xF0 | (cp >> 18)), out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Splits a script line into words; a quoted word keeps its blanks. `quoted` says which were.
bool SplitLine(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted) {
  // Both vectors grow together, so words and quoted share their indexes. The line type 12 "a b"
  // gives the words type, 12 and a b, with the flags false, false, true.
  size_t i = 0;
  while (i < line.size()) {
    // The carriage return counts as a blank because ParseFile reads in binary and getline cuts
    // only at the newline, so CRLF scripts would otherwise end their last word with it.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      std::string w;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '\\' && i < line.size()) {
          w += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          w += c;
        }
      }
      // The line ended inside a quoted word. Words found before it are already in the vectors, so
      // the caller must not use them after false.
      if (!closed) return false;
      words->push_back(w);
      quoted->push_back(true);
    } else {
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      // An unquoted word runs to the next blank; a quote in the middle of it is an ordinary
      // character.
      words->push_back(line.substr(i, j - i));
      quoted->push_back(false);
      i = j;
    }
  }
  return true;
}

// Takes the string only if all of it is a decimal number: for 12x, strtol stops at the x and the
// call fails. On failure *out keeps its value, which lets Parse try a number first and then read
// the same word as a name.
bool ParseNumber(const std::string& s, int* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 10);
  if (*end || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// Drops the & that marks a mnemonic and turns && into one &, so "&Save && E&xit" becomes "Save &
// Exit". Callers pass both sides of a comparison through it, so a script may write a caption with
// or without the marks.
std::u16string WithoutMnemonic(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&') {
      if (i + 1 < s.size() && s[i + 1] == u'&') out += s[++i];
      continue;
    }
    out += s[i];
  }
  return out;
}

// Gives the text of a step for the log and for failure messages, close to how a script would write
// it: a pick on control 5 of item 3 reads pick 5 3.
std::string Describe(const ScriptStep& step) {
  // Indexed by the numeric value of ScriptStep::Kind, so the names must stay in the order of that
  // enum, and a new kind needs its name at the same place.
  static const char* const kNames[] = {"page", "click", "type", "pick", "dblclick", "track", "scroll", "key",
                                       "answer", "file", "color", "dismiss", "wait", "paint", "close", "rclick", "hover",
                                       "menu", "press", "release"};
  std::string s = kNames[static_cast<int>(step.kind)];
  if (step.id >= 0) s += " " + std::to_string(step.id);
  if (!step.caption.empty()) s += " \"" + ToUtf8(step.caption) + "\"";
  if (!step.text.empty()) s += " \"" + ToUtf8(step.text) + "\"";
  if (step.number >= 0 && step.kind != ScriptStep::Kind::kPage) s += " " + std::to_string(step.number);
  return s;
}

// The controls of the front window a person can see, the visible ones first.
void CollectAll(HWND parent, std::vector<HWND>* out) {
  // Walks depth first, a window before its own children, in the order of the children lists.
  // FindControl takes the first visible match, so this order decides between two controls that
  // both fit. Hidden windows are collected too, and an unknown handle adds nothing.
  Window* w = LookupWindow(parent);
  if (!w) return;
  for (HWND c : w->children) {
    out->push_back(c);
    CollectAll(c, out);
  }
}

// The result of a search: either a window, or a null hwnd with the reason in why.
struct Found {
  HWND hwnd = nullptr;
  std::string why;
};

// Finds the control a step names, by id when the step has one and otherwise by caption. The first
// visible match wins, so a hidden control with the same id does not get in the way. A hidden match
// is remembered only to tell "is hidden" from "is not in the window" in the message.
Found FindControl(HWND modal, const ScriptStep& step) {
  std::vector<HWND> all;
  CollectAll(modal, &all);
  HWND hidden = nullptr;
  for (HWND c : all) {
    bool match = step.id >= 0 ? GetDlgCtrlID(c) == step.id
                              : WithoutMnemonic(LookupWindow(c)->text) == WithoutMnemonic(step.caption);
    if (!match) continue;
    if (IsReallyVisible(c)) return Found{c, ""};
    if (!hidden) hidden = c;
  }
  Found f;
  std::string name = step.id >= 0 ? "control " + std::to_string(step.id) : "control \"" + ToUtf8(step.caption) + "\"";
  f.why = hidden ? name + " is hidden" : name + " is not in the window";
  return f;
}

// Refuses a disabled control, because messages sent straight to it would reach its handlers
// although a person's click would not. The text in why is set only when the result is false.
bool Usable(HWND c, const ScriptStep& step, std::string* why) {
  if (!IsReallyEnabled(c)) {
    *why = (step.id >= 0 ? "control " + std::to_string(step.id) : "control \"" + ToUtf8(step.caption) + "\"") +
           " is disabled";
    return false;
  }
  return true;
}

// The middle of the client area in client coordinates. A client rectangle starts at 0,0, so right
// and bottom are its width and height: 80 by 20 gives the point 40,10.
LPARAM Center(HWND c) {
  RECT r;
  GetClientRect(c, &r);
  return MAKELPARAM(r.right / 2, r.bottom / 2);
}

// Sends what a real click produces, in that order: activation, button down, button up, and for a
// double click a second press that arrives as WM_LBUTTONDBLCLK. All are sent, not posted, so the
// handlers have run by the time this returns.
void MouseClick(HWND c, LPARAM at, bool dbl = false) {
  SendMessageW(c, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(GetAncestor(c, GA_ROOT)), 0);
  SendMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(c, WM_LBUTTONUP, 0, at);
  if (dbl) {
    SendMessageW(c, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(c, WM_LBUTTONUP, 0, at);
  }
}

struct KeyName {
  const char16_t* name;
  WPARAM vk;
};
// Key names are lower case and compared exactly. Parse checks a script's names against this table,
// and Execute looks them up again because the Key builder adds a step without checking it.
constexpr KeyName kKeys[] = {
    {u"tab", VK_TAB},     {u"enter", VK_RETURN}, {u"esc", VK_ESCAPE},   {u"space", VK_SPACE},
    {u"up", VK_UP},       {u"down", VK_DOWN},    {u"left", VK_LEFT},    {u"right", VK_RIGHT},
    {u"home", VK_HOME},   {u"end", VK_END},      {u"delete", VK_DELETE}, {u"backspace", VK_BACK},
    {u"f1", VK_F1},       {u"f4", VK_F4},        {u"pageup", VK_PRIOR}, {u"pagedown", VK_NEXT},
};

// Presses a key on the focused window as the keyboard would: the dialog manager sees it first.
void PressKey(HWND modal, WPARAM vk, bool shift, bool alt) {
  // Keys go to the focused window only if it is the front window or inside it; otherwise the front
  // window itself gets them.
  HWND target = GetFocus();
  if (!target || (target != modal && !IsChild(modal, target))) target = modal;
  // Set before the first message, since handlers ask GetKeyState while they handle it: Tab with
  // shift held moves backwards in a dialog.
  t_shift = shift;
  t_alt = alt;
  MSG down{target, WM_KEYDOWN, vk, 1, GetTickCount(), {0, 0}};
  IsDialogMessageW(modal, &down);
  // What the key down posted is handled before the key comes up.
  PumpMessages(modal);
  // The focus is read again because the key down may have moved it, as Tab does, or destroyed the
  // window. The key up belongs to whichever window has the focus now.
  HWND now = GetFocus();
  if (now && IsWindow(now)) {
    // The key data of a release: repeat count 1, with the top two bits set for "was down" and "is
    // going up".
    MSG up{now, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u), GetTickCount(), {0, 0}};
    // Enter or Esc may have closed the front window. Without it there is no dialog to translate
    // the message, so it goes straight to the window.
    if (IsWindow(modal)) IsDialogMessageW(modal, &up);
    else DispatchMessageW(&up);
  }
  t_shift = t_alt = false;
}

struct AnswerName {
  const char16_t* name;
  int id;
};
// The words an unquoted answer may use, with the id each stands for. A quoted answer is compared
// with the button's caption instead.
constexpr AnswerName kAnswers[] = {{u"ok", IDOK},       {u"cancel", IDCANCEL}, {u"abort", IDABORT},
                                   {u"retry", IDRETRY}, {u"ignore", IDIGNORE}, {u"yes", IDYES},
                                   {u"no", IDNO},       {u"tryagain", IDTRYAGAIN}, {u"continue", IDCONTINUE}};

// The buttons of each MB_TYPEMASK value, with their captions.
struct BoxButton {
  int id;
  const char16_t* caption;
};
// The order is the order on the box, and MessageBoxExW uses the default button's number as an
// index into it. Any type not listed, MB_OK among them, gets a single OK, so the result is never
// empty.
std::vector<BoxButton> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"Abort"}, {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"Try Again"}, {IDCONTINUE, u"Continue"}};
  }
  return {{IDOK, u"OK"}};
}

}  // namespace

bool ScriptHasFailed() { return t_script && t_script->failed(); }

// False means that no step was carried out to its end: there is no script, it has run out, it
// failed before, or this step failed. ScriptHasFailed tells failure from the rest.
bool RunNextScriptStep(HWND modal) { return t_script && t_script->RunStep(modal); }

ScriptedUser* CurrentScript() { return t_script; }

// Scopes can be nested: each remembers the script it replaced and puts it back. They must
// therefore end in reverse order, on the thread that made them, and the user must outlive its
// scope because only its address is kept.
ScriptScope::ScriptScope(ScriptedUser& user) : previous_(t_script) { t_script = &user; }
ScriptScope::~ScriptScope() { t_script = previous_; }

std::vector<MessageBoxRecord> TakeUnscriptedMessageBoxes() {
  std::vector<MessageBoxRecord> out;
  // Swapping with an empty vector clears the list, so each box is reported once.
  out.swap(t_unscripted);
  return out;
}

bool TakeCommonDialogAnswer(const char* kind, std::u16string* file, COLORREF* color) {
  if (!t_script) return false;
  return t_script->AnswerCommonDialog(kind, file, color);
}

bool TakePopupMenuAnswer(const std::vector<PopupMenuItem>& items, UINT* chosen) {
  *chosen = 0;
  // With no script the result is false. A script that cancels the menu gives true with *chosen at
  // 0, so callers must look at both values.
  if (!t_script) return false;
  return t_script->AnswerPopupMenu(items, chosen);
}

// ---- parsing ----

bool ScriptedUser::ParseFile(const std::string& hostPath, std::string* error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read the script " + hostPath;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), error);
}

// Reads one step per line and appends it to steps_. The first bad line stops it with false, and
// the steps read before that line stay in steps_.
bool ScriptedUser::Parse(const std::string& utf8, std::string* error) {
  std::istringstream in(utf8);
  std::string line;
  int number = 0;
  // Always returns false, so that a check can report and leave in one statement. The line number
  // is captured by reference and is the one being read.
  auto bad = [&](const std::string& why) {
    if (error) *error = "script line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    std::vector<std::string> w;
    std::vector<bool> q;
    if (!SplitLine(line, &w, &q)) return bad("a text is not closed");
    // Empty lines and lines starting with an unquoted # are skipped but still counted, so reported
    // numbers match the file. w[0][0] exists here because an unquoted word has at least one
    // character.
    if (w.empty() || (!q[0] && w[0][0] == '#')) continue;
    ScriptStep step;
    step.line = number;
    const std::string& verb = w[0];
    // A control named by a number or by a quoted caption.
    auto target = [&](size_t i) {
      // Fails when the word is missing, so the checks that call target(1) can run on a line with
      // just the verb.
      if (i >= w.size()) return false;
      // The quotes decide: 12 is the control with id 12, while "12" is a control whose caption is
      // 12.
      if (q[i]) {
        step.caption = FromUtf8(w[i]);
        return !step.caption.empty();
      }
      return ParseNumber(w[i], &step.id) && step.id >= 0;
    };
    if (verb == "page") {
      step.kind = ScriptStep::Kind::kPage;
      if (!target(1) || w.size() != 2) return bad("page takes a page number or a quoted title");
    } else if (verb == "click") {
      step.kind = ScriptStep::Kind::kClick;
      if (!target(1) || w.size() != 2) return bad("click takes a control id or a quoted caption");
    } else if (verb == "type") {
      step.kind = ScriptStep::Kind::kType;
      // The word count is tested before q[2], which would otherwise be read past the end.
      if (!target(1) || w.size() != 3 || !q[2]) return bad("type takes a control and a quoted text");
      step.text = FromUtf8(w[2]);
    } else if (verb == "pick" || verb == "dblclick") {
      step.kind = verb == "pick" ? ScriptStep::Kind::kPick : ScriptStep::Kind::kDoubleClick;
      if (!target(1) || w.size() != 3) return bad(verb + " takes a control and an item number or quoted text");
      // A quoted item is found by its text, an unquoted one by its position from 0, so "3" and 3
      // may be different items.
      if (q[2]) step.text = FromUtf8(w[2]);
      else if (!ParseNumber(w[2], &step.number) || step.number < 0) return bad("bad item number");
    } else if (verb == "track") {
      step.kind = ScriptStep::Kind::kTrack;
      if (!target(1) || w.size() != 3 || !ParseNumber(w[2], &step.number)) return bad("track takes a control and a position");
    } else if (verb == "scroll") {
      step.kind = ScriptStep::Kind::kScroll;
      if (!target(1) || w.size() != 3) return bad("scroll takes a control and how to scroll");
      // A number is a thumb position; anything else is kept as a word and must be in the list
      // below. The same words stand in the table of the scroll case in Execute, so the two must
      // change together.
      if (!ParseNumber(w[2], &step.number)) step.text = FromUtf8(w[2]);
      static const char* const kHow[] = {"lineup", "linedown", "pageup", "pagedown", "top", "bottom"};
      if (!step.text.empty() &&
          std::none_of(std::begin(kHow), std::end(kHow), [&](const char* h) { return w[2] == h; }))
        return bad("unknown scroll " + w[2]);
    } else if (verb == "key") {
      step.kind = ScriptStep::Kind::kKey;
      if (w.size() != 2) return bad("key takes one key name");
      step.text = FromUtf8(w[1]);
      std::u16string k = step.text;
      // Each prefix is taken off once, in this order, as Execute does. So shift+alt+f4 leaves f4
      // and passes, while alt+shift+f4 leaves shift+f4 and is refused.
      for (const char16_t* prefix : {u"shift+", u"alt+"})
        if (k.rfind(prefix, 0) == 0) k = k.substr(std::char_traits<char16_t>::length(prefix));
      if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const KeyName& n) { return k == n.name; }))
        return bad("unknown key " + w[1]);
    } else if (verb == "answer") {
      step.kind = ScriptStep::Kind::kAnswer;
      if (w.size() != 2) return bad("answer takes a button");
      // Three forms: a quoted caption goes to text, a number is taken as the button id, and any
      // other word is looked up in kAnswers.
      if (q[1]) step.text = FromUtf8(w[1]);
      else if (!ParseNumber(w[1], &step.number)) {
        std::u16string a = FromUtf8(w[1]);
        auto it = std::find_if(std::begin(kAnswers), std::end(kAnswers), [&](const AnswerName& n) { return a == n.name; });
        if (it == std::end(kAnswers)) return bad("unknown answer " + w[1]);
        step.number = it->id;
      }
    } else if (verb == "file") {
      step.kind = ScriptStep::Kind::kFile;
      if (w.size() != 2 || !q[1]) return bad("file takes a quoted path");
      step.text = FromUtf8(w[1]);
    } else if (verb == "color") {
      step.kind = ScriptStep::Kind::kColor;
      int r, g, b;
      if (w.size() != 4 || !ParseNumber(w[1], &r) || !ParseNumber(w[2], &g) || !ParseNumber(w[3], &b) || r < 0 ||
          r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
        return bad("color takes red, green and blue, 0 to 255");
      // RGB puts red in the lowest byte: 255 128 0 becomes 0x0080FF, stored as 33023.
      step.number = static_cast<int>(RGB(r, g, b));
    } else if (verb == "dismiss") {
      step.kind = ScriptStep::Kind::kDismiss;
    } else if (verb == "wait") {
      step.kind = ScriptStep::Kind::kWait;
      if (w.size() != 2 || !ParseNumber(w[1], &step.number) || step.number < 0 || step.number > 60000)
        return bad("wait takes milliseconds (up to 60000)");
    } else if (verb == "paint") {
      step.kind = ScriptStep::Kind::kPaint;
      if (w.size() != 2 || !q[1]) return bad("paint takes a quoted file name");
      step.text = FromUtf8(w[1]);
    } else if (verb == "rclick" || verb == "hover") {
      step.kind = verb == "rclick" ? ScriptStep::Kind::kRightClick : ScriptStep::Kind::kHover;
      if (!target(1) || w.size() != 2) return bad(verb + " takes a control id or a quoted caption");
    } else if (verb == "press") {
      step.kind = ScriptStep::Kind::kPress;
      if (!target(1) || w.size() > 3) return bad("press takes a control and the keys held (ctrl, shift, ctrl+shift)");
      if (w.size() == 3) {
        if (w[2] != "ctrl" && w[2] != "shift" && w[2] != "ctrl+shift") return bad("unknown keys " + w[2]);
        step.text = FromUtf8(w[2]);
      }
    } else if (verb == "release") {
      step.kind = ScriptStep::Kind::kRelease;
      if (!target(1) || w.size() > 3 || (w.size() == 3 && w[2] != "outside"))
        return bad("release takes a control and, after moving off it, outside");
      if (w.size() == 3) step.text = u"outside";
    } else if (verb == "menu") {
      step.kind = ScriptStep::Kind::kMenu;
      if (w.size() != 2) return bad("menu takes an item id, a quoted item text or cancel");
      // Cancelling is stored as number 0 with no text, which AnswerPopupMenu reads as closing the
      // menu without a choice; menu 0 means the same.
      if (q[1]) step.text = FromUtf8(w[1]);
      else if (w[1] == "cancel") step.number = 0;
      else if (!ParseNumber(w[1], &step.number) || step.number < 0) return bad("bad menu item " + w[1]);
    } else if (verb == "close") {
      step.kind = ScriptStep::Kind::kClose;
    } else {
      return bad("unknown step " + verb);
    }
    steps_.push_back(step);
  }
  return true;
}

// ---- builders ----

ScriptedUser& ScriptedUser::Add(const ScriptStep& step) {
  // Every builder ends here and returns the same object, so calls can be chained. Steps are taken
  // as given: the checks that Parse makes on a line are not made here.
  steps_.push_back(step);
  return *this;
}

// The assignments come in as variadic arguments and may hold several statements. The final return
// has no semicolon; the one after the macro call supplies it.
#define KELV_STEP(kind_, ...)            \
  ScriptStep s;                          \
  s.kind = ScriptStep::Kind::kind_;      \
  __VA_ARGS__;                           \
  return Add(s)

ScriptedUser& ScriptedUser::Page(int index) { KELV_STEP(kPage, s.id = index); }
ScriptedUser& ScriptedUser::Page(const std::u16string& caption) { KELV_STEP(kPage, s.caption = caption); }
ScriptedUser& ScriptedUser::Click(int id) { KELV_STEP(kClick, s.id = id); }
ScriptedUser& ScriptedUser::Click(const std::u16string& caption) { KELV_STEP(kClick, s.caption = caption); }
ScriptedUser& ScriptedUser::Type(int id, const std::u16string& text) { KELV_STEP(kType, s.id = id; s.text = text); }
ScriptedUser& ScriptedUser::Pick(int id, int index) { KELV_STEP(kPick, s.id = id; s.number = index); }
ScriptedUser& ScriptedUser::Pick(int id, const std::u16string& item) { KELV_STEP(kPick, s.id = id; s.text = item); }
ScriptedUser& ScriptedUser::DoubleClick(int id, int index) { KELV_STEP(kDoubleClick, s.id = id; s.number = index); }
ScriptedUser& ScriptedUser::Track(int id, int position) { KELV_STEP(kTrack, s.id = id; s.number = position); }
ScriptedUser& ScriptedUser::Scroll(int id, const std::u16string& how) { KELV_STEP(kScroll, s.id = id; s.text = how); }
ScriptedUser& ScriptedUser::Key(const std::u16string& name) { KELV_STEP(kKey, s.text = name); }
ScriptedUser& ScriptedUser::Answer(int id) { KELV_STEP(kAnswer, s.number = id); }
ScriptedUser& ScriptedUser::Answer(const std::u16string& caption) { KELV_STEP(kAnswer, s.text = caption); }
ScriptedUser& ScriptedUser::File(const std::u16string& path) { KELV_STEP(kFile, s.text = path); }
ScriptedUser& ScriptedUser::Color(COLORREF color) { KELV_STEP(kColor, s.number = static_cast<int>(color)); }
ScriptedUser& ScriptedUser::Dismiss() { KELV_STEP(kDismiss); }
ScriptedUser& ScriptedUser::Wait(int ms) { KELV_STEP(kWait, s.number = ms); }
// The path is kept as UTF-16 like every other step text, and the paint step turns it back into
// UTF-8.
ScriptedUser& ScriptedUser::Paint(const std::string& png) { KELV_STEP(kPaint, s.text = FromUtf8(png)); }
ScriptedUser& ScriptedUser::Close() { KELV_STEP(kClose); }
ScriptedUser& ScriptedUser::RightClick(int id) { KELV_STEP(kRightClick, s.id = id); }
ScriptedUser& ScriptedUser::Hover(int id) { KELV_STEP(kHover, s.id = id); }
ScriptedUser& ScriptedUser::Press(int id, const std::u16string& keys) { KELV_STEP(kPress, s.id = id; s.text = keys); }
ScriptedUser& ScriptedUser::Release(int id, bool outside) {
  KELV_STEP(kRelease, s.id = id; if (outside) s.text = u"outside");
}
ScriptedUser& ScriptedUser::Menu(int id) { KELV_STEP(kMenu, s.number = id); }
ScriptedUser& ScriptedUser::Menu(const std::u16string& text) { KELV_STEP(kMenu, s.text = text); }

#undef KELV_STEP

// ---- acting ----

void ScriptedUser::Fail(const ScriptStep* step, const std::string& why) {
  // Only the first failure is kept, since later ones tend to follow from it and would hide the
  // cause.
  if (!failure_.empty()) return;
  failure_ = step ? (step->line ? "script line " + std::to_string(step->line) + " (" : "step (") + Describe(*step) +
                        "): " + why
                  : why;
}

bool ScriptedUser::RunStep(HWND modal) {
  if (failed() || next_ >= steps_.size()) return false;
  // The step is copied and next_ moved on before anything is done. A click may open a message box
  // or dialog that takes the following steps before Execute returns, and it must not find this
  // step again.
  const ScriptStep step = steps_[next_++];
  log_.push_back(Describe(step));
  if (!Execute(step, modal)) return false;
  return true;
}

// Works in two parts: steps that need no control are finished in the first switch, and the others
// go on to find their control, check it and act on it in the second. Each false return is preceded
// by Fail.
bool ScriptedUser::Execute(const ScriptStep& step, HWND modal) {
  using K = ScriptStep::Kind;
  std::string why;
  switch (step.kind) {
    // Answers are taken by AnswerMessageBox while a box is up. One that arrives here as an
    // ordinary step found no box waiting for it.
    case K::kAnswer:
      Fail(&step, "no message box is open");
      return false;
    // These are likewise taken by AnswerCommonDialog, and menu steps by AnswerPopupMenu.
    case K::kFile:
    case K::kColor:
    case K::kDismiss:
      Fail(&step, "no common dialog is open");
      return false;
    case K::kMenu:
      Fail(&step, "no popup menu is open");
      return false;
    case K::kWait:
      std::this_thread::sleep_for(std::chrono::milliseconds(step.number));
      // The thread slept and handled nothing meanwhile, so timers that came due are fired now,
      // before the next step.
      FireDueTimers();
      return true;
    case K::kPaint:
      if (!PaintWindowToPng(modal, ToUtf8(step.text))) {
        Fail(&step, "the window could not be painted");
        return false;
      }
      return true;
    case K::kClose:
      // The same command the close box of the title bar sends, so the window can still refuse or
      // ask, as it would with a person.
      SendMessageW(modal, WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    case K::kKey: {
      std::u16string k = step.text;
      bool shift = false, alt = false;
      // The numbers 6 and 4 are the lengths of the prefixes: shift+tab sets shift and leaves tab.
      if (k.rfind(u"shift+", 0) == 0) shift = true, k = k.substr(6);
      if (k.rfind(u"alt+", 0) == 0) alt = true, k = k.substr(4);
      auto it = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const KeyName& n) { return k == n.name; });
      if (it == std::end(kKeys)) {
        Fail(&step, "unknown key");
        return false;
      }
      PressKey(modal, it->vk, shift, alt);
      return true;
    }
    case K::kPage: {
      if (!IsPropertySheet(modal)) {
        Fail(&step, "the front window is not a property sheet");
        return false;
      }
      // A caption wins over an index; -1 tells the sheet to go by the caption.
      if (!SheetUserSelectPage(modal, step.caption.empty() ? step.id : -1, step.caption, &why)) {
        Fail(&step, why);
        return false;
      }
      return true;
    }
    default:
      break;
  }
  Found f = FindControl(modal, step);
  if (!f.hwnd) {
    Fail(&step, f.why);
    return false;
  }
  HWND c = f.hwnd;
  if (!Usable(c, step, &why)) {
    Fail(&step, why);
    return false;
  }
  std::u16string cls = ClassNameUpper(c);
  switch (step.kind) {
    case K::kClick:
      MouseClick(c, Center(c));
      return true;
    case K::kRightClick: {
      // The button goes down and up, then the window under the mouse hears WM_CONTEXTMENU
      // (passed up to the parent by the default procedure), at the screen point clicked.
      LPARAM at = Center(c);
      SendMessageW(c, WM_RBUTTONDOWN, MK_RBUTTON, at);
      SendMessageW(c, WM_RBUTTONUP, 0, at);
      POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
      // WM_CONTEXTMENU carries screen coordinates, unlike the button messages before it, which use
      // client ones.
      ClientToScreen(c, &p);
      SendMessageW(c, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c), MAKELPARAM(p.x, p.y));
      return true;
    }
    case K::kPress: {
      // The keys are held while the button goes down; the control may capture the mouse.
      t_ctrl = step.text.find(u"ctrl") != std::u16string::npos;
      t_shift = step.text.find(u"shift") != std::u16string::npos;
      WPARAM keys = MK_LBUTTON | (t_ctrl ? MK_CONTROL : 0) | (t_shift ? MK_SHIFT : 0);
      SendMessageW(c, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(GetAncestor(c, GA_ROOT)), 0);
      SendMessageW(c, WM_LBUTTONDOWN, keys, Center(c));
      // The keys are let go once the button is down, so the later release step runs without them.
      t_ctrl = t_shift = false;
      return true;
    }
    case K::kRelease: {
      // The mouse goes to the window that captured it (else the control), in its coordinates;
      // "outside" first moves it below and right of the control.
      RECT r;
      GetClientRect(c, &r);
      // For a control of 80 by 20 the point is 40,10, or 88,28 when the step says outside.
      POINT p = step.text.empty() ? POINT{r.right / 2, r.bottom / 2} : POINT{r.right + 8, r.bottom + 8};
      HWND target = GetCapture();
      if (!target || !IsWindow(target)) target = c;
      // The point was worked out in the control's coordinates, and the capturing window may have
      // another origin.
      if (target != c) MapWindowPoints(c, target, &p, 1);
      LPARAM at = MAKELPARAM(p.x, p.y);
      // The move comes before the release with the button still held, so that a control which
      // follows the mouse can notice that it left.
      if (!step.text.empty()) SendMessageW(target, WM_MOUSEMOVE, MK_LBUTTON, at);
      SendMessageW(target, WM_LBUTTONUP, 0, at);
      return true;
    }
    case K::kHover: {
      constexpr WORD kClientArea = 1;  // HTCLIENT
      // A window is asked for its cursor before it hears of a move. The low word holds the
      // hit-test code and the high word the mouse message that caused it.
      SendMessageW(c, WM_SETCURSOR, reinterpret_cast<WPARAM>(c), MAKELPARAM(kClientArea, WM_MOUSEMOVE));
      SendMessageW(c, WM_MOUSEMOVE, 0, Center(c));
      return true;
    }
    case K::kType: {
      HWND edit = c;
      if (cls == u"COMBOBOX") {
        // The text of a combo box lives in an edit of its own, and the characters must go there.
        // The cast relies on the class check just above.
        ComboState* s = static_cast<ComboState*>(LookupWindow(c)->control.get());
        edit = s ? s->edit : nullptr;
        if (!edit) {
          Fail(&step, "a drop-down list takes no typing");
          return false;
        }
      } else if (cls != u"EDIT") {
        Fail(&step, "the control is not an edit");
        return false;
      }
      if (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) {
        Fail(&step, "the edit is read-only");
        return false;
      }
      MouseClick(edit, Center(edit));
      // Selects the whole text, so the first character typed replaces what was there.
      SendMessageW(edit, EM_SETSEL, 0, -1);
      for (char16_t ch : step.text) {
        // A handler may close the window in the middle of the text, so the handle is checked
        // before each character.
        if (!IsWindow(edit)) break;
        SendMessageW(edit, WM_CHAR, ch, 1);
      }
      return true;
    }
    case K::kPick:
    case K::kDoubleClick: {
      bool combo = cls == u"COMBOBOX";
      if (!combo && cls != u"LISTBOX") {
        Fail(&step, "the control is not a combo box or list box");
        return false;
      }
      int index = step.number;
      // Text goes before number. The search starts at -1, which means from the first item, and
      // returns a negative value when nothing fits; the range check below catches that.
      if (!step.text.empty())
        index = static_cast<int>(SendMessageW(c, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(step.text.c_str())));
      int count = static_cast<int>(SendMessageW(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
      if (index < 0 || index >= count) {
        Fail(&step, "the list has no such item");
        return false;
      }
      if (combo) {
        if (step.kind == K::kDoubleClick) {
          Fail(&step, "a combo box item is not double-clicked");
          return false;
        }
        ComboUserPick(c, index);
      } else {
        // The focus moves first, as it would when a person clicks in the list.
        SetFocus(c);
        ListUserPick(c, index, step.kind == K::kDoubleClick);
      }
      return true;
    }
    case K::kTrack: {
      if (cls != u"MSCTLS_TRACKBAR32") {
        Fail(&step, "the control is not a trackbar");
        return false;
      }
      // A drag of the thumb: the position follows the mouse, the parent hears of each step and
      // of the release.
      constexpr UINT kSetPos = WM_USER + 5;
      constexpr WORD kThumbPosition = 4, kThumbTrack = 5, kEndTrack = 8;
      constexpr LONG kVertical = 0x0002;
      SetFocus(c);
      SendMessageW(c, kSetPos, TRUE, step.number);
      // The parent must be told the position the trackbar really took: in a range up to 100, a
      // step to 150 reports 100.
      int pos = static_cast<int>(SendMessageW(c, WM_USER, 0, 0));  // TBM_GETPOS: as clamped
      // The style decides the message, since parents handle vertical and horizontal bars
      // separately. Setting the position by message tells the parent nothing, so the notifications
      // are sent here.
      UINT m = (GetWindowLongW(c, GWL_STYLE) & kVertical) ? WM_VSCROLL : WM_HSCROLL;
      HWND parent = GetParent(c);
      SendMessageW(parent, m, MAKEWPARAM(kThumbTrack, pos), reinterpret_cast<LPARAM>(c));
      SendMessageW(parent, m, MAKEWPARAM(kThumbPosition, pos), reinterpret_cast<LPARAM>(c));
      SendMessageW(parent, m, MAKEWPARAM(kEndTrack, 0), reinterpret_cast<LPARAM>(c));
      return true;
    }
    case K::kScroll: {
      if (cls != u"SCROLLBAR") {
        Fail(&step, "the control is not a scroll bar");
        return false;
      }
      static const std::pair<const char16_t*, WORD> kHow[] = {{u"lineup", SB_LINEUP}, {u"linedown", SB_LINEDOWN},
                                                              {u"pageup", SB_PAGEUP}, {u"pagedown", SB_PAGEDOWN},
                                                              {u"top", SB_TOP},       {u"bottom", SB_BOTTOM}};
      UINT m = (GetWindowLongW(c, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      HWND parent = GetParent(c);
      // A number is played as a drag of the thumb: tracking, then the final position, with the
      // command in the low word and the position in the high word. The messages go to the parent,
      // whose handler is expected to move the bar.
      if (step.text.empty()) {
        SendMessageW(parent, m, MAKEWPARAM(SB_THUMBTRACK, step.number), reinterpret_cast<LPARAM>(c));
        SendMessageW(parent, m, MAKEWPARAM(SB_THUMBPOSITION, step.number), reinterpret_cast<LPARAM>(c));
      } else {
        for (auto& h : kHow)
          if (step.text == h.first) SendMessageW(parent, m, MAKEWPARAM(h.second, 0), reinterpret_cast<LPARAM>(c));
      }
      // Ends both forms, since some parents do their work only when scrolling stops.
      SendMessageW(parent, m, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(c));
      return true;
    }
    default:
      break;
  }
  return true;
}

void ScriptedUser::PageShown(HWND sheet, const std::u16string& title) {
  // Pictures of pages are made only when a folder was set.
  if (pageFolder_.empty()) return;
  // File names keep letters, digits, '-' and '_' of the title.
  std::string name;
  // Works on UTF-8 bytes, so one letter outside ASCII may become several underscores. The cast
  // keeps isalnum defined for bytes above 127.
  for (char c : ToUtf8(title))
    name += (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  // The count of pictures so far makes names unique even when titles repeat: a first page titled
  // Disk Options becomes 1-Disk_Options.png. A failed painting is not counted, so its number is
  // used again.
  std::string path = pageFolder_ + "/" + std::to_string(painted_.size() + 1) + "-" + name + ".png";
  if (PaintWindowToPng(sheet, path)) painted_.push_back(path);
}

// Takes the next step as the answer and returns the id of the button, or 0 when the script gives
// none. Each box is recorded on every path, and a record whose answer is 0 is one that was not
// answered.
int ScriptedUser::AnswerMessageBox(HWND, const std::u16string& text, const std::u16string& caption, UINT type) {
  MessageBoxRecord record{caption, text, type, 0};
  auto buttons = ButtonsOf(type);
  // After a failure the script takes no more steps, and boxes are only recorded.
  if (failed()) {
    boxes_.push_back(record);
    return 0;
  }
  // The step is only looked at here. If it is not an answer it stays in place and is named in the
  // failure, which shows where the script and the program parted.
  if (next_ >= steps_.size() || steps_[next_].kind != ScriptStep::Kind::kAnswer) {
    Fail(next_ < steps_.size() ? &steps_[next_] : nullptr,
         "a message box came that the script does not answer: \"" + ToUtf8(caption) + "\": \"" + ToUtf8(text) + "\"");
    boxes_.push_back(record);
    return 0;
  }
  const ScriptStep step = steps_[next_++];
  log_.push_back(Describe(step));
  int answer = 0;
  // A caption must equal the button's text exactly, as in "Try Again"; without one the id decides.
  // On a Yes/No box, answer no matches IDNO, while answer cancel matches nothing and fails the
  // script.
  for (auto& b : buttons)
    if ((step.text.empty() && b.id == step.number) || (!step.text.empty() && step.text == b.caption)) answer = b.id;
  // A box with only OK is closed with Esc as well; Cancel answers a box that has it.
  if (!answer && step.number == IDCANCEL && buttons.size() == 1) answer = IDOK;
  if (!answer) {
    Fail(&step, "the message box \"" + ToUtf8(text) + "\" has no such button");
    boxes_.push_back(record);
    return 0;
  }
  record.answer = answer;
  boxes_.push_back(record);
  return answer;
}

// Returns true only when a file or color was handed over. A dismissed dialog and a failed script
// both give false, so the caller sees a cancelled dialog in either case; only the second sets a
// failure.
bool ScriptedUser::AnswerCommonDialog(const char* kind, std::u16string* file, COLORREF* color) {
  CommonDialogRecord record;
  record.kind = kind ? kind : "";
  using K = ScriptStep::Kind;
  if (failed() || next_ >= steps_.size() ||
      (steps_[next_].kind != K::kFile && steps_[next_].kind != K::kColor && steps_[next_].kind != K::kDismiss)) {
    Fail(next_ < steps_.size() ? &steps_[next_] : nullptr,
         std::string("a ") + record.kind + " dialog came that the script does not answer");
    dialogs_.push_back(record);
    return false;
  }
  const ScriptStep step = steps_[next_++];
  log_.push_back(Describe(step));
  bool wantsFile = record.kind == "open" || record.kind == "save";
  if (step.kind == K::kDismiss) {
    dialogs_.push_back(record);
    return false;
  }
  // The first test catches a file step at a color dialog and a color step at an open or save
  // dialog. The second catches a color step at a dialog of some other kind, where wantsFile is
  // false as well.
  if ((step.kind == K::kFile) != wantsFile || (step.kind == K::kColor && record.kind != "color")) {
    Fail(&step, "the open dialog is a " + record.kind + " dialog");
    dialogs_.push_back(record);
    return false;
  }
  record.answered = true;
  if (step.kind == K::kFile) {
    record.file = step.text;
    // The output pointers may be null; the record keeps the answer in any case.
    if (file) *file = step.text;
  } else {
    record.color = static_cast<COLORREF>(step.number);
    if (color) *color = record.color;
  }
  dialogs_.push_back(record);
  return true;
}

bool ScriptedUser::AnswerPopupMenu(const std::vector<PopupMenuItem>& items, UINT* chosen) {
  PopupMenuRecord record;
  // Separators are recorded as empty texts, so positions in the record match those in the menu.
  for (const PopupMenuItem& item : items) record.items.push_back(item.separator ? std::u16string() : item.text);
  *chosen = 0;
  if (failed() || next_ >= steps_.size() || steps_[next_].kind != ScriptStep::Kind::kMenu) {
    Fail(next_ < steps_.size() ? &steps_[next_] : nullptr, "a popup menu came that the script does not answer");
    menus_.push_back(record);
    return false;
  }
  const ScriptStep step = steps_[next_++];
  log_.push_back(Describe(step));
  // The menu was closed without a choice. That is a valid answer, so the result is true while
  // *chosen stays 0.
  if (step.text.empty() && step.number == 0) {
    menus_.push_back(record);
    return true;
  }
  for (const PopupMenuItem& item : items) {
    // A person cannot choose a separator or a disabled item, so they are passed over even when the
    // id or text fits, and a later item may still match.
    if (item.separator || !item.enabled) continue;
    if (step.text.empty() ? item.id == static_cast<UINT>(step.number)
                          : WithoutMnemonic(item.text) == WithoutMnemonic(step.text)) {
      *chosen = item.id;
      record.chosen = item.id;
      menus_.push_back(record);
      return true;
    }
  }
  Fail(&step, "the popup menu has no such item that can be chosen");
  menus_.push_back(record);
  return false;
}

}  // namespace platform::user

using namespace platform::user;

extern "C" {

// Win32 shows a key as down by the high bit, which makes the SHORT negative. Only the three
// modifiers can be down; every other key reads as up and not toggled.
SHORT WINAPI GetKeyState(int key) {
  if (key == VK_SHIFT) return t_shift ? static_cast<SHORT>(0x8000) : 0;
  if (key == VK_CONTROL) return t_ctrl ? static_cast<SHORT>(0x8000) : 0;
  if (key == VK_MENU) return t_alt ? static_cast<SHORT>(0x8000) : 0;
  return 0;
}

int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD) {
  std::u16string t = text ? text : u"";
  // Win32 gives a box without a caption the title Error.
  std::u16string c = caption ? caption : u"Error";
  if (t_script) return t_script->AnswerMessageBox(owner, t, c, type);
  // Nobody is at the keyboard: the box takes its default button, and is kept for the report.
  auto buttons = ButtonsOf(type);
  // The default-button flags hold the button's position from 0 in bits 8 to 11: MB_YESNO with
  // MB_DEFBUTTON2 gives 1, which is No. A position past the last button falls back to the first.
  size_t def = ((type & MB_DEFMASK) >> 8);
  int answer = buttons[def < buttons.size() ? def : 0].id;
  t_unscripted.push_back(MessageBoxRecord{c, t, type, answer});
  return answer;
}

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return MessageBoxExW(owner, text, caption, type, 0);
}

}  // extern "C"
