// Jobs: documents sent to a printer (StartDocPrinterW to EndDocPrinter), their bytes on the way
// to the output, and the job records of GetJobW, SetJobW and EnumJobsW.
//
// The machine has no spooler process in between: WritePrinter writes a job's bytes to its
// output (ports.h) as it receives them, so the output holds exactly what the driver sent. Jobs
// are kept in this process, one queue per machine folder and printer, and are seen through every
// handle of the printer; other processes do not see them. Job ids count up from 1 in each
// process. A printed job leaves the queue at EndDocPrinter, unless the printer keeps printed jobs
// (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS).
//
// Where this machine differs from Windows, because nothing is held back in a spool file:
//   - pausing a job only sets its status: bytes still reach the output as they are written;
//   - JOB_CONTROL_RESTART marks a job that is printing and sends nothing again;
//   - deleting a job that is still being written removes its output at once; the writer's next
//     call fails with ERROR_PRINT_CANCELLED, and EndDocPrinter reports ERROR_PRINT_CANCELLED
//     too, so that the document is never taken for printed;
//   - the NT EMF datatypes are taken as the device's own bytes: the printer DCs of this machine
//     drive the driver directly, so what a job receives is always what the driver wrote.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "kernel/clock.h"
#include "kernel/hostfs.h"
#include "kernel/machine.h"
#include "spooler/buffer.h"
#include "spooler/ports.h"
#include "spooler/printer_handle.h"
#include "spooler/spooler.h"
#include "spooler/store.h"

namespace platform::spooler {

namespace {

// What the print processor adds at the end of a job of the datatype.
enum class FormFeed {
  kNone,
  kAppend,  // always one form feed
  kAuto,    // one form feed unless the job ended with one
};

struct Datatype {
  const char16_t* name;
  FormFeed formFeed;
};

// The datatypes of the machine's print processor.
constexpr Datatype kDatatypes[] = {
    {u"RAW", FormFeed::kNone},          {u"RAW [FF appended]", FormFeed::kAppend},
    {u"RAW [FF auto]", FormFeed::kAuto}, {u"NT EMF 1.003", FormFeed::kNone},
    {u"NT EMF 1.006", FormFeed::kNone}, {u"NT EMF 1.007", FormFeed::kNone},
    {u"NT EMF 1.008", FormFeed::kNone},
};

const Datatype* FindDatatype(std::u16string_view name) {
  for (const auto& d : kDatatypes)
    if (EqualsNoCase(name, d.name)) return &d;
  return nullptr;
}

constexpr BYTE kFormFeed = 0x0C;
constexpr DWORD kLastMinute = 24 * 60 - 1;
constexpr DWORD kPrintingStates = JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING | JOB_STATUS_RESTART;

// A text member of a job record: NULL and "" are different answers of GetJobW.
using Text = std::optional<std::u16string>;
Text TextOf(LPCWSTR s) { return s ? Text(s) : std::nullopt; }

struct Job {
  DWORD id = 0;
  std::u16string printer;
  std::u16string machine;
  std::u16string user;
  std::u16string driver;
  std::u16string printProcessor;
  std::u16string datatype;
  Text document;
  Text notify;
  Text parameters;
  Text statusText;
  std::vector<BYTE> devMode;
  DWORD status = 0;
  DWORD priority = DEF_PRIORITY;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD totalPages = 0;
  DWORD pagesPrinted = 0;
  ULONGLONG size = 0;  // bytes the output took
  SYSTEMTIME submitted{};
  ULONGLONG started = 0;  // FILETIME ticks
  ULONGLONG ended = 0;
  bool keepPrinted = false;

  // The document in progress.
  bool open = false;
  bool inPage = false;
  bool cancelled = false;
  PortTarget target;
  HANDLE file = nullptr;  // the output file while the document is open
  FormFeed formFeed = FormFeed::kNone;
  BYTE lastByte = 0;

