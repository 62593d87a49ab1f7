// The exception guard (seh.h): __try/__except for the driver.
//
// Each GuardedCall pushes a frame with a jump buffer on a per-thread list. Handlers of SIGSEGV,
// SIGBUS, SIGFPE and SIGILL, installed once and run on an alternate signal stack (so that a stack
// overflow can be handled at all), turn a fault of the innermost guarded call into the Windows
// exception record and jump back to its GuardedCall. A C++ exception is caught there with
// catch (...). Either way the critical sections that the abandoned code entered are left.
//
// A fault outside every guard, or a signal sent by kill/raise, goes to the handler that was there
// before ours (the sanitizers' reporter, for instance) or gets the default action, so the process
// ends as it would without the guard.
//
// Like an __except handler on Windows, the guard cannot repair state the abandoned code left
// half-changed; a fault inside the C library while it held one of its own locks (malloc) leaves
// that lock taken.
#include <cxxabi.h>
#include <setjmp.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <mutex>

#include "kernel/locks.h"
#include "seh.h"
#include "windows.h"

namespace {

struct GuardFrame {
  sigjmp_buf jump;
  GuardFrame* outer;
  EXCEPTION_RECORD record;
};

// Read by the signal handlers, which must not allocate: initial-exec TLS is a plain offset.
thread_local GuardFrame* t_innermost __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local bool t_prepared __attribute__((tls_model("initial-exec"))) = false;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[NSIG];
std::once_flag g_installOnce;

// The alternate signal stack of a thread, when we had to provide one.
constexpr size_t kAltStackSize = 64 * 1024;
struct AltStack {
  void* base = nullptr;
  ~AltStack() {
    if (!base) return;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == base) {
      stack_t off = {};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    munmap(base, kAltStackSize);
  }
};
thread_local AltStack t_altStack;

// ---- describing a fault ----

// Register numbers of the x86-64 instruction encoding, as ucontext indexes.
constexpr int kRegisters[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};

// Reads the divisor of the DIV/IDIV instruction at the fault address. Linux reports a quotient
// overflow (INT_MIN / -1) as an integer division by zero; Windows calls it an integer overflow, and
// only the divisor tells them apart. False when the instruction is not one we can decode.
bool ReadDivisor(const ucontext_t* uc, int64_t* divisor, bool* isSigned) {
  const greg_t* g = uc->uc_mcontext.gregs;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(g[REG_RIP]);
  size_t i = 0;
  bool operand16 = false;
  for (;; ++i) {
    if (i > 4) return false;
    unsigned char b = p[i];
    if (b == 0x64 || b == 0x65 || b == 0x67) return false;  // fs/gs-relative or 32-bit addresses
    if (b == 0x66) operand16 = true;
    else if (b != 0x2E && b != 0x36 && b != 0x3E && b != 0x26 && b != 0xF2 && b != 0xF3) break;
  }
  unsigned rex = 0;
  if ((p[i] & 0xF0) == 0x40) rex = p[i++];
  unsigned char opcode = p[i++];
  if (opcode != 0xF6 && opcode != 0xF7) return false;
  unsigned char modrm = p[i++];
  unsigned reg = (modrm >> 3) & 7, mod = modrm >> 6, rm = modrm & 7;
  if (reg != 6 && reg != 7) return false;
  *isSigned = (reg == 7);
  int width = opcode == 0xF6 ? 1 : (rex & 8) ? 8 : operand16 ? 2 : 4;

  uint64_t raw = 0;
  if (mod == 3) {
    unsigned index = rm | ((rex & 1) << 3);
    uint64_t value = static_cast<uint64_t>(g[kRegisters[index]]);
    if (width == 1 && rex == 0 && rm >= 4) value = static_cast<uint64_t>(g[kRegisters[rm - 4]]) >> 8;  // AH..BH
    raw = value;
  } else {
    uint64_t address = 0;
    if (rm == 4) {
      unsigned char sib = p[i++];
      unsigned scale = sib >> 6, index = ((sib >> 3) & 7) | ((rex & 2) << 2), base = (sib & 7) | ((rex & 1) << 3);
      if (index != 4) address += static_cast<uint64_t>(g[kRegisters[index]]) << scale;
      if ((sib & 7) == 5 && mod == 0) {
        int32_t disp;
        memcpy(&disp, p + i, 4);
        i += 4;
        address += static_cast<uint64_t>(static_cast<int64_t>(disp));
      } else {
        address += static_cast<uint64_t>(g[kRegisters[base]]);
      }
    } else if (rm == 5 && mod == 0) {
      int32_t disp;
      memcpy(&disp, p + i, 4);
      i += 4;
      address = reinterpret_cast<uint64_t>(p + i) + static_cast<uint64_t>(static_cast<int64_t>(disp));
    } else {
      address = static_cast<uint64_t>(g[kRegisters[rm | ((rex & 1) << 3)]]);
    }
    if (mod == 1) {
      address += static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(p[i++])));
    } else if (mod == 2) {
      int32_t disp;
      memcpy(&disp, p + i, 4);
      i += 4;
      address += static_cast<uint64_t>(static_cast<int64_t>(disp));
    }
    // The processor has just read this operand, so it is readable.
    memcpy(&raw, reinterpret_cast<const void*>(address), static_cast<size_t>(width));
  }
  switch (width) {
    case 1: *divisor = static_cast<int8_t>(raw); break;
    case 2: *divisor = static_cast<int16_t>(raw); break;
    case 4: *divisor = static_cast<int32_t>(raw); break;
    default: *divisor = static_cast<int64_t>(raw); break;
  }
  return true;
}

