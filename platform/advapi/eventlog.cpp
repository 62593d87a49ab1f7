// The event log: event sources and the records they write to the machine's Application log, a
// text file in the machine folder (its format is described in advapi/eventlog.h), so that every
// process of one machine writes to the same log.
#include "advapi/eventlog.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <unordered_set>

#include "kernel/clock.h"
#include "kernel/hostfs.h"
#include "kernel/machine.h"

#ifndef RPC_S_SERVER_UNAVAILABLE
#define RPC_S_SERVER_UNAVAILABLE 1722L
#endif

namespace platform {

const char16_t kApplicationLogPath[] = u"C:\\Windows\\System32\\winevt\\Logs\\Application.log";

namespace {

const char16_t kLogFolders[][40] = {u"C:\\Windows\\System32\\winevt", u"C:\\Windows\\System32\\winevt\\Logs"};

// Windows limits an insert string to 31,839 characters. Source names are registry key names.
constexpr size_t kMaxStringChars = 31839;
constexpr size_t kMaxSourceChars = 255;
// Our own bound on the binary data of one record, so that a wrong size cannot make us read far.
constexpr DWORD kMaxDataBytes = 1u << 20;
// Reading stops at this size; a log that large is not read as a whole.
constexpr size_t kMaxLogBytes = size_t(256) << 20;

struct EventSource {
  std::u16string name;
};

std::mutex g_sourcesLock;
std::unordered_set<EventSource*> g_sources;

bool SourceName(HANDLE handle, std::u16string* name) {
  std::lock_guard<std::mutex> hold(g_sourcesLock);
  auto it = g_sources.find(static_cast<EventSource*>(handle));
  if (it == g_sources.end()) return false;
  *name = (*it)->name;
  return true;
}

// A NUL-terminated string read to at most `limit` characters; false when it is longer.
bool BoundedString(LPCWSTR s, size_t limit, std::u16string* out) {
  size_t n = 0;
  while (s[n] != 0) {
    if (++n > limit) return false;
  }
  out->assign(s, n);
  return true;
}

// ---- escaping ----

const char kHex[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";

void AppendEscaped(std::u16string_view text, std::string* out) {
  size_t runStart = 0;
  auto flush = [&](size_t end) {
    if (end > runStart) *out += Utf16ToUtf8(text.substr(runStart, end - runStart));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool pairedHigh = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pairedHigh) {
      ++i;
      continue;
    }
    const char* escape = nullptr;
    char buf[8];
    if (c == u'\\') escape = "\\\\";
    else if (c == u'\t') escape = "\\t";
    else if (c == u'\n') escape = "\\n";
    else if (c == u'\r') escape = "\\r";
    else if (c < 0x20 || c == 0x7F) {
      snprintf(buf, sizeof buf, "\\x%c%c", kHexUpper[c >> 4], kHexUpper[c & 15]);
      escape = buf;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      escape = buf;
    }
    if (escape) {
      flush(i);
      *out += escape;
      runStart = i + 1;
    }
  }
  flush(text.size());
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(std::string_view s, uint32_t* value) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int h = HexValue(c);
    if (h < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(h);
  }
  *value = v;
  return true;
}

bool Unescape(std::string_view field, std::u16string* out) {
  out->clear();
  size_t runStart = 0;
  auto flush = [&](size_t end) {
    if (end > runStart) *out += Utf8ToUtf16(field.substr(runStart, end - runStart));
  };
  for (size_t i = 0; i < field.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(field[i]);
    if (b < 0x20 || b == 0x7F) return false;  // never written unescaped
    if (b != '\\') continue;
    flush(i);
    if (i + 1 >= field.size()) return false;
    char e = field[i + 1];
    uint32_t v;
    switch (e) {
      case '\\': out->push_back(u'\\'); i += 1; break;
      case 't': out->push_back(u'\t'); i += 1; break;
      case 'n': out->push_back(u'\n'); i += 1; break;
      case 'r': out->push_back(u'\r'); i += 1; break;
      case 'x':
        if (i + 3 >= field.size() || !ParseHex(field.substr(i + 2, 2), &v)) return false;
        out->push_back(static_cast<char16_t>(v));
        i += 3;
        break;
      case 'u':
        if (i + 5 >= field.size() || !ParseHex(field.substr(i + 2, 4), &v)) return false;
        out->push_back(static_cast<char16_t>(v));
        i += 5;
        break;
      default: return false;
    }
    runStart = i + 1;
  }
  flush(field.size());
  return true;
}

bool ParseDecimal(std::string_view s, uint64_t limit, uint64_t* value) {
  if (s.empty() || s.size() > 20) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > limit) return false;
  }
  *value = v;
  return true;
}