  // Output failures (spooler.h): what the environment asked for when the job started, and what
  // the job has written so far.
  WriteFault environmentFault;
  ULONGLONG calls = 0;
  bool faultHit = false;
};

using Queue = std::vector<std::shared_ptr<Job>>;

struct State {
  std::mutex lock;
  DWORD nextId = 1;
  std::map<std::string, Queue> queues;  // by QueueKey
  std::optional<WriteFault> fault;      // set by a test
  bool recording = false;
  std::vector<WriteCall> calls;
};

// Lives until exit, like the handle table whose printer handles may still end documents.
State& TheState() {
  static State* state = new State;
  return *state;
}

// One queue per machine folder and printer (the printer's name without regard to case).
std::string QueueKey(std::u16string_view printer) {
  std::u16string upper(printer);
  for (auto& c : upper) c = UpperChar(c);
  return MachineRoot() + '\n' + Utf16ToUtf8(upper);
}

Queue* FindQueue(State& s, const std::string& key) {
  auto it = s.queues.find(key);
  return it == s.queues.end() ? nullptr : &it->second;
}

// The job and its place in the queue, or null.
std::shared_ptr<Job> FindJob(State& s, const std::string& key, DWORD id, size_t* index = nullptr) {
  Queue* q = FindQueue(s, key);
  if (!q) return nullptr;
  for (size_t i = 0; i < q->size(); ++i) {
    if ((*q)[i]->id == id) {
      if (index) *index = i;
      return (*q)[i];
    }
  }
  return nullptr;
}

void RemoveJob(State& s, const std::string& key, DWORD id) {
  Queue* q = FindQueue(s, key);
  if (!q) return;
  q->erase(std::remove_if(q->begin(), q->end(), [id](const auto& j) { return j->id == id; }), q->end());
  if (q->empty()) s.queues.erase(key);
}

// "\\NAME": the computer the jobs come from, as Windows names it in a job.
std::u16string MachineName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) snprintf(host, sizeof host, "localhost");
  std::string name(host);
  name = name.substr(0, name.find('.'));
  for (auto& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u"\\\\" + Utf8ToUtf16(name);
}

WriteFault EnvironmentFault() {
  WriteFault fault;
  const char* text = getenv("PRINTHOST_WRITEPRINTER_FAIL_AFTER");
  if (!text || !*text) return fault;
  if (!ParseWriteFault(text, &fault)) {
    fprintf(stderr,
            "platform: PRINTHOST_WRITEPRINTER_FAIL_AFTER=%s is not <n>[bytes|calls][,disk-full][,once]; ignored\n",
            text);
    return WriteFault();
  }
  return fault;
}

// The document that the handle has in progress (under the state's lock).
class OpenDocument {
 public:
  OpenDocument(DWORD jobId, std::string queue) : jobId_(jobId), queue_(std::move(queue)) {}
  ~OpenDocument();
  OpenDocument(const OpenDocument&) = delete;
  OpenDocument& operator=(const OpenDocument&) = delete;

  DWORD jobId() const { return jobId_; }
  const std::string& queue() const { return queue_; }
  // Set when the document is ended through the calls; the destructor has nothing left to do.
  void Finish() { finished_ = true; }

