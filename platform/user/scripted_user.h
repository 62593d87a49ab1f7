// The scripted user: a person at the keyboard and mouse, following a script, for tests and for
// printhost (--script FILE). Modal loops (dialogs, property sheets) ask it for the next step
// whenever they have nothing else to do; message boxes and common dialogs take their answers from
// it. A step a person could not take (a disabled or hidden control, a control that is not there,
// a message box nobody expected) fails the script; the modal windows are then given up.
//
// The text format, one step per line ('#' starts a comment line; texts in double quotes with \"
// and \\ escapes; a bare number names a control id, a quoted text a control by its caption, '&'
// marks ignored):
//
//   page 1 | page "Job options"      switch the property sheet to a page (0-based) by clicking its tab
//   click 1001 | click "OK"          click a button, check box, radio button, static or edit
//   type 1002 "text"                 click into an edit (or a drop-down combo), select all, type
//   pick 1003 2 | pick 1003 "A4"     choose an item of a combo box or list box with the mouse
//   dblclick 1003 2                  double-click an item of a list box
//   rclick 1001                      right-click a control (its context menu or help)
//   hover 1001                       move the mouse over a control
//   track 1004 30                    drag a trackbar's thumb to a position
//   scroll 1005 linedown|lineup|pagedown|pageup|top|bottom|<position>   use a scroll bar
//   key tab|shift+tab|enter|esc|space|up|down|left|right|home|end|delete|backspace|f1|f4
//   answer ok|cancel|yes|no|retry|ignore|abort|<number>|"caption"   the next message box
//   file "C:\path\name.txt"          answer the next open or save dialog with a file
//   color 255 0 0                    answer the next colour dialog with a colour
//   dismiss                          cancel the next common dialog
//   wait 100                         let 100 ms pass (timers fire)
//   paint "file.png"                 paint the front window into a PNG file
//   press 1001 | press 30 ctrl+shift press the left button on a control and hold it (with keys held)
//   release 1001 | release 1001 outside   let the button go over the control, or after moving off it
//   menu 20 | menu "Border" | menu cancel   choose an item of the next popup menu, or dismiss it
//   close                            close the front window with its close box
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace platform::user {

struct ScriptStep {
  enum class Kind {
    kPage, kClick, kType, kPick, kDoubleClick, kTrack, kScroll, kKey, kAnswer, kFile, kColor, kDismiss,
    kWait, kPaint, kClose, kRightClick, kHover, kMenu, kPress, kRelease
  };
  Kind kind = Kind::kClick;
  int id = -1;                // the control id (or the page index); -1 when named by caption
  std::u16string caption;     // the control (or page) caption
  std::u16string text;        // typed text, item text, answer caption, file, PNG path, key or scroll name
  int number = -1;            // item index, position, answer id, colour, milliseconds
  int line = 0;               // the script line, for messages
};

struct MessageBoxRecord {
  std::u16string caption;
  std::u16string text;
  UINT type = 0;
  int answer = 0;
};

// One item of a popup menu as a person sees it.
struct PopupMenuItem {
  UINT id = 0;
  std::u16string text;
  bool separator = false;
  bool enabled = true;
};

struct PopupMenuRecord {
  std::vector<std::u16string> items;  // the texts, an empty text for a separator
  UINT chosen = 0;                    // 0: dismissed
};

struct CommonDialogRecord {
  std::string kind;           // "open", "save", "color", "font"
  bool answered = false;      // false: cancelled
  std::u16string file;
  COLORREF color = 0;
};

class ScriptedUser {
 public:
  ScriptedUser() = default;

  // Reads the text format. False, with a message naming the line, for a line it cannot read.
  bool Parse(const std::string& utf8, std::string* error);
  bool ParseFile(const std::string& hostPath, std::string* error);

  // Builders for tests.
  ScriptedUser& Page(int index);
  ScriptedUser& Page(const std::u16string& caption);
  ScriptedUser& Click(int id);
  ScriptedUser& Click(const std::u16string& caption);
  ScriptedUser& Type(int id, const std::u16string& text);
  ScriptedUser& Pick(int id, int index);
  ScriptedUser& Pick(int id, const std::u16string& item);
  ScriptedUser& DoubleClick(int id, int index);
  ScriptedUser& Track(int id, int position);
  ScriptedUser& Scroll(int id, const std::u16string& how);
  ScriptedUser& Key(const std::u16string& name);
  ScriptedUser& Answer(int id);
  ScriptedUser& Answer(const std::u16string& caption);
  ScriptedUser& File(const std::u16string& path);
  ScriptedUser& Color(COLORREF color);
  ScriptedUser& Dismiss();
  ScriptedUser& Wait(int milliseconds);
  ScriptedUser& Paint(const std::string& pngPath);
  ScriptedUser& Close();
  ScriptedUser& RightClick(int id);
  ScriptedUser& Hover(int id);
  // `keys`: "", "ctrl", "shift" or "ctrl+shift", held while the button goes down.
  ScriptedUser& Press(int id, const std::u16string& keys = u"");
  ScriptedUser& Release(int id, bool outside = false);
  // The item of the next popup menu by id (0 dismisses the menu) or by text.
  ScriptedUser& Menu(int id);
  ScriptedUser& Menu(const std::u16string& text);
  ScriptedUser& Add(const ScriptStep& step);

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  size_t remaining() const { return steps_.size() - next_; }
  const std::vector<MessageBoxRecord>& messageBoxes() const { return boxes_; }
  const std::vector<CommonDialogRecord>& commonDialogs() const { return dialogs_; }
  const std::vector<PopupMenuRecord>& popupMenus() const { return menus_; }
  // One line per step taken ("click 1001"), for reports and failures.
  const std::vector<std::string>& log() const { return log_; }

  // Paints the property sheet into `hostFolder` whenever one of its pages is shown:
  // "<n>-<page title>.png", n counting from 1 (printhost's --png DIR).
  void PaintPagesInto(const std::string& hostFolder) { pageFolder_ = hostFolder; }
  const std::vector<std::string>& paintedPages() const { return painted_; }

  // ---- used by the window layer ----
  void PageShown(HWND sheet, const std::u16string& title);
  // Runs the next step for the front modal window; false when there is none (or the script
  // failed).
  bool RunStep(HWND modal);
  // The answer of a message box; records it. Fails the script when the next step is not one.
  int AnswerMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type);
  // The answer of a common dialog of `kind`: true with the file or colour, false for cancel.
  bool AnswerCommonDialog(const char* kind, std::u16string* file, COLORREF* color);
  // The item chosen from a popup menu: true with its id (0 when the menu is dismissed).
  bool AnswerPopupMenu(const std::vector<PopupMenuItem>& items, UINT* chosen);
  void Fail(const ScriptStep* step, const std::string& why);

 private:
  bool Execute(const ScriptStep& step, HWND modal);
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  std::string failure_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<CommonDialogRecord> dialogs_;
  std::vector<PopupMenuRecord> menus_;
  std::vector<std::string> log_;
  std::string pageFolder_;
  std::vector<std::string> painted_;
};

