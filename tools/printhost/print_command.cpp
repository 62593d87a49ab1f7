// `printhost print` (print_command.h). The job runs as an application's would: CreateDCW with the
// job's device mode, StartDocW, StartPage and EndPage for each page, EndDoc, DeleteDC. The spooler
// writes the job to a file inside the machine (the document's output file); once the job has
// ended well, that file is copied to FILE.
#include "print_command.h"
#include "test_page.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include "gdi/document_events.h"
#include "install.h"
#include "kernel/machine.h"
#include "kernel/modules.h"

namespace printhost {

namespace fs = std::filesystem;

namespace {

std::string ErrorText(const std::string& what) {
  std::string text = what + " (error " + std::to_string(GetLastError()) + ")";
  const std::string loader = platform::LastLoaderMessage();
  if (GetLastError() == ERROR_MOD_NOT_FOUND && !loader.empty()) text += ": " + loader;
  return text;
}

// Copies the job file to `to` through a temporary file beside it, so that FILE is either the whole
// job or what it was before.
bool Deliver(const std::string& from, const std::string& to, std::string* error) {
  std::error_code ec;
  const fs::path target = fs::absolute(to, ec);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const fs::path temporary = target.string() + ".part";
  fs::remove(temporary, ec);
  if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec)) {
    *error = "cannot write " + temporary.string() + ": " + ec.message();
    return false;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    *error = "cannot write " + target.string() + ": " + ec.message();
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

// Job-data escapes of the driver (the numbers its document events use).
constexpr int kEscapeOsVersion = 10200;
constexpr int kEscapeJobName = 11000;
constexpr int kEscapeDocumentTitle = 11024;
// The document events send at most this many bytes of a job name or title.
constexpr int kJobTextLimit = 80;

// Whether the printer's interface library sends the job data itself (it has document events,
// and the platform calls them).
bool InterfaceSendsJobData(HANDLE printer) {
  if (!platform::gdi::DocumentEventsEnabled()) return false;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> block(needed, 0);
  if (!GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed)) return false;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(block.data());
  if (!driver->pConfigFile) return false;
  HMODULE module = LoadLibraryW(driver->pConfigFile);
  if (!module) return false;
  const bool has = GetProcAddress(module, "DrvDocumentEvent") != nullptr;
  FreeLibrary(module);
  return has;
}

// A job text in the ANSI code page, cut to what the document events send.
std::string AnsiJobText(const std::u16string& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), n, nullptr, nullptr);
  if (ansi.size() > static_cast<size_t>(kJobTextLimit)) ansi.resize(kJobTextLimit);
  return ansi;
}

// The job data of the first page (print_command.h). A refused escape is reported: the header
// would lack what the user asked for.
bool SendJobData(HDC dc, const std::u16string& title, const JobSettings& settings, std::string* error) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) &&
      ExtEscape(dc, kEscapeOsVersion, sizeof version, reinterpret_cast<LPCSTR>(&version), 0, nullptr) <= 0) {
    *error = "the driver refused the system version (job-data escape)";
    return false;
  }
  const std::string ansiTitle = AnsiJobText(title);
  if (!ansiTitle.empty() &&
      ExtEscape(dc, kEscapeDocumentTitle, static_cast<int>(ansiTitle.size()), ansiTitle.data(), 0, nullptr) <= 0) {
    *error = "the driver refused the document title (job-data escape)";
    return false;
  }
  const std::string ansiName = AnsiJobText(settings.jobName);
  if (!ansiName.empty() &&
      ExtEscape(dc, kEscapeJobName, static_cast<int>(ansiName.size()), ansiName.data(), 0, nullptr) <= 0) {
    *error = "the driver refused the job name (job-data escape)";
    return false;
  }
  return true;
}

}  // namespace