 private:
  const DWORD jobId_;
  const std::string queue_;
  bool finished_ = false;
};

// Sends bytes to the job's output. ERROR_SUCCESS, or the error of the output with *taken the
// bytes it took before.
DWORD SendToOutput(Job& job, const BYTE* bytes, DWORD length, DWORD* taken) {
  *taken = 0;
  if (job.target.kind == PortTarget::Kind::kDiscard) {
    *taken = length;
    return ERROR_SUCCESS;
  }
  if (!job.file) return ERROR_PRINT_CANCELLED;
  while (*taken < length) {
    DWORD wrote = 0;
    if (!WriteFile(job.file, bytes + *taken, length - *taken, &wrote, nullptr)) return GetLastError();
    if (wrote == 0) return ERROR_WRITE_FAULT;
    *taken += wrote;
  }
  return ERROR_SUCCESS;
}

// Closes the job's output file; `keep` false removes it. ERROR_SUCCESS or the error of the close.
DWORD CloseOutput(Job& job, bool keep) {
  if (!job.file) return ERROR_SUCCESS;
  DWORD rc = ERROR_SUCCESS;
  if (keep && (job.formFeed == FormFeed::kAppend || (job.formFeed == FormFeed::kAuto && job.lastByte != kFormFeed))) {
    DWORD taken = 0;
    rc = SendToOutput(job, &kFormFeed, 1, &taken);
  }
  if (!CloseHandle(job.file) && rc == ERROR_SUCCESS) rc = GetLastError();
  job.file = nullptr;
  if (!keep) DeleteFileW(job.target.path.c_str());
  return rc;
}

// Ends the document of a job (under the lock): EndDocPrinter (`abort` false) or AbortPrinter.
DWORD FinishDocument(State& s, const std::string& queue, DWORD id, bool abort) {
  std::shared_ptr<Job> job = FindJob(s, queue, id);
  if (!job) return ERROR_SUCCESS;
  job->open = false;
  job->inPage = false;
  job->ended = CurrentFileTime();
  if (job->cancelled) {
    RemoveJob(s, queue, id);
    return abort ? ERROR_SUCCESS : ERROR_PRINT_CANCELLED;
  }
  DWORD rc = CloseOutput(*job, !abort);
  if (abort || !job->keepPrinted) {
    RemoveJob(s, queue, id);
  } else {
    job->status = (job->status & ~kPrintingStates) | JOB_STATUS_PRINTED;
  }
  return rc;
}

// A handle released with its document open ends the document, as EndDocPrinter would.
OpenDocument::~OpenDocument() {
  if (finished_) return;
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  FinishDocument(s, queue_, jobId_, false);
}

// The job of the handle's document (under the lock); null with *error set.
std::shared_ptr<Job> DocumentJob(State& s, const PrinterHandle& h, DWORD* error) {
  if (!h.document) {
    *error = ERROR_SPL_NO_STARTDOC;
    return nullptr;
  }
  auto doc = std::static_pointer_cast<OpenDocument>(h.document);
  std::shared_ptr<Job> job = FindJob(s, doc->queue(), doc->jobId());
  if (!job) *error = ERROR_SPL_NO_STARTDOC;
  return job;
}

// The job of a handle's document that may still be written; null with *error set.
std::shared_ptr<Job> WritableJob(State& s, const PrinterHandle& h, DWORD* error) {
  std::shared_ptr<Job> job = DocumentJob(s, h, error);
  if (job && job->cancelled) {
    *error = ERROR_PRINT_CANCELLED;
    return nullptr;
  }
  return job;
}

// The writes of WritePrinter and FlushPrinter (under the lock), with the output failure that
// applies. ERROR_SUCCESS or the error of the call; *taken the bytes the output took.
DWORD WriteJob(State& s, Job& job, const BYTE* bytes, DWORD length, DWORD* taken) {
  *taken = 0;
  if (length == 0) return ERROR_SUCCESS;
  const WriteFault& fault = s.fault ? *s.fault : job.environmentFault;
  DWORD allowed = length;
  DWORD faultError = ERROR_SUCCESS;
  if (fault.trigger != WriteFault::Trigger::kNone && !(fault.once && job.faultHit)) {
    if (fault.trigger == WriteFault::Trigger::kAfterCalls && job.calls >= fault.count) {
      allowed = 0;
      faultError = fault.error;
    } else if (fault.trigger == WriteFault::Trigger::kAfterBytes && job.size + length > fault.count) {
      allowed = job.size >= fault.count ? 0 : static_cast<DWORD>(fault.count - job.size);
      faultError = fault.error;
    }
  }
  ++job.calls;
  DWORD rc = SendToOutput(job, bytes, allowed, taken);
  job.size += *taken;
  if (*taken) job.lastByte = bytes[*taken - 1];
  if (rc == ERROR_SUCCESS && faultError != ERROR_SUCCESS) {
    job.faultHit = true;
    rc = faultError;
  }
  if (rc != ERROR_SUCCESS) job.status |= JOB_STATUS_ERROR;
  return rc;
}

DWORD MillisecondsPrinting(const Job& j) {
  ULONGLONG end = j.open ? CurrentFileTime() : j.ended;
  ULONGLONG ms = end > j.started ? (end - j.started) / 10000 : 0;
  return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(ms);
}

LPWSTR Optional(Packer& p, const Text& t) { return t ? p.String(*t) : nullptr; }

void LayOut(Packer& p, DWORD level, size_t index, const Job& j, DWORD position) {
  if (level == 1) {
    JOB_INFO_1W i{};
    i.JobId = j.id;
    i.pPrinterName = p.String(j.printer);
    i.pMachineName = p.String(j.machine);
    i.pUserName = p.String(j.user);
    i.pDocument = Optional(p, j.document);
    i.pDatatype = p.String(j.datatype);
    i.pStatus = Optional(p, j.statusText);
    i.Status = j.status;
    i.Priority = j.priority;
    i.Position = position;
    i.TotalPages = j.totalPages;
    i.PagesPrinted = j.pagesPrinted;
    i.Submitted = j.submitted;
    p.Record(index, i);
    return;
  }
  JOB_INFO_2W i{};
  i.JobId = j.id;
  i.pPrinterName = p.String(j.printer);
  i.pMachineName = p.String(j.machine);
  i.pUserName = p.String(j.user);
  i.pDocument = Optional(p, j.document);
  i.pNotifyName = Optional(p, j.notify);
  i.pDatatype = p.String(j.datatype);
  i.pPrintProcessor = p.String(j.printProcessor);
  i.pParameters = Optional(p, j.parameters);
  i.pDriverName = p.String(j.driver);
  i.pDevMode = p.DevMode(j.devMode);
  i.pStatus = Optional(p, j.statusText);
  i.pSecurityDescriptor = nullptr;
  i.Status = j.status;
  i.Priority = j.priority;
  i.Position = position;
  i.StartTime = j.startTime;
  i.UntilTime = j.untilTime;
  i.TotalPages = j.totalPages;
  i.Size = j.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(j.size);
  i.Submitted = j.submitted;
  i.Time = MillisecondsPrinting(j);
  i.PagesPrinted = j.pagesPrinted;
  p.Record(index, i);
}

size_t JobRecordSize(DWORD level) { return level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W); }

