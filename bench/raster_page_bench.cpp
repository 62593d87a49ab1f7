// The raster route through the built printhost, as a user runs it: the small model (no resident
// fonts) prints its default device mode in bands, the drawing replayed into each band, every
// row converted into colour planes by the colour library and compressed.
//
//   RasterTestPage  - `printhost print --raster --test-page` at 600 dpi on A4: lines, fills, brushes
//                     and a colour photo drawn with StretchDIBits, the page in one band of
//                     4900 x 6400 pixels. The time is the job's wall time; process_ms is the
//                     printhost process's user and system time.
//   VectorTestPage  - the same page through the vector route, for comparison.
//   RasterPhotoPage - `printhost print --raster PHOTO.png`: a photo-like 300-dpi A4 image made in
//                     code (gradients, soft discs, fine noise) fitted to the 600-dpi page by
//                     StretchDIBits, so every band is full of image rows through the colour
//                     library and the row encoder. decode_ms is what reading the PNG itself costs
//                     in one process (part of process_ms, not of the driver).
//
// Counters: band_mib, the band buffer of the page (3 bytes a pixel); beyond_band_mib, how much more
// the raster job's process holds at its peak than the vector job's, less the band buffer: the
// memory the raster device context costs beyond its band and beyond what a vector one costs
// (dc_memory_bench measures what one raster device context holds, in the process).
//
// Targets: the raster page 0.3 s or less of process time, the memory per device context 4 MiB or
// less beyond the band buffer. Build the whole tree before running the benchmark alone.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gdi/document_events.h"
#include "host_run.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

constexpr char kSmallModel[] = "KELV Colour 2200 PCL";
constexpr double kBandMib = 4900.0 * 6400 * 3 / (1024 * 1024);

using bench_support::JobCost;
using bench_support::RunHost;

// The jobs load no document events of the printer-interface library: their merge of the printer's
// default device mode at CREATEDCPRE would send a --raster job through the vector route, and the
// raster figures would time the wrong route. Every printhost run inherits this.
const bool kRendererOnly = setenv(platform::gdi::kNoDocumentEventsVariable, "1", 1) == 0;

// True when `job` went out as raster bands (adaptive-compression rows, no HP-GL/2).
bool IsRasterJob(const std::string& job) {
  return job.find("\x1B*b5M") != std::string::npos && job.find("\x1B%0B") == std::string::npos;
}

struct Machine {
  TestMachine folder;
  std::string output = folder.root() + "-out";
  Machine() { std::filesystem::create_directories(output); }
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(output, ec);
  }
  bool Install() { return RunHost(folder.root(), {"install"}).ok; }
  JobCost Page(const char* mode) {
    return RunHost(folder.root(), {"print", "--printer", kSmallModel, mode, "--test-page", "-o", output + "/page.prn"});
  }
  JobCost Image(const char* mode, const std::string& image) {
    return RunHost(folder.root(), {"print", "--printer", kSmallModel, mode, image, "-o", output + "/photo.prn"});
  }
};

