// Throughput of the command encoders through the output stream, in MB/s of printer output: the
// HP-GL/2 and PCL primitives, the PCL command writers and PJL text lines, written through the
// 4096-byte spool buffer and handed to the spooler stand-in with WritePrinter in full pieces,
// into a job on the "NUL:" port (the spooler takes the bytes and throws them away). The bytes
// counted are those the job received. Target: 200 MB/s or more.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/command_encoders.h"
#include "output/command_state.h"
#include "output/command_writers.h"
#include "output/format_string.h"
#include "output/raster_block.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "spooler/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"Encoder Bench";

// A machine folder of the benchmark's own, removed at exit, with one printer on the "NUL:" port.
struct BenchMachine {
  std::string root;
  bool ready = false;

  BenchMachine() {
    root = (std::filesystem::temp_directory_path() / "kelv-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) return;
    setenv("PRINTHOST_MACHINE", root.c_str(), 1);
    const std::string drivers = root + "/Windows/System32/spool/drivers/x64/3/";
    std::filesystem::create_directories(drivers);
    for (const char* file : {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL"}) {
      std::ofstream(drivers + file) << "stand-in for the benchmark";
    }
    platform::spooler::PrinterInstall install;
    install.printerName = kPrinter;
    install.driverName = u"Encoder Bench Driver";
    install.driverFile = u"KELV_UM.DLL";
    install.configFile = u"KELV_UI.DLL";
    install.dataFile = u"KELV_F00.DLL";
    install.portName = u"NUL:";
    ready = platform::spooler::InstallPrinter(install) == ERROR_SUCCESS;
  }
  ~BenchMachine() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

bool PrepareMachine() {
  static BenchMachine machine;
  return machine.ready;
}

// One job of the bench printer for one benchmark run.
class BenchJob {
 public:
  BenchJob() {
    if (!PrepareMachine() || !OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr)) return;
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"encoder bench"), nullptr, nullptr};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  }
  ~BenchJob() {
    if (jobId_ != 0) EndDocPrinter(printer_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  BenchJob(const BenchJob&) = delete;
  BenchJob& operator=(const BenchJob&) = delete;

  bool ok() const { return jobId_ != 0; }
  HANDLE printer() const { return printer_; }

  // The bytes the job has received.
  ULONGLONG Size() const {
    DWORD needed = 0;
    GetJobW(printer_, jobId_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetJobW(printer_, jobId_, 2, buffer.data(), needed, &needed)) return 0;
    return reinterpret_cast<const JOB_INFO_2W*>(buffer.data())->Size;
  }

 private:
  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
};

RenderDevice* NewDevice(HANDLE printer) {
  auto* d = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
  d->signature = d->signature2 = kRenderSignature;
  d->hPrinter = printer;
  d->pclGroupClosed = 1;
  d->zoom = 1000;
  d->devmode.Public.dmDuplex = 1;
  d->devmode.Public.dmOrientation = 1;
  d->devmode.Public.dmYResolution = 600;
  d->devmode.Private.ColorMode = 1;
  d->pageRect = RECTL{0, 0, 4800, 6600};
  d->logicalPageWidth = 4800;
  d->logicalPageHeight = 6600;
  d->imageRowBytes = 6600 * 3;
  ResetGraphicsState(d);
  AllocVectorBuffers(d);
  return d;
}

void FreeDevice(RenderDevice* d) {
  FreeOutputBuffers(d);
  GlobalFree(d);
}

// Runs a benchmark body on a fresh device writing into a fresh job, and reports the bytes the
// job received.
template <typename Body>
void RunOnJob(benchmark::State& state, Body body) {
  BenchJob job;
  if (!job.ok()) {
    state.SkipWithError("the bench printer cannot start a job");
    return;
  }
  RenderDevice* d = NewDevice(job.printer());
  body(state, d);
  FlushSpoolBuffer(d);
  if ((d->jobFlags & kJobWriteFailed) != 0) state.SkipWithError("a write to the spooler failed");
  state.SetBytesProcessed(static_cast<int64_t>(job.Size()));
  FreeDevice(d);
}

// A vector page as drawing calls make it: filled and stroked paths with colour changes, encoded
// polylines, curves, rectangles and PCL cursor moves between HP-GL/2 commands.
void VectorPage(benchmark::State& state) {
  RunOnJob(state, [](benchmark::State& state, RenderDevice* d) {
    LONG i = 0;
    for (auto _ : state) {
      ++i;
      SetPenColor(d, 0x00102030u + (i & 7), 1);
      SetFillType(d, (i & 1) ? 1 : 10, 50, 0);
      SetMergeControl(d, (i & 3) ? 252 : 136);
      PenUpTo(d, 100 + (i & 1023), 200 + (i & 511));
      HpglPrintf(d, "PM0");
      HpglPrintf(d, "PE");
      for (LONG k = 0; k < 8; ++k) WriteEncodedPoint(d, 150 + k * 37 + (i & 15), 260 - k * 11);
      HpglPrintf(d, ";PM2FP%d", i & 1);
      d->commandState.pathFlags |= kPathFirstBezier;
      const POINTL curve[3] = {{300, 400}, {350 + (i & 63), 450}, {400, 500}};
      HpglPrintf(d, "BZ");
      WriteBezierPoints(d, curve);
      WriteBezierPoints(d, curve);
      const RECTL box{10 + (i & 255), 20, 900, 1400 + (i & 127)};
      FillDeviceRect(d, &box);
      SetLineType(d, (i & 1) ? 0 : 2, 384, 1);
      SetCursorPosition(d, 500 + (i & 4095), 700);
      SelectPattern(d, i & 3);
      SetRotation(d, (i & 1) ? 90 : 0);
    }
  });
}
BENCHMARK(VectorPage);

// PCL state set-up: palettes, colour indexes, raster image frames and print direction.
void PclSetup(benchmark::State& state) {
  RunOnJob(state, [](benchmark::State& state, RenderDevice* d) {
    LONG i = 0;
    for (auto _ : state) {
      ++i;
      d->forceResend = 1;
      SelectPalette(d, 1 + (i & 3));
      AssignColorIndex(d, 0x00112233u + i, static_cast<BYTE>(i & 255), TRUE);
      SelectForegroundColor(d);
      SetDestinationSize(d, 2260 + (i & 1), 1180);
      StartRasterImage(d, 100 + (i & 1), 200, 1, 24);
      d->pendingDuplicateRows = 3;
      EndRasterImage(d);
      SetPrintDirection(d, (i & 1) ? 90 : 0);
      d->forceResend = 0;
      SetFontId(d, i & 31);
    }
  });
}
BENCHMARK(PclSetup);

// PJL text lines as the job header writes them: formatted lines and strings.
void PjlLines(benchmark::State& state) {
  RunOnJob(state, [](benchmark::State& state, RenderDevice* d) {
    CHAR line[256];
    LONG i = 0;
    for (auto _ : state) {
      ++i;
      int n = PrintToBuffer(line, sizeof(line), "@PJL SET COPIES=%d\n", i & 63);
      DWORD written = 0;
      WriteSpoolData(d, line, static_cast<DWORD>(n), &written);
      WriteSpoolStrings(d, "@PJL SET RESOLUTION=", "\n", (i & 1) ? "600" : "1200");
      n = PrintToBuffer(line, sizeof(line), "@PJL ZURPROOF PASSWORD=%4d\n", i & 1023);
      WriteSpoolData(d, line, static_cast<DWORD>(n), &written);
    }
  });
}
BENCHMARK(PjlLines);

}  // namespace

BENCHMARK_MAIN();
