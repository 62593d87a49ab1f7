// The Windows buffer protocol of the spooler's Get and Enum calls, checked the same way by every
// spooler test: size query, a buffer one byte short left untouched, an exact heap block filled.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows.h"

namespace testing_support {

// The bytes a Get or Enum call answered, in a heap block of exactly the size it asked for.
struct Answer {
  std::unique_ptr<BYTE[]> data;
  DWORD size = 0;

  template <class T>
  const T& Record(size_t index = 0) const {
    return reinterpret_cast<const T*>(data.get())[index];
  }
  bool Holds(const void* p, size_t n) const {
    const BYTE* b = static_cast<const BYTE*>(p);
    return b >= data.get() && b + n <= data.get() + size;
  }
  // The string at `p`, which must lie inside the answer with its NUL.
  std::u16string Str(LPCWSTR p) const {
    if (!p) return u"(null)";
    for (size_t n = 0; Holds(p, (n + 1) * 2); ++n)
      if (p[n] == 0) return std::u16string(p, n);
    ADD_FAILURE() << "string outside the buffer";
    return u"(outside)";
  }
  // A list of names ending in an empty name, inside the answer.
  std::vector<std::u16string> List(LPCWSTR p) const {
    std::vector<std::u16string> out;
    if (!p) {
      ADD_FAILURE() << "no list";
      return out;
    }
    while (Holds(p, 2) && *p) {
      out.push_back(Str(p));
      p += out.back().size() + 1;
    }
    EXPECT_TRUE(Holds(p, 2)) << "list runs past the buffer";
    return out;
  }
  size_t Offset(const void* p) const { return static_cast<const BYTE*>(p) - data.get(); }
};

using Call = std::function<BOOL(BYTE* buffer, DWORD cbBuf, DWORD* needed)>;

// Runs the size protocol of one call: a NULL buffer and a buffer one byte short both fail with
// ERROR_INSUFFICIENT_BUFFER and answer the same size, and the short buffer is not written at all;
// a heap block of exactly that size is filled (the sanitizer build sees any byte written past
// it), and in a larger block nothing beyond the size given is touched.
inline Answer Fetch(const Call& call) {
  Answer a;
  DWORD needed = 0;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(call(nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  if (needed == 0) {
    ADD_FAILURE() << "no size answered";
    return a;
  }
  std::unique_ptr<BYTE[]> tight(new BYTE[needed - 1]);
  memset(tight.get(), 0xCC, needed - 1);
  DWORD again = 0;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(call(tight.get(), needed - 1, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(again, needed);
  EXPECT_TRUE(std::all_of(tight.get(), tight.get() + needed - 1, [](BYTE b) { return b == 0xCC; }))
      << "a buffer that is too small was written";

  std::vector<BYTE> big(needed + 64, 0xCC);
  DWORD used = 0;
  EXPECT_TRUE(call(big.data(), needed, &used)) << GetLastError();
  EXPECT_TRUE(std::all_of(big.begin() + needed, big.end(), [](BYTE b) { return b == 0xCC; }))
      << "written past the size given";

  a.data.reset(new BYTE[needed]);
  a.size = needed;
  used = 0;
  EXPECT_TRUE(call(a.data.get(), needed, &used)) << GetLastError();
  EXPECT_EQ(used, needed);
  return a;
}

}  // namespace testing_support
