// The parameters the document events add to the spooler job (the pParameters text of
// JOB_INFO_2W), which the print processor and the job-information components read: whether the
// job-information watermark is on ("JOBINFOWMK="), the stored job's name ("JOBNAME=") and the
// printing application ("APPNAME="). Each piece is a name, '=', a value and ';'.
//
// Values are escaped with the job-name table (backslash, TAB, blank, '=' and ';' become a
// backslash and a code character), so that no value can end its piece or start another one.
#pragma once

#include <windows.h>
#include <winspool.h>

// Room of the whole parameter text, terminator included.
constexpr int kJobParametersCch = 1024;
// An escaped job name keeps at most this many characters.
constexpr int kJobNameParameterChars = 80;

// The job-name escape table: each key character and the code character written after a
// backslash in its place.
struct JobNameEscape {
  WCHAR key;
  WCHAR code;
};
constexpr JobNameEscape kJobNameEscapes[] = {
    {'\\', '0'}, {'\t', '1'}, {' ', '2'}, {'=', '3'}, {';', '4'},
};

// Escapes at most nameCch characters of name (ending earlier at its zero) into out (room for
// maxChars characters and the terminator): a character or escaped pair that would pass maxChars
// ends the text there. With controls TRUE, every other character below 0x20 is taken as a blank
// first (and so escaped as one). Returns the length written.
int EscapeJobParameterValue(LPCWSTR name, int nameCch, BOOL controls, LPWSTR out, int maxChars);

// TRUE when datatype is "RAW" (any case) as a whole word.
BOOL IsRawDatatype(LPCWSTR datatype);
// TRUE when datatype begins with "NT EMF" (any case).
BOOL IsEmfDatatype(LPCWSTR datatype);

// The new parameter texts, into out (kJobParametersCch characters). old may be NULL.
// old followed by "JOBINFOWMK=1;" (on) or "JOBINFOWMK=0;"; FALSE when it does not fit.
BOOL BuildJobInfoWmkParameters(LPCWSTR old, BOOL on, LPWSTR out);
// "JOBNAME=" escaped name ";" followed by old, cut to the room.
void BuildJobNameParameters(LPCWSTR escapedName, LPCWSTR old, LPWSTR out);
// "APPNAME=", the escaped name, ";" and old, each piece only when it fits the room left.
void BuildAppNameParameters(LPCWSTR escapedName, LPCWSTR old, LPWSTR out);

// Reads the job at level 1 or 2 (a LocalAlloc block the caller frees) or NULL: no job id, or
// the spooler gives no record of the level's size.
JOB_INFO_1W* ReadJobInfo1(HANDLE hPrinter, DWORD jobId);
JOB_INFO_2W* ReadJobInfo2(HANDLE hPrinter, DWORD jobId);
// Writes the job back at level 2 with the new parameter text (Position unspecified).
BOOL WriteJobParameters(HANDLE hPrinter, DWORD jobId, JOB_INFO_2W* job, LPWSTR parameters);

// The three parameters as STARTDOCPOST adds them; a job that cannot be read, or whose datatype
// is RAW, is left as it is.
void AddJobInfoWmkParameter(HANDLE hPrinter, DWORD jobId, BOOL on);
void AddJobNameParameter(HANDLE hPrinter, DWORD jobId, LPCWSTR jobName, int jobNameCch);

// What the application name of the job-information library comes to (see TakeApplicationName).
enum AppNameUse {
  kAppNameUnused,     // nothing done with it
  kAppNameParameter,  // added as "APPNAME=" (an EMF job)
  kAppNameForRecord,  // to be kept in the device mode for the job-information library
};
// Decides from the job's datatype and the port where the name goes; adds the parameter for an
// EMF job. name is the UTF-16 name (empty: unused).
AppNameUse UseApplicationName(HANDLE hPrinter, DWORD jobId, const JOB_INFO_2W* job, LPCWSTR name, BOOL internetPort);

// TRUE when EnumPortsW level 2 lists the port (exact name) with the monitor "Internet Port".
BOOL IsInternetPort(LPCWSTR port);
