// Internal to the platform: what the memory calls hold, so that tests can check that the code
// under test gives back every block it takes.
//
//   platform::MemoryMark mark = platform::TakeMemoryMark();
//   ... run the code under test ...
//   EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty());
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "windows.h"

namespace platform {

// Every live block of GlobalAlloc, LocalAlloc and HeapAlloc: how many and how many bytes.
struct MemoryTotals {
  size_t blocks = 0;
  size_t bytes = 0;
};
MemoryTotals LiveMemory();

// One live block. `handle` is what the allocating call returned (the address of a fixed block);
// `data` is NULL for a discarded moveable block.
struct LiveBlock {
  HANDLE handle;
  const void* data;
  size_t size;
  bool moveable;
  uint64_t serial;  // allocation order; a reallocated block keeps its number
};

// A point in the allocation order; the blocks allocated after it and still live, oldest first.
typedef uint64_t MemoryMark;
MemoryMark TakeMemoryMark();
std::vector<LiveBlock> BlocksAllocatedSince(MemoryMark mark);

}  // namespace platform
