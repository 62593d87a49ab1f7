// The help viewer and the shell's open as recorders (user/shell_calls.h).
#include "user/shell_calls.h"

#include <mutex>

#include "htmlhelp.h"
#include "kernel/machine.h"
#include "shellapi.h"

namespace platform::user {

namespace {

// Guards g_calls. The functions that touch the list take this lock themselves, and std::mutex is
// not recursive, so none of them may call another while holding it.
std::mutex g_lock;
std::vector<ShellCallRecord> g_calls;

// Constructing a std::u16string from a null pointer is undefined, so null becomes an empty text; a
// record therefore cannot tell a null argument from an empty one.
std::u16string Text(LPCWSTR text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

void Record(ShellCallRecord record) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.push_back(std::move(record));
}

}  // namespace

std::vector<ShellCallRecord> ShellCalls() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls;
}

std::vector<ShellCallRecord> TakeShellCalls() {
  std::lock_guard<std::mutex> hold(g_lock);
  std::vector<ShellCallRecord> out;
  // Swapping under the lock reads and empties the list in one step, so a call recorded by another
  // thread lands either in this result or in a later one.
  out.swap(g_calls);
  return out;
}

std::string DescribeShellCall(const ShellCallRecord& record) {
  if (record.call == "HtmlHelpW") {
    std::string line = "help " + Utf16ToUtf8(record.file);
    // With HH_HELP_CONTEXT and data 5020 the line ends in " context 5020"; for other commands the
    // number of the command is printed and the data is left out.
    if (record.command == HH_HELP_CONTEXT) line += " context " + std::to_string(record.data);
    else line += " command " + std::to_string(record.command);
    return line;
  }
  std::string line = "open " + Utf16ToUtf8(record.file);
  if (!record.verb.empty()) line += " verb " + Utf16ToUtf8(record.verb);
  if (!record.parameters.empty()) line += " parameters " + Utf16ToUtf8(record.parameters);
  return line;
}

}  // namespace platform::user

using platform::user::ShellCallRecord;

extern "C" HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) {
  ShellCallRecord record;
  record.call = "HtmlHelpW";
  record.window = hwndCaller;
  // The null test keeps a call without a window from counting as one made from the desktop.
  record.desktop = hwndCaller != nullptr && hwndCaller == GetDesktopWindow();
  record.file = platform::user::Text(pszFile);
  record.command = uCommand;
  record.data = dwData;
  platform::user::Record(std::move(record));
  return nullptr;
}

extern "C" HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                          LPCWSTR lpDirectory, INT nShowCmd) {
  constexpr ULONG_PTR kFileNotFound = 2;
  constexpr ULONG_PTR kOpened = 42;  // any value above 32 means success
  // Returns before anything is recorded, so a call without a file leaves no trace in the list; 2
  // is not above 32, so the caller sees a failure.
  if (lpFile == nullptr || lpFile[0] == 0) return reinterpret_cast<HINSTANCE>(kFileNotFound);
  ShellCallRecord record;
  record.call = "ShellExecuteW";
  record.window = hwnd;
  record.desktop = hwnd != nullptr && hwnd == GetDesktopWindow();
  record.file = lpFile;
  record.verb = platform::user::Text(lpOperation);
  record.parameters = platform::user::Text(lpParameters);
  record.directory = platform::user::Text(lpDirectory);
  record.command = static_cast<UINT>(nShowCmd);
  platform::user::Record(std::move(record));
  return reinterpret_cast<HINSTANCE>(kOpened);
}
