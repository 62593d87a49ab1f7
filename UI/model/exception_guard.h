// The exception guard of the driver's entry points, in the one form both libraries use:
//
//   EXCEPTION_RECORD record;
//   if (!GuardedInvoke([&] { result = DoWork(device); }, &record)) { Report(&record); ... }
//
// GuardedInvoke runs the body and returns TRUE when it returned; when the body raised an
// exception it describes it in *record (code, address, parameters) and returns FALSE. The body's
// frames are abandoned, as an __except handler abandons them, so a body must own nothing that
// needs a destructor.
//
// Where it comes from:
//   - Windows, Microsoft compiler: __try / __except around the body, the record copied by the
//     exception filter.
//   - Windows, a compiler without __try (GCC, which the Windows compile check uses): the body runs
//     without a guard and an exception ends the process as it would unguarded. This form only
//     keeps the sources compilable for Windows; a shipped build uses the Microsoft compiler.
//   - This machine: the platform layer's guard (seh.h), which catches hardware faults and C++
//     exceptions the way __except does.
#pragma once

#include <windows.h>

#if !defined(_WIN32)

#include <seh.h>

#elif defined(_MSC_VER)

// The exception filter: keeps the record and takes every exception.
inline int CopyGuardedException(const EXCEPTION_POINTERS* pointers, PEXCEPTION_RECORD record) {
  if (record != nullptr && pointers != nullptr && pointers->ExceptionRecord != nullptr)
    *record = *pointers->ExceptionRecord;
  return EXCEPTION_EXECUTE_HANDLER;
}

template <typename Body>
inline BOOL GuardedInvoke(Body&& body, PEXCEPTION_RECORD record) {
  __try {
    body();
  } __except (CopyGuardedException(GetExceptionInformation(), record)) {
    return FALSE;
  }
  return TRUE;
}

#else

template <typename Body>
inline BOOL GuardedInvoke(Body&& body, PEXCEPTION_RECORD) {
  body();
  return TRUE;
}

#endif
