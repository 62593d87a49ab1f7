// System and local time, and the conversions between SYSTEMTIME and FILETIME.
#include "kernel/clock.h"

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>

#include "windows.h"

namespace {

constexpr ULONGLONG kTicksPerMillisecond = 10000;
constexpr ULONGLONG kTicksPerSecond = 10000000;
constexpr ULONGLONG kTicksPerDay = 86400 * kTicksPerSecond;
constexpr LONGLONG kDaysFrom1601To1970 = 134774;
constexpr ULONGLONG kLastFileTime = 0x7FFFFFFFFFFFFFFFULL;  // FileTimeToSystemTime takes no more

std::atomic<bool> g_fixed{false};
std::atomic<ULONGLONG> g_fixedTicks{0};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  y -= m <= 2;
  LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG* y, unsigned* m, unsigned* d) {
  z += 719468;
  LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<LONGLONG>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

bool ToTicks(const SYSTEMTIME& st, ULONGLONG* ticks) {
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
      st.wMilliseconds > 999)
    return false;
  LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
  *ticks = static_cast<ULONGLONG>(days) * kTicksPerDay +
           (static_cast<ULONGLONG>(st.wHour) * 3600 + st.wMinute * 60u + st.wSecond) * kTicksPerSecond +
           st.wMilliseconds * kTicksPerMillisecond;
  return true;
}

void FromTicks(ULONGLONG ticks, SYSTEMTIME* st) {
  ULONGLONG days = ticks / kTicksPerDay;
  ULONGLONG rest = ticks % kTicksPerDay;
  LONGLONG y;
  unsigned m, d;
  CivilFromDays(static_cast<LONGLONG>(days) - kDaysFrom1601To1970, &y, &m, &d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1 January 1601 was a Monday
  st->wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  st->wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
  st->wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  st->wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond % 1000);
}

// PRINTHOST_CLOCK="YYYY-MM-DDTHH:MM:SS", optionally ending in 'Z'.
bool ClockFromEnvironment(ULONGLONG* ticks) {
  const char* env = getenv("PRINTHOST_CLOCK");
  if (!env || !*env) return false;
  unsigned y, mo, d, h, mi, s;
  int used = 0;
  if (sscanf(env, "%4u-%2u-%2uT%2u:%2u:%2u%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return false;
  const char* rest = env + used;
  if (*rest == 'Z') ++rest;
  if (*rest) return false;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  return ToTicks(st, ticks);
}

ULONGLONG ToULL(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

FILETIME ToFileTime(ULONGLONG ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

// Local time minus UTC now, in ticks, from the host's TZ.
LONGLONG LocalBias() {
  LONGLONG seconds = static_cast<LONGLONG>(platform::CurrentFileTime() / kTicksPerSecond) -
                     kDaysFrom1601To1970 * 86400;
  time_t t = static_cast<time_t>(seconds);
  tm local;
  if (!localtime_r(&t, &local)) return 0;
  return static_cast<LONGLONG>(local.tm_gmtoff) * static_cast<LONGLONG>(kTicksPerSecond);
}

bool ShiftTicks(ULONGLONG ticks, LONGLONG by, ULONGLONG* out) {
  if (by < 0 && ticks < static_cast<ULONGLONG>(-by)) return false;
  if (by > 0 && ticks > kLastFileTime - static_cast<ULONGLONG>(by)) return false;
  *out = ticks + static_cast<ULONGLONG>(by);
  return true;
}

}  // namespace

namespace platform {

bool SetFixedClock(const SYSTEMTIME& utc) {
  ULONGLONG ticks;
  if (!ToTicks(utc, &ticks)) return false;
  g_fixedTicks.store(ticks);
  g_fixed.store(true);
  return true;
}

void ClearFixedClock() { g_fixed.store(false); }

ULONGLONG CurrentFileTime() {
  if (g_fixed.load()) return g_fixedTicks.load();
  ULONGLONG ticks;
  if (ClockFromEnvironment(&ticks)) return ticks;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<ULONGLONG>(now.tv_sec) + static_cast<ULONGLONG>(kDaysFrom1601To1970) * 86400) *
             kTicksPerSecond +
         static_cast<ULONGLONG>(now.tv_nsec) / 100;
}

}  // namespace platform

extern "C" void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  if (lpSystemTimeAsFileTime) *lpSystemTimeAsFileTime = ToFileTime(platform::CurrentFileTime());
}

extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime) FromTicks(platform::CurrentFileTime(), lpSystemTime);
}

extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime) return;
  ULONGLONG ticks = platform::CurrentFileTime();
  ULONGLONG local;
  FromTicks(ShiftTicks(ticks, LocalBias(), &local) ? local : ticks, lpSystemTime);
}

extern "C" BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime || ToULL(*lpFileTime) > kLastFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FromTicks(ToULL(*lpFileTime), lpSystemTime);
  return TRUE;
}

extern "C" BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  ULONGLONG ticks;
  if (!lpSystemTime || !lpFileTime || !ToTicks(*lpSystemTime, &ticks)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFileTime = ToFileTime(ticks);
  return TRUE;
}

extern "C" BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  ULONGLONG local;
  if (!lpFileTime || !lpLocalFileTime || !ShiftTicks(ToULL(*lpFileTime), LocalBias(), &local)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpLocalFileTime = ToFileTime(local);
  return TRUE;
}

extern "C" BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  ULONGLONG utc;
  if (!lpLocalFileTime || !lpFileTime || !ShiftTicks(ToULL(*lpLocalFileTime), -LocalBias(), &utc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFileTime = ToFileTime(utc);
  return TRUE;
}

extern "C" LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  if (!lpFileTime1 || !lpFileTime2) return 0;
  ULONGLONG a = ToULL(*lpFileTime1), b = ToULL(*lpFileTime2);
  return a < b ? -1 : (a > b ? 1 : 0);
}
