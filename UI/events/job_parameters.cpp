// Spooler job parameters (job_parameters.h).
#include "events/job_parameters.h"

namespace {

// Builds the NAME=value; pieces of a spooler job's parameter text and writes them back to the job.
// Each adder reads the job at level 2, builds the new text in its own LocalAlloc buffer from the
// job's old one, and hands both to WriteJobParameters before it frees them. The builders differ
// when room runs out: the watermark piece goes last or the build fails, the job name goes first
// and the old text is cut, and the application name is dropped whole. Names must pass through
// EscapeJobParameterValue before a builder sees them.
const WCHAR kJobInfoWmkOn[] = TEXT("JOBINFOWMK=1;");
const WCHAR kJobInfoWmkOff[] = TEXT("JOBINFOWMK=0;");
const WCHAR kJobNameKey[] = TEXT("JOBNAME=");
const WCHAR kAppNameKey[] = TEXT("APPNAME=");
const WCHAR kPieceEnd[] = TEXT(";");
const WCHAR kInternetPortMonitor[] = TEXT("Internet Port");

WCHAR UpperAscii(WCHAR c) { return (c >= 'a' && c <= 'z') ? static_cast<WCHAR>(c - 'a' + 'A') : c; }

// TRUE when text begins with prefix, ASCII letters in any case.
BOOL StartsWithNoCase(LPCWSTR text, LPCWSTR prefix) {
  if (text == NULL) return FALSE;
  for (; *prefix != 0; ++prefix, ++text) {
    // A text shorter than the prefix fails at its own zero, so nothing past its end is read.
    if (*text == 0 || UpperAscii(*text) != UpperAscii(*prefix)) return FALSE;
  }
  return TRUE;
}

// The code character of c in the job-name table, or 0.
WCHAR EscapeCode(WCHAR c) {
  for (const JobNameEscape& e : kJobNameEscapes)
    if (e.key == c) return e.code;
  // Zero can mean "not in the table" because the codes are the digit characters '0' to '4', not
  // the values 0 to 4.
  return 0;
}

// Appends piece at *length when it fits the room (terminator included); FALSE otherwise.
BOOL AppendPiece(LPWSTR out, int* length, LPCWSTR piece) {
  const int n = lstrlenW(piece);
  // The 1 is the terminator: with *length at 1000 a piece of 23 characters just fits (1024) and
  // one of 24 is refused, leaving out and *length untouched.
  if (*length + n + 1 > kJobParametersCch) return FALSE;
  CopyMemory(out + *length, piece, static_cast<SIZE_T>(n) * sizeof(WCHAR));
  *length += n;
  out[*length] = 0;
  return TRUE;
}

// Appends as much of piece as fits.
void AppendCut(LPWSTR out, int* length, LPCWSTR piece) {
  // Stops one short of the room to keep a place for the terminator. The cut may fall inside a
  // piece, and a NULL piece adds nothing.
  for (; piece != NULL && *piece != 0 && *length + 1 < kJobParametersCch; ++piece) out[(*length)++] = *piece;
  out[*length] = 0;
}

}  // namespace

// Works character by character, so that a backslash is never written without its code. "A B;"
// becomes A\2B\4, 6 characters; with maxChars 5 the last pair would pass the limit and the result
// is A\2B, length 4. out needs maxChars + 1 characters, because the terminator is not counted.
int EscapeJobParameterValue(LPCWSTR name, int nameCch, BOOL controls, LPWSTR out, int maxChars) {
  if (out == NULL || maxChars < 0) return 0;
  int n = 0;
  for (int i = 0; name != NULL && i < nameCch && name[i] != 0; ++i) {
    WCHAR c = name[i];
    // Must come before the table lookup, so that the blank put in is itself escaped as \2. TAB is
    // left alone because it has its own code.
    if (controls && c < 0x20 && c != '\t') c = ' ';
    const WCHAR code = EscapeCode(c);
    const int width = code != 0 ? 2 : 1;
    // Nothing is written after the first character or pair that would pass the limit.
    if (n + width > maxChars) break;
    if (code != 0) {
      out[n++] = '\\';
      out[n++] = code;
    } else {
      out[n++] = c;
    }
  }
  out[n] = 0;
  return n;
}

