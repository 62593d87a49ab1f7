// Internal to the platform: the record of the calls whose only effect lies outside the system,
// the help viewer (HtmlHelpW) and the shell's opening of a document or web address
// (ShellExecuteW). Nothing is shown or started; each call is kept, in order, for the tests and
// for printhost's report. The record is process-wide and guarded by its own lock.
#pragma once

#include <string>
#include <vector>

#include "windows.h"

namespace platform::user {

struct ShellCallRecord {
  std::string call;          // "HtmlHelpW" or "ShellExecuteW"
  HWND window = nullptr;     // the calling window as given
  bool desktop = false;      // the window was the desktop window
  std::u16string file;       // the help file (with ">window type") or the document / address
  std::u16string verb;       // ShellExecuteW: the operation, "" for the default
  std::u16string parameters; // ShellExecuteW: the parameters
  std::u16string directory;  // ShellExecuteW: the working folder
  UINT command = 0;          // HtmlHelpW: HH_*; ShellExecuteW: the show command
  DWORD_PTR data = 0;        // HtmlHelpW: the topic or context id
};

// Every call recorded so far, oldest first; TakeShellCalls also empties the record.
std::vector<ShellCallRecord> ShellCalls();
std::vector<ShellCallRecord> TakeShellCalls();

// One line for a report: "help C:\...\KELV.CHM>popup context 5020" or "open https://...".
std::string DescribeShellCall(const ShellCallRecord& record);

}  // namespace platform::user
