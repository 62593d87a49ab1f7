// The exception guard: what __try/__except does for the driver on Windows.
//
// GuardedCall runs a routine and catches every exception it raises: hardware faults (access
// violation, integer division by zero and overflow, illegal instruction, stack overflow, ...) and
// C++ exceptions. It reports the Windows exception code and the address of the faulting instruction
// in an EXCEPTION_RECORD and returns FALSE; the routine's frames are abandoned, as the handler of an
// __except block abandons them, and every critical section the routine entered and did not leave is
// left. Guards nest: the innermost one catches. A fault outside any guard ends the process as it
// would without the guard.
#pragma once

#include "windef.h"

// ---- exception codes ----
#define EXCEPTION_DATATYPE_MISALIGNMENT    ((DWORD)0x80000002L)
#define EXCEPTION_BREAKPOINT               ((DWORD)0x80000003L)
#define EXCEPTION_SINGLE_STEP              ((DWORD)0x80000004L)
#define EXCEPTION_ACCESS_VIOLATION         ((DWORD)0xC0000005L)
#define EXCEPTION_IN_PAGE_ERROR            ((DWORD)0xC0000006L)
#define EXCEPTION_ILLEGAL_INSTRUCTION      ((DWORD)0xC000001DL)
#define EXCEPTION_NONCONTINUABLE_EXCEPTION ((DWORD)0xC0000025L)
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED    ((DWORD)0xC000008CL)
#define EXCEPTION_FLT_DENORMAL_OPERAND     ((DWORD)0xC000008DL)
#define EXCEPTION_FLT_DIVIDE_BY_ZERO       ((DWORD)0xC000008EL)
#define EXCEPTION_FLT_INEXACT_RESULT       ((DWORD)0xC000008FL)
#define EXCEPTION_FLT_INVALID_OPERATION    ((DWORD)0xC0000090L)
#define EXCEPTION_FLT_OVERFLOW             ((DWORD)0xC0000091L)
#define EXCEPTION_FLT_STACK_CHECK          ((DWORD)0xC0000092L)
#define EXCEPTION_FLT_UNDERFLOW            ((DWORD)0xC0000093L)
#define EXCEPTION_INT_DIVIDE_BY_ZERO       ((DWORD)0xC0000094L)
#define EXCEPTION_INT_OVERFLOW             ((DWORD)0xC0000095L)
#define EXCEPTION_PRIV_INSTRUCTION         ((DWORD)0xC0000096L)
#define EXCEPTION_STACK_OVERFLOW           ((DWORD)0xC00000FDL)
// A C++ throw, as the Microsoft compiler raises it ("msc" in its low bytes).
#define EXCEPTION_CPP_THROW                ((DWORD)0xE06D7363L)

// ExceptionFlags
#define EXCEPTION_NONCONTINUABLE 0x1

// Filter results of an __except block, for code that keeps the Windows shape.
#define EXCEPTION_EXECUTE_HANDLER     1
#define EXCEPTION_CONTINUE_SEARCH     0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define EXCEPTION_MAXIMUM_PARAMETERS 15

// The system's exception record. For an access violation NumberParameters is 2,
// ExceptionInformation[0] is 0 for a read, 1 for a write and 8 for an instruction fetch, and
// ExceptionInformation[1] the address that could not be reached. A C++ exception has no parameters
// and no address (ExceptionAddress NULL).
typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  struct _EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

#ifdef __cplusplus
static_assert(sizeof(EXCEPTION_RECORD) == 152, "EXCEPTION_RECORD is 152 bytes on x64 Windows");
static_assert(offsetof(EXCEPTION_RECORD, ExceptionAddress) == 16);
static_assert(offsetof(EXCEPTION_RECORD, NumberParameters) == 24);
static_assert(offsetof(EXCEPTION_RECORD, ExceptionInformation) == 32);
#endif

typedef void (WINAPI* PGUARDED_ROUTINE)(PVOID context);

#ifdef __cplusplus
extern "C" {
#endif

// Runs routine(context). TRUE when it returned; FALSE when it raised an exception, with the
// exception described in *record (when record is not NULL; it is left alone on TRUE).
BOOL WINAPI GuardedCall(PGUARDED_ROUTINE routine, PVOID context, PEXCEPTION_RECORD record);

#ifdef __cplusplus
}

#include <type_traits>

// The same for any C++ callable, typically a lambda holding the guarded body:
//   EXCEPTION_RECORD er;
//   if (!GuardedInvoke([&] { ok = DoWork(device); }, &er)) { Report(&er); ok = FALSE; }
template <typename Body>
inline BOOL GuardedInvoke(Body&& body, PEXCEPTION_RECORD record) {
  using Callable = std::remove_reference_t<Body>;
  return GuardedCall([](PVOID context) { (*static_cast<Callable*>(context))(); },
                     const_cast<void*>(static_cast<const void*>(&body)), record);
}
#endif
