// Raster row compression: MB/s of input rows and the output bytes per page of the adaptive row
// encoder, next to a plain PCL mode 2 (PackBits) and a plain mode 3 (delta row) compressor written
// here as the yardstick. Pages are 600-dpi A4 (4960 x 7016 pixels) of four kinds, photo-like,
// text-like, blank and noisy, in the two row forms the renderer compresses: the three one-bit
// colour planes of a raster band (620 bytes each) and the 24-bit rows of a vector-mode image
// (14880 bytes; 512 rows of the page).
//
// Every compressor gets the same rows the same way the band pipeline hands them over: the row is
// copied into one of two row buffers, the other holding the previous row as the seed. The adaptive
// encoder writes through the raster block and the spool buffer into a real spooler job on the
// "NUL:" port; the yardsticks write ESC*b<n>V/W per row into memory. out_bytes is the stream of one
// page. Targets: 1 GB/s or more, faster than both yardsticks, never more bytes than the better one.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <windows.h>
#include <winspool.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "output/command_encoders.h"
#include "output/command_state.h"
#include "output/raster_block.h"
#include "output/spool_buffer.h"
#include "raster/row_compression.h"
#include "record/render_device.h"
#include "spooler/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"Raster Compress Bench";
constexpr int kPageWidth = 4960;   // pixels, A4 at 600 dpi
constexpr int kPageHeight = 7016;
constexpr int kPlaneBytes = kPageWidth / 8;
constexpr int kImageRows = 512;    // rows of the 24-bit form

// ---- Machine folder and job -------------------------------------------------------------------

