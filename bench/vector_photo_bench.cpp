// A 600-dpi A4 colour photo page through the vector route: a photo-like 24-bit image made in code
// (smooth gradients, soft shapes and fine noise, so that rows neither repeat nor compress to
// nothing) sent by DrvBitBlt at its own size and by DrvStretchBlt from a 300-dpi copy enlarged
// to the page, into a vector-mode device whose output goes through the 4096-byte spool buffer to
// a job on the "NUL:" port (the spooler stand-in counts the bytes and throws them away). Each
// iteration is one page's image: the PCL raster image in strips, every row through the adaptive
// row encoder. Both with the engine's red-blue exchange of a DIB (the pixel-by-pixel route) and
// in the device's own order (rows copied whole).
//
// Figures: ms per page (the iteration time) and bytes_per_page. Target: 100 ms a page or less
// (RelWithDebInfo build, one core).
#include <benchmark/benchmark.h>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ddi/ddi_entries.h"
#include "engine/objects.h"
#include "output/command_state.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "spooler/spooler.h"
#include "support/test_machine.h"

namespace {

constexpr LONG kPageWidth = 4960, kPageHeight = 7016;  // A4 at 600 dpi
constexpr char16_t kPrinter[] = u"Vector Photo Bench";
constexpr char kDriverFolder[] = "Windows/System32/spool/drivers/x64/3/";

// A photo-like picture: colour gradients across the page, a few soft discs and per-pixel noise.
std::vector<BYTE> MakePhoto(LONG w, LONG h, LONG stride, bool blueFirst) {
  std::vector<BYTE> bits(static_cast<size_t>(stride) * h);
  uint32_t noise = 12345;
  for (LONG y = 0; y < h; ++y) {
    BYTE* row = &bits[static_cast<size_t>(y) * stride];
    const double fy = static_cast<double>(y) / h;
    for (LONG x = 0; x < w; ++x) {
      const double fx = static_cast<double>(x) / w;
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>((noise >> 28) & 7) - 4;
      const double dx = fx - 0.4, dy = fy - 0.35;
      const double disc = std::exp(-(dx * dx + dy * dy) * 18.0);
      int r = static_cast<int>(255 * (0.2 + 0.6 * fx) * (1 - 0.5 * disc)) + n;
      int g = static_cast<int>(255 * (0.3 + 0.5 * fy * (1 - fx)) + 60 * disc) + n;
      int b = static_cast<int>(255 * (0.7 - 0.5 * fy) + 40 * std::sin(fx * 12)) + n;
      r = r < 0 ? 0 : r > 255 ? 255 : r;
      g = g < 0 ? 0 : g > 255 ? 255 : g;
      b = b < 0 ? 0 : b > 255 ? 255 : b;
      BYTE* p = row + 3 * x;
      p[0] = static_cast<BYTE>(blueFirst ? b : r);
      p[1] = static_cast<BYTE>(g);
      p[2] = static_cast<BYTE>(blueFirst ? r : b);
    }
  }
  return bits;
}

struct Photo {
  Photo(LONG w, LONG h, bool blueFirst) {
    const LONG stride = ((w * 3 + 3) / 4) * 4;
    bits = MakePhoto(w, h, stride, blueFirst);
    so.sizlBitmap = SIZEL{w, h};
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = stride;
    so.cjBits = static_cast<ULONG>(bits.size());
    so.iBitmapFormat = BMF_24BPP;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
    so.iUniq = 1;
  }
  std::vector<BYTE> bits;
  SURFOBJ so{};
};

// The machine: a printer on the "NUL:" port.
class BenchMachine {
 public:
  BenchMachine() {
    for (const char* file : {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL"})
      testing_support::TestMachine::WriteFile(machine_.host(std::string(kDriverFolder) + file), "stand-in");
    platform::spooler::PrinterInstall install;
    install.printerName = kPrinter;
    install.driverName = u"Vector Photo Bench Driver";
    install.driverFile = u"KELV_UM.DLL";
    install.configFile = u"KELV_UI.DLL";
    install.dataFile = u"KELV_F00.DLL";
    install.portName = u"NUL:";
    ok_ = platform::spooler::InstallPrinter(install) == ERROR_SUCCESS;
  }
  bool ok() const { return ok_; }

 private:
  testing_support::TestMachine machine_;
  bool ok_ = false;
};

// A vector colour device on an A4 page at 600 dpi writing into one job of the bench printer.
class BenchDevice {
 public:
  BenchDevice() {
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr)) return;
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"vector photo bench"), nullptr, nullptr};
    jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    if (jobId_ == 0) return;
    d_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    d_->signature = kRenderSignature;
    d_->signature2 = kRenderSignature;
    d_->hPrinter = printer_;
    d_->pclGroupClosed = 1;
    d_->zoom = 1000;
    d_->devmode.Public.dmYResolution = 600;
    d_->devmode.Private.ColorMode = 1;
    d_->devmode.Private.RenderMode = 0;  // vector
    d_->resolution = 600;
    ResetGraphicsState(d_);
    d_->pageRect = RECTL{0, 0, kPageWidth, kPageHeight};
    d_->pageWidth = d_->logicalPageWidth = d_->printableWidth = d_->printableWidthRaw = kPageWidth;
    d_->pageHeight = d_->logicalPageHeight = d_->printableHeight = d_->printableHeightRaw = kPageHeight;
    d_->imageRowBytes = kPageWidth * 3;
    if (!AllocVectorBuffers(d_)) return;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(d_);
    surface_.dhsurf = reinterpret_cast<DHSURF>(d_);
    surface_.iType = STYPE_DEVICE;
    surface_.sizlBitmap = SIZEL{kPageWidth, kPageHeight};
    ready_ = true;
  }
  ~BenchDevice() {
    if (d_ != nullptr) {
      FreeOutputBuffers(d_);
      GlobalFree(d_);
    }
    if (jobId_ != 0) EndDocPrinter(printer_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  bool ready() const { return ready_; }
  bool failed() const { return (d_->jobFlags & kJobWriteFailed) != 0; }
  SURFOBJ* surface() { return &surface_; }
  // What the spooler job has taken, and what the spool buffer still holds.
  ULONGLONG Written() const {
    DWORD needed = 0;
    GetJobW(printer_, jobId_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ULONGLONG taken = 0;
    if (needed != 0 && GetJobW(printer_, jobId_, 2, buffer.data(), needed, &needed))
      taken = reinterpret_cast<const JOB_INFO_2W*>(buffer.data())->Size;
    return taken + d_->spoolBuffer.count;
  }

 private:
  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  RenderDevice* d_ = nullptr;
  SURFOBJ surface_{};
  bool ready_ = false;
};

BenchMachine* g_machine = nullptr;

platform::engine::PaletteInfo Palette(ULONG mode) {
  platform::engine::PaletteInfo p;
  p.mode = mode;
  if (mode == PAL_RGB) {
    p.red = 0x0000FF, p.green = 0x00FF00, p.blue = 0xFF0000;
  } else {
    p.red = 0xFF0000, p.green = 0x00FF00, p.blue = 0x0000FF;
  }
  return p;
}

// state.range(0): 0 DrvBitBlt of the 600-dpi photo, 1 DrvStretchBlt of a 300-dpi one to the page;
// state.range(1): 1 a DIB (blue first) with the engine's exchange, 0 the device's order.
void VectorPhotoPage(benchmark::State& state) {
  const bool stretch = state.range(0) != 0, dib = state.range(1) != 0;
  if (g_machine == nullptr || !g_machine->ok()) {
    state.SkipWithError("no machine");
    return;
  }
  Photo photo(stretch ? kPageWidth / 2 : kPageWidth, stretch ? kPageHeight / 2 : kPageHeight, dib);
  BenchDevice device;
  if (!device.ready()) {
    state.SkipWithError("no device");
    return;
  }
  platform::engine::Xlate exchange(Palette(PAL_BGR), Palette(PAL_RGB));
  XLATEOBJ* xlate = dib ? exchange.Object() : nullptr;
  const ULONGLONG before = device.Written();
  double elapsedMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    RECTL destination{0, 0, kPageWidth, kPageHeight};
    BOOL ok;
    if (stretch) {
      RECTL source{0, 0, kPageWidth / 2, kPageHeight / 2};
      ok = DrvStretchBlt(device.surface(), &photo.so, nullptr, nullptr, xlate, nullptr, nullptr, &destination, &source,
                         nullptr, COLORONCOLOR);
    } else {
      POINTL source{0, 0};
      ok = DrvBitBlt(device.surface(), &photo.so, nullptr, nullptr, xlate, &destination, &source, nullptr, nullptr,
                     nullptr, 0xCCCC);
    }
    elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!ok || device.failed()) {
      state.SkipWithError("the blit failed");
      return;
    }
  }
  const double pages = static_cast<double>(state.iterations());
  state.counters["bytes_per_page"] = benchmark::Counter(static_cast<double>(device.Written() - before) / pages);
  state.counters["ms_per_page"] = benchmark::Counter(elapsedMs / pages);
}

BENCHMARK(VectorPhotoPage)
    ->ArgNames({"stretch", "dib"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BenchMachine machine;
  g_machine = &machine;
  benchmark::RunSpecifiedBenchmarks();
  g_machine = nullptr;
  benchmark::Shutdown();
  return 0;
}
