// Memory blocks: fixed and moveable Global/Local blocks, the process heap, and the live-block hook.
#include <gtest/gtest.h>

#include <string.h>

#include <thread>
#include <vector>

#include "kernel/memory.h"
#include "windows.h"

namespace {

bool AllBytes(const void* p, size_t n, unsigned char value) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != value) return false;
  return true;
}

TEST(GlobalMemory, FixedBlockIsItsOwnAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 32);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(AllBytes(h, 32, 0));
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_EQ(GlobalSize(h), 32u);
  EXPECT_EQ(GlobalFlags(h), 0u);  // fixed blocks keep no lock count
  SetLastError(77);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, MoveableBlockLockCounts) {
  HGLOBAL h = GlobalAlloc(GHND, 24);
  ASSERT_NE(h, nullptr);
  char* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  EXPECT_TRUE(AllBytes(p, 24, 0));
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);

  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  SetLastError(77);
  EXPECT_FALSE(GlobalUnlock(h));  // the last lock goes: FALSE with NO_ERROR
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  SetLastError(77);
  EXPECT_FALSE(GlobalUnlock(h));  // not locked any more
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);

  // The lock count stops at its field's maximum.
  for (int i = 0; i < 300; ++i) GlobalLock(h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0xFFu);
  EXPECT_EQ(GlobalFree(h), nullptr);  // a locked block can still be freed
}

TEST(GlobalMemory, FlagsPickKindAndZeroing) {
  struct Case { UINT flags; bool moveable; bool zeroed; } cases[] = {
    {GMEM_FIXED, false, false}, {GPTR, false, true}, {GMEM_MOVEABLE, true, false}, {GHND, true, true},
    {LMEM_FIXED, false, false}, {LPTR, false, true}, {LHND, true, true},
  };
  for (const auto& c : cases) {
    HGLOBAL h = GlobalAlloc(c.flags, 100);
    ASSERT_NE(h, nullptr) << c.flags;
    void* p = GlobalLock(h);
    EXPECT_EQ(p != h, c.moveable) << c.flags;
    if (c.zeroed) {
      EXPECT_TRUE(AllBytes(p, 100, 0)) << c.flags;
    }
    memset(p, 0xAB, 100);  // the whole size is writable
    EXPECT_EQ(GlobalSize(h), 100u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST(GlobalMemory, ReallocMoveableBlock) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  char* p = static_cast<char*>(GlobalLock(h));
  memcpy(p, "ABCDEFGH", 8);

  // Locked, and the caller does not allow a move: a large growth fails and changes nothing.
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalSize(h), 8u);
  EXPECT_EQ(memcmp(GlobalLock(h), "ABCDEFGH", 8), 0);
  GlobalUnlock(h);

  // GMEM_MOVEABLE lets the locked block move; the handle stays, the bytes follow, the lock
  // count is kept, and GMEM_ZEROINIT clears the new part.
  EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalSize(h), 4096u);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  char* q = static_cast<char*>(GlobalLock(h));
  EXPECT_EQ(memcmp(q, "ABCDEFGH", 8), 0);
  EXPECT_TRUE(AllBytes(q + 8, 4096 - 8, 0));
  EXPECT_EQ(GlobalHandle(q), h);
  GlobalUnlock(h);
  GlobalUnlock(h);

  // Shrinking keeps the bytes that remain.
  EXPECT_EQ(GlobalReAlloc(h, 4, 0), h);
  EXPECT_EQ(GlobalSize(h), 4u);
  EXPECT_EQ(memcmp(GlobalLock(h), "ABCD", 4), 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, DiscardedBlocks) {
  // A moveable block of zero bytes starts discarded; reallocating gives it bytes again.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDED));
  SetLastError(0);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISCARDED));
  EXPECT_EQ(GlobalSize(h), 0u);

  EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalFlags(h), 0u);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllBytes(p, 16, 0));

  // Discarding (size 0, GMEM_MOVEABLE) is refused while locked, allowed once unlocked; without
  // GMEM_MOVEABLE it is refused.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), nullptr);
  GlobalUnlock(h);
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(h, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GlobalSize(h), 16u);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDED));
  EXPECT_EQ(GlobalHandle(p), nullptr);  // the old address belongs to no block
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ModifyChangesOnlyFlags) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
  EXPECT_EQ(GlobalReAlloc(h, 999, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_DISCARDABLE));
  EXPECT_EQ(GlobalSize(h), 10u);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY), h);
  EXPECT_EQ(GlobalFlags(h), 0u);
  GlobalFree(h);

  // A fixed block made moveable: a new handle for the same bytes.
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 4);
  memcpy(f, "abc", 4);
  HGLOBAL m = GlobalReAlloc(f, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, f);
  EXPECT_EQ(GlobalLock(m), f);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(m)), "abc");
  EXPECT_EQ(GlobalFlags(m) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalSize(f), 0u);  // the old handle is gone
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalFree(m), nullptr);
}

TEST(GlobalMemory, ReallocFixedBlock) {
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 16);
  memcpy(f, "0123456789abcdef", 16);
  // Shrinking stays in place.
  EXPECT_EQ(GlobalReAlloc(f, 8, 0), f);
  EXPECT_EQ(GlobalSize(f), 8u);
  // Growing in place is not possible here, so without GMEM_MOVEABLE it fails and keeps the block.
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(f, 1 << 20, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalSize(f), 8u);
  // With GMEM_MOVEABLE it moves and stays a fixed block; the old address is no handle any more.
  HGLOBAL g = GlobalReAlloc(f, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(GlobalLock(g), g);
  EXPECT_EQ(GlobalFlags(g), 0u);
  EXPECT_EQ(memcmp(g, "01234567", 8), 0);
  if (g != f) {
    EXPECT_EQ(GlobalSize(f), 0u);
    EXPECT_EQ(GlobalFree(f), f);
  }
  EXPECT_EQ(GlobalFree(g), nullptr);
}

