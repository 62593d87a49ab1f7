// Internal to the platform: the file behind the event log, and a reader for tests and tools.
//
// The Application log is the text file C:\Windows\System32\winevt\Logs\Application.log of the
// machine folder, in UTF-8, one record per line ended by LF. A line holds these fields, separated
// by TAB:
//   1  "EV1", the format of the line
//   2  the time the record was written, UTC, "YYYY-MM-DDTHH:MM:SSZ"
//   3  the writing process's id, decimal
//   4  the event source name
//   5  the event type, decimal (1 error, 2 warning, 4 information, 8 audit success, 16 audit failure)
//   6  the category, decimal
//   7  the event ID, "0x" and eight upper-case hex digits
//   8  the number of insert strings n, decimal
//   9 .. 8+n  the insert strings
//   9+n  the binary data in lower-case hex, empty when there is none
// Texts (source name and strings) are escaped so that no text can end a field or a line: '\' is
// written "\\", TAB "\t", LF "\n", CR "\r", other characters below U+0020 and U+007F "\xHH", an
// unpaired surrogate "\uHHHH"; everything else is UTF-8. Writers append a whole line under an
// exclusive flock, so records of several processes never interleave.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace platform {

struct EventRecord {
  int64_t timeGenerated = 0;   // seconds since 1970-01-01 UTC
  DWORD processId = 0;
  std::u16string source;
  WORD type = 0;
  WORD category = 0;
  DWORD eventId = 0;
  std::vector<std::u16string> strings;
  std::vector<BYTE> data;

  bool operator==(const EventRecord&) const = default;
};

// The Windows path of the Application log.
extern const char16_t kApplicationLogPath[];

// One line of the log, without its LF, and back. ParseEventLine is false for a line that is not a
// well-formed record.
std::string FormatEventLine(const EventRecord& record);
bool ParseEventLine(std::string_view line, EventRecord* record);

// Every well-formed record of the Application log of the current machine folder, oldest first
// (lines that are not records are skipped). Empty when there is no log.
std::vector<EventRecord> ReadEventLog();

}  // namespace platform