void Record(State& s, const WriteCall& call) {
  if (s.recording) s.calls.push_back(call);
}

// WritePrinter and FlushPrinter: the checks of the handle and the write.
BOOL WriteCallOf(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten, bool record) {
  State& s = TheState();
  WriteCall call{0, cbBuf, 0, FALSE, ERROR_SUCCESS};
  auto h = PrinterOf(hPrinter);
  if (!h) {
    call.error = GetLastError();
  } else if (!pcWritten) {
    call.error = ERROR_INVALID_PARAMETER;
  } else if (!h->Allows(PRINTER_ACCESS_USE)) {
    call.error = ERROR_ACCESS_DENIED;
  }
  if (pcWritten) *pcWritten = 0;
  std::lock_guard<std::mutex> g(s.lock);
  if (call.error == ERROR_SUCCESS) {
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<Job> job = WritableJob(s, *h, &error);
    if (h->document) call.jobId = std::static_pointer_cast<OpenDocument>(h->document)->jobId();
    if (!job) {
      call.error = error;
    } else if (!pBuf && cbBuf != 0) {
      call.error = ERROR_INVALID_PARAMETER;
    } else {
      call.error = WriteJob(s, *job, static_cast<const BYTE*>(pBuf), cbBuf, &call.written);
    }
    *pcWritten = call.written;
  }
  call.ok = call.error == ERROR_SUCCESS;
  if (record) Record(s, call);
  if (!call.ok) SetLastError(call.error);
  return call.ok;
}

// StartPagePrinter and EndPagePrinter.
BOOL PageCall(HANDLE hPrinter, bool start) {
  State& s = TheState();
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  std::lock_guard<std::mutex> g(s.lock);
  DWORD error = ERROR_SUCCESS;
  std::shared_ptr<Job> job = WritableJob(s, *h, &error);
  if (!job) return Fail(error);
  if (start) {
    ++job->totalPages;
    job->inPage = true;
  } else if (job->inPage) {
    ++job->pagesPrinted;
    job->inPage = false;
  }
  return TRUE;
}