// Every call refuses a handle that is not a live block, without reading it.
TEST(GlobalMemory, BadHandlesFailCleanly) {
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
  GlobalFree(freed);
  HGLOBAL freedFixed = GlobalAlloc(GMEM_FIXED, 8);
  GlobalFree(freedFixed);
  int onStack = 0;
  HGLOBAL bad[] = {freed, freedFixed, reinterpret_cast<HGLOBAL>(0x12345678), &onStack,
                   reinterpret_cast<HGLOBAL>(static_cast<ULONG_PTR>(-1))};
  for (HGLOBAL h : bad) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalHandle(h), nullptr);
    SetLastError(0);
    EXPECT_EQ(GlobalFree(h), h);  // failure gives the handle back
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LocalFree(h), h);
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, h));
  }
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(LocalMemory, SameBlocksAsGlobal) {
  HLOCAL l = LocalAlloc(LHND, 12);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(LocalSize(l), 12u);
  EXPECT_EQ(GlobalSize(l), 12u);
  void* p = LocalLock(l);
  EXPECT_TRUE(AllBytes(p, 12, 0));
  EXPECT_EQ(LocalHandle(p), l);
  EXPECT_EQ(LocalFlags(l) & LMEM_LOCKCOUNT, 1u);
  EXPECT_FALSE(LocalUnlock(l));
  EXPECT_EQ(LocalReAlloc(l, 0, LMEM_MODIFY | LMEM_DISCARDABLE), l);
  EXPECT_EQ(LocalFlags(l), static_cast<UINT>(LMEM_DISCARDABLE));
  EXPECT_EQ(LocalReAlloc(l, 64, LMEM_MOVEABLE), l);
  EXPECT_EQ(LocalSize(l), 64u);
  EXPECT_EQ(GlobalFree(l), nullptr);  // either family frees the other's blocks

  HLOCAL f = LocalAlloc(LPTR, 5);
  EXPECT_EQ(LocalLock(f), f);
  EXPECT_EQ(LocalFree(f), nullptr);
}

TEST(ProcessHeap, AllocReallocFree) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  char* p = static_cast<char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 10));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllBytes(p, 10, 0));
  EXPECT_EQ(HeapSize(heap, 0, p), 10u);
  memcpy(p, "heap data", 10);

  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 1 << 20), nullptr);
  EXPECT_EQ(HeapSize(heap, 0, p), 10u);
  char* q = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 100));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "heap data");
  EXPECT_TRUE(AllBytes(q + 10, 90, 0));
  EXPECT_TRUE(HeapFree(heap, 0, q));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));

  int other = 0;
  EXPECT_EQ(HeapAlloc(&other, 0, 10), nullptr);  // only the process heap exists
  EXPECT_EQ(HeapSize(heap, 0, &other), static_cast<SIZE_T>(-1));
}

TEST(MemoryHook, ListsBlocksSinceAMark) {
  platform::MemoryTotals before = platform::LiveMemory();
  platform::MemoryMark mark = platform::TakeMemoryMark();
  EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty());

  HGLOBAL a = GlobalAlloc(GMEM_FIXED, 10);
  HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, 20);
  LPVOID c = HeapAlloc(GetProcessHeap(), 0, 30);
  HGLOBAL d = GlobalAlloc(GMEM_MOVEABLE, 0);  // discarded blocks count too

  platform::MemoryTotals during = platform::LiveMemory();
  EXPECT_EQ(during.blocks, before.blocks + 4);
  EXPECT_EQ(during.bytes, before.bytes + 60);

  auto live = platform::BlocksAllocatedSince(mark);
  ASSERT_EQ(live.size(), 4u);
  EXPECT_EQ(live[0].handle, a);
  EXPECT_EQ(live[0].size, 10u);
  EXPECT_FALSE(live[0].moveable);
  EXPECT_EQ(live[1].handle, b);
  EXPECT_TRUE(live[1].moveable);
  EXPECT_EQ(live[2].data, c);
  EXPECT_EQ(live[3].handle, d);
  EXPECT_EQ(live[3].data, nullptr);

  // A reallocated block keeps its place in the order.
  GlobalReAlloc(b, 5000, GMEM_MOVEABLE);
  GlobalFree(a);
  live = platform::BlocksAllocatedSince(mark);
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[0].handle, b);
  EXPECT_EQ(live[0].size, 5000u);

  platform::MemoryMark later = platform::TakeMemoryMark();
  EXPECT_TRUE(platform::BlocksAllocatedSince(later).empty());

  GlobalFree(b);
  HeapFree(GetProcessHeap(), 0, c);
  GlobalFree(d);
  EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty());
  EXPECT_EQ(platform::LiveMemory().blocks, before.blocks);
  EXPECT_EQ(platform::LiveMemory().bytes, before.bytes);
}

TEST(MemoryHook, ThreadsShareOneTable) {
  platform::MemoryMark mark = platform::TakeMemoryMark();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        HGLOBAL h = GlobalAlloc(i % 2 ? GHND : GPTR, static_cast<SIZE_T>(i % 64 + 1));
        void* p = GlobalLock(h);
        memset(p, 1, static_cast<size_t>(i % 64 + 1));
        GlobalUnlock(h);
        h = GlobalReAlloc(h, static_cast<SIZE_T>(i % 64 + 100), GMEM_MOVEABLE);
        GlobalFree(h);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty());
}

}  // namespace
