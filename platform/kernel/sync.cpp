// Critical sections, interlocked operations, threads and the tick count.
//
// A critical section lives entirely in its 40-byte Windows record, so it needs no allocation and
// a zero-filled record is a free lock. LockCount is the lock word of a futex lock (0 free,
// 1 held, 2 held with waiters); OwningThread and RecursionCount make it recursive. Each thread
// also keeps the list of its entries, newest last, for the exception guard (kernel/locks.h).
#include "kernel/locks.h"

#include <errno.h>
#include <linux/futex.h>
#include <sched.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "windows.h"

namespace {

static_assert(sizeof(LONG) == sizeof(int), "the lock word is a futex word");

thread_local DWORD t_threadId = 0;
thread_local std::vector<LPCRITICAL_SECTION> t_entries;

int* LockWord(LPCRITICAL_SECTION cs) { return reinterpret_cast<int*>(&cs->LockCount); }

HANDLE OwnerValue(DWORD threadId) { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(threadId)); }

bool OwnedByCaller(LPCRITICAL_SECTION cs) {
  return __atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) == OwnerValue(GetCurrentThreadId());
}

void FutexWait(int* word, int expected) {
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(int* word) { syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

bool TryAcquire(int* word) {
  int expected = 0;
  return __atomic_compare_exchange_n(word, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

void Acquire(LPCRITICAL_SECTION cs) {
  int* word = LockWord(cs);
  if (TryAcquire(word)) return;
  for (ULONG_PTR spin = cs->SpinCount; spin > 0; --spin) {
    if (__atomic_load_n(word, __ATOMIC_RELAXED) == 0 && TryAcquire(word)) return;
    __builtin_ia32_pause();
  }
  // Mark the lock contended and sleep until the holder wakes us.
  int state = __atomic_exchange_n(word, 2, __ATOMIC_ACQUIRE);
  while (state != 0) {
    FutexWait(word, 2);
    state = __atomic_exchange_n(word, 2, __ATOMIC_ACQUIRE);
  }
}

void Release(LPCRITICAL_SECTION cs) {
  int* word = LockWord(cs);
  if (__atomic_fetch_sub(word, 1, __ATOMIC_RELEASE) != 1) {
    __atomic_store_n(word, 0, __ATOMIC_RELEASE);
    FutexWake(word);
  }
}

void Granted(LPCRITICAL_SECTION cs) {
  __atomic_store_n(&cs->OwningThread, OwnerValue(GetCurrentThreadId()), __ATOMIC_RELAXED);
  cs->RecursionCount = 1;
  t_entries.push_back(cs);
}

// Forgets the caller's newest entry of `cs`; normally the last one.
void ForgetEntry(LPCRITICAL_SECTION cs) {
  for (size_t i = t_entries.size(); i > 0; --i) {
    if (t_entries[i - 1] == cs) {
      t_entries.erase(t_entries.begin() + static_cast<ptrdiff_t>(i - 1));
      return;
    }
  }
}

}  // namespace

// ---- critical sections ----

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection) memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
}

extern "C" BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                                             DWORD dwSpinCount) {
  if (!lpCriticalSection) return FALSE;
  memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
  // Spinning only helps when another processor can release the lock meanwhile.
  lpCriticalSection->SpinCount = sysconf(_SC_NPROCESSORS_ONLN) > 1 ? (dwSpinCount & 0x00FFFFFF) : 0;
  return TRUE;
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  if (OwnedByCaller(lpCriticalSection)) {
    ++lpCriticalSection->RecursionCount;
    t_entries.push_back(lpCriticalSection);
    return;
  }
  Acquire(lpCriticalSection);
  Granted(lpCriticalSection);
}

extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return FALSE;
  if (OwnedByCaller(lpCriticalSection)) {
    ++lpCriticalSection->RecursionCount;
    t_entries.push_back(lpCriticalSection);
    return TRUE;
  }
  if (!TryAcquire(LockWord(lpCriticalSection))) return FALSE;
  Granted(lpCriticalSection);
  return TRUE;
}

// Leaving a section the caller does not hold would break the lock for its owner; it is ignored.
extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection || !OwnedByCaller(lpCriticalSection)) return;
  ForgetEntry(lpCriticalSection);
  if (--lpCriticalSection->RecursionCount > 0) return;
  __atomic_store_n(&lpCriticalSection->OwningThread, HANDLE(nullptr), __ATOMIC_RELAXED);
  Release(lpCriticalSection);
}

extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (!lpCriticalSection) return;
  // The record may be freed right after; no entry of ours may point at it any longer.
  for (size_t i = t_entries.size(); i > 0; --i)
    if (t_entries[i - 1] == lpCriticalSection) t_entries.erase(t_entries.begin() + static_cast<ptrdiff_t>(i - 1));
  memset(lpCriticalSection, 0, sizeof *lpCriticalSection);
}

namespace platform {

size_t HeldLockMark() { return t_entries.size(); }

void ReleaseLocksAbove(size_t mark) {
  while (t_entries.size() > mark) {
    size_t before = t_entries.size();
    LeaveCriticalSection(t_entries.back());
    // An entry that cannot be left (its record was overwritten) is dropped so the loop ends.
    if (t_entries.size() == before) t_entries.pop_back();
  }
}

}  // namespace platform

// ---- interlocked operations ----

extern "C" LONG WINAPI InterlockedIncrement(LONG volatile* Addend) {
  return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
extern "C" LONG WINAPI InterlockedDecrement(LONG volatile* Addend) {
  return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
extern "C" LONG WINAPI InterlockedExchange(LONG volatile* Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
extern "C" LONG WINAPI InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand) {
  __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comparand;
}
extern "C" LONG WINAPI InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
extern "C" PVOID WINAPI InterlockedExchangePointer(PVOID volatile* Target, PVOID Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
extern "C" PVOID WINAPI InterlockedCompareExchangePointer(PVOID volatile* Destination, PVOID Exchange,
                                                           PVOID Comparand) {
  __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comparand;
}

// ---- threads and time ----

extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec left{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

extern "C" DWORD WINAPI GetCurrentThreadId(void) {
  if (t_threadId == 0) t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  return t_threadId;
}

extern "C" DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

extern "C" HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

extern "C" ULONGLONG WINAPI GetTickCount64(void) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

extern "C" DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }
