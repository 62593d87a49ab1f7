// Security descriptors from their text, and the record of the calls that apply them
// (advapi/security.h).
#include "advapi/security.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/hostfs.h"
#include "kernel/machine.h"
#include "sddl.h"

namespace platform {

namespace {

// Turns descriptor text into an opaque block and keeps a log of the calls that apply such blocks.
// The conversion call checks the text's form and stores it behind a mark; SecurityDescriptorText
// later finds the mark and gives the same text back, so no binary access list is ever built.
// RecordSecurityCall joins that text with a call name and a path into one tab-separated line, and
// ReadSecurityCalls splits the lines up again. Writers and readers meet in the log file, where
// flock keeps them apart.
const char16_t kSecurityLogPath[] = u"C:\\Windows\\System32\\config\\SecurityCalls.log";
const char16_t kSecurityLogFolder[] = u"C:\\Windows\\System32\\config";
constexpr size_t kMaxLogBytes = 16 * 1024 * 1024;

// A descriptor block: a mark, the length of the text in characters, then the text and its end.
constexpr char kMark[8] = {'K', 'S', 'D', 'T', 'X', 'T', '1', 0};
// Sixteen bytes, with the UTF-16 text starting directly behind them. The writer and
// SecurityDescriptorText both find the text at header + 1, so a change of layout needs a new mark.
// chars leaves out the closing zero.
struct DescriptorHeader {
  char mark[8];
  DWORD chars;
  DWORD reserved;
};

// Covers both aliases such as "BA" and full forms such as "S-1-5-18". Lower case is refused, and
// no check is made that the SID exists.
bool IsSidChar(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'; }

// One access entry "(type;flags;rights;object;inherited object;trustee)": six fields, the type
// and trustee not empty, the trustee a SID text or a two-letter alias, the rights letters or a
// 0x number.
bool CheckAce(std::u16string_view ace) {
  std::u16string_view fields[6];
  size_t field = 0, start = 0;
  // Runs one step past the end so that the last field is closed like the others: "A;;FA;;;WD"
  // gives "A", "", "FA", "", "" and "WD".
  for (size_t i = 0; i <= ace.size(); ++i) {
    if (i == ace.size() || ace[i] == u';') {
      // A seventh field must be refused here, before it is stored beyond the array.
      if (field == 6) return false;
      fields[field++] = ace.substr(start, i - start);
      start = i + 1;
    }
  }
  if (field != 6 || fields[0].empty() || fields[5].empty()) return false;
  for (char16_t c : fields[5])
    if (!IsSidChar(c)) return false;
  // Checks characters, not meaning; an empty rights field passes.
  for (char16_t c : fields[2])
    if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || c == u'x'))
      return false;
  return true;
}

// The text: parts "O:sid", "G:sid", "D:flags(ace)...", "S:flags(ace)...", each at most once.
bool CheckDescriptorText(std::u16string_view text) {
  if (text.empty()) return false;
  bool seen[4] = {false, false, false, false};
  size_t i = 0;
  while (i < text.size()) {
    if (i + 1 >= text.size() || text[i + 1] != u':') return false;
    const char16_t part = text[i];
    const int which = part == u'O' ? 0 : part == u'G' ? 1 : part == u'D' ? 2 : part == u'S' ? 3 : -1;
    if (which < 0 || seen[which]) return false;
    seen[which] = true;
    i += 2;
    // Owner and group have no separator after the SID, so a letter followed by a colon ends it. In
    // "O:BAG:SY" the scan takes "BA" and stops at "G", which opens the next part. "O:G:SY" is
    // refused because nothing was taken.
    if (which < 2) {
      const size_t start = i;
      while (i < text.size() && IsSidChar(text[i]) && !(i + 1 < text.size() && text[i + 1] == u':')) ++i;
      if (i == start) return false;
      continue;
    }
    // Flags of the list: P, AI, AR, NO_ACCESS_CONTROL.
    while (i < text.size() && text[i] != u'(' && !(i + 1 < text.size() && text[i + 1] == u':')) {
      const char16_t c = text[i];
      if (!((c >= u'A' && c <= u'Z') || c == u'_')) return false;
      ++i;
    }
    // Entries are optional: "D:" and "D:P" are both accepted.
    while (i < text.size() && text[i] == u'(') {
      const size_t close = text.find(u')', i);
      if (close == std::u16string_view::npos) return false;
      const std::u16string_view ace = text.substr(i + 1, close - i - 1);
      // The search stops at the first closing bracket, so an opening one inside the entry means
      // the brackets do not pair up.
      if (ace.find(u'(') != std::u16string_view::npos || !CheckAce(ace)) return false;
      i = close + 1;
    }
    // After the entries the text must end or a new part must begin; "D:(A;;FA;;;WD)P" fails here.
    if (i < text.size() && !(i + 1 < text.size() && text[i + 1] == u':')) return false;
  }
  return true;
}

// Appends one whole line under an exclusive lock; a line not written whole is taken back.
bool AppendLine(const std::string& line) {
  EnsureMachineFolders();
  // The result is ignored because the folder usually exists already; if it could not be made,
  // opening the log fails below.
  CreateDirectoryW(kSecurityLogFolder, nullptr);
  std::string host;
  if (ResolvePath(kSecurityLogPath, PathUse::kTarget, &host) != ERROR_SUCCESS) return false;
  int fd = OpenInMachine(host, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return false;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return false;
    }
  }
  // The size is taken under the lock, so it is the length before this line and the point to cut
  // back to if a write fails midway.
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  size_t done = 0;
  while (ok && done < line.size()) {
    ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves no bytes counts as failure; retrying it could loop forever.
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!ok && done > 0) (void)ftruncate(fd, st.st_size);
  // Closing the descriptor also releases the lock, so the cut above happens while other writers
  // still wait.
  close(fd);
  return ok;
}

