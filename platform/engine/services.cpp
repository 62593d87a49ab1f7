// Engine services without an object: memory, the last error and the local time.
//
// EngAllocMem and EngAllocUserMem take their blocks from the process heap, so that the memory
// tests of the platform (kernel/memory.h) also see what a driver allocates through the engine.
#include "engine/engine.h"

extern "C" PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG MemSize, ULONG Tag) {
  (void)Tag;  // pool tags only label kernel memory
  return HeapAlloc(GetProcessHeap(), (Flags & FL_ZERO_MEMORY) ? HEAP_ZERO_MEMORY : 0, MemSize);
}

extern "C" VOID APIENTRY EngFreeMem(PVOID Mem) {
  if (Mem) HeapFree(GetProcessHeap(), 0, Mem);
}

// User memory comes from fresh pages on Windows, so it always starts zeroed.
extern "C" PVOID APIENTRY EngAllocUserMem(SIZE_T cj, ULONG tag) {
  (void)tag;
  return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, cj);
}

extern "C" VOID APIENTRY EngFreeUserMem(PVOID pv) {
  if (pv) HeapFree(GetProcessHeap(), 0, pv);
}

extern "C" ULONG APIENTRY EngGetLastError(VOID) { return GetLastError(); }

extern "C" VOID APIENTRY EngSetLastError(ULONG iError) { SetLastError(iError); }

extern "C" VOID APIENTRY EngQueryLocalTime(PENG_TIME_FIELDS ptf) {
  if (!ptf) return;
  SYSTEMTIME st;
  GetLocalTime(&st);
  ptf->usYear = st.wYear;
  ptf->usMonth = st.wMonth;
  ptf->usDay = st.wDay;
  ptf->usHour = st.wHour;
  ptf->usMinute = st.wMinute;
  ptf->usSecond = st.wSecond;
  ptf->usMilliseconds = st.wMilliseconds;
  ptf->usWeekday = st.wDayOfWeek;
}