// EndDocPrinter and AbortPrinter.
BOOL EndCall(HANDLE hPrinter, bool abort) {
  State& s = TheState();
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  std::shared_ptr<void> released;  // dropped after the lock
  std::lock_guard<std::mutex> g(s.lock);
  if (!h->document) return Fail(ERROR_SPL_NO_STARTDOC);
  auto doc = std::static_pointer_cast<OpenDocument>(h->document);
  doc->Finish();
  released = std::move(h->document);
  DWORD rc = FinishDocument(s, doc->queue(), doc->jobId(), abort);
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

}  // namespace

// ---- the internal calls of spooler.h ----

bool ParseWriteFault(std::string_view text, WriteFault* fault) {
  WriteFault f;
  size_t i = 0;
  ULONGLONG n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const ULONGLONG digit = static_cast<ULONGLONG>(text[i] - '0');
    if (n > (~0ull - digit) / 10) return false;  // too large
    n = n * 10 + digit;
    ++i;
  }
  if (i == 0) return false;
  f.count = n;
  size_t end = text.find(',', i);
  std::string_view unit = text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
  if (unit.empty() || unit == "bytes") {
    f.trigger = WriteFault::Trigger::kAfterBytes;
  } else if (unit == "calls") {
    f.trigger = WriteFault::Trigger::kAfterCalls;
  } else {
    return false;
  }
  while (end != std::string_view::npos) {
    size_t start = end + 1;
    end = text.find(',', start);
    std::string_view option = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (option == "disk-full") {
      f.error = ERROR_DISK_FULL;
    } else if (option == "once") {
      f.once = true;
    } else {
      return false;
    }
  }
  *fault = f;
  return true;
}

void SetWriteFault(const WriteFault& fault) {
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  s.fault = fault;
}

void ClearWriteFault() {
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  s.fault.reset();
}

void StartWriteRecording() {
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  s.calls.clear();
  s.recording = true;
}

void StopWriteRecording() {
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  s.recording = false;
}

std::vector<WriteCall> RecordedWrites() {
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  return s.calls;
}

std::vector<DWORD> RecordedWriteSizes() {
  std::vector<DWORD> sizes;
  for (const auto& c : RecordedWrites()) sizes.push_back(c.size);
  return sizes;
}

}  // namespace platform::spooler

using namespace platform;
using namespace platform::spooler;

extern "C" DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  auto h = PrinterOf(hPrinter);
  if (!h) return 0;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pDocInfo) return Fail(ERROR_INVALID_PARAMETER);
  if (!h->Allows(PRINTER_ACCESS_USE)) return Fail(ERROR_ACCESS_DENIED);
  DOC_INFO_1W info;
  memcpy(&info, pDocInfo, sizeof info);

  PrinterRecord printer;
  PortTarget target;
  DWORD rc;
  {
    SpoolerLock lock(false);
    if (!ReadPrinter(h->printer(), &printer)) return Fail(ERROR_PRINTER_DELETED);
    rc = JobTarget(printer.port, info.pOutputFile, &target);
  }
  std::u16string datatype = info.pDatatype && *info.pDatatype ? std::u16string(info.pDatatype)
                            : !h->datatype.empty()              ? h->datatype
                            : !printer.datatype.empty()         ? printer.datatype
                                                                : std::u16string(u"RAW");
  const Datatype* type = FindDatatype(datatype);

  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  if (h->document) return Fail(ERROR_INVALID_PRINTER_STATE);
  if (!type) return Fail(ERROR_INVALID_DATATYPE);
  if (rc != ERROR_SUCCESS) return Fail(rc);

  auto job = std::make_shared<Job>();
  if (target.kind == PortTarget::Kind::kFile) {
    // Readers may look at the output while it grows; a second job to the same file is refused.
    job->file = CreateFileW(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (job->file == INVALID_HANDLE_VALUE) return Fail(GetLastError());
  }
  job->id = s.nextId++;
  job->printer = printer.name;
  job->machine = MachineName();
  job->user = CurrentUserName();
  job->driver = printer.driver;
  job->printProcessor = printer.printProcessor;
  job->datatype = type->name;
  job->document = TextOf(info.pDocName);
  job->notify = job->user;
  if (!printer.parameters.empty()) job->parameters = printer.parameters;
  job->devMode = !h->devMode.empty() ? h->devMode : printer.devMode;
  job->status = JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING;
  job->priority = printer.defaultPriority;
  job->startTime = printer.startTime;
  job->untilTime = printer.untilTime;
  GetSystemTime(&job->submitted);
  job->started = CurrentFileTime();
  job->keepPrinted = (printer.attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS) != 0;
  job->open = true;
  job->target = std::move(target);
  job->formFeed = type->formFeed;
  job->environmentFault = EnvironmentFault();

  std::string key = QueueKey(printer.name);
  s.queues[key].push_back(job);
  h->document = std::make_shared<OpenDocument>(job->id, key);
  SetLastError(ERROR_SUCCESS);
  return job->id;
}

