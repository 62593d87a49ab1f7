// Message queues (one per thread), sent and posted messages, timers, and the loop that modal
// windows run.
//
// A message sent to a window of another thread waits in that thread's queue until the thread
// looks at its messages (GetMessageW, PeekMessageW, a modal loop), as on Windows; the sender
// blocks until it is answered, or until its time-out with SendMessageTimeoutW.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "user/window.h"

namespace platform::user {

namespace {

// Held by shared pointer by both the sender and the receiving queue, so the receiver can still
// store its answer after the sender has timed out and gone. The result and done fields are written
// under the receiving queue's lock.
struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  bool abandoned = false;
};

// A timer belongs to the queue of the thread that set it and is identified by window and id
// together.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  std::chrono::steady_clock::time_point due;
  bool posted = false;  // one WM_TIMER at a time stands in the queue, as on Windows
};

// The lock guards posted, sent, timers and the quit fields, which other threads may reach or which
// are read along with them. inSend and modal are used without it, as they are reached only through
// MyQueue by the owning thread.
struct Queue {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  int inSend = 0;
  std::vector<HWND> modal;
};

// Guards the map of queues and also the registered message names.
std::mutex g_queuesLock;
std::map<DWORD, std::shared_ptr<Queue>> g_queues;
UINT_PTR g_nextTimerId = 0x7FFF0000;
std::map<std::u16string, UINT> g_registeredMessages;

std::shared_ptr<Queue> QueueOf(DWORD thread) {
  std::lock_guard<std::mutex> hold(g_queuesLock);
  // The queue is made on first use from either side, so a message posted to a thread that has not
  // yet looked at its queue is kept for it.
  auto& q = g_queues[thread];
  if (!q) q = std::make_shared<Queue>();
  return q;
}

Queue& MyQueue() {
  // Each thread remembers its queue, so the global lock is needed only on its first call.
  thread_local std::shared_ptr<Queue> mine = QueueOf(GetCurrentThreadId());
  return *mine;
}

DWORD Now() { return GetTickCount(); }

bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  // A window filter also lets through messages for that window's children. Below, a range of 0 to
  // 0 means every message.
  if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

}  // namespace

void ProcessIncomingSends() {
  Queue& q = MyQueue();
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> hold(q.lock);
      if (q.sent.empty()) return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    // The queue's lock is not held here because the window procedure may itself send, post or set
    // timers, which take the same lock. A counter rather than a flag is used since such calls can
    // nest.
    ++q.inSend;
    LRESULT r = CallProc(s->hwnd, s->msg, s->wParam, s->lParam);
    --q.inSend;
    {
      std::lock_guard<std::mutex> hold(q.lock);
      s->result = r;
      s->done = true;
    }
    // The sender waits on the receiving queue's condition variable, not on its own. Several
    // threads may be waiting there, so all are woken to check their own message.
    q.wake.notify_all();
  }
}

// Only queues WM_TIMER and calls no timer procedure; the procedure travels in lParam until
// DispatchMessageW calls it.
int FireDueTimers() {
  Queue& q = MyQueue();
  auto now = std::chrono::steady_clock::now();
  int fired = 0;
  std::lock_guard<std::mutex> hold(q.lock);
  for (Timer& t : q.timers) {
    if (t.posted || now < t.due) continue;
    t.posted = true;
    // The next time counts from now, so missed periods are not made up. A 50 ms timer due at 100
    // and looked at only at 230 gives one message and is next due at 280.
    t.due = now + std::chrono::milliseconds(t.elapse);
    q.posted.push_back(MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), Now(), {0, 0}});
    ++fired;
  }
  return fired;
}

void KillWindowTimers(HWND hwnd) {
  Queue& q = MyQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 q.timers.end());
  // Drops everything still posted to the window, not only WM_TIMER, and only from the calling
  // thread's queue.
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 q.posted.end());
}

bool PumpMessages(HWND dialogForKeys) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Removing WM_QUIT cleared the quit flag, so it is set again with the same code. The outer
      // loop then sees the quit too, while false tells the caller to stop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    // The dialog is checked for each message because handling an earlier one may have destroyed
    // it.
    if (dialogForKeys && IsWindow(dialogForKeys) && IsDialogMessageW(dialogForKeys, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void PushModal(HWND hwnd) { MyQueue().modal.push_back(hwnd); }

void PopModal(HWND hwnd) {
  auto& v = MyQueue().modal;
  auto it = std::find(v.rbegin(), v.rend(), hwnd);
  // The last entry for the window is removed, so {A, B, A} becomes {A, B}. A reverse iterator's
  // base lies one past its element, hence the step by next before converting.
  if (it != v.rend()) v.erase(std::next(it).base());
}

std::vector<HWND> ModalStack() { return MyQueue().modal; }

}  // namespace platform::user

using namespace platform::user;

extern "C" {

LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  // SMTO_NORMAL with a time-out of 0 waits without limit. A failed send leaves the result at 0.
  SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_NORMAL, 0, &result);
  return static_cast<LRESULT>(result);
}

LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                                   PDWORD_PTR result) {
  if (result) *result = 0;
  if (hwnd == HWND_BROADCAST) {
    // The windows are served one after another, each with the full time-out, and their answers are
    // dropped. Three windows that do not answer within 100 ms can hold the caller for about 300
    // ms.
    for (HWND top : TopLevelWindows()) SendMessageTimeoutW(top, msg, wParam, lParam, flags, timeout, nullptr);
    return TRUE;
  }
  Window* w = LookupWindow(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // A window of the calling thread is called directly, past the queue. Waiting here would block
  // the one thread that could answer, and the time-out plays no part.
  if (w->thread == GetCurrentThreadId()) {
    Queue& q = MyQueue();
    ++q.inSend;
    LRESULT r = CallProc(hwnd, msg, wParam, lParam);
    --q.inSend;
    if (result) *result = static_cast<DWORD_PTR>(r);
    return TRUE;
  }
  // Another thread's window: the message waits in its queue until that thread takes it.
  auto target = QueueOf(w->thread);
  auto s = std::make_shared<SentMessage>(SentMessage{hwnd, msg, wParam, lParam});
  {
    std::lock_guard<std::mutex> hold(target->lock);
    target->sent.push_back(s);
  }
  target->wake.notify_all();
  bool timed = timeout != 0 || (flags & (SMTO_ABORTIFHUNG | SMTO_BLOCK)) != 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  std::unique_lock<std::mutex> hold(target->lock);
  while (!s->done) {
    // While waiting, this thread still answers what is sent to it, so that two threads sending
    // to each other do not lock up.
    hold.unlock();
    ProcessIncomingSends();
    hold.lock();
    // The receiver may have answered while the lock was released. Without this second look an
    // answered message could be reported as timed out.
    if (s->done) break;
    if (timed && std::chrono::steady_clock::now() >= deadline) {
      // If the receiver has not taken the message yet, it will now never run it. If it has,
      // nothing is found here and its answer goes into the shared record unread.
      target->sent.erase(std::remove(target->sent.begin(), target->sent.end(), s), target->sent.end());
      SetLastError(ERROR_TIMEOUT);
      return 0;
    }
    // A message sent to this thread signals its own queue, not the target's. The short wait brings
    // the loop back to ProcessIncomingSends to answer it.
    target->wake.wait_for(hold, std::chrono::milliseconds(5));
  }
  if (result) *result = static_cast<DWORD_PTR>(s->result);
  return TRUE;
}

BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = LookupWindow(hwnd);
  if (!w) return FALSE;
  if (w->thread == GetCurrentThreadId()) {
    CallProc(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  // For another thread's window this does not wait, so TRUE says only that the message was queued.
  return PostMessageW(hwnd, msg, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null window means the calling thread's own queue.
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    Window* w = LookupWindow(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    thread = w->thread;
  }
  auto q = QueueOf(thread);
  {
    std::lock_guard<std::mutex> hold(q->lock);
    q->posted.push_back(MSG{hwnd, msg, wParam, lParam, Now(), {0, 0}});
  }
  q->wake.notify_all();
  return TRUE;
}

BOOL WINAPI PostThreadMessageW(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = QueueOf(thread);
  {
    std::lock_guard<std::mutex> hold(q->lock);
    // The message carries no window, so DispatchMessageW drops it; the receiving loop has to look
    // for it itself.
    q->posted.push_back(MSG{nullptr, msg, wParam, lParam, Now(), {0, 0}});
  }
  q->wake.notify_all();
  return TRUE;
}

VOID WINAPI PostQuitMessage(int code) {
  Queue& q = MyQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  // Quitting is a flag rather than a queued message, which lets PeekMessageW hand out matching
  // posted messages first.
  q.quit = true;
  q.quitCode = code;
}

BOOL WINAPI PeekMessageW(LPMSG out, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  // Sent messages are answered even when the call then finds nothing to return. They come first,
  // then due timers are queued behind the posted messages.
  ProcessIncomingSends();
  FireDueTimers();
  Queue& q = MyQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!Matches(*it, hwnd, lo, hi)) continue;
    if (out) *out = *it;
    if (remove & PM_REMOVE) {
      // Taking the WM_TIMER lets its timer post again. A look without PM_REMOVE leaves it marked,
      // so the same tick is not queued twice.
      if (it->message == WM_TIMER)
        for (auto& t : q.timers)
          if (t.hwnd == it->hwnd && t.id == it->wParam) t.posted = false;
      q.posted.erase(it);
    }
    return TRUE;
  }
  // WM_QUIT comes when nothing else is waiting.
  if (q.quit && ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
    if (out) *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, Now(), {0, 0}};
    if (remove & PM_REMOVE) q.quit = false;
    return TRUE;
  }
  return FALSE;
}

