// Memory blocks: GlobalAlloc/LocalAlloc (fixed and moveable) and the process heap.
//
// Every live block is in one table, keyed by its handle, so that any handle a caller passes is
// checked before use: a freed, stale or invented handle fails with ERROR_INVALID_HANDLE and is
// never read. A fixed block's handle is its address. A moveable block's handle is the address of
// a small slot of our own that holds the block's current address (as on Windows, where the
// handle points at the address), so it can never be mistaken for the data.
#include "kernel/memory.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_map>

#include "windows.h"

namespace {

struct Block {
  void* data = nullptr;    // NULL while discarded
  size_t size = 0;         // bytes the caller asked for
  size_t capacity = 0;     // bytes allocated at `data`
  bool moveable = false;
  bool discardable = false;
  unsigned locks = 0;      // moveable blocks only, at most GMEM_LOCKCOUNT
  uint64_t serial = 0;
};

struct State {
  std::mutex lock;
  std::unordered_map<uintptr_t, Block> blocks;   // by handle
  std::unordered_map<uintptr_t, uintptr_t> moveableByData;  // data address -> handle
  uint64_t nextSerial = 1;
};

// Never destroyed: blocks may be freed by static destructors of other libraries at exit.
State& Memory() {
  static State* state = new State;
  return *state;
}

int g_processHeap;  // the process heap's handle is this object's address

uintptr_t Key(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Allocates `bytes` (at least one, so every block has its own address), zeroed when asked.
void* AllocateBytes(size_t bytes, bool zero, size_t* capacity) {
  size_t n = bytes ? bytes : 1;
  void* p = zero ? calloc(1, n) : malloc(n);
  if (p) *capacity = n;
  return p;
}

// Resizes the bytes of a block: in place when they fit, else at a new address when `mayMove`.
// The block is unchanged on failure.
bool ResizeBytes(State& st, uintptr_t handle, Block& b, size_t bytes, bool zero, bool mayMove) {
  if (b.data && bytes <= b.capacity) {
    if (zero && bytes > b.size) memset(static_cast<char*>(b.data) + b.size, 0, bytes - b.size);
    b.size = bytes;
    return true;
  }
  if (!mayMove) return false;
  size_t capacity = 0;
  void* p = AllocateBytes(bytes, zero, &capacity);
  if (!p) return false;
  if (b.data) {
    memcpy(p, b.data, std::min(b.size, bytes));
    if (zero && bytes > b.size) memset(static_cast<char*>(p) + b.size, 0, bytes - b.size);
    if (b.moveable) st.moveableByData.erase(Key(b.data));
    free(b.data);
  }
  b.data = p;
  b.size = bytes;
  b.capacity = capacity;
  if (b.moveable) {
    st.moveableByData[Key(p)] = handle;
    *reinterpret_cast<void**>(handle) = p;
  }
  return true;
}

HANDLE NewBlock(UINT flags, SIZE_T bytes) {
  State& st = Memory();
  Block b;
  b.moveable = (flags & GMEM_MOVEABLE) != 0;
  b.discardable = b.moveable && (flags & GMEM_DISCARDABLE) != 0;
  // A moveable block of zero bytes starts discarded, as on Windows.
  if (!b.moveable || bytes != 0) {
    b.data = AllocateBytes(bytes, (flags & GMEM_ZEROINIT) != 0, &b.capacity);
    if (!b.data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    b.size = bytes;
  }
  uintptr_t handle;
  if (b.moveable) {
    void** slot = new (std::nothrow) void*(b.data);
    if (!slot) {
      free(b.data);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    handle = Key(slot);
  } else {
    handle = Key(b.data);
  }
  std::lock_guard<std::mutex> guard(st.lock);
  b.serial = st.nextSerial++;
  if (b.moveable && b.data) st.moveableByData[Key(b.data)] = handle;
  st.blocks[handle] = b;
  return reinterpret_cast<HANDLE>(handle);
}

// Looks a handle up; NULL (with ERROR_INVALID_HANDLE) when it is not a live block.
Block* Find(State& st, HANDLE h) {
  auto it = st.blocks.find(Key(h));
  if (it == st.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &it->second;
}

void ReleaseBlock(State& st, uintptr_t handle, Block& b) {
  if (b.moveable) {
    if (b.data) st.moveableByData.erase(Key(b.data));
    delete reinterpret_cast<void**>(handle);
  }
  free(b.data);
  st.blocks.erase(handle);
}

HANDLE FreeBlock(HANDLE h) {
  if (!h) return nullptr;
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  Block* b = Find(st, h);
  if (!b) return h;
  ReleaseBlock(st, Key(h), *b);
  return nullptr;
}

LPVOID LockBlock(HANDLE h) {
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  Block* b = Find(st, h);
  if (!b) return nullptr;
  if (!b->moveable) return b->data;
  if (!b->data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

// TRUE while the block stays locked; FALSE with NO_ERROR when the last lock goes, FALSE with
// ERROR_NOT_LOCKED when it was not locked. Fixed blocks have no lock count and answer TRUE.
BOOL UnlockBlock(HANDLE h) {
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  Block* b = Find(st, h);
  if (!b) return FALSE;
  if (!b->moveable) return TRUE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T BlockSize(HANDLE h) {
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  Block* b = Find(st, h);
  return b ? b->size : 0;
}

UINT BlockFlags(HANDLE h, UINT discardableFlag) {
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  Block* b = Find(st, h);
  if (!b) return GMEM_INVALID_HANDLE;
  UINT flags = b->locks;
  if (b->discardable) flags |= discardableFlag;
  if (b->moveable && !b->data) flags |= GMEM_DISCARDED;
  return flags;
}

HANDLE HandleOf(LPCVOID p) {
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  auto it = st.blocks.find(Key(p));
  if (it != st.blocks.end() && !it->second.moveable) return const_cast<LPVOID>(p);
  auto m = st.moveableByData.find(Key(p));
  if (m != st.moveableByData.end()) return reinterpret_cast<HANDLE>(m->second);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// GlobalReAlloc and LocalReAlloc. `discardableFlag` is the GMEM_ or LMEM_ form of the flag.
HANDLE ReallocBlock(HANDLE h, SIZE_T bytes, UINT flags, UINT discardableFlag) {
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  Block* found = Find(st, h);
  if (!found) return nullptr;
  Block& b = *found;
  uintptr_t handle = Key(h);
  bool zero = (flags & GMEM_ZEROINIT) != 0;

  if (flags & GMEM_MODIFY) {
    // Only the attributes change; the size is ignored.
    if (b.moveable) {
      b.discardable = (flags & discardableFlag) != 0;
      return h;
    }
    if (!(flags & GMEM_MOVEABLE)) return h;
    // A fixed block becomes moveable: same bytes, a new handle.
    void** slot = new (std::nothrow) void*(b.data);
    if (!slot) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    Block moved = b;
    moved.moveable = true;
    moved.discardable = (flags & discardableFlag) != 0;
    st.blocks.erase(handle);
    st.blocks[Key(slot)] = moved;
    st.moveableByData[Key(moved.data)] = Key(slot);
    return reinterpret_cast<HANDLE>(slot);
  }

  if (b.moveable) {
    if (bytes == 0) {
      // With GMEM_MOVEABLE: discards the bytes and keeps the handle, but not while someone holds
      // the block locked. Without it a moveable block cannot shrink to nothing.
      if (!(flags & GMEM_MOVEABLE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      if (b.locks > 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      if (b.data) {
        st.moveableByData.erase(Key(b.data));
        free(b.data);
        b.data = nullptr;
        *reinterpret_cast<void**>(handle) = nullptr;
      }
      b.size = 0;
      b.capacity = 0;
      return h;
    }
    // A locked block moves only when the caller allows it (GMEM_MOVEABLE); it then has to lock
    // again to learn the new address.
    bool mayMove = b.locks == 0 || (flags & GMEM_MOVEABLE) != 0;
    if (!ResizeBytes(st, handle, b, bytes, zero, mayMove)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    return h;
  }

  // A fixed block stays in place unless GMEM_MOVEABLE lets it move; it then gets a new address,
  // which is also its new handle.
  if (b.data && bytes <= b.capacity) {
    ResizeBytes(st, handle, b, bytes, zero, false);
    return h;
  }
  if (!(flags & GMEM_MOVEABLE)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Block moved = b;
  if (!ResizeBytes(st, handle, moved, bytes, zero, true)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  st.blocks.erase(handle);
  st.blocks[Key(moved.data)] = moved;
  return moved.data;
}

bool IsProcessHeap(HANDLE heap) {
  if (heap == &g_processHeap) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

// ---- global ----

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return NewBlock(uFlags, dwBytes); }
extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  return ReallocBlock(hMem, dwBytes, uFlags, GMEM_DISCARDABLE);
}
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) { return FreeBlock(hMem); }
extern "C" LPVOID WINAPI GlobalLock(HGLOBAL hMem) { return LockBlock(hMem); }
extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hMem) { return UnlockBlock(hMem); }
extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL hMem) { return BlockSize(hMem); }
extern "C" UINT WINAPI GlobalFlags(HGLOBAL hMem) { return BlockFlags(hMem, GMEM_DISCARDABLE); }
extern "C" HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) { return HandleOf(pMem); }

// ---- local (the same blocks; only the discardable flag is spelled differently) ----

extern "C" HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  UINT flags = uFlags & ~static_cast<UINT>(LMEM_DISCARDABLE);
  if (uFlags & LMEM_DISCARDABLE) flags |= GMEM_DISCARDABLE;
  return NewBlock(flags, uBytes);
}
extern "C" HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
  return ReallocBlock(hMem, uBytes, uFlags, LMEM_DISCARDABLE);
}
extern "C" HLOCAL WINAPI LocalFree(HLOCAL hMem) { return FreeBlock(hMem); }
extern "C" LPVOID WINAPI LocalLock(HLOCAL hMem) { return LockBlock(hMem); }
extern "C" BOOL WINAPI LocalUnlock(HLOCAL hMem) { return UnlockBlock(hMem); }
extern "C" SIZE_T WINAPI LocalSize(HLOCAL hMem) { return BlockSize(hMem); }
extern "C" UINT WINAPI LocalFlags(HLOCAL hMem) { return BlockFlags(hMem, LMEM_DISCARDABLE); }
extern "C" HLOCAL WINAPI LocalHandle(LPCVOID pMem) { return HandleOf(pMem); }

// ---- the process heap ----

extern "C" HANDLE WINAPI GetProcessHeap(void) { return &g_processHeap; }

extern "C" LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  if (!IsProcessHeap(hHeap)) return nullptr;
  return NewBlock((dwFlags & HEAP_ZERO_MEMORY) ? GMEM_ZEROINIT : 0, dwBytes);
}

extern "C" LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  if (!IsProcessHeap(hHeap)) return nullptr;
  State& st = Memory();
  {
    std::lock_guard<std::mutex> guard(st.lock);
    auto it = st.blocks.find(Key(lpMem));
    if (!lpMem || it == st.blocks.end() || it->second.moveable) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  UINT flags = (dwFlags & HEAP_ZERO_MEMORY) ? GMEM_ZEROINIT : 0;
  if (!(dwFlags & HEAP_REALLOC_IN_PLACE_ONLY)) flags |= GMEM_MOVEABLE;
  return ReallocBlock(lpMem, dwBytes, flags, GMEM_DISCARDABLE);
}

extern "C" BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  (void)dwFlags;
  if (!IsProcessHeap(hHeap)) return FALSE;
  if (!lpMem) return TRUE;
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  auto it = st.blocks.find(Key(lpMem));
  if (it == st.blocks.end() || it->second.moveable) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ReleaseBlock(st, it->first, it->second);
  return TRUE;
}

extern "C" SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  (void)dwFlags;
  if (!IsProcessHeap(hHeap)) return static_cast<SIZE_T>(-1);
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  auto it = st.blocks.find(Key(lpMem));
  if (it == st.blocks.end() || it->second.moveable) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return it->second.size;
}

// ---- the test hook ----

namespace platform {

MemoryTotals LiveMemory() {
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  MemoryTotals totals;
  for (const auto& [handle, b] : st.blocks) {
    ++totals.blocks;
    totals.bytes += b.size;
  }
  return totals;
}

MemoryMark TakeMemoryMark() {
  State& st = Memory();
  std::lock_guard<std::mutex> guard(st.lock);
  return st.nextSerial - 1;
}

std::vector<LiveBlock> BlocksAllocatedSince(MemoryMark mark) {
  State& st = Memory();
  std::vector<LiveBlock> out;
  {
    std::lock_guard<std::mutex> guard(st.lock);
    for (const auto& [handle, b] : st.blocks) {
      if (b.serial > mark)
        out.push_back(LiveBlock{reinterpret_cast<HANDLE>(handle), b.data, b.size, b.moveable, b.serial});
    }
  }
  std::sort(out.begin(), out.end(), [](const LiveBlock& a, const LiveBlock& b) { return a.serial < b.serial; });
  return out;
}

}  // namespace platform
