// Unit conversions of paper sizes. The model's paper tables hold extents in 1/300 inch ("dots");
// the device mode and the user-defined papers use 0.1 mm. Integer arithmetic, truncated toward
// zero, with a 64-bit intermediate so that no table value can overflow.
#pragma once

#include <windows.h>

// 1/300 inch to 0.1 mm: (v * 2540 + 1500) / 3000, the same as (v * 127 + 75) / 150.
inline LONG DotsToTenthMm(LONG dots) {
  return static_cast<LONG>((static_cast<LONGLONG>(dots) * 127 + 75) / 150);
}

// 0.1 mm to 1/300 inch, as the layouts test whether a page fits.
inline LONG TenthMmToDots(LONG tenthMm) {
  return static_cast<LONG>((static_cast<LONGLONG>(tenthMm) * 3000 + 1270) / 2540);
}

// 0.1 mm to 0.01 inch, for paper names shown in inches.
inline LONG TenthMmToHundredthInch(LONG tenthMm) {
  return static_cast<LONG>((static_cast<LONGLONG>(tenthMm) * 1000 + 1270) / 2540);
}

// 1/300 inch to 0.01 mm, for the printable size of the renderer's paper metrics.
inline LONG DotsToHundredthMm(LONG dots) {
  return static_cast<LONG>(static_cast<LONGLONG>(dots) * 254 / 30);
}
