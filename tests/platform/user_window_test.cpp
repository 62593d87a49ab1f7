// Windows and messages: classes, the message order of creation and destruction, subclassing and
// window slots, posted messages and their filters, timers, messages sent across threads with and
// without a time-out, and how disabling and hiding move the focus.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "windows.h"

namespace {

// Creates windows whose procedures record the messages they get, and compares the record with the
// expected order. LoggingProc writes one line to g_log for each message in its table and passes
// everything on to DefWindowProcW; the fixture registers it as a class and Make creates windows of
// that class. A test clears g_log just before the step it wants to watch, so earlier messages do
// not count. Other procedures refuse creation, wrap LoggingProc, answer a second thread or measure
// items for owner-drawn lists.
std::vector<std::string> g_log;

// Good for plain ASCII titles of up to 31 characters. Reading a title can send WM_GETTEXT to the
// procedure that is logging, so that message must stay out of LoggingProc's table or the two would
// call each other endlessly.
std::string Name(HWND hwnd) {
  WCHAR buf[32] = {};
  GetWindowTextW(hwnd, buf, 32);
  std::string s;
  for (WCHAR* p = buf; *p; ++p) s += static_cast<char>(*p);
  return s;
}

LRESULT CALLBACK LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  static const struct {
    UINT msg;
    const char* name;
  } kNames[] = {{WM_NCCREATE, "NCCREATE"},   {WM_CREATE, "CREATE"},       {WM_SIZE, "SIZE"},
                {WM_MOVE, "MOVE"},           {WM_SHOWWINDOW, "SHOWWINDOW"}, {WM_DESTROY, "DESTROY"},
                {WM_NCDESTROY, "NCDESTROY"}, {WM_PARENTNOTIFY, "PARENTNOTIFY"}, {WM_SETFOCUS, "SETFOCUS"},
                {WM_KILLFOCUS, "KILLFOCUS"}, {WM_ENABLE, "ENABLE"},       {WM_TIMER, "TIMER"}};
  for (auto& n : kNames)
    if (n.msg == msg) {
      // The window has no title yet at WM_NCCREATE, as the default handling of that very message
      // stores it. The name is taken from the creation structure instead.
      std::string who = msg == WM_NCCREATE ? "?" : Name(hwnd);
      if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The first character replaces the question mark and the others are appended: "?", "t",
        // "to", "top". A null or empty name leaves "?".
        for (const WCHAR* p = cs->lpszName; p && *p; ++p) who = (who == "?" ? "" : who) + static_cast<char>(*p);
      }
      std::string line = who + " " + n.name;
      if (msg == WM_PARENTNOTIFY) line += LOWORD(wParam) == WM_CREATE ? " create" : " destroy";
      // The client size is packed into lParam, the width in the low word and the height in the
      // high one.
      if (msg == WM_SIZE) line += " " + std::to_string(LOWORD(lParam)) + "x" + std::to_string(HIWORD(lParam));
      g_log.push_back(line);
    }
  // Needed for logged messages too: without the default answer to WM_NCCREATE the creation would
  // fail.
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = LoggingProc;
    // Room for two pointer-sized slots, at offsets 0 and 8, which SubclassingAndWindowSlots uses.
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"KelvTestWindow";
    atom_ = RegisterClassExW(&wc);
    // The class stays registered for the whole process, so from the second test on the
    // registration returns 0. Looking the class up then shows that it is there.
    if (!atom_) atom_ = static_cast<ATOM>(GetClassInfoExW(nullptr, u"KelvTestWindow", &wc));
    ASSERT_NE(atom_, 0);
  }
  // The parent decides between a child and a popup window. Neither gets a frame, so the client
  // area is the full 100x50. The menu argument carries the control id of a child; for a popup it
  // would be taken as a menu handle, so id stays 0 there.
  HWND Make(LPCWSTR name, HWND parent, DWORD style = WS_VISIBLE, int id = 0) {
    return CreateWindowExW(0, u"KelvTestWindow", name, style | (parent ? WS_CHILD : WS_POPUP), 10, 20, 100, 50, parent,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
  }
  ATOM atom_ = 0;
};

