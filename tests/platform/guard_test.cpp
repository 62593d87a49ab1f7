// The exception guard: real faults and C++ exceptions of guarded code are caught, reported with
// the Windows code and address, and leave no lock held.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <string.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "seh.h"
#include "windows.h"

namespace {

// Real faults. noinline keeps each in its own function, volatile keeps the compiler from proving
// the fault away, and the sanitizers are kept from reporting them first.
#define FAULTING __attribute__((noinline, no_sanitize("address", "undefined")))

// The bad pointers live in volatile globals so that an optimising build cannot see the null and
// turn the access into a trap of its own (or drop it).
volatile int g_zero = 0;
volatile int g_minusOne = -1;
volatile long long g_minusOne64 = -1;
volatile int g_sink;
int* volatile g_null = nullptr;
int* volatile g_low = reinterpret_cast<int*>(0x10);

FAULTING void WriteThroughNull(PVOID) {
  *static_cast<volatile int*>(g_null) = 42;
}

FAULTING void ReadLowAddress(PVOID) {
  g_sink = *static_cast<volatile int*>(g_low);
}

FAULTING void DivideByZero(PVOID) {
  volatile int a = 7;
  g_sink = a / g_zero;
}

FAULTING void DivideOverflow(PVOID) {
  volatile int a = INT_MIN;
  g_sink = a / g_minusOne;
}

FAULTING void DivideOverflow64(PVOID) {
  volatile long long a = LLONG_MIN;
  g_sink = static_cast<int>(a / g_minusOne64);
}

// Divisors in memory, addressed relative to the instruction and through base, index and
// displacement: the guard reads the divisor to tell a quotient overflow from a zero divisor.
FAULTING void DivideOverflowRipRelative(PVOID) {
  static volatile int divisor = -1;
  int low = INT_MIN, high = -1;
  asm volatile("idivl %2" : "+a"(low), "+d"(high) : "m"(divisor));
  g_sink = low;
}

volatile int g_divisors[4] = {0, 0, -1, 0};

FAULTING void DivideOverflowIndexed(PVOID) {
  int low = INT_MIN, high = -1;
  long index = 1;
  asm volatile("idivl 4(%2,%3,4)" : "+a"(low), "+d"(high) : "r"(g_divisors), "r"(index) : "memory");
  g_sink = low;
}

FAULTING void DivideByZeroIndexed(PVOID) {
  int low = 7, high = 0;
  long index = 0;
  asm volatile("idivl (%2,%3,4)" : "+a"(low), "+d"(high) : "r"(g_divisors), "r"(index) : "memory");
  g_sink = low;
}

FAULTING void IllegalInstruction(PVOID) { __builtin_trap(); }

FAULTING int Recurse(volatile char* previous, long depth) {
  volatile char frame[4096];
  frame[0] = previous ? static_cast<char>(previous[0] + 1) : 0;
  if (depth > 100000000) return frame[0];  // never: only keeps the compiler quiet about the recursion
  return Recurse(frame, depth + 1) + frame[1];
}

void OverflowStack(PVOID) { g_sink = Recurse(nullptr, 0); }

void Throw(PVOID) { throw std::runtime_error("guarded"); }

void ThrowInt(PVOID) { throw 7; }

struct Case {
  const char* name;
  PGUARDED_ROUTINE routine;
  DWORD code;
};

// The fault address lies in the code of the faulting function: near its start, in the same image.
bool InsideFunction(PVOID address, PGUARDED_ROUTINE function) {
  const char* a = static_cast<const char*>(address);
  const char* f = reinterpret_cast<const char*>(function);
  if (a < f || a >= f + 512) return false;
  Dl_info fault, code;
  return dladdr(address, &fault) && dladdr(reinterpret_cast<void*>(function), &code) &&
         fault.dli_fbase == code.dli_fbase;
}

}  // namespace