struct BenchMachine {
  std::string root;
  bool ready = false;
  BenchMachine() {
    root = (std::filesystem::temp_directory_path() / "kelv-rbench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) return;
    setenv("PRINTHOST_MACHINE", root.c_str(), 1);
    const std::string drivers = root + "/Windows/System32/spool/drivers/x64/3/";
    std::filesystem::create_directories(drivers);
    for (const char* file : {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL"}) {
      std::ofstream(drivers + file) << "stand-in for the benchmark";
    }
    platform::spooler::PrinterInstall install;
    install.printerName = kPrinter;
    install.driverName = u"Raster Compress Bench Driver";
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

class BenchJob {
 public:
  BenchJob() {
    static BenchMachine machine;
    if (!machine.ready || !OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr)) return;
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"raster compress bench"), nullptr, nullptr};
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

// ---- Pages ------------------------------------------------------------------------------------

enum class Kind { kPhoto, kText, kBlank, kNoisy };
enum class Form { kPlanes, kImage };

struct Page {
  int rows = 0;
  int planes = 0;
  int planeBytes = 0;
  std::vector<BYTE> bits;  // rows x planes x planeBytes
  int rowBytes() const { return planes * planeBytes; }
  const BYTE* row(int r) const { return bits.data() + static_cast<size_t>(r) * rowBytes(); }
};

// A smooth colour picture with grain, as a photograph scanned or rendered.
void PhotoPixel(int x, int y, std::mt19937& random, BYTE rgb[3]) {
  const double fx = x, fy = y;
  const double v[3] = {128 + 100 * std::sin(fx / 300 + fy / 500), 128 + 100 * std::sin(fx / 450 - fy / 350 + 1),
                       128 + 100 * std::cos((fx + fy) / 600)};
  for (int c = 0; c < 3; ++c) {
    const int grain = static_cast<int>(random() % 17) - 8;
    rgb[c] = static_cast<BYTE>(std::clamp(static_cast<int>(v[c]) + grain, 0, 255));
  }
}

// Lines of black glyphs on white: 100-row lines with a 60-row body; each glyph is a few stems and
// bars, so neighbouring rows are mostly alike, with blank leading and margins.
bool TextPixel(int x, int y) {
  if (x < 300 || x >= kPageWidth - 300 || y < 400 || y >= kPageHeight - 400) return false;
  const int line = (y - 400) / 100, inLine = (y - 400) % 100;
  if (inLine >= 60) return false;
  const int glyph = (x - 300) / 50, inGlyph = (x - 300) % 50;
  if (inGlyph >= 40) return false;
  const unsigned h = static_cast<unsigned>(glyph * 2654435761u ^ line * 40503u);
  if ((h & 31) == 0) return false;  // a space
  const bool stem = (inGlyph < 6 && (h & 2)) || (inGlyph >= 34 && (h & 4)) || (inGlyph >= 17 && inGlyph < 23 && (h & 8));
  const bool bar = (inLine < 6 && (h & 16)) || (inLine >= 27 && inLine < 33 && (h & 64)) || (inLine >= 54 && (h & 128));
  return stem || bar;
}

const BYTE kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
                           {12, 44, 4, 36, 14, 46, 6, 38},   {60, 28, 52, 20, 62, 30, 54, 22},
                           {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
                           {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21}};

const Page& GetPage(Kind kind, Form form) {
  static Page pages[4][2];
  Page& page = pages[static_cast<int>(kind)][static_cast<int>(form)];
  if (page.rows != 0) return page;
  std::mt19937 random(7);
  if (form == Form::kPlanes) {
    page.rows = kPageHeight;
    page.planes = 3;
    page.planeBytes = kPlaneBytes;
  } else {
    page.rows = kImageRows;
    page.planes = 1;
    page.planeBytes = kPageWidth * 3;
  }
  page.bits.assign(static_cast<size_t>(page.rows) * page.rowBytes(), 0);
  const int firstRow = form == Form::kImage ? kPageHeight / 2 - kImageRows / 2 : 0;
  for (int r = 0; r < page.rows; ++r) {
    BYTE* row = page.bits.data() + static_cast<size_t>(r) * page.rowBytes();
    const int y = firstRow + r;
    for (int x = 0; x < kPageWidth; ++x) {
      BYTE rgb[3] = {255, 255, 255};
      switch (kind) {
        case Kind::kPhoto: PhotoPixel(x, y, random, rgb); break;
        case Kind::kText: if (TextPixel(x, y)) rgb[0] = rgb[1] = rgb[2] = 0; break;
        case Kind::kBlank: break;
        case Kind::kNoisy: for (BYTE& c : rgb) c = static_cast<BYTE>(random()); break;
      }
      if (form == Form::kImage) {
        std::memcpy(row + x * 3, rgb, 3);
        continue;
      }
      // One bit per colour plane: cyan, magenta, yellow ink where the colour lacks red, green,
      // blue, ordered-dithered (noise gets random bits).
      const int threshold = kBayer[y & 7][x & 7] * 4 + 2;
      for (int p = 0; p < 3; ++p) {
        const bool ink = kind == Kind::kNoisy ? (random() & 1) != 0 : 255 - rgb[p] > threshold;
        if (ink) row[p * kPlaneBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x & 7));
      }
    }
  }
  return page;
}

// ---- Yardsticks: plain PCL mode 2 and mode 3, one transfer command per row --------------------

size_t PutTransfer(std::vector<BYTE>& out, size_t count, bool lastPlane) {
  char text[24];
  const int n = snprintf(text, sizeof(text), "\x1B*b%zu%c", count, lastPlane ? 'W' : 'V');
  out.insert(out.end(), text, text + n);
  return out.size();
}

// Classic PackBits: runs of two or more repeat, everything else is literal, both at most 128.
void PlainPackBitsRow(std::vector<BYTE>& out, const BYTE* row, size_t n, bool lastPlane) {
  BYTE data[2 * 16384];
  size_t o = 0, i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      data[o++] = static_cast<BYTE>(257 - run);
      data[o++] = row[i];
      i += run;
      continue;
    }
    const size_t start = i;
    while (i < n && i - start < 128 && !(i + 1 < n && row[i] == row[i + 1])) ++i;
    data[o++] = static_cast<BYTE>(i - start - 1);
    for (size_t k = start; k < i; ++k) data[o++] = row[k];
  }
  PutTransfer(out, o, lastPlane);
  out.insert(out.end(), data, data + o);
}

// Classic delta row: up to 8 changed bytes per command, offsets of 31 and more continued.
void PlainDeltaRow(std::vector<BYTE>& out, const BYTE* row, const BYTE* seed, size_t n, bool lastPlane) {
  BYTE data[3 * 16384];
  size_t o = 0, i = 0, last = 0;
  while (i < n) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    size_t g = 0;
    while (i + g < n && g < 8 && row[i + g] != seed[i + g]) ++g;
    size_t offset = i - last;
    data[o++] = static_cast<BYTE>(((g - 1) << 5) | (offset < 31 ? offset : 31));
    if (offset >= 31) {
      for (offset -= 31; offset >= 255; offset -= 255) data[o++] = 255;
      data[o++] = static_cast<BYTE>(offset);
    }
    for (size_t k = 0; k < g; ++k) data[o++] = row[i + k];
    i += g;
    last = i;
  }
  PutTransfer(out, o, lastPlane);
  out.insert(out.end(), data, data + o);
}

// ---- Runs -------------------------------------------------------------------------------------