TEST_F(Windows, ClassesAreRegisteredOnceAndFound) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = u"kelvtestwindow";  // class names are case-blind
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  WNDCLASSEXW found{};
  found.cbSize = sizeof found;
  EXPECT_TRUE(GetClassInfoExW(nullptr, u"KELVTESTWINDOW", &found));
  EXPECT_EQ(found.cbWndExtra, 16);
  EXPECT_TRUE(GetClassInfoExW(nullptr, u"Button", &found));  // the standard controls
  EXPECT_TRUE(GetClassInfoExW(nullptr, WC_DIALOG, &found));
  // A dialog's window has extra bytes of its own, which hold the DWLP_* slots.
  EXPECT_EQ(found.cbWndExtra, DLGWINDOWEXTRA);
  EXPECT_FALSE(GetClassInfoExW(nullptr, u"NoSuchClass", &found));
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A child needs a parent.
  EXPECT_EQ(CreateWindowExW(0, u"KelvTestWindow", u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Windows, CreationAndDestructionFollowWindowsOrder) {
  // Made without WS_VISIBLE, so no SHOWWINDOW line is expected for it or for the grandchild; only
  // the visible child has one. Each child is announced to its direct parent after its own SIZE and
  // MOVE.
  HWND top = Make(u"top", nullptr, 0);
  HWND child = Make(u"child", top, WS_VISIBLE, 5);
  HWND grandchild = Make(u"grand", child, 0, 6);
  EXPECT_EQ(g_log, (std::vector<std::string>{"top NCCREATE", "top CREATE", "top SIZE 100x50", "top MOVE",
                                             "child NCCREATE", "child CREATE", "child SIZE 100x50", "child MOVE",
                                             "top PARENTNOTIFY create", "child SHOWWINDOW", "grand NCCREATE",
                                             "grand CREATE", "grand SIZE 100x50", "grand MOVE",
                                             "child PARENTNOTIFY create"}));
  EXPECT_EQ(GetParent(grandchild), child);
  EXPECT_TRUE(IsChild(top, grandchild));
  EXPECT_EQ(GetDlgCtrlID(child), 5);
  g_log.clear();
  // WM_DESTROY goes to the window, then to its children while they all exist; WM_NCDESTROY goes
  // to the children first, the window last (this order, and the creation order above, as a
  // probe under Wine shows them).
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_EQ(g_log, (std::vector<std::string>{"top DESTROY", "child DESTROY", "grand DESTROY", "grand NCDESTROY",
                                             "child NCDESTROY", "top NCDESTROY"}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(grandchild));
  // The handle names no window any more, so a second call fails.
  EXPECT_FALSE(DestroyWindow(top));
}

// Returns before LoggingProc sees WM_CREATE, which is why the record of this window has no CREATE
// line.
LRESULT CALLBACK Refusing(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) return -1;
  return LoggingProc(hwnd, msg, wParam, lParam);
}

TEST_F(Windows, AWindowThatRefusesCreationIsDestroyed) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Refusing;
  wc.lpszClassName = u"KelvRefusing";
  RegisterClassExW(&wc);
  // WM_NCCREATE had already succeeded, so the window still gets WM_DESTROY and WM_NCDESTROY,
  // though no size or move message, and the caller gets null.
  EXPECT_EQ(CreateWindowExW(0, u"KelvRefusing", u"no", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"no NCCREATE", "no DESTROY", "no NCDESTROY"}));
}

// Must hold the earlier procedure before any message reaches Subclass, which hands everything on
// to it.
WNDPROC g_previous = nullptr;
LRESULT CALLBACK Subclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The default answer is 0, so a result of 100 shows that both the new and the old procedure ran.
  // CallWindowProcW is used because a stored WNDPROC may be a handle and not a plain function
  // address.
  if (msg == WM_USER + 1) return 100 + CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
  if (msg == WM_SETTEXT) g_log.push_back("subclass saw SETTEXT");
  return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam);
}