DWORD IntegerDivideCode(const ucontext_t* uc) {
  int64_t divisor = 0;
  bool isSigned = false;
  if (ReadDivisor(uc, &divisor, &isSigned) && divisor != 0) return EXCEPTION_INT_OVERFLOW;
  return EXCEPTION_INT_DIVIDE_BY_ZERO;
}

// A stack overflow faults just below the stack pointer (a call or a push), or within the frame a
// function has just reserved below the end of its stack. Elsewhere near the stack pointer the
// memory is mapped, so a fault there is the end of the stack.
bool IsStackOverflow(const siginfo_t* info, const ucontext_t* uc) {
  uint64_t sp = static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RSP]);
  uint64_t address = reinterpret_cast<uint64_t>(info->si_addr);
  return info->si_code != SI_KERNEL && address + 64 * 1024 >= sp && address < sp + 256 * 1024;
}

void DescribeFault(int sig, const siginfo_t* info, const ucontext_t* uc, EXCEPTION_RECORD* r) {
  memset(r, 0, sizeof *r);
  const greg_t* g = uc->uc_mcontext.gregs;
  r->ExceptionAddress = reinterpret_cast<PVOID>(g[REG_RIP]);
  switch (sig) {
    case SIGSEGV:
    case SIGBUS: {
      r->ExceptionCode = (sig == SIGSEGV && IsStackOverflow(info, uc)) ? EXCEPTION_STACK_OVERFLOW
                                                                       : EXCEPTION_ACCESS_VIOLATION;
      // Page-fault error code: bit 1 a write, bit 4 an instruction fetch.
      uint64_t error = static_cast<uint64_t>(g[REG_ERR]);
      r->NumberParameters = 2;
      r->ExceptionInformation[0] = (error & 0x10) ? 8 : (error & 0x2) ? 1 : 0;
      // A general-protection fault (a non-canonical address) names no address; Windows reports -1.
      r->ExceptionInformation[1] = info->si_code == SI_KERNEL ? ~static_cast<ULONG_PTR>(0)
                                                              : reinterpret_cast<ULONG_PTR>(info->si_addr);
      break;
    }
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV: r->ExceptionCode = IntegerDivideCode(uc); break;
        case FPE_INTOVF: r->ExceptionCode = EXCEPTION_INT_OVERFLOW; break;
        case FPE_FLTDIV: r->ExceptionCode = EXCEPTION_FLT_DIVIDE_BY_ZERO; break;
        case FPE_FLTOVF: r->ExceptionCode = EXCEPTION_FLT_OVERFLOW; break;
        case FPE_FLTUND: r->ExceptionCode = EXCEPTION_FLT_UNDERFLOW; break;
        case FPE_FLTRES: r->ExceptionCode = EXCEPTION_FLT_INEXACT_RESULT; break;
        case FPE_FLTINV: r->ExceptionCode = EXCEPTION_FLT_INVALID_OPERATION; break;
        case FPE_FLTSUB: r->ExceptionCode = EXCEPTION_ARRAY_BOUNDS_EXCEEDED; break;
        default: r->ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO; break;
      }
      break;
    case SIGILL:
      r->ExceptionCode = (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG)
                             ? EXCEPTION_PRIV_INSTRUCTION
                             : EXCEPTION_ILLEGAL_INSTRUCTION;
      break;
  }
}

