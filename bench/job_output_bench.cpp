// The renderer's job output path on a vector device made with the sample colour model's default
// device mode, writing through the 4096-byte spool buffer into a job on the "NUL:" port (the
// spooler stand-in takes the bytes and throws them away, so neither disk nor a file system is in
// the figures). The bytes counted are those the spooler job received. One spooler job takes every
// driver job of a benchmark run, so the spooler's own job start and end stay out of the figures.
//
//   VectorJob        - a whole job through the DDI job entries: DrvStartDoc, DrvStartPage and
//                      DrvSendPage per blank page, DrvEndDoc. One iteration is one job; the
//                      1-page job is dominated by the job header, the first sheet's set-up and
//                      the trailer, the 50-page job by the work of each page. Simplex and
//                      long-edge duplex. Counters: bytes_per_job, pages_per_s, time_per_page.
//   JobHeader        - the PJL job header alone (WritePjlJobHeader on a device whose document
//                      has started), per call.
//   FirstSheetSetup  - SetupDuplexPage per call on a job in progress, as the first page of each
//                      sheet calls it: new_paper:1 starts every call from the printer state the
//                      job header leaves (source, orientation, page size and picture frame all
//                      written, as on the job's first sheet), new_paper:0 from the state of the
//                      sheet before (a later sheet on the same paper). Long-edge duplex is the
//                      set-up's own path; simplex is handed on to SetupPage.
//   CommandStateRestore - the copy of the command state that each new_paper:1 call starts with
//                      (8.5 KB), to be taken off those figures.
//
// Targets (RelWithDebInfo build, one core of a shared machine; the figures measured when this
// was written were three to ten times better):
//   - a blank page's set-up: 5 us or less per call (FirstSheetSetup), well under 50 us;
//   - the job header: 100 us or less, well under 1 ms (JobHeader);
//   - a whole 1-page job: 200 us or less (VectorJob/pages:1);
//   - 50-page jobs: time_per_page 5 us or less, that is 200,000 pages/s or more.
//
// The machine is made from the build tree's KELV_UI.DLL, KELVSENU.DLL and the sample printer's
// libraries: build the whole tree before running the benchmark alone.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ddi/ddi_entries.h"
#include "job/first_sheet_setup.h"
#include "job/pjl_header.h"
#include "model/devmode_defaults.h"
#include "model/devmode_model.h"
#include "model/sample_models.h"
#include "output/command_state.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "spooler/spooler.h"
#include "support/interface_library.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"Job Output Bench";
constexpr char kDriverFolder[] = "Windows/System32/spool/drivers/x64/3/";