TEST_F(Windows, SubclassingAndWindowSlots) {
  HWND w = Make(u"w", nullptr, 0);
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass)));
  EXPECT_EQ(g_previous, LoggingProc);
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 100);
  g_log.clear();
  SetWindowTextW(w, u"renamed");
  EXPECT_EQ(g_log, std::vector<std::string>{"subclass saw SETTEXT"});
  WCHAR buf[4];
  // Three characters and the terminator fill the four places. The length asked for below is still
  // that of the whole title, 7.
  EXPECT_EQ(GetWindowTextW(w, buf, 4), 3);  // cut to the buffer
  EXPECT_EQ(std::u16string(buf), u"ren");
  EXPECT_EQ(GetWindowTextLengthW(w), 7);
  // The return value is the slot's previous content, so 0 here means an untouched slot and not a
  // failure.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0x1234);
  EXPECT_EQ(SetWindowLongPtrW(w, 8, 77), 0);  // the class's extra bytes
  EXPECT_EQ(GetWindowLongPtrW(w, 8), 77);
  // A slot takes 8 bytes in a 64-bit program: at offset 8 it ends exactly at 16, at offset 9 it
  // would end at 17.
  EXPECT_EQ(GetWindowLongPtrW(w, 9), 0);      // would read past the 16 bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_TRUE(SetPropW(w, u"Prop", reinterpret_cast<HANDLE>(5)));
  // Property names are case-blind, so the three spellings used here name one entry.
  EXPECT_EQ(GetPropW(w, u"PROP"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(RemovePropW(w, u"prop"), reinterpret_cast<HANDLE>(5));
  EXPECT_EQ(GetPropW(w, u"Prop"), nullptr);
  DestroyWindow(w);
}

TEST_F(Windows, PostedMessagesFiltersAndTimers) {
  // Both windows belong to this thread and share one queue, so only the filters tell their
  // messages apart.
  HWND a = Make(u"a", nullptr, 0), b = Make(u"b", nullptr, 0);
  PostMessageW(a, WM_USER + 5, 1, 0);
  PostMessageW(b, WM_USER + 6, 2, 0);
  PostMessageW(a, WM_USER + 7, 3, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));  // by window
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 6));
  // PM_NOREMOVE leaves the message queued. The unfiltered reads that follow therefore still return
  // wParam 1 and then 3, the order of posting.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 7, WM_USER + 7, PM_NOREMOVE));  // by range, kept
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));  // in order
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

  g_log.clear();
  EXPECT_EQ(SetTimer(a, 9, 15, nullptr), 9u);
  int timers = 0;
  PostQuitMessage(3);  // WM_QUIT waits until the queue is otherwise empty
  while (timers < 3) {
    // GetMessageW returns 0 for WM_QUIT, so the second condition keeps that from failing the test.
    // The loop carries on past it until three ticks have come.
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0) || m.message == WM_QUIT);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 3u);
      continue;
    }
    if (m.message == WM_TIMER) {
      EXPECT_EQ(m.wParam, 9u);
      ++timers;
    }
    // The timer has no callback, so dispatching takes each tick to LoggingProc; the count of "a
    // TIMER" lines depends on it.
    DispatchMessageW(&m);
  }
  EXPECT_TRUE(KillTimer(a, 9));
  EXPECT_FALSE(KillTimer(a, 9));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a TIMER"), 3);
  DestroyWindow(a);
  DestroyWindow(b);
}