bool RunPrint(const HostLayout& layout, const PrintRequest& request, std::string* error) {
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

  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.data(), &printer, nullptr)) {
    *error = "the printer \"" + printerText + "\" is not installed in " + layout.machine +
             " (run `printhost install` first)";
    return false;
  }
  // The interface library's document events merge every device context's device mode at
  // CREATEDCPRE, and a merged device mode renders vector. A raster job therefore runs the graphics
  // library on its own, as a driver without document events, and printhost hands it the job data.
  if (request.settings.renderMode == "raster" && platform::gdi::DocumentEventsEnabled()) {
    setenv(platform::gdi::kNoDocumentEventsVariable, "1", 1);
    fprintf(stderr, "printhost: --raster: the driver's document events are left out of this job\n");
  }
  DriverDevmode devmode;
  const bool built = BuildJobDevmode(printer, printerName, request.settings, &devmode, error);
  ClosePrinter(printer);
  if (!built) return false;

  // The job's file inside the machine, private to this run.
  const std::u16string jobFile = u"C:\\Windows\\Temp\\printhost-" + platform::Utf8ToUtf16(std::to_string(getpid())) + u".prn";
  std::string jobHost;
  if (!platform::MapWindowsPath(jobFile, &jobHost)) {
    *error = "the machine has no folder for the job file";
    return false;
  }
  fs::create_directories(fs::path(jobHost).parent_path(), ec);
  fs::remove(jobHost, ec);
  struct RemoveJobFile {
    std::string path;
    ~RemoveJobFile() {
      std::error_code e;
      fs::remove(path, e);
    }
  } removeJobFile{jobHost};

  // An image to print is read before the job starts, so that a bad file costs no job.
  Image image;
  if (!request.image.empty() && !LoadImageFile(request.image, &image, error)) return false;
  TextDocument text = request.text;
  if (!request.textFile.empty() && !LoadTextFile(request.textFile, &text.text, error)) return false;

  // A raster job takes the printer's own default device mode (job_settings.h).
  const bool raster = request.settings.renderMode == "raster";
  HDC dc = CreateDCW(u"WINSPOOL", printerName.c_str(), nullptr, raster ? nullptr : &devmode.Public);
  if (!dc) {
    *error = ErrorText("cannot create a device context for the printer \"" + printerText + "\"");
    return false;
  }
  // Asked once the DC is made: its document events hold the interface library loaded, so that the
  // look at its exports does not load (and relocate) it once more.
  bool sendJobData = true;
  {
    HANDLE again = nullptr;
    if (OpenPrinterW(printerName.data(), &again, nullptr)) {
      sendJobData = !InterfaceSendsJobData(again);
      ClosePrinter(again);
    }
  }
  const std::u16string title = !request.title.empty() ? request.title
                               : request.testPage        ? u"printhost test page"
                               : !request.image.empty()  ? platform::Utf8ToUtf16(fs::path(request.image).filename().string())
                               : !request.textFile.empty() ? platform::Utf8ToUtf16(fs::path(request.textFile).filename().string())
                                                         : u"printhost blank pages";
  DOCINFOW info{sizeof info, title.c_str(), jobFile.c_str(), nullptr, 0};
  const int job = StartDocW(dc, &info);
  if (job <= 0) {
    *error = ErrorText("the driver refused to start the document");
    DeleteDC(dc);
    return false;
  }
  if (sendJobData && !SendJobData(dc, title, request.settings, error)) {
    AbortDoc(dc);
    DeleteDC(dc);
    return false;
  }
  // A text file is laid out in the job's font on the job's device context: that gives its pages.
  int pages = request.pages;
  TextPages textPages;
  HFONT textFont = nullptr;
  if (!request.textFile.empty()) {
    textFont = CreateDocumentFont(dc, text);
    if (textFont) SelectObject(dc, textFont);
    textPages = LayOutText(dc, text);
    pages = static_cast<int>(textPages.pages.size());
  }
  struct DeleteFont {
    HFONT font;
    ~DeleteFont() {
      if (font) DeleteObject(font);
    }
  } deleteFont{textFont};
  for (int page = 1; page <= pages; ++page) {
    if (StartPage(dc) <= 0) {
      *error = ErrorText("page " + std::to_string(page) + " could not be started");
      AbortDoc(dc);
      DeleteDC(dc);
      return false;
    }
    if (page == 1 && request.testPage) {
      // Calls that the driver and GDI cannot carry out are reported; the page goes out anyway.
      const int failed = DrawTestPage(dc, layout.sourcePrinter + "/testphoto.png");
      if (failed > 0) fprintf(stderr, "printhost: %d drawing calls of the test page were not carried out\n", failed);
    }
    if (page == 1 && !request.image.empty() && !DrawFittedImage(dc, image))
      fprintf(stderr, "printhost: the image could not be drawn: %s\n", ErrorText("StretchDIBits failed").c_str());
    if (!request.textFile.empty() && !DrawTextPage(dc, textPages, static_cast<size_t>(page - 1)))
      fprintf(stderr, "printhost: a line of page %d could not be drawn\n", page);
    if (EndPage(dc) <= 0) {
      *error = ErrorText("page " + std::to_string(page) + " could not be printed");
      AbortDoc(dc);
      DeleteDC(dc);
      return false;
    }
    fprintf(stderr, "printhost: page %d of %d\n", page, pages);
  }
  if (EndDoc(dc) <= 0) {
    *error = ErrorText("the job could not be ended");
    DeleteDC(dc);
    return false;
  }
  DeleteDC(dc);

  if (!fs::is_regular_file(jobHost, ec)) {
    *error = "the spooler wrote no output for job " + std::to_string(job);
    return false;
  }
  const auto bytes = fs::file_size(jobHost, ec);
  if (!Deliver(jobHost, request.output, error)) return false;
  fprintf(stderr, "printhost: job %d on \"%s\": %d page%s, %llu bytes written to %s\n", job, printerText.c_str(),
          pages, pages == 1 ? "" : "s", static_cast<unsigned long long>(bytes), request.output.c_str());
  return true;
}

}  // namespace printhost