extern "C" BOOL WINAPI StartPagePrinter(HANDLE hPrinter) { return PageCall(hPrinter, true); }

extern "C" BOOL WINAPI EndPagePrinter(HANDLE hPrinter) { return PageCall(hPrinter, false); }

extern "C" BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return WriteCallOf(hPrinter, pBuf, cbBuf, pcWritten, true);
}

extern "C" BOOL WINAPI FlushPrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten, DWORD cSleep) {
  BOOL ok = WriteCallOf(hPrinter, pBuf, cbBuf, pcWritten, false);
  if (cSleep) {
    DWORD error = GetLastError();
    Sleep(cSleep);
    SetLastError(error);
  }
  return ok;
}

extern "C" BOOL WINAPI EndDocPrinter(HANDLE hPrinter) { return EndCall(hPrinter, false); }

extern "C" BOOL WINAPI AbortPrinter(HANDLE hPrinter) { return EndCall(hPrinter, true); }

extern "C" BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                               LPDWORD pcbNeeded) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!MayRead(*h)) return Fail(ERROR_ACCESS_DENIED);
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  size_t index = 0;
  std::shared_ptr<Job> job = FindJob(s, QueueKey(h->printer()), JobId, &index);
  if (!job) return Fail(ERROR_INVALID_PARAMETER);
  return PackInto(pJob, cbBuf, pcbNeeded, JobRecordSize(Level),
                  [&](Packer& p) { LayOut(p, Level, 0, *job, static_cast<DWORD>(index + 1)); });
}

extern "C" BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                 LPDWORD pcbNeeded, LPDWORD pcReturned) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!MayRead(*h)) return Fail(ERROR_ACCESS_DENIED);
  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  Queue* q = FindQueue(s, QueueKey(h->printer()));
  size_t count = q ? q->size() : 0;
  size_t first = std::min<size_t>(FirstJob, count);
  size_t last = std::min<size_t>(count, first + NoJobs);
  if (first == last) {
    *pcbNeeded = 0;
    return TRUE;
  }
  BOOL ok = PackInto(pJob, cbBuf, pcbNeeded, JobRecordSize(Level) * (last - first), [&](Packer& p) {
    for (size_t i = first; i < last; ++i) LayOut(p, Level, i - first, *(*q)[i], static_cast<DWORD>(i + 1));
  });
  if (!ok) return FALSE;
  *pcReturned = static_cast<DWORD>(last - first);
  return TRUE;
}

