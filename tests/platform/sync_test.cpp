// Critical sections, the per-thread lock registry of the exception guard, interlocked calls,
// thread ids and the tick count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kernel/locks.h"
#include "windows.h"

namespace {

// True when another thread can take the section right now (it is released again at once).
bool FreeForOthers(CRITICAL_SECTION* cs) {
  bool taken = false;
  std::thread other([&] {
    taken = TryEnterCriticalSection(cs) != FALSE;
    if (taken) LeaveCriticalSection(cs);
  });
  other.join();
  return taken;
}

class CriticalSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCriticalSection(&a_);
    InitializeCriticalSectionAndSpinCount(&b_, 4000);
  }
  void TearDown() override {
    DeleteCriticalSection(&a_);
    DeleteCriticalSection(&b_);
  }
  CRITICAL_SECTION a_;
  CRITICAL_SECTION b_;
};

TEST_F(CriticalSectionTest, RecursiveAndExclusiveAcrossThreads) {
  EnterCriticalSection(&a_);
  EnterCriticalSection(&a_);
  EXPECT_TRUE(TryEnterCriticalSection(&a_));  // the owner may enter again
  EXPECT_FALSE(FreeForOthers(&a_));

  std::atomic<bool> entered{false};
  std::atomic<int> leftByOwner{0};
  int seenWhenEntered = -1;
  std::thread waiter([&] {
    EnterCriticalSection(&a_);
    seenWhenEntered = leftByOwner.load();
    entered = true;
    LeaveCriticalSection(&a_);
  });
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load()) << "entered while the owner still held " << 3 - i << " entries";
    leftByOwner = i + 1;
    LeaveCriticalSection(&a_);
  }
  waiter.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(seenWhenEntered, 3);
  EXPECT_TRUE(FreeForOthers(&a_));
}

TEST_F(CriticalSectionTest, GuardsSharedCounter) {
  long counter = 0;  // plain on purpose: only the lock protects it
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&b_);
        EnterCriticalSection(&b_);
        ++counter;
        LeaveCriticalSection(&b_);
        LeaveCriticalSection(&b_);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_EQ(platform::HeldLockMark(), 0u);
}

TEST_F(CriticalSectionTest, LeaveByAnotherThreadIsIgnored) {
  EnterCriticalSection(&a_);
  std::thread intruder([&] { LeaveCriticalSection(&a_); });
  intruder.join();
  EXPECT_FALSE(FreeForOthers(&a_));
  LeaveCriticalSection(&a_);
  EXPECT_TRUE(FreeForOthers(&a_));
  LeaveCriticalSection(&a_);  // one leave too many: ignored, the lock stays usable
  EXPECT_TRUE(FreeForOthers(&a_));
}

TEST_F(CriticalSectionTest, MarkAndReleaseAbove) {
  size_t base = platform::HeldLockMark();
  EnterCriticalSection(&a_);
  size_t mark = platform::HeldLockMark();
  EXPECT_EQ(mark, base + 1);

  // What the guarded code takes and never gives back: b twice and a once more.
  EnterCriticalSection(&b_);
  EnterCriticalSection(&b_);
  EnterCriticalSection(&a_);
  EXPECT_EQ(platform::HeldLockMark(), base + 4);

  platform::ReleaseLocksAbove(mark);
  EXPECT_EQ(platform::HeldLockMark(), mark);
  EXPECT_TRUE(FreeForOthers(&b_));
  EXPECT_FALSE(FreeForOthers(&a_));  // the entry from before the mark is still held

  platform::ReleaseLocksAbove(base);
  EXPECT_EQ(platform::HeldLockMark(), base);
  EXPECT_TRUE(FreeForOthers(&a_));

  platform::ReleaseLocksAbove(base + 10);  // a mark above what is held changes nothing
  EXPECT_EQ(platform::HeldLockMark(), base);
}

TEST_F(CriticalSectionTest, EntriesArePerThread) {
  EnterCriticalSection(&a_);
  size_t mine = platform::HeldLockMark();
  size_t theirs = 99;
  std::thread other([&] {
    theirs = platform::HeldLockMark();
    platform::ReleaseLocksAbove(0);  // has nothing to release, must not touch our entry
  });
  other.join();
  EXPECT_EQ(theirs, 0u);
  EXPECT_EQ(platform::HeldLockMark(), mine);
  EXPECT_FALSE(FreeForOthers(&a_));
  LeaveCriticalSection(&a_);
}

TEST_F(CriticalSectionTest, OutOfOrderLeaveAndDelete) {
  size_t base = platform::HeldLockMark();
  EnterCriticalSection(&a_);
  EnterCriticalSection(&b_);
  LeaveCriticalSection(&a_);  // not the newest entry
  EXPECT_EQ(platform::HeldLockMark(), base + 1);
  EXPECT_TRUE(FreeForOthers(&a_));
  EXPECT_FALSE(FreeForOthers(&b_));

  // A section deleted while entered leaves no entry behind for ReleaseLocksAbove to touch.
  DeleteCriticalSection(&b_);
  EXPECT_EQ(platform::HeldLockMark(), base);
  InitializeCriticalSection(&b_);
  EXPECT_TRUE(FreeForOthers(&b_));
}

TEST(Interlocked, Operations) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 1);
  EXPECT_EQ(v, 11);
  LONG top = 0x7FFFFFFF;
  EXPECT_EQ(InterlockedIncrement(&top), static_cast<LONG>(0x80000000u));  // wraps as on Windows

  int x = 0, y = 0;
  PVOID p = &x;
  EXPECT_EQ(InterlockedExchangePointer(&p, &y), &x);
  EXPECT_EQ(p, &y);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, nullptr, &x), &y);
  EXPECT_EQ(p, &y);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, nullptr, &y), &y);
  EXPECT_EQ(p, nullptr);

  LONG shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&shared);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared, 40000);
}

TEST(Threads, IdsAndTicks) {
  DWORD mine = GetCurrentThreadId();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
  DWORD other = 0;
  std::thread t([&] { other = GetCurrentThreadId(); });
  t.join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));

  ULONGLONG start = GetTickCount64();
  DWORD start32 = GetTickCount();
  Sleep(30);
  EXPECT_GE(GetTickCount64() - start, 30u);
  EXPECT_GE(static_cast<DWORD>(GetTickCount() - start32), 29u);
  Sleep(0);  // yields only
}

}  // namespace
