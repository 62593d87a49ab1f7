// Internal to the platform: the clock behind GetSystemTime, GetLocalTime and
// GetSystemTimeAsFileTime, and a fixed clock for tests.
//
// The time is, in this order: the fixed clock a test set with SetFixedClock; the host's
// PRINTHOST_CLOCK, "YYYY-MM-DDTHH:MM:SS" in UTC (a trailing 'Z' is allowed), so that whole jobs
// print stable dates; the host's clock. Local time is UTC shifted by the host's TZ.
#pragma once

#include "windows.h"

namespace platform {

// Stops the clock at `utc` (wDayOfWeek is ignored). False when the time is not valid.
bool SetFixedClock(const SYSTEMTIME& utc);
void ClearFixedClock();

// The current time as FILETIME ticks (100 ns since 1601, UTC).
ULONGLONG CurrentFileTime();

}  // namespace platform
