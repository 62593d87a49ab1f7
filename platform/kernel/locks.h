// Internal to the platform: the critical-section entries each thread holds, newest last.
//
// The exception guard takes a mark before it calls guarded code and, when that code faults or
// throws, leaves every critical section entered since, so that no lock stays held by code that
// never reached its LeaveCriticalSection.
#pragma once

#include <stddef.h>

namespace platform {

// The number of critical-section entries (recursive entries counted one by one) the calling
// thread holds now.
size_t HeldLockMark();

// Leaves, newest first, every entry the calling thread made after `mark`.
void ReleaseLocksAbove(size_t mark);

}  // namespace platform