extern "C" BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  switch (Level) {
    case 0:
      if (Command == 0) return Fail(ERROR_INVALID_PARAMETER);  // nothing to do
      break;
    case 1: case 2:
      if (!pJob) return Fail(ERROR_INVALID_PARAMETER);
      break;
    case 3: case 4:
      return Fail(ERROR_NOT_SUPPORTED);
    default:
      return Fail(ERROR_INVALID_LEVEL);
  }
  switch (Command) {
    case 0: case JOB_CONTROL_PAUSE: case JOB_CONTROL_RESUME: case JOB_CONTROL_CANCEL: case JOB_CONTROL_RESTART:
    case JOB_CONTROL_DELETE:
      break;
    case JOB_CONTROL_SENT_TO_PRINTER: case JOB_CONTROL_LAST_PAGE_EJECTED:
      return Fail(ERROR_NOT_SUPPORTED);  // the calls of port and language monitors; there are none here
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  if (!MayRead(*h)) return Fail(ERROR_ACCESS_DENIED);

  // The members a caller may change; the others (ids, names of the printer, machine, user and
  // driver, counts and times) are the spooler's and are not taken.
  struct Settable {
    LPCWSTR document = nullptr, datatype = nullptr, status = nullptr, notify = nullptr, parameters = nullptr;
    DWORD priority = NO_PRIORITY, position = JOB_POSITION_UNSPECIFIED, startTime = 0, untilTime = 0;
  } in;
  if (Level == 1) {
    JOB_INFO_1W info;
    memcpy(&info, pJob, sizeof info);
    in.document = info.pDocument;
    in.datatype = info.pDatatype;
    in.status = info.pStatus;
    in.priority = info.Priority;
    in.position = info.Position;
  } else if (Level == 2) {
    JOB_INFO_2W info;
    memcpy(&info, pJob, sizeof info);
    in.document = info.pDocument;
    in.datatype = info.pDatatype;
    in.status = info.pStatus;
    in.notify = info.pNotifyName;
    in.parameters = info.pParameters;
    in.priority = info.Priority;
    in.position = info.Position;
    in.startTime = info.StartTime;
    in.untilTime = info.UntilTime;
  }

  State& s = TheState();
  std::lock_guard<std::mutex> g(s.lock);
  const std::string key = QueueKey(h->printer());
  size_t index = 0;
  std::shared_ptr<Job> job = FindJob(s, key, JobId, &index);
  if (!job) return Fail(ERROR_INVALID_PARAMETER);
  // Everyone controls their own jobs; the jobs of others need the right to administer the printer.
  if (!EqualsNoCase(job->user, CurrentUserName()) && !h->Allows(PRINTER_ACCESS_ADMINISTER))
    return Fail(ERROR_ACCESS_DENIED);

  // Everything is checked before anything changes.
  const Datatype* type = nullptr;
  if (Level != 0) {
    if (in.priority > MAX_PRIORITY) return Fail(ERROR_INVALID_PRIORITY);
    if (in.datatype && !(type = FindDatatype(in.datatype))) return Fail(ERROR_INVALID_DATATYPE);
    if (in.position > FindQueue(s, key)->size()) return Fail(ERROR_INVALID_PARAMETER);
    if (in.startTime > kLastMinute || in.untilTime > kLastMinute) return Fail(ERROR_INVALID_PARAMETER);
  }
  if (Command == JOB_CONTROL_RESTART && !job->open) return Fail(ERROR_INVALID_PRINTER_STATE);

  if (Level != 0) {
    // The texts are taken as the record gives them: NULL is "none", as GetJobW answers it.
    job->document = TextOf(in.document);
    job->statusText = TextOf(in.status);
    if (type) {
      job->datatype = type->name;
      job->formFeed = type->formFeed;
    }
    if (in.priority != NO_PRIORITY) job->priority = in.priority;
    if (Level == 2) {
      job->notify = TextOf(in.notify);
      job->parameters = TextOf(in.parameters);
      job->startTime = in.startTime;
      job->untilTime = in.untilTime;
    }
    if (in.position != JOB_POSITION_UNSPECIFIED && in.position != index + 1) {
      Queue& q = *FindQueue(s, key);
      q.erase(q.begin() + static_cast<std::ptrdiff_t>(index));
      q.insert(q.begin() + static_cast<std::ptrdiff_t>(in.position - 1), job);
    }
  }

  switch (Command) {
    case JOB_CONTROL_PAUSE:
      job->status |= JOB_STATUS_PAUSED;
      break;
    case JOB_CONTROL_RESUME:
      job->status &= ~JOB_STATUS_PAUSED;
      break;
    case JOB_CONTROL_RESTART:
      job->status |= JOB_STATUS_RESTART;
      break;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
      if (!job->open) {
        RemoveJob(s, key, job->id);
      } else if (!job->cancelled) {
        // The document stays open until its writer ends it; what it wrote is gone.
        job->cancelled = true;
        job->status |= JOB_STATUS_DELETING;
        CloseOutput(*job, false);
      }
      break;
  }
  return TRUE;
}