// Doubles wParam, so the sender can tell a real answer from a default 0: 21 gives 42, and 5 gives
// 10.
LRESULT CALLBACK Slow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(Windows, MessagesSentToAnotherThreadsWindow) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Slow;
  wc.lpszClassName = u"KelvSlow";
  RegisterClassExW(&wc);
  std::atomic<HWND> target{nullptr};
  std::atomic<bool> pump{true}, answering{false};
  // A sent message runs on the thread that created the window, and only when that thread looks at
  // its queue. The owner waits for `answering` before its first look, which makes the first send
  // time out.
  std::thread owner([&] {
    target = CreateWindowExW(0, u"KelvSlow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    while (!answering) Sleep(1);
    MSG m;
    while (pump) {
      // Sent messages are handled inside PeekMessageW even when it returns FALSE; the dispatch
      // serves only posted ones.
      if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(1);
    }
    // Only the thread that created a window can destroy it, so this belongs in the owner.
    DestroyWindow(target);
  });
  while (!target) Sleep(1);
  // Nobody looks at the queue yet: the send times out.
  DWORD_PTR result = 0;
  EXPECT_FALSE(SendMessageTimeoutW(target, WM_USER + 1, 21, 0, SMTO_NORMAL, 30, &result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  answering = true;
  // The long limit leaves the owner time to notice the flag and begin looking at its queue.
  EXPECT_TRUE(SendMessageTimeoutW(target, WM_USER + 1, 21, 0, SMTO_NORMAL, 2000, &result));
  EXPECT_EQ(result, 42u);
  EXPECT_EQ(SendMessageW(target, WM_USER + 1, 5, 0), 10);
  // Cleared only after the last send, which needs the owner's loop to be answered, and before the
  // join, which would otherwise never return.
  pump = false;
  owner.join();
}

TEST_F(Windows, DisablingOrHidingTheFocusedWindowMovesTheFocus) {
  HWND top = Make(u"top", nullptr, WS_VISIBLE);
  HWND one = Make(u"one", top, WS_VISIBLE, 1), two = Make(u"two", top, WS_VISIBLE, 2);
  SetFocus(one);
  EXPECT_EQ(GetFocus(), one);
  g_log.clear();
  SetFocus(two);
  // The window losing the focus is told first, then the one gaining it.
  EXPECT_EQ(g_log, (std::vector<std::string>{"one KILLFOCUS", "two SETFOCUS"}));
  g_log.clear();
  EnableWindow(two, FALSE);  // a disabled window loses the focus
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(SetFocus(two), nullptr);  // and cannot take it
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(EnableWindow(two, TRUE));  // TRUE: it was disabled
  SetFocus(one);
  ShowWindow(one, SW_HIDE);  // a hidden one gives it to its parent
  EXPECT_EQ(GetFocus(), top);
  EXPECT_FALSE(IsWindowVisible(one));
  ShowWindow(top, SW_HIDE);
  // `two` keeps its own WS_VISIBLE style; the answer changes because its parent is hidden.
  EXPECT_FALSE(IsWindowVisible(two));  // visible only when every parent is
  DestroyWindow(top);
  EXPECT_EQ(GetFocus(), nullptr);
}

// Gives a combo box's field a height of 20 and list items 30, so the checks can tell which answer
// was used. The item number is unsigned and is cast before printing, so the field reads -1 and not
// 4294967295.
LRESULT CALLBACK Measuring(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    g_log.push_back("MEASUREITEM type " + std::to_string(mi->CtlType) + " id " + std::to_string(mi->CtlID) + " item " +
                    std::to_string(static_cast<int>(mi->itemID)));
    mi->itemHeight = mi->itemID == static_cast<UINT>(-1) ? 20 : 30;
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Owner-drawn fixed-height lists ask their parent for the height of their items when they are
// made; a combo box asks for its field (item -1) and its list's items.
TEST_F(Windows, OwnerDrawnListsMeasureTheirItems) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Measuring;
  wc.lpszClassName = u"KelvMeasuring";
  RegisterClassExW(&wc);
  HWND parent = CreateWindowExW(0, u"KelvMeasuring", u"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
  // The lists ask while they are being created, so the record is cleared before the first one is
  // made.
  g_log.clear();
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | LBS_OWNERDRAWFIXED, 0, 0, 100, 100, parent,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 0, 0, 100, 100,
                               parent, reinterpret_cast<HMENU>(8), nullptr, nullptr);
  // Type 2 is ODT_LISTBOX and 3 is ODT_COMBOBOX. Fixed height means one question for item 0 stands
  // for all the items, and neither list has any yet.
  EXPECT_EQ(g_log, (std::vector<std::string>{"MEASUREITEM type 2 id 7 item 0", "MEASUREITEM type 3 id 8 item -1",
                                             "MEASUREITEM type 3 id 8 item 0"}));
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 30);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 30);
  RECT r;
  GetWindowRect(combo, &r);
  // The field's 20 plus 8 for the frame. The 100 asked for at creation covers the opened list as
  // well.
  EXPECT_EQ(r.bottom - r.top, 28);  // a closed combo box is as high as its field and frame
  DestroyWindow(parent);
}

}  // namespace