// ---- the handlers ----

// What would have happened without us: the previous handler, or the default action. For a fault
// the default action comes when the instruction runs again on return; a sent signal is sent again
// (it stays blocked until this handler returns).
void Forward(int sig, siginfo_t* info, void* context) {
  const struct sigaction& prev = g_previous[sig];
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction != nullptr) {
      prev.sa_sigaction(sig, info, context);
      return;
    }
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
    prev.sa_handler(sig);
    return;
  }
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  if (info->si_code <= 0) raise(sig);
}

void OnFault(int sig, siginfo_t* info, void* context) {
  GuardFrame* frame = t_innermost;
  // si_code <= 0: sent by kill, raise or sigqueue, not raised by an instruction.
  if (frame == nullptr || info->si_code <= 0) {
    Forward(sig, info, context);
    return;
  }
  ucontext_t* uc = static_cast<ucontext_t*>(context);
  DescribeFault(sig, info, uc, &frame->record);
  t_innermost = frame->outer;
  // Back to the signal mask of the guarded code (the jump buffer does not keep one, which spares
  // a system call on every guarded call).
  pthread_sigmask(SIG_SETMASK, &uc->uc_sigmask, nullptr);
  siglongjmp(frame->jump, 1);
}

void InstallHandlers() {
  struct sigaction sa = {};
  sa.sa_sigaction = OnFault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, &g_previous[sig]);
}

// Once per thread: the handlers (once per process) and an alternate signal stack, unless the
// thread has one already (the sanitizers give every thread theirs).
void PrepareThread() {
  std::call_once(g_installOnce, InstallHandlers);
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= static_cast<size_t>(MINSIGSTKSZ)) {
    t_prepared = true;
    return;
  }
  void* base = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) return;  // tried again by the next guard; faults other than overflows still work
  stack_t ss = {};
  ss.ss_sp = base;
  ss.ss_size = kAltStackSize;
  if (sigaltstack(&ss, nullptr) != 0) {
    munmap(base, kAltStackSize);
    return;
  }
  t_altStack.base = base;
  t_prepared = true;
}

}  // namespace

extern "C" BOOL WINAPI GuardedCall(PGUARDED_ROUTINE routine, PVOID context, PEXCEPTION_RECORD record) {
  if (!t_prepared) PrepareThread();
  GuardFrame frame;
  frame.outer = t_innermost;
  const size_t mark = platform::HeldLockMark();
  if (sigsetjmp(frame.jump, 0) != 0) {
    // A fault: the handler has filled the record and taken the frame off the list.
    platform::ReleaseLocksAbove(mark);
    if (record) *record = frame.record;
    return FALSE;
  }
  t_innermost = &frame;
  try {
    routine(context);
  } catch (abi::__forced_unwind&) {
    // Thread cancellation unwinds through us; it is not an exception of the guarded code.
    t_innermost = frame.outer;
    throw;
  } catch (...) {
    t_innermost = frame.outer;
    platform::ReleaseLocksAbove(mark);
    if (record) {
      memset(record, 0, sizeof *record);
      record->ExceptionCode = EXCEPTION_CPP_THROW;
      record->ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    }
    return FALSE;
  }
  t_innermost = frame.outer;
  return TRUE;
}