TEST(Guard, CatchesHardwareFaults) {
  const Case cases[] = {
    {"null write", WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
    {"low read", ReadLowAddress, EXCEPTION_ACCESS_VIOLATION},
    {"divide by zero", DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
    {"INT_MIN / -1", DivideOverflow, EXCEPTION_INT_OVERFLOW},
    {"LLONG_MIN / -1", DivideOverflow64, EXCEPTION_INT_OVERFLOW},
    {"INT_MIN / [rip-relative -1]", DivideOverflowRipRelative, EXCEPTION_INT_OVERFLOW},
    {"INT_MIN / [base+index*4+4] (-1)", DivideOverflowIndexed, EXCEPTION_INT_OVERFLOW},
    {"7 / [base+index*4] (0)", DivideByZeroIndexed, EXCEPTION_INT_DIVIDE_BY_ZERO},
    {"ud2", IllegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXCEPTION_RECORD record;
    memset(&record, 0xCC, sizeof record);
    EXPECT_FALSE(GuardedCall(c.routine, nullptr, &record));
    EXPECT_EQ(record.ExceptionCode, c.code) << std::hex << record.ExceptionCode;
    EXPECT_TRUE(InsideFunction(record.ExceptionAddress, c.routine)) << record.ExceptionAddress;
    EXPECT_EQ(record.ExceptionRecord, nullptr);
  }

  // An access violation says what was done where, as Windows does.
  EXCEPTION_RECORD record;
  ASSERT_FALSE(GuardedCall(WriteThroughNull, nullptr, &record));
  ASSERT_EQ(record.NumberParameters, 2u);
  EXPECT_EQ(record.ExceptionInformation[0], 1u);  // a write
  EXPECT_EQ(record.ExceptionInformation[1], 0u);
  ASSERT_FALSE(GuardedCall(ReadLowAddress, nullptr, &record));
  EXPECT_EQ(record.ExceptionInformation[0], 0u);  // a read
  EXPECT_EQ(record.ExceptionInformation[1], 0x10u);
}

TEST(Guard, CatchesStackOverflowOnEveryThread) {
  for (int round = 0; round < 2; ++round) {  // the second overflow finds the stack's end again
    EXCEPTION_RECORD record;
    EXPECT_FALSE(GuardedCall(OverflowStack, nullptr, &record));
    EXPECT_EQ(record.ExceptionCode, EXCEPTION_STACK_OVERFLOW) << std::hex << record.ExceptionCode;
  }
  DWORD code = 0;
  std::thread([&] {
    EXCEPTION_RECORD record;
    if (!GuardedCall(OverflowStack, nullptr, &record)) code = record.ExceptionCode;
  }).join();
  EXPECT_EQ(code, EXCEPTION_STACK_OVERFLOW) << std::hex << code;
}

TEST(Guard, CatchesCppExceptions) {
  for (PGUARDED_ROUTINE routine : {Throw, ThrowInt}) {
    EXCEPTION_RECORD record;
    memset(&record, 0xCC, sizeof record);
    EXPECT_FALSE(GuardedCall(routine, nullptr, &record));
    EXPECT_EQ(record.ExceptionCode, EXCEPTION_CPP_THROW);
    EXPECT_EQ(record.ExceptionFlags, static_cast<DWORD>(EXCEPTION_NONCONTINUABLE));
    EXPECT_EQ(record.ExceptionAddress, nullptr);
    EXPECT_EQ(record.NumberParameters, 0u);
  }
  // The record is optional.
  EXPECT_FALSE(GuardedCall(Throw, nullptr, nullptr));
  EXPECT_FALSE(GuardedCall(WriteThroughNull, nullptr, nullptr));
}

TEST(Guard, NormalCallReturnsTrueAndLeavesTheRecordAlone) {
  int calls = 0;
  EXCEPTION_RECORD record;
  memset(&record, 0xCC, sizeof record);
  EXCEPTION_RECORD before = record;
  EXPECT_TRUE(GuardedInvoke([&] { ++calls; }, &record));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(memcmp(&record, &before, sizeof record), 0);
  // The lambda form reports faults like the plain form; nothing after the fault runs.
  int steps = 0;
  EXPECT_FALSE(GuardedInvoke([&] {
    ++steps;
    WriteThroughNull(nullptr);
    ++steps;
  }, &record));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(record.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
}

TEST(Guard, NestedGuardsCatchInnermostFirst) {
  struct State {
    BOOL innerResult = TRUE;
    DWORD innerCode = 0;
    bool afterInner = false;
  } state;
  auto outerBody = [&] {
    EXCEPTION_RECORD inner;
    state.innerResult = GuardedCall(DivideByZero, nullptr, &inner);
    state.innerCode = inner.ExceptionCode;
    state.afterInner = true;  // the outer body goes on after the inner guard caught
  };
  EXCEPTION_RECORD outer;
  EXPECT_TRUE(GuardedInvoke(outerBody, &outer));
  EXPECT_FALSE(state.innerResult);
  EXPECT_EQ(state.innerCode, EXCEPTION_INT_DIVIDE_BY_ZERO);
  EXPECT_TRUE(state.afterInner);

  // A fault after the inner guard has returned belongs to the outer one.
  bool innerOk = false;
  EXPECT_FALSE(GuardedInvoke([&] {
    innerOk = GuardedInvoke([] {}, nullptr);
    WriteThroughNull(nullptr);
  }, &outer));
  EXPECT_TRUE(innerOk);
  EXPECT_EQ(outer.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);

  // A C++ exception inside an inner guard stays there.
  EXPECT_TRUE(GuardedInvoke([&] { EXPECT_FALSE(GuardedCall(Throw, nullptr, nullptr)); }, &outer));
}

TEST(Guard, LeavesTheCriticalSectionsTheGuardedCodeEntered) {
  CRITICAL_SECTION held, taken, takenTwice;
  InitializeCriticalSection(&held);
  InitializeCriticalSection(&taken);
  InitializeCriticalSection(&takenTwice);
  auto tryFromAnotherThread = [](CRITICAL_SECTION* cs) {
    bool got = false;
    std::thread([&] {
      got = TryEnterCriticalSection(cs) != FALSE;
      if (got) LeaveCriticalSection(cs);
    }).join();
    return got;
  };

  EnterCriticalSection(&held);  // entered before the guard: stays entered
  for (PGUARDED_ROUTINE fault : {WriteThroughNull, Throw}) {
    EXCEPTION_RECORD record;
    EXPECT_FALSE(GuardedInvoke([&] {
      EnterCriticalSection(&taken);
      EnterCriticalSection(&takenTwice);
      EnterCriticalSection(&takenTwice);
      fault(nullptr);
    }, &record));
    EXPECT_TRUE(tryFromAnotherThread(&taken));
    EXPECT_TRUE(tryFromAnotherThread(&takenTwice));
    EXPECT_FALSE(tryFromAnotherThread(&held));
  }
  LeaveCriticalSection(&held);
  EXPECT_TRUE(tryFromAnotherThread(&held));
  DeleteCriticalSection(&held);
  DeleteCriticalSection(&taken);
  DeleteCriticalSection(&takenTwice);
}

TEST(Guard, GuardsOfSeveralThreadsAreSeparate) {
  std::atomic<int> caught{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 50; ++k) {
        EXCEPTION_RECORD record;
        PGUARDED_ROUTINE r = (i + k) % 2 ? WriteThroughNull : DivideByZero;
        DWORD expected = (i + k) % 2 ? EXCEPTION_ACCESS_VIOLATION : EXCEPTION_INT_DIVIDE_BY_ZERO;
        if (!GuardedCall(r, nullptr, &record) && record.ExceptionCode == expected) ++caught;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(caught.load(), 8 * 50);
}

TEST(GuardDeathTest, FaultsOutsideAGuardStillEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handlers are installed by the first guard; a later unguarded fault must not be swallowed.
  EXPECT_DEATH({
    GuardedCall([](PVOID) {}, nullptr, nullptr);
    WriteThroughNull(nullptr);
  }, "");
  // A signal sent to the process is not a fault of the guarded code, even inside a guard.
  EXPECT_DEATH({ GuardedCall([](PVOID) { raise(SIGSEGV); }, nullptr, nullptr); }, "");
}
