// System and local time, the fixed clock of tests and PRINTHOST_CLOCK, and the SYSTEMTIME and
// FILETIME conversions.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

#include "kernel/clock.h"
#include "windows.h"

namespace {

SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

ULONGLONG Ticks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromTicks(ULONGLONG t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

std::string Text(const SYSTEMTIME& st) {
  char buf[64];
  snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow %u", st.wYear, st.wMonth, st.wDay, st.wHour,
           st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
  return buf;
}

// Each test leaves the clock and TZ as it found them.
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* c = getenv("PRINTHOST_CLOCK")) savedClock_ = c, hadClock_ = true;
    if (const char* z = getenv("TZ")) savedTz_ = z, hadTz_ = true;
    unsetenv("PRINTHOST_CLOCK");
    SetTz("UTC");
  }
  void TearDown() override {
    platform::ClearFixedClock();
    if (hadClock_) setenv("PRINTHOST_CLOCK", savedClock_.c_str(), 1);
    else unsetenv("PRINTHOST_CLOCK");
    if (hadTz_) setenv("TZ", savedTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void SetTz(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::string savedClock_, savedTz_;
  bool hadClock_ = false, hadTz_ = false;
};

TEST_F(ClockTest, ConversionsBothWays) {
  struct Case { SYSTEMTIME st; ULONGLONG ticks; WORD dayOfWeek; } cases[] = {
    {Make(1601, 1, 1), 0, 1},                                          // Monday
    {Make(1970, 1, 1), 116444736000000000ULL, 4},                      // Thursday
    {Make(2000, 2, 29, 12, 30, 15, 250), 125963010152500000ULL, 2},    // leap day, Tuesday
    {Make(2024, 12, 31, 23, 59, 59, 999), 133801631999990000ULL, 2},
    {Make(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ULL, 5},  // the last valid date
  };
  for (const auto& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << Text(c.st);
    EXPECT_EQ(Ticks(ft), c.ticks) << Text(c.st);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    SYSTEMTIME want = c.st;
    want.wDayOfWeek = c.dayOfWeek;
    EXPECT_EQ(Text(back), Text(want));
  }
  // Sub-millisecond ticks are dropped, not rounded.
  SYSTEMTIME st;
  FILETIME ft = FromTicks(116444736000000000ULL + 9999);
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wMilliseconds, 0);
}

TEST_F(ClockTest, InvalidTimesAreRefused) {
  SYSTEMTIME bad[] = {
    Make(2023, 2, 29), Make(2024, 2, 30), Make(2024, 13, 1), Make(2024, 0, 1), Make(2024, 4, 31),
    Make(2024, 1, 0),  Make(2024, 1, 1, 24), Make(2024, 1, 1, 0, 60), Make(2024, 1, 1, 0, 0, 60),
    Make(2024, 1, 1, 0, 0, 0, 1000), Make(1600, 12, 31), Make(30828, 1, 1),
  };
  for (const auto& st : bad) {
    FILETIME ft{123, 456};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << Text(st);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ft.dwLowDateTime, 123u);
  }
  FILETIME tooLate = FromTicks(0x8000000000000000ULL);
  SYSTEMTIME st;
  SetLastError(0);
  EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ClockTest, FixedClock) {
  SYSTEMTIME fixed = Make(2024, 2, 29, 13, 14, 15, 16);
  ASSERT_TRUE(platform::SetFixedClock(fixed));
  SYSTEMTIME st;
  GetSystemTime(&st);
  fixed.wDayOfWeek = 4;  // a Thursday
  EXPECT_EQ(Text(st), Text(fixed));
  GetLocalTime(&st);
  EXPECT_EQ(Text(st), Text(fixed));  // TZ=UTC

  FILETIME ft, want;
  GetSystemTimeAsFileTime(&ft);
  SystemTimeToFileTime(&fixed, &want);
  EXPECT_EQ(Ticks(ft), Ticks(want));
  EXPECT_EQ(platform::CurrentFileTime(), Ticks(want));

  EXPECT_FALSE(platform::SetFixedClock(Make(2024, 2, 30)));
  GetSystemTime(&st);
  EXPECT_EQ(Text(st), Text(fixed));  // a refused time changes nothing

  platform::ClearFixedClock();
  GetSystemTime(&st);
  EXPECT_GE(st.wYear, 2024);  // the host's clock again
}

TEST_F(ClockTest, ClockFromEnvironment) {
  struct Case { const char* env; bool used; SYSTEMTIME want; } cases[] = {
    {"2023-12-31T23:59:59", true, Make(2023, 12, 31, 23, 59, 59)},
    {"2025-06-01T08:00:00Z", true, Make(2025, 6, 1, 8)},
    {"2023-02-29T00:00:00", false, {}},   // no such day
    {"2023-12-31 23:59:59", false, {}},   // not the format
    {"2023-12-31T23:59:59+01", false, {}},
    {"yesterday", false, {}},
  };
  for (const auto& c : cases) {
    setenv("PRINTHOST_CLOCK", c.env, 1);
    SYSTEMTIME st;
    GetSystemTime(&st);
    if (c.used) {
      SYSTEMTIME want = c.want;
      FILETIME ft;
      SystemTimeToFileTime(&want, &ft);
      FileTimeToSystemTime(&ft, &want);  // fills in the day of the week
      EXPECT_EQ(Text(st), Text(want)) << c.env;
    } else {
      EXPECT_GE(st.wYear, 2024) << c.env;  // ignored: the host's clock
    }
  }
  // A fixed clock set by a test wins over the environment.
  setenv("PRINTHOST_CLOCK", "2023-12-31T23:59:59", 1);
  platform::SetFixedClock(Make(2020, 1, 1));
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2020);
}

TEST_F(ClockTest, LocalTimeFollowsTz) {
  SetTz("EST5");  // five hours behind UTC, no daylight saving
  platform::SetFixedClock(Make(2024, 3, 1, 2, 30));
  SYSTEMTIME local;
  GetLocalTime(&local);
  EXPECT_EQ(Text(local), "2024-02-29 21:30:00.000 dow 4");
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  EXPECT_EQ(utc.wHour, 2);

  FILETIME ft = FromTicks(116444736000000000ULL + 10ULL * 3600 * 10000000);  // 1970-01-01 10:00
  FILETIME lft;
  ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &lft));
  EXPECT_EQ(Ticks(lft), Ticks(ft) - 5ULL * 3600 * 10000000);
  FILETIME again;
  ASSERT_TRUE(LocalFileTimeToFileTime(&lft, &again));
  EXPECT_EQ(Ticks(again), Ticks(ft));

  // Shifting before 1601 fails instead of wrapping.
  FILETIME early = FromTicks(1000);
  SetLastError(0);
  EXPECT_FALSE(FileTimeToLocalFileTime(&early, &lft));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(CompareFileTime(&ft, &lft), 1);
  EXPECT_EQ(CompareFileTime(&lft, &ft), -1);
  EXPECT_EQ(CompareFileTime(&ft, &again), 0);
}

}  // namespace
