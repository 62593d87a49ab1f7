// `printhost preferences` (preferences_command.h).
#include "preferences_command.h"

#include <stdio.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include "install.h"
#include "kernel/machine.h"
#include "model/devmode.h"
#include "user/scripted_user.h"
#include "user/shell_calls.h"

namespace printhost {

namespace fs = std::filesystem;

namespace {

// The code is whatever GetLastError holds when this runs, so another Windows call made after the
// failure can replace it.
std::string Failure(const std::string& what) { return what + " (error " + std::to_string(GetLastError()) + ")"; }

// The user's current printing defaults as an application reads them: GetPrinterW level 2 (the
// user's own where saved, else the printer's). Empty when the printer has none.
std::vector<BYTE> CurrentDefaults(HANDLE printer) {
  DWORD needed = 0;
  // Called without a buffer only to learn the size: this call is expected to fail, and its return
  // value is ignored because `needed` carries the answer.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> block(needed);
  if (!GetPrinterW(printer, 2, block.data(), needed, &needed)) return {};
  // pDevMode points into `block`, which goes away on return, hence the copy below.
  const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_2W*>(block.data())->pDevMode;
  if (devmode == nullptr) return {};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devmode);
  // The driver's private bytes follow the public part directly, so both lengths count: a dmSize of
  // 220 with a dmDriverExtra of 1000 copies 1220 bytes.
  return std::vector<BYTE>(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
}

// The stored-job PIN and the passwords never go into the user's saved defaults: a job asks for
// them again. Only this driver's whole device mode has them where this code looks.
void ClearSecrets(std::vector<BYTE>* devmode) {
  // Checked before the cast, so that no field is read beyond the end of a short buffer.
  if (devmode->size() < sizeof(DriverDevmode)) return;
  DriverDevmode* dm = reinterpret_cast<DriverDevmode*>(devmode->data());
  if (dm->Public.dmSize != sizeof(DEVMODEW) || dm->Public.dmDriverExtra != sizeof(PrivateDevmode) ||
      !HasDevmodeIdentity(&dm->Public))
    return;
  PrivateDevmode& p = dm->Private;
  p.JobPin = 0;
  std::memset(p.EfiDeptPassword, 0, sizeof p.EfiDeptPassword);
  std::memset(p.ValCodePasswordScrambled, 0, sizeof p.ValCodePasswordScrambled);
  std::memset(p.ValCodePass, 0, sizeof p.ValCodePass);
  std::memset(p.UAPassword, 0, sizeof p.UAPassword);
}

void ReportWhatHappened(const platform::user::ScriptedUser& script) {
  for (const std::string& picture : script.paintedPages()) fprintf(stderr, "printhost: painted %s\n", picture.c_str());
  for (const auto& box : script.messageBoxes())
    fprintf(stderr, "printhost: message box \"%s\": %s (answered %d)\n", platform::Utf16ToUtf8(box.caption).c_str(),
            platform::Utf16ToUtf8(box.text).c_str(), box.answer);
  for (const auto& call : platform::user::TakeShellCalls())
    fprintf(stderr, "printhost: %s\n", platform::user::DescribeShellCall(call).c_str());
}

}  // namespace

bool RunPreferences(const HostLayout& layout, const PreferencesRequest& request, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(layout.machine, ec)) {
    *error = "there is no machine folder " + layout.machine + ": run `printhost install` first";
    return false;
  }
  std::u16string printerName = request.printer;
  if (printerName.empty()) {
    const auto models = InstalledModels();
    if (models.empty()) {
      *error = "no driver is installed in " + layout.machine + ": run `printhost install` first";
      return false;
    }
    printerName = models.front();
  }
  const std::string printerText = platform::Utf16ToUtf8(printerName);

  platform::user::ScriptedUser script;
  // The script and the picture folder are dealt with before the printer is opened, so bad input
  // ends the run before any sheet shows.
  if (!request.script.empty() && !script.ParseFile(request.script, error)) return false;
  if (!request.pngFolder.empty()) {
    // The return value is also false when the folder already exists, so `ec` decides whether this
    // failed.
    fs::create_directories(request.pngFolder, ec);
    if (ec) {
      *error = "cannot make the picture folder " + request.pngFolder + ": " + ec.message();
      return false;
    }
    script.PaintPagesInto(fs::absolute(request.pngFolder, ec).string());
  }

  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, nullptr)) {
    *error = Failure("cannot open the printer \"" + printerText + "\"");
    return false;
  }
  // Closes the printer on every return from here on, early failures included.
  struct Closer {
    HANDLE h;
    ~Closer() { ClosePrinter(h); }
  } closer{printer};

  // With mode 0 and no buffers this shows no sheet and returns the bytes needed for the public and
  // private parts together.
  const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(printerName.c_str()), nullptr, nullptr, 0);
  if (size <= 0) {
    *error = Failure("the driver of \"" + printerText + "\" gives no device-mode size");
    return false;
  }
  std::vector<BYTE> current = CurrentDefaults(printer);
  std::vector<BYTE> result(static_cast<size_t>(size), 0);
  // DM_IN_BUFFER must agree with the input pointer passed below: without current defaults the flag
  // is left out and the pointer is null.
  DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (current.empty() ? 0 : DM_IN_BUFFER);
  // The result is dropped, so that earlier shell calls are not reported as the sheet's own.
  platform::user::TakeShellCalls();
  LONG answer;
  {
    // The inner block ends this scope as soon as the sheet returns, before the script's results
    // are read.
    platform::user::ScriptScope scope(script);
    answer = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(printerName.c_str()),
                                 reinterpret_cast<DEVMODEW*>(result.data()),
                                 current.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(current.data()), mode);
  }
  // Comes before the checks, so that a failed run also shows how far it got.
  ReportWhatHappened(script);
  // Tested ahead of `answer`: a script that failed saves nothing, even if the sheet returned IDOK.
  if (script.failed()) {
    *error = "the script stopped: " + script.failure();
    return false;
  }
  if (answer < 0) {
    *error = Failure("the printing preferences of \"" + printerText + "\" did not open");
    return false;
  }
  // Leftover steps only give a warning; the sheet's answer still decides whether the defaults are
  // saved.
  if (script.remaining() > 0)
    fprintf(stderr, "printhost: %zu step(s) of the script were left when the sheet closed\n", script.remaining());

  // The sheet answers OK after OK, and after Cancel once a page was applied: the device mode that
  // came back is then the user's.
  if (answer != IDOK) {
    fprintf(stderr, "printhost: printing preferences of %s cancelled: the user's defaults stay as they were\n",
            printerText.c_str());
    // Cancelling counts as success: `result` is discarded and SetPrinterW is never reached.
    return true;
  }
  // Has to come before SetPrinterW, since `own` only points at this buffer and whatever it holds
  // is what gets saved.
  ClearSecrets(&result);
  PRINTER_INFO_9W own{reinterpret_cast<DEVMODEW*>(result.data())};
  if (!SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&own), 0)) {
    *error = Failure("cannot save the printing preferences of \"" + printerText + "\"");
    return false;
  }
  fprintf(stderr, "printhost: printing preferences of %s saved as the user's defaults\n", printerText.c_str());
  return true;
}

}  // namespace printhost