std::string FormatTime(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  char buf[32];
  if (!gmtime_r(&t, &tm) || strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm) == 0) return "1970-01-01T00:00:00Z";
  return buf;
}

bool ParseTime(std::string_view s, int64_t* seconds) {
  // Exactly "YYYY-MM-DDTHH:MM:SSZ".
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
    return false;
  uint64_t y, mo, d, h, mi, se;
  if (!ParseDecimal(s.substr(0, 4), 9999, &y) || !ParseDecimal(s.substr(5, 2), 12, &mo) ||
      !ParseDecimal(s.substr(8, 2), 31, &d) || !ParseDecimal(s.substr(11, 2), 23, &h) ||
      !ParseDecimal(s.substr(14, 2), 59, &mi) || !ParseDecimal(s.substr(17, 2), 60, &se) || mo == 0 || d == 0)
    return false;
  struct tm tm = {};
  tm.tm_year = static_cast<int>(y) - 1900;
  tm.tm_mon = static_cast<int>(mo) - 1;
  tm.tm_mday = static_cast<int>(d);
  tm.tm_hour = static_cast<int>(h);
  tm.tm_min = static_cast<int>(mi);
  tm.tm_sec = static_cast<int>(se);
  *seconds = static_cast<int64_t>(timegm(&tm));
  return true;
}

int64_t NowSeconds() {
  constexpr ULONGLONG kTicksPerSecond = 10000000ULL;
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
  return static_cast<int64_t>(CurrentFileTime() / kTicksPerSecond) - kSecondsFrom1601To1970;
}

// ---- the log file ----

// Appends one whole line under an exclusive lock; a line that cannot be written whole is taken
// back, so a failed write leaves no half record behind.
bool AppendLine(const std::string& line) {
  EnsureMachineFolders();
  for (const char16_t* folder : kLogFolders) CreateDirectoryW(folder, nullptr);
  std::string host;
  DWORD error = ResolvePath(kApplicationLogPath, PathUse::kTarget, &host);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  int fd = OpenInMachine(host, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno, host));
    return false;
  }
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      SetLastError(ErrorFromErrno(errno, host));
      close(fd);
      return false;
    }
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  size_t done = 0;
  int writeError = 0;
  while (ok && done < line.size()) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      writeError = n < 0 ? errno : ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!ok) {
    if (done > 0) (void)ftruncate(fd, st.st_size);
    DWORD e = writeError != 0 ? ErrorFromErrno(writeError, host) : ERROR_WRITE_FAULT;
    SetLastError(e == ERROR_GEN_FAILURE ? ERROR_WRITE_FAULT : e);
  }
  close(fd);  // releases the lock
  return ok;
}

BOOL WriteRecord(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID,
                 std::vector<std::u16string> strings, DWORD dwDataSize, LPVOID lpRawData) {
  EventRecord record;
  if (!SourceName(hEventLog, &record.source)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  switch (wType) {
    case EVENTLOG_SUCCESS: case EVENTLOG_ERROR_TYPE: case EVENTLOG_WARNING_TYPE:
    case EVENTLOG_INFORMATION_TYPE: case EVENTLOG_AUDIT_SUCCESS: case EVENTLOG_AUDIT_FAILURE: break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (dwDataSize > kMaxDataBytes || (dwDataSize != 0 && lpRawData == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  record.timeGenerated = NowSeconds();
  record.processId = GetCurrentProcessId();
  record.type = wType;
  record.category = wCategory;
  record.eventId = dwEventID;
  record.strings = std::move(strings);
  const BYTE* raw = static_cast<const BYTE*>(lpRawData);
  if (dwDataSize != 0) record.data.assign(raw, raw + dwDataSize);
  std::string line = FormatEventLine(record);
  line += '\n';
  return AppendLine(line) ? TRUE : FALSE;
}

HANDLE OpenSource(LPCWSTR server, std::u16string_view name) {
  if (server != nullptr && server[0] != 0) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);  // only the local machine exists
    return nullptr;
  }
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EventSource* source = new EventSource{std::u16string(name)};
  std::lock_guard<std::mutex> hold(g_sourcesLock);
  g_sources.insert(source);
  return source;
}

std::u16string FromAnsi(LPCSTR text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

}  // namespace

std::string FormatEventLine(const EventRecord& r) {
  std::string line = "EV1\t";
  line += FormatTime(r.timeGenerated);
  line += '\t';
  line += std::to_string(r.processId);
  line += '\t';
  AppendEscaped(r.source, &line);
  line += '\t';
  line += std::to_string(r.type);
  line += '\t';
  line += std::to_string(r.category);
  char id[16];
  snprintf(id, sizeof id, "\t0x%08X\t", static_cast<unsigned>(r.eventId));
  line += id;
  line += std::to_string(r.strings.size());
  for (const std::u16string& s : r.strings) {
    line += '\t';
    AppendEscaped(s, &line);
  }
  line += '\t';
  for (BYTE b : r.data) {
    line += kHex[b >> 4];
    line += kHex[b & 15];
  }
  return line;
}

bool ParseEventLine(std::string_view line, EventRecord* record) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  if (fields.size() < 9 || fields[0] != "EV1") return false;
  EventRecord r;
  uint64_t pid, type, category, count;
  uint32_t id;
  if (!ParseTime(fields[1], &r.timeGenerated) || !ParseDecimal(fields[2], 0xFFFFFFFFu, &pid) ||
      !Unescape(fields[3], &r.source) || !ParseDecimal(fields[4], 0xFFFF, &type) ||
      !ParseDecimal(fields[5], 0xFFFF, &category) || fields[6].size() != 10 || fields[6].substr(0, 2) != "0x" ||
      !ParseHex(fields[6].substr(2), &id) || !ParseDecimal(fields[7], 0xFFFF, &count) ||
      fields.size() != 9 + count)
    return false;
  r.processId = static_cast<DWORD>(pid);
  r.type = static_cast<WORD>(type);
  r.category = static_cast<WORD>(category);
  r.eventId = id;
  r.strings.resize(count);
  for (size_t i = 0; i < count; ++i)
    if (!Unescape(fields[8 + i], &r.strings[i])) return false;
  std::string_view hex = fields.back();
  if (hex.size() % 2 != 0) return false;
  r.data.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    r.data.push_back(static_cast<BYTE>(hi << 4 | lo));
  }
  *record = std::move(r);
  return true;
}