// Keeps empty fields, so a line with three tabs always gives four fields, even when the last is
// empty.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

}  // namespace

// The length comes from the header, not from a search for the closing zero. The pointer must have
// at least a mark's length of readable bytes, since the mark is compared before anything else is
// known about it.
bool SecurityDescriptorText(const void* descriptor, std::u16string* text) {
  if (descriptor == nullptr) return false;
  const auto* header = static_cast<const DescriptorHeader*>(descriptor);
  if (memcmp(header->mark, kMark, sizeof kMark) != 0) return false;
  const auto* chars = reinterpret_cast<const char16_t*>(header + 1);
  text->assign(chars, header->chars);
  return true;
}

// A path that cannot be normalised is logged as it was given, so the call still leaves a record.
bool RecordSecurityCall(std::u16string_view call, std::u16string_view windowsPath, std::u16string_view descriptor) {
  std::u16string path(windowsPath);
  std::u16string normalised;
  if (NormaliseWindowsPath(windowsPath, &normalised)) path = normalised;
  const std::string line =
      "SC1\t" + Utf16ToUtf8(call) + "\t" + Utf16ToUtf8(path) + "\t" + Utf16ToUtf8(descriptor) + "\n";
  return AppendLine(line);
}

std::vector<SecurityCallRecord> ReadSecurityCalls() {
  std::vector<SecurityCallRecord> records;
  std::string host;
  if (ResolvePath(kSecurityLogPath, PathUse::kTarget, &host) != ERROR_SUCCESS) return records;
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
    // Checked after each chunk, so the buffer can pass the limit by less than one chunk. The
    // oldest records are kept, and a line cut off here has no LF and is dropped below.
    if (bytes.size() >= kMaxLogBytes) break;
  }
  close(fd);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) break;  // a line without its LF is not a whole record
    const std::vector<std::string> fields = SplitTabs(bytes.substr(start, end - start));
    // Lines with another format mark or field count are skipped, and reading goes on with the next
    // line.
    if (fields.size() == 4 && fields[0] == "SC1")
      records.push_back({Utf8ToUtf16(fields[1]), Utf8ToUtf16(fields[2]), Utf8ToUtf16(fields[3])});
    start = end + 1;
  }
  return records;
}

}  // namespace platform

extern "C" BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                             DWORD StringSDRevision,
                                                                             PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                             PULONG SecurityDescriptorSize) {
  if (StringSecurityDescriptor == nullptr || SecurityDescriptor == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *SecurityDescriptor = nullptr;
  if (StringSDRevision != SDDL_REVISION_1) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  const std::u16string_view text(StringSecurityDescriptor);
  if (!platform::CheckDescriptorText(text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One extra character for the closing zero: "D:" takes 16 + 3 * 2 = 22 bytes.
  const SIZE_T bytes = sizeof(platform::DescriptorHeader) + (text.size() + 1) * sizeof(char16_t);
  // The caller owns the block and frees it with LocalFree. Zeroed memory supplies the text's
  // closing zero and the reserved field, which are not written below.
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes));
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  auto* header = reinterpret_cast<platform::DescriptorHeader*>(block);
  memcpy(header->mark, platform::kMark, sizeof platform::kMark);
  header->chars = static_cast<DWORD>(text.size());
  memcpy(header + 1, text.data(), text.size() * sizeof(char16_t));
  *SecurityDescriptor = block;
  if (SecurityDescriptorSize != nullptr) *SecurityDescriptorSize = static_cast<ULONG>(bytes);
  return TRUE;
}