// Compares the whole name, so a datatype such as "RAW [FF appended]" does not count here, while
// the prefix test in UseApplicationName accepts it.
BOOL IsRawDatatype(LPCWSTR datatype) { return datatype != NULL && lstrcmpiW(datatype, TEXT("RAW")) == 0; }

BOOL IsEmfDatatype(LPCWSTR datatype) { return StartsWithNoCase(datatype, TEXT("NT EMF")); }

// The new piece is 13 characters, so old may have up to 1010. On FALSE out may already hold old
// alone, so the caller must not write it.
BOOL BuildJobInfoWmkParameters(LPCWSTR old, BOOL on, LPWSTR out) {
  out[0] = 0;
  int length = 0;
  if (old != NULL && !AppendPiece(out, &length, old)) return FALSE;
  return AppendPiece(out, &length, on ? kJobInfoWmkOn : kJobInfoWmkOff);
}

// Key, name and end come to at most 89 characters when the name was escaped to
// kJobNameParameterChars, so only old can be cut.
void BuildJobNameParameters(LPCWSTR escapedName, LPCWSTR old, LPWSTR out) {
  out[0] = 0;
  int length = 0;
  AppendCut(out, &length, kJobNameKey);
  AppendCut(out, &length, escapedName);
  AppendCut(out, &length, kPieceEnd);
  AppendCut(out, &length, old);
}

void BuildAppNameParameters(LPCWSTR escapedName, LPCWSTR old, LPWSTR out) {
  out[0] = 0;
  int length = 0;
  // Each piece only when it fits whole; the key and the end are never left without the name.
  if (!AppendPiece(out, &length, kAppNameKey)) return;
  // Starts over when the name or its end does not fit, which drops the key already written. The
  // key takes 8 characters and the end 1, so a name of up to 1014 gets in.
  if (!AppendPiece(out, &length, escapedName) || !AppendPiece(out, &length, kPieceEnd)) {
    out[0] = 0;
    length = 0;
  }
  // Old text too long for the remaining room is left out whole, not cut inside a piece.
  if (old != NULL) AppendPiece(out, &length, old);
}

namespace {

// The job's record at the level (at least recordBytes) in a LocalAlloc block, or NULL.
LPBYTE ReadJobRecord(HANDLE hPrinter, DWORD jobId, DWORD level, DWORD recordBytes) {
  if (jobId == 0) return NULL;
  DWORD needed = 0;
  // This call is expected to fail; it only asks for the size. If the job is gone, needed stays
  // below recordBytes and the next test ends the read.
  GetJobW(hPrinter, jobId, level, NULL, 0, &needed);
  if (needed < recordBytes) return NULL;
  LPBYTE job = static_cast<LPBYTE>(LocalAlloc(LPTR, needed));
  if (job == NULL) return NULL;
  // The job can grow or vanish between the two calls, so this one may fail too. The record's
  // strings lie in the same block: one LocalFree releases them, and pointers such as pDatatype end
  // with it.
  if (!GetJobW(hPrinter, jobId, level, job, needed, &needed)) {
    LocalFree(job);
    return NULL;
  }
  return job;
}

}  // namespace

JOB_INFO_1W* ReadJobInfo1(HANDLE hPrinter, DWORD jobId) {
  return reinterpret_cast<JOB_INFO_1W*>(ReadJobRecord(hPrinter, jobId, 1, sizeof(JOB_INFO_1W)));
}

JOB_INFO_2W* ReadJobInfo2(HANDLE hPrinter, DWORD jobId) {
  return reinterpret_cast<JOB_INFO_2W*>(ReadJobRecord(hPrinter, jobId, 2, sizeof(JOB_INFO_2W)));
}

// job only borrows parameters, so the buffer must live until SetJobW returns. The unspecified
// position keeps the job's place in the queue; sending back the Position that was read could move
// it.
BOOL WriteJobParameters(HANDLE hPrinter, DWORD jobId, JOB_INFO_2W* job, LPWSTR parameters) {
  job->pParameters = parameters;
  job->Position = JOB_POSITION_UNSPECIFIED;
  return SetJobW(hPrinter, jobId, 2, reinterpret_cast<LPBYTE>(job), 0);
}