// Makes a scripted user the thread's user while the scope lives.
class ScriptScope {
 public:
  explicit ScriptScope(ScriptedUser& user);
  ~ScriptScope();
  ScriptScope(const ScriptScope&) = delete;
  ScriptScope& operator=(const ScriptScope&) = delete;

 private:
  ScriptedUser* previous_;
};

// The thread's scripted user, or null.
ScriptedUser* CurrentScript();

// Message boxes shown on the thread while no script was active (answered with their default
// button), for printhost's report; cleared by the call.
std::vector<MessageBoxRecord> TakeUnscriptedMessageBoxes();

// For the common dialogs (platform/user): their answer from the script. Without a script the
// dialog is cancelled. `kind` is "open", "save", "color" or "font".
bool TakeCommonDialogAnswer(const char* kind, std::u16string* file, COLORREF* color);

// For TrackPopupMenu: the item chosen, 0 when the menu is dismissed. Without a script the menu
// is dismissed (false).
bool TakePopupMenuAnswer(const std::vector<PopupMenuItem>& items, UINT* chosen);

// Paints a top-level window and all its children into a PNG file (window_paint.cpp), or into a
// new 32-bit bitmap of the window's size (the caller deletes it).
bool PaintWindowToPng(HWND hwnd, const std::string& hostPath);
HBITMAP PaintWindowToBitmap(HWND hwnd);

}  // namespace platform::user