// Hands every plane of every row of the page to `encode` (row, seed, plane length, last plane),
// through two row buffers as the band pipeline keeps them.
template <typename Encode>
void FeedPage(const Page& page, BYTE* buffers[2], Encode encode) {
  const int rowBytes = page.rowBytes();
  std::memset(buffers[0], 0, rowBytes);
  std::memset(buffers[1], 0, rowBytes);
  for (int r = 0; r < page.rows; ++r) {
    BYTE* current = buffers[r & 1];
    BYTE* seed = buffers[(r + 1) & 1];
    std::memcpy(current, page.row(r), rowBytes);
    for (int p = 0; p < page.planes; ++p) {
      const size_t at = static_cast<size_t>(p) * page.planeBytes;
      encode(current + at, seed + at, page.planeBytes, p == page.planes - 1);
    }
  }
}

void Report(benchmark::State& state, const Page& page, double outBytes) {
  const double inBytes = static_cast<double>(page.bits.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.bits.size()));
  state.counters["out_bytes"] = outBytes;
  state.counters["ratio_pct"] = 100.0 * outBytes / inBytes;
}

void Adaptive(benchmark::State& state, Kind kind, Form form) {
  const Page& page = GetPage(kind, form);
  BenchJob job;
  if (!job.ok()) {
    state.SkipWithError("the bench printer cannot start a job");
    return;
  }
  auto* d = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
  d->signature = d->signature2 = kRenderSignature;
  d->hPrinter = job.printer();
  d->pclGroupClosed = 1;
  d->zoom = 1000;
  d->devmode.Private.ColorMode = 1;
  d->imageRowBytes = static_cast<DWORD>(page.rowBytes());
  ResetGraphicsState(d);
  AllocVectorBuffers(d);
  // The raster route sends plane rows through the 16384-byte block; images use the vector block.
  if (form == Form::kPlanes) AllocRasterBlock(d, kRasterBlockRasterSize);
  const ULONGLONG before = job.Size();
  for (auto _ : state) {
    FeedPage(page, d->rowBuffers, [d](BYTE* row, BYTE* seed, size_t n, bool last) {
      EncodeAdaptiveRow(row, static_cast<DWORD>(n), seed, d, last, 24);
    });
    FlushDuplicateRows(d);
    FlushRasterBlock(d);
  }
  FlushSpoolBuffer(d);
  if ((d->jobFlags & kJobWriteFailed) != 0) state.SkipWithError("a write to the spooler failed");
  Report(state, page, static_cast<double>(job.Size() - before) / static_cast<double>(state.iterations()));
  FreeOutputBuffers(d);
  GlobalFree(d);
}

void PlainMode2(benchmark::State& state, Kind kind, Form form) {
  const Page& page = GetPage(kind, form);
  std::vector<BYTE> out;
  out.reserve(page.bits.size() * 2);
  std::vector<BYTE> a(page.rowBytes()), b(page.rowBytes());
  BYTE* buffers[2] = {a.data(), b.data()};
  for (auto _ : state) {
    out.clear();
    FeedPage(page, buffers, [&out](BYTE* row, BYTE*, size_t n, bool last) { PlainPackBitsRow(out, row, n, last); });
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, page, static_cast<double>(out.size()));
}

void PlainMode3(benchmark::State& state, Kind kind, Form form) {
  const Page& page = GetPage(kind, form);
  std::vector<BYTE> out;
  out.reserve(page.bits.size() * 2);
  std::vector<BYTE> a(page.rowBytes()), b(page.rowBytes());
  BYTE* buffers[2] = {a.data(), b.data()};
  for (auto _ : state) {
    out.clear();
    FeedPage(page, buffers, [&out](BYTE* row, BYTE* seed, size_t n, bool last) { PlainDeltaRow(out, row, seed, n, last); });
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, page, static_cast<double>(out.size()));
}

#define RASTER_BENCH(kind, form)                                                              \
  BENCHMARK_CAPTURE(Adaptive, kind##_##form, Kind::k##kind, Form::k##form)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(PlainMode2, kind##_##form, Kind::k##kind, Form::k##form)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(PlainMode3, kind##_##form, Kind::k##kind, Form::k##form)->Unit(benchmark::kMillisecond)

RASTER_BENCH(Photo, Planes);
RASTER_BENCH(Text, Planes);
RASTER_BENCH(Blank, Planes);
RASTER_BENCH(Noisy, Planes);
RASTER_BENCH(Photo, Image);
RASTER_BENCH(Text, Image);
RASTER_BENCH(Blank, Image);
RASTER_BENCH(Noisy, Image);

}  // namespace

BENCHMARK_MAIN();
