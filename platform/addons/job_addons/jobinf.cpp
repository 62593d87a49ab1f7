// KVJOBINF.DLL, the job-information stand-in (job_addons.h). Its PJL block names the job for the
// printer's job log: job id, printer, user, computer, pages per sheet and, when known, the
// printing application; the access-control form adds a block the printer checks before the job.
#include <string.h>

#include <string>

#include "addon_files.h"
#include "job_addons.h"

namespace {

using job_addons::Ansi;
using job_addons::QuotedValue;

// The longest text taken from a record.
constexpr size_t kTextLimit = 255;

// The access-control form of the record (64 bytes).
struct AccessParams {
  LPSTR printerName;
  LPSTR capFilePath;
  DWORD jobId;
  DWORD pagesPerSheet;
  LPSTR applicationName;
  DWORD accessControl;
  LPSTR accessText1;
  LPSTR accessText2;
  DWORD reserved;
};
struct AppParams {
  LPSTR printerName;
  LPSTR capFilePath;
  DWORD jobId;
  DWORD pagesPerSheet;
  LPSTR applicationName;
  DWORD reserved;
};
static_assert(sizeof(AccessParams) == 64 && sizeof(AppParams) == 40, "job-information records");

std::string Attribute(const char* name, const std::string& value) {
  // one job attribute of the printer's job log
  return std::string("@PJL SET JOBATTR=\"@") + name + "=" + value + "\"\r\n";
}

std::string UserName() {
  WCHAR name[UNLEN + 1];
  DWORD n = UNLEN + 1;
  return GetUserNameW(name, &n) ? Ansi(name) : std::string();
}

std::string ComputerName() {
  WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &n) ? Ansi(name) : std::string();
}

std::string JobBlock(const KvJobInfoParams* p, const char* application) {
  std::string block;
  block += Attribute("JOBID", std::to_string(p->jobId));
  block += Attribute("PRNM", QuotedValue(p->printerName, kTextLimit));
  block += Attribute("USER", QuotedValue(UserName().c_str(), kTextLimit));
  block += Attribute("HOST", QuotedValue(ComputerName().c_str(), kTextLimit));
  block += Attribute("NUP", std::to_string(p->pagesPerSheet));
  if (application && *application) block += Attribute("APPN", QuotedValue(application, 63));
  return block;
}

// The size query, or the block into the buffer.
DWORD Answer(const std::string& block, LPBYTE buffer, LPDWORD size) {
  if (!size) return 2;
  if (!buffer) {
    *size = static_cast<DWORD>(block.size());
    return 1;
  }
  if (*size < block.size()) return 2;
  memcpy(buffer, block.data(), block.size());
  *size = static_cast<DWORD>(block.size());
  return 0;
}

}  // namespace

JOB_ADDON_API DWORD WINAPI GetJobInfoCmd(DWORD mode, LPVOID params, LPBYTE buffer, LPDWORD size) {
  if (!params || (mode != 0 && mode != 2)) return 2;
  const KvJobInfoParams* p = static_cast<const KvJobInfoParams*>(params);
  const char* application = mode == 2 ? static_cast<const AppParams*>(params)->applicationName : nullptr;
  return Answer(JobBlock(p, application), buffer, size);
}

JOB_ADDON_API DWORD WINAPI GetJobInfoAccessCtrlCmd(DWORD kind, LPVOID params, LPBYTE buffer1, LPDWORD size1,
                                                   LPBYTE buffer2, LPDWORD size2) {
  if (kind != 4 || !params || !size1 || !size2) return 2;
  const AccessParams* p = static_cast<const AccessParams*>(params);
  const std::string block = JobBlock(reinterpret_cast<const KvJobInfoParams*>(p), p->applicationName);
  // The access-control block opens the printer's PJL before the job: the job's owner and whether
  // the printer is to check its access codes.
  std::string access = "\x1B%-12345X@PJL\r\n";  // universal exit, into PJL
  access += Attribute("ACCS", p->accessControl ? "ON" : "OFF");
  access += Attribute("OWNR", QuotedValue(UserName().c_str(), kTextLimit));
  if (p->accessControl && p->accessText1 && *p->accessText1) access += Attribute("ACT1", QuotedValue(p->accessText1, 256));
  if (p->accessControl && p->accessText2 && *p->accessText2) access += Attribute("ACT2", QuotedValue(p->accessText2, 70));
  if (!buffer1 || !buffer2) {
    *size1 = static_cast<DWORD>(block.size());
    *size2 = static_cast<DWORD>(access.size());
    return 1;
  }
  if (*size1 < block.size() || *size2 < access.size()) return 2;
  memcpy(buffer1, block.data(), block.size());
  memcpy(buffer2, access.data(), access.size());
  *size1 = static_cast<DWORD>(block.size());
  *size2 = static_cast<DWORD>(access.size());
  return 0;
}

JOB_ADDON_API DWORD WINAPI GetPrintingApplication(DWORD reserved, LPSTR answer, LPDWORD size) {
  (void)reserved;
  if (!answer || !size || *size < 120) return 2;
  WCHAR path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 2;
  std::u16string name(path, n);
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  const size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos && dot > 0) name = name.substr(0, dot);
  const std::string ansi = Ansi(name).substr(0, 59);
  memset(answer, 0, 120);
  memcpy(answer, ansi.data(), ansi.size());
  return 0;
}