void AddJobInfoWmkParameter(HANDLE hPrinter, DWORD jobId, BOOL on) {
  JOB_INFO_2W* job = ReadJobInfo2(hPrinter, jobId);
  if (job == NULL) return;
  LPWSTR text = static_cast<LPWSTR>(LocalAlloc(LPTR, kJobParametersCch * sizeof(WCHAR)));
  // The text is written only when the build succeeded, so a job whose parameters leave no room
  // keeps them unchanged.
  if (text != NULL && !IsRawDatatype(job->pDatatype) && BuildJobInfoWmkParameters(job->pParameters, on, text))
    WriteJobParameters(hPrinter, jobId, job, text);
  if (text != NULL) LocalFree(text);
  LocalFree(job);
}

void AddJobNameParameter(HANDLE hPrinter, DWORD jobId, LPCWSTR jobName, int jobNameCch) {
  JOB_INFO_2W* job = ReadJobInfo2(hPrinter, jobId);
  if (job == NULL) return;
  LPWSTR text = static_cast<LPWSTR>(LocalAlloc(LPTR, kJobParametersCch * sizeof(WCHAR)));
  if (text != NULL && !IsRawDatatype(job->pDatatype)) {
    WCHAR escaped[kJobNameParameterChars + 1];
    EscapeJobParameterValue(jobName, jobNameCch, FALSE, escaped, kJobNameParameterChars);
    BuildJobNameParameters(escaped, job->pParameters, text);
    WriteJobParameters(hPrinter, jobId, job, text);
  }
  if (text != NULL) LocalFree(text);
  LocalFree(job);
}

AppNameUse UseApplicationName(HANDLE hPrinter, DWORD jobId, const JOB_INFO_2W* job, LPCWSTR name, BOOL internetPort) {
  if (job == NULL || name == NULL || name[0] == 0) return kAppNameUnused;
  const LPCWSTR datatype = job->pDatatype;
  if (datatype != NULL && IsEmfDatatype(datatype)) {
    // The job is read again so that the name is added to its current parameters, not to those in
    // the caller's older copy.
    JOB_INFO_2W* fresh = ReadJobInfo2(hPrinter, jobId);
    if (fresh == NULL) return kAppNameUnused;
    LPWSTR text = static_cast<LPWSTR>(LocalAlloc(LPTR, kJobParametersCch * sizeof(WCHAR)));
    if (text != NULL) {
      // The application's name is its own text: escaped like the job name (control characters
      // too), so that it stays one value of one piece.
      WCHAR escaped[kJobParametersCch];
      EscapeJobParameterValue(name, kJobParametersCch, TRUE, escaped, kJobParametersCch - 1);
      BuildAppNameParameters(escaped, fresh->pParameters, text);
      WriteJobParameters(hPrinter, jobId, fresh, text);
      LocalFree(text);
    }
    LocalFree(fresh);
    return kAppNameParameter;
  }
  // A missing datatype counts as RAW only on an Internet port; on another port the name is unused,
  // as it is for a datatype such as "TEXT".
  if (StartsWithNoCase(datatype, TEXT("RAW")) || (datatype == NULL && internetPort)) return kAppNameForRecord;
  return kAppNameUnused;
}

BOOL IsInternetPort(LPCWSTR port) {
  if (port == NULL || port[0] == 0) return FALSE;
  DWORD needed = 0, count = 0;
  // Asks for the size first. A result smaller than one record means there are no ports to search
  // or the call failed.
  EnumPortsW(NULL, 2, NULL, 0, &needed, &count);
  if (needed < sizeof(PORT_INFO_2W)) return FALSE;
  BYTE* block = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
  if (block == NULL) return FALSE;
  BOOL internet = FALSE;
  if (EnumPortsW(NULL, 2, block, needed, &needed, &count)) {
    const PORT_INFO_2W* ports = reinterpret_cast<const PORT_INFO_2W*>(block);
    for (DWORD i = 0; i < count && !internet; ++i) {
      // Both names must match in the same entry, and the comparison is case-sensitive. The strings
      // lie in block, so it is freed only after the loop.
      internet = ports[i].pPortName != NULL && lstrcmpW(ports[i].pPortName, port) == 0 &&
                 ports[i].pMonitorName != NULL && lstrcmpW(ports[i].pMonitorName, kInternetPortMonitor) == 0;
    }
  }
  LocalFree(block);
  return internet;
}