// A photo-like picture in blue, green, red order: colour gradients across the page, a soft disc
// and per-pixel noise, so that rows neither repeat nor screen to flat tints.
std::vector<unsigned char> MakePhoto(int w, int h) {
  std::vector<unsigned char> bits(static_cast<size_t>(w) * h * 3);
  uint32_t noise = 12345;
  for (int y = 0; y < h; ++y) {
    const double fy = static_cast<double>(y) / h;
    for (int x = 0; x < w; ++x) {
      const double fx = static_cast<double>(x) / w;
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>((noise >> 28) & 7) - 4;
      const double dx = fx - 0.4, dy = fy - 0.35;
      const double disc = std::exp(-(dx * dx + dy * dy) * 18.0);
      const int r = static_cast<int>(255 * (0.2 + 0.6 * fx) * (1 - 0.5 * disc)) + n;
      const int g = static_cast<int>(255 * (0.3 + 0.5 * fy * (1 - fx)) + 60 * disc) + n;
      const int b = static_cast<int>(255 * (0.7 - 0.5 * fy) + 40 * std::sin(fx * 12)) + n;
      unsigned char* p = &bits[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<unsigned char>(std::clamp(b, 0, 255));
      p[1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
      p[2] = static_cast<unsigned char>(std::clamp(r, 0, 255));
    }
  }
  return bits;
}

bool WritePng(const std::string& path, int w, int h, const std::vector<unsigned char>& bgr) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(w);
  png.height = static_cast<png_uint_32>(h);
  png.format = PNG_FORMAT_BGR;
  return png_image_write_to_file(&png, path.c_str(), 0, bgr.data(), w * 3, nullptr) != 0;
}

// Milliseconds of process time that reading the PNG back takes.
double DecodeMs(const std::string& path) {
  std::vector<unsigned char> out;
  timespec a, b;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return -1;
  png.format = PNG_FORMAT_BGR;
  out.resize(PNG_IMAGE_SIZE(png));
  png_color white{255, 255, 255};
  png_image_finish_read(&png, &white, out.data(), 0, nullptr);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
  return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

void RunPage(benchmark::State& state, const char* mode) {
  Machine m;
  if (!kRendererOnly || !m.Install() || !m.Page(mode).ok) {
    state.SkipWithError("printhost install or the first print failed (is the tree built?)");
    return;
  }
  if (std::string(mode) == "--raster" && !IsRasterJob(TestMachine::ReadFile(m.output + "/page.prn"))) {
    state.SkipWithError("the --raster job did not print through the raster route");
    return;
  }
  const double vectorPeak = m.Page("--vector").peakMib;
  double processMs = 0, peak = 0;
  for (auto _ : state) {
    const JobCost c = m.Page(mode);
    if (!c.ok) {
      state.SkipWithError("the job failed");
      return;
    }
    state.SetIterationTime(c.wallMs / 1e3);
    processMs += c.processMs;
    if (c.peakMib > peak) peak = c.peakMib;
  }
  state.counters["process_ms"] = benchmark::Counter(processMs / static_cast<double>(state.iterations()));
  if (std::string(mode) == "--raster") {
    state.counters["band_mib"] = benchmark::Counter(kBandMib);
    state.counters["beyond_band_mib"] = benchmark::Counter(peak - vectorPeak - kBandMib);
  }
}

void BM_RasterTestPage(benchmark::State& state) { RunPage(state, "--raster"); }
void BM_VectorTestPage(benchmark::State& state) { RunPage(state, "--vector"); }
// A4 at 300 dpi, enlarged twice by StretchDIBits to the 600-dpi page.
constexpr int kPhotoWidth = 2480, kPhotoHeight = 3508;

void BM_RasterPhotoPage(benchmark::State& state) {
  Machine m;
  const std::string photo = m.output + "/photo.png";
  if (!WritePng(photo, kPhotoWidth, kPhotoHeight, MakePhoto(kPhotoWidth, kPhotoHeight)) || !m.Install() ||
      !m.Image("--raster", photo).ok) {
    state.SkipWithError("the photo, printhost install or the first print failed (is the tree built?)");
    return;
  }
  if (!IsRasterJob(TestMachine::ReadFile(m.output + "/photo.prn"))) {
    state.SkipWithError("the --raster job did not print through the raster route");
    return;
  }
  double processMs = 0;
  for (auto _ : state) {
    const JobCost c = m.Image("--raster", photo);
    if (!c.ok) {
      state.SkipWithError("the job failed");
      return;
    }
    state.SetIterationTime(c.wallMs / 1e3);
    processMs += c.processMs;
  }
  state.counters["process_ms"] = benchmark::Counter(processMs / static_cast<double>(state.iterations()));
  state.counters["decode_ms"] = benchmark::Counter(DecodeMs(photo));
  std::error_code ec;
  state.counters["job_mib"] = benchmark::Counter(
      static_cast<double>(std::filesystem::file_size(m.output + "/photo.prn", ec)) / (1024 * 1024));
}

BENCHMARK(BM_RasterTestPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VectorTestPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RasterPhotoPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
