// The handle table: any kind of object behind a HANDLE, closed by CloseHandle, never reachable
// through a stale or invented value.
#include <gtest/gtest.h>

#include "kernel/handles.h"

namespace {

using platform::HandleKind;

class Counted final : public platform::KernelObject {
 public:
  explicit Counted(int* closes, int* destroyed) : KernelObject(HandleKind::kOther), closes_(closes), destroyed_(destroyed) {}
  ~Counted() override { ++*destroyed_; }
  bool OnClose() override {
    ++*closes_;
    return true;
  }

 private:
  int* closes_;
  int* destroyed_;
};

TEST(Handles, AnyKindClosesThroughCloseHandleOnce) {
  int closes = 0, destroyed = 0;
  HANDLE h = platform::AllocateHandle(std::make_shared<Counted>(&closes, &destroyed));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h) % 4, 0u);
  EXPECT_NE(platform::ReferenceHandleAs<Counted>(h, HandleKind::kOther), nullptr);

  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(destroyed, 1);

  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(platform::ReferenceHandle(h), nullptr);
  EXPECT_EQ(closes, 1);
}

TEST(Handles, UseInFlightKeepsObjectAliveAfterClose) {
  int closes = 0, destroyed = 0;
  HANDLE h = platform::AllocateHandle(std::make_shared<Counted>(&closes, &destroyed));
  auto inUse = platform::ReferenceHandle(h);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(destroyed, 0);  // still used by the call that holds it
  inUse.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(Handles, WrongKindAndBadValuesAreRefused) {
  int closes = 0, destroyed = 0;
  HANDLE h = platform::AllocateHandle(std::make_shared<Counted>(&closes, &destroyed));
  SetLastError(0);
  EXPECT_EQ(platform::ReferenceHandleAs<Counted>(h, HandleKind::kFile), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(platform::CloseHandleOfKind(h, HandleKind::kFindFile));
  EXPECT_EQ(closes, 0);  // refused close leaves it open
  EXPECT_FALSE(FindClose(h));

  const HANDLE bad[] = {nullptr, reinterpret_cast<HANDLE>(0x1234567), reinterpret_cast<HANDLE>(0x10),
                        reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x80000002))};
  for (HANDLE b : bad) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(b));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DWORD n = 7;
    char buf[4];
    EXPECT_FALSE(ReadFile(b, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
  }
  // The pseudo handles of the current process and thread close as a no-op, as on Windows.
  EXPECT_TRUE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_TRUE(CloseHandle(h));
}

TEST(Handles, ValuesAreNotReused) {
  int closes = 0, destroyed = 0;
  HANDLE first = platform::AllocateHandle(std::make_shared<Counted>(&closes, &destroyed));
  CloseHandle(first);
  HANDLE second = platform::AllocateHandle(std::make_shared<Counted>(&closes, &destroyed));
  EXPECT_NE(first, second);
  EXPECT_FALSE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));
}

}  // namespace