BOOL WINAPI GetMessageW(LPMSG out, HWND hwnd, UINT lo, UINT hi) {
  if (!out) return -1;
  Queue& q = MyQueue();
  for (;;) {
    if (PeekMessageW(out, hwnd, lo, hi, PM_REMOVE)) return out->message == WM_QUIT ? FALSE : TRUE;
    std::unique_lock<std::mutex> hold(q.lock);
    // Sleep until something arrives or the next timer is due.
    auto wait = std::chrono::milliseconds(50);
    auto now = std::chrono::steady_clock::now();
    for (auto& t : q.timers)
      if (!t.posted) wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now));
    // Something may have arrived since PeekMessageW released the lock, and its signal would
    // already be past. Looking again under the lock avoids sleeping on it; an overdue timer gives
    // a wait of zero or less and also skips the sleep.
    if (wait.count() > 0 && q.posted.empty() && q.sent.empty())
      q.wake.wait_for(hold, wait);
  }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  // The keys a person types as characters.
  WPARAM key = msg->wParam;
  WCHAR ch = 0;
  if (key == VK_RETURN) ch = u'\r';
  else if (key == VK_ESCAPE) ch = 0x1B;
  else if (key == VK_BACK) ch = 0x08;
  else if (key == VK_TAB) ch = u'\t';
  else if (key == VK_SPACE) ch = u' ';
  if (!ch) return FALSE;
  // The character goes behind whatever is already posted. Keys other than the five above produce
  // no WM_CHAR here.
  PostMessageW(msg->hwnd, WM_CHAR, ch, msg->lParam);
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // This comes before the window checks because a timer with a procedure may have no window at
  // all.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  Window* w = LookupWindow(msg->hwnd);
  if (!w) return 0;
  if (msg->message == WM_PAINT) {
    // Cleared before the procedure runs, so that a new request for painting made while it paints
    // is not wiped out afterwards.
    w->needsPaint = false;
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI InSendMessage(void) { return MyQueue().inSend > 0; }
DWORD WINAPI GetMessagePos(void) { return 0; }
LONG WINAPI GetMessageTime(void) { return static_cast<LONG>(Now()); }

UINT WINAPI RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) return 0;
  std::lock_guard<std::mutex> hold(g_queuesLock);
  std::u16string key = ToUpper(name);
  auto it = g_registeredMessages.find(key);
  if (it != g_registeredMessages.end()) return it->second;
  // Names differing only in case share a number. Since no entry is ever removed, the map's size
  // gives a fresh one: the first name gets 0xC000, the second 0xC001.
  UINT id = 0xC000 + static_cast<UINT>(g_registeredMessages.size());
  g_registeredMessages[key] = id;
  return id;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !IsWindow(hwnd)) return 0;
  if (elapse < 10) elapse = 10;  // USER_TIMER_MINIMUM
  Queue& q = MyQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  // Without a window the caller's id is ignored and a new one is drawn, so every such call starts
  // another timer. The returned id is what KillTimer needs.
  if (!hwnd) id = ++g_nextTimerId;
  auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(elapse);
  // Setting a window's timer again restarts it in place. A WM_TIMER already queued stays there,
  // and the timer's posted mark with it.
  for (auto& t : q.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      return hwnd ? 1 : id;
    }
  q.timers.push_back(Timer{hwnd, id, elapse, proc, due});
  // Zero means failure, so a window timer whose id is 0 reports 1 instead.
  return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  Queue& q = MyQueue();
  std::lock_guard<std::mutex> hold(q.lock);
  auto it = std::find_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q.timers.end()) return FALSE;
  q.timers.erase(it);
  // A tick already queued goes too, otherwise the timer's procedure could still be called after
  // the timer was killed.
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
                 q.posted.end());
  return TRUE;
}

}  // extern "C"