std::vector<EventRecord> ReadEventLog() {
  std::vector<EventRecord> records;
  std::string host;
  if (ResolvePath(kApplicationLogPath, PathUse::kTarget, &host) != ERROR_SUCCESS) return records;
  int fd = OpenInMachine(host, O_RDONLY);
  if (fd < 0) return records;
  while (flock(fd, LOCK_SH) != 0 && errno == EINTR) {
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    if (bytes.size() >= kMaxLogBytes) break;
  }
  close(fd);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) break;  // a line without its LF is not a whole record
    EventRecord r;
    if (ParseEventLine(std::string_view(bytes).substr(start, end - start), &r)) records.push_back(std::move(r));
    start = end + 1;
  }
  return records;
}

}  // namespace platform

using platform::EventSource;

extern "C" HANDLE WINAPI RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) {
  std::u16string name;
  if (lpSourceName == nullptr || !platform::BoundedString(lpSourceName, platform::kMaxSourceChars, &name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::OpenSource(lpUNCServerName, name);
}

extern "C" HANDLE WINAPI RegisterEventSourceA(LPCSTR lpUNCServerName, LPCSTR lpSourceName) {
  if (lpSourceName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name = platform::FromAnsi(lpSourceName);
  if (name.size() > platform::kMaxSourceChars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string server = lpUNCServerName ? platform::FromAnsi(lpUNCServerName) : std::u16string();
  return platform::OpenSource(lpUNCServerName ? server.c_str() : nullptr, name);
}

extern "C" BOOL WINAPI DeregisterEventSource(HANDLE hEventLog) {
  EventSource* source = static_cast<EventSource*>(hEventLog);
  {
    std::lock_guard<std::mutex> hold(platform::g_sourcesLock);
    if (platform::g_sources.erase(source) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  delete source;
  return TRUE;
}

extern "C" BOOL WINAPI ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID,
                                    WORD wNumStrings, DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData) {
  if (wNumStrings != 0 && lpStrings == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::u16string> strings(wNumStrings);
  for (WORD i = 0; i < wNumStrings; ++i) {
    if (lpStrings[i] == nullptr || !platform::BoundedString(lpStrings[i], platform::kMaxStringChars, &strings[i])) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return platform::WriteRecord(hEventLog, wType, wCategory, dwEventID, std::move(strings), dwDataSize, lpRawData);
}

extern "C" BOOL WINAPI ReportEventA(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID,
                                    WORD wNumStrings, DWORD dwDataSize, LPCSTR* lpStrings, LPVOID lpRawData) {
  if (wNumStrings != 0 && lpStrings == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::u16string> strings(wNumStrings);
  for (WORD i = 0; i < wNumStrings; ++i) {
    if (lpStrings[i] == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    strings[i] = platform::FromAnsi(lpStrings[i]);
    if (strings[i].size() > platform::kMaxStringChars) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  return platform::WriteRecord(hEventLog, wType, wCategory, dwEventID, std::move(strings), dwDataSize, lpRawData);
}