// One machine for the whole program: a printer on the "NUL:" port, then the sample printer's
// files, KELV_UI and its English strings in the driver folder, the settings model started from
// KELV_UI and both sample models' records, and the colour model's renderer defaults.
class BenchMachine {
 public:
  BenchMachine() {
    // The bench printer first: its stand-ins of the driver's files must not replace the real
    // KELV_UI copied in afterwards.
    for (const char* file : {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL"}) {
      const std::string path = machine_.host(std::string(kDriverFolder) + file);
      fs::create_directories(fs::path(path).parent_path());
      if (!testing_support::TestMachine::WriteFile(path, "stand-in for the benchmark")) {
        error_ = "cannot write " + path;
        return;
      }
    }
    platform::spooler::PrinterInstall install;
    install.printerName = kPrinter;
    install.driverName = u"Job Output Bench Driver";
    install.driverFile = u"KELV_UM.DLL";
    install.configFile = u"KELV_UI.DLL";
    install.dataFile = u"KELV_F00.DLL";
    install.portName = u"NUL:";
    if (platform::spooler::InstallPrinter(install) != ERROR_SUCCESS) {
      error_ = "cannot install the bench printer";
      return;
    }

    std::string error;
    const std::string driverFolder = testing_support::InstallSamplePrinter(machine_, &error);
    if (driverFolder.empty()) {
      error_ = error;
      return;
    }
    if (!interface_.Install(machine_, {"KELV_UI.DLL", "KELVSENU.DLL"}, &error)) {
      error_ = error;
      return;
    }
    if (!interface_.StartModel()) {
      error_ = "the settings model does not start";
      return;
    }
    if (!sample_models::LoadSampleModels()) {
      error_ = "the sample models do not load";
      return;
    }
    const ModelInfo* info = FindDevmodeModel(testing_support::kSampleColourModel, DEVMODE_BUILD_RENDERER);
    if (info == nullptr) {
      error_ = "no record of the sample colour model";
      return;
    }
    model_ = *info;
    if (FillRenderDefaultDevmode(&defaults_, info, u"Printer", testing_support::kSampleColourModel) != 1) {
      error_ = "no default device mode for the sample colour model";
      return;
    }
  }

  ~BenchMachine() {
    SetModelRecordLookup(NULL);
    sample_models::Records().clear();
    interface_.Stop();
  }

  BenchMachine(const BenchMachine&) = delete;
  BenchMachine& operator=(const BenchMachine&) = delete;

  const std::string& error() const { return error_; }
  // The model's capability block: the devices point at it, so it outlives them.
  ModelInfo* model() { return &model_; }
  const DriverDevmode& defaults() const { return defaults_; }

 private:
  testing_support::TestMachine machine_;
  testing_support::InterfaceLibrary interface_;
  std::string error_;
  ModelInfo model_{};
  DriverDevmode defaults_{};
};

BenchMachine* g_machine = nullptr;

bool Ready(benchmark::State& state) {
  if (g_machine != nullptr && g_machine->error().empty()) return true;
  state.SkipWithError(g_machine == nullptr ? "no machine" : g_machine->error().c_str());
  return false;
}

// A vector render device as device creation leaves it for the colour model's default device
// mode, writing into one spooler job of the bench printer for the whole benchmark run (the
// spooler's own job start and end stay out of the figures).
class BenchDevice {
 public:
  explicit BenchDevice(SHORT duplex) {
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr)) {
      printer_ = nullptr;
      return;
    }
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"job output bench"), nullptr, nullptr};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    if (jobId_ == 0) return;

    d_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    if (d_ == nullptr) return;
    d_->signature = kRenderSignature;
    d_->signature2 = kRenderSignature;
    d_->hPrinter = printer_;
    d_->pclGroupClosed = 1;
    d_->zoom = 1000;
    ResetGraphicsState(d_);
    d_->devmode = g_machine->defaults();
    d_->devmode.Private.RenderMode = 0;  // vector
    d_->devmode.Private.ZazezIzova = 0;  // no image-processing library
    d_->devmode.Public.dmDuplex = duplex;
    d_->devmode.Public.dmYResolution = 600;
    d_->modelInfo = g_machine->model();
    d_->resolution = 600;
    d_->copyCount = static_cast<DWORD>(d_->devmode.Public.dmCopies);
    d_->pjlPaperSize = d_->devmode.Public.dmPaperSize;
    d_->printableWidth = 4800;
    d_->printableHeight = 6400;
    d_->pageWidth = 4800;
    d_->pageHeight = 6400;
    d_->logicalPageWidth = 4800;
    d_->logicalPageHeight = 6400;
    d_->printableWidthRaw = 4800;
    d_->printableHeightRaw = 6400;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(d_);
    surface_.dhsurf = reinterpret_cast<DHSURF>(d_);
  }

  ~BenchDevice() {
    if (d_ != nullptr) {
      FreeOutputBuffers(d_);
      for (JobDataBlock& block : d_->jobData) {
        if (block.data != nullptr) GlobalFree(block.data);
      }
      if (d_->documentName != nullptr) GlobalFree(d_->documentName);
      GlobalFree(d_);
    }
    if (jobId_ != 0) EndDocPrinter(printer_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  BenchDevice(const BenchDevice&) = delete;
  BenchDevice& operator=(const BenchDevice&) = delete;

  bool ok() const { return d_ != nullptr; }
  RenderDevice* get() { return d_; }
  SURFOBJ* surface() { return &surface_; }
  DWORD jobId() const { return jobId_; }
  bool failed() const { return (d_->jobFlags & kJobWriteFailed) != 0; }

  // The bytes the spooler job has received.
  ULONGLONG Received() const {
    DWORD needed = 0;
    GetJobW(printer_, jobId_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetJobW(printer_, jobId_, 2, buffer.data(), needed, &needed)) return 0;
    return reinterpret_cast<const JOB_INFO_2W*>(buffer.data())->Size;
  }

 private:
  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  RenderDevice* d_ = nullptr;
  SURFOBJ surface_{};
};

// Arguments: the number of pages and dmDuplex (1 simplex, 2 long-edge duplex).
void BM_VectorJob(benchmark::State& state) {
  if (!Ready(state)) return;
  const int pages = static_cast<int>(state.range(0));
  BenchDevice device(static_cast<SHORT>(state.range(1)));
  if (!device.ok()) {
    state.SkipWithError("the bench printer cannot start a job");
    return;
  }
  SURFOBJ* surface = device.surface();
  WCHAR name[] = u"job output bench";
  const ULONGLONG before = device.Received();
  for (auto _ : state) {
    bool ok = DrvStartDoc(surface, name, device.jobId()) != FALSE;
    for (int page = 0; ok && page < pages; ++page)
      ok = DrvStartPage(surface) != FALSE && DrvSendPage(surface) != FALSE;
    ok = ok && DrvEndDoc(surface, 0) != FALSE;
    if (!ok) {
      state.SkipWithError(device.failed() ? "a write to the spooler failed" : "a job entry failed");
      break;
    }
  }
  const double bytes = static_cast<double>(device.Received() - before);
  const double jobs = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["bytes_per_job"] = benchmark::Counter(jobs > 0 ? bytes / jobs : 0);
  state.counters["pages_per_s"] = benchmark::Counter(jobs * pages, benchmark::Counter::kIsRate);
  state.counters["time_per_page"] =
      benchmark::Counter(jobs * pages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VectorJob)
    ->ArgNames({"pages", "duplex"})
    ->Args({1, DMDUP_SIMPLEX})
    ->Args({1, DMDUP_VERTICAL})
    ->Args({50, DMDUP_SIMPLEX})
    ->Args({50, DMDUP_VERTICAL})
    ->Unit(benchmark::kMicrosecond);

// Reports the bytes of a body that writes through the device's spool buffer.
void ReportBytes(benchmark::State& state, BenchDevice& device, ULONGLONG before) {
  FlushSpoolBuffer(device.get());
  if (device.failed()) state.SkipWithError("a write to the spooler failed");
  const double bytes = static_cast<double>(device.Received() - before);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["bytes_per_call"] =
      benchmark::Counter(state.iterations() > 0 ? bytes / static_cast<double>(state.iterations()) : 0);
}

// The job header on a device whose document has started, as the first DrvStartPage writes it.
void BM_JobHeader(benchmark::State& state) {
  if (!Ready(state)) return;
  BenchDevice device(DMDUP_SIMPLEX);
  WCHAR name[] = u"job output bench";
  if (!device.ok() || !DrvStartDoc(device.surface(), name, device.jobId())) {
    state.SkipWithError("the bench printer cannot start a job");
    return;
  }
  RenderDevice* d = device.get();
  const ULONGLONG before = device.Received();
  for (auto _ : state) {
    if (!WritePjlJobHeader(d)) {
      state.SkipWithError("the job header failed");
      break;
    }
  }
  ReportBytes(state, device, before);
}
BENCHMARK(BM_JobHeader)->Unit(benchmark::kMicrosecond);

// Arguments: dmDuplex, and 1 for a newly selected paper (the state the header leaves) or 0 for
// the same paper as the sheet before.
void BM_FirstSheetSetup(benchmark::State& state) {
  if (!Ready(state)) return;
  const bool newPaper = state.range(1) != 0;
  BenchDevice device(static_cast<SHORT>(state.range(0)));
  SURFOBJ* surface = device.surface();
  WCHAR name[] = u"job output bench";
  // A job in progress: its header and first sheet have gone out.
  if (!device.ok() || !DrvStartDoc(surface, name, device.jobId()) || !DrvStartPage(surface) ||
      !DrvSendPage(surface)) {
    state.SkipWithError("the bench job does not start");
    return;
  }
  RenderDevice* d = device.get();
  // The printer state as the job header leaves it (every cache reset, then the PCL job set-up),
  // taken from a header written once more; the first sheet's set-up starts from it.
  if (!WritePjlJobHeader(d) || !FlushSpoolBuffer(d)) {
    state.SkipWithError("the job header failed");
    return;
  }
  const CommandState afterHeader = d->commandState;
  // A later sheet on the same paper starts from the state a sheet's set-up leaves: one set-up
  // first, outside the figures.
  if (!newPaper) {
    if (!SetupDuplexPage(d) || !FlushSpoolBuffer(d)) {
      state.SkipWithError("the set-up failed");
      return;
    }
    d->forceResend = 0;
    d->commandState.pageParity ^= 1;
  }
  const ULONGLONG before = device.Received();
  for (auto _ : state) {
    if (newPaper) {
      d->commandState = afterHeader;
      d->jobFlags |= kJobPaperResend;
    }
    if (!SetupDuplexPage(d)) {
      state.SkipWithError("the set-up failed");
      break;
    }
    // What the rest of DrvStartPage and DrvSendPage change for the next sheet.
    d->forceResend = 0;
    d->commandState.pageParity ^= 1;
  }
  ReportBytes(state, device, before);
}
BENCHMARK(BM_FirstSheetSetup)
    ->ArgNames({"duplex", "new_paper"})
    ->Args({DMDUP_VERTICAL, 1})
    ->Args({DMDUP_VERTICAL, 0})
    ->Args({DMDUP_SIMPLEX, 1})
    ->Args({DMDUP_SIMPLEX, 0});

// The restore that each new_paper:1 iteration of BM_FirstSheetSetup does before its set-up.
void BM_CommandStateRestore(benchmark::State& state) {
  if (!Ready(state)) return;
  BenchDevice device(DMDUP_VERTICAL);
  if (!device.ok()) {
    state.SkipWithError("the bench printer cannot start a job");
    return;
  }
  RenderDevice* d = device.get();
  const CommandState saved = d->commandState;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&saved);
    d->commandState = saved;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CommandStateRestore);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    BenchMachine machine;
    g_machine = &machine;
    benchmark::RunSpecifiedBenchmarks();
    g_machine = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
