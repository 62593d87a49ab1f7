// Colour conversion of raster rows: one 24-bit band row of an A4 page at 600 dpi (4960 pixels)
// turned into the three CMY planes through the renderer's colour library binding, with the stand-in
// ZURCOLOR.DLL loaded from a machine folder's driver folder as a raster job loads it.
//
// Rows: a blank (white) row, a text-like row (mostly white with short black runs), a photo-like
// row (every pixel a different colour) and a flat mid-tone colour. Each prints the time of one row
// and the pixel rate.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/renderer_state.h"
#include "raster/color_library.h"
#include "record/render_device.h"

namespace {

constexpr LONG kRowPixels = 4960;  // 210 mm at 600 dpi

// A machine folder with the built colour library in its driver folder, and a device bound to it.
class BoundDevice {
 public:
  BoundDevice() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelv-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) return;
    root_ = tmpl;
    setenv("PRINTHOST_MACHINE", root_.c_str(), 1);
    // The benchmark runs from the build tree's bench/ folder; the library lies in lib/ beside it.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const auto library = exe.parent_path().parent_path() / "lib" / "ZURCOLOR.DLL";
    const auto folder = std::filesystem::path(root_) / "Windows/System32/spool/drivers/x64/3";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::copy_file(library, folder / "ZURCOLOR.DLL", ec);
    SetRendererDriverPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELV_UM.DLL");
    device_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    if (device_ == nullptr) return;
    device_->signature = kRenderSignature;
    device_->signature2 = kRenderSignature;
    device_->bandAreaWidth = kRowPixels;
    bound_ = LoadColorLibrary(device_) != FALSE;
  }
  ~BoundDevice() {
    if (device_ != nullptr) {
      FreeColorLibrary(device_);
      GlobalFree(device_);
    }
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  bool bound() const { return bound_; }
  RenderDevice* device() { return device_; }

 private:
  std::string root_;
  RenderDevice* device_ = nullptr;
  bool bound_ = false;
};

BoundDevice& Bound() {
  static BoundDevice bound;
  return bound;
}

std::vector<BYTE> MakeRow(int kind) {
  std::vector<BYTE> row(kRowPixels * 3, 0xFF);
  for (LONG x = 0; x < kRowPixels; ++x) {
    BYTE* p = &row[3 * x];
    switch (kind) {
      case 1:  // text: a 6-dot stroke every 40 dots
        if (x % 40 < 6) p[0] = p[1] = p[2] = 0;
        break;
      case 2: {  // photo: smooth gradients with a little noise
        const unsigned n = (x * 2654435761u) >> 27;
        p[0] = static_cast<BYTE>((x * 255 / kRowPixels) ^ n);
        p[1] = static_cast<BYTE>(((x * 7) & 0xFF) ^ n);
        p[2] = static_cast<BYTE>(255 - (x * 255 / kRowPixels));
        break;
      }
      case 3:  // flat mid-tone colour
        p[0] = 60;
        p[1] = 140;
        p[2] = 200;
        break;
      default:  // blank
        break;
    }
  }
  return row;
}

void BM_ConvertRow(benchmark::State& state) {
  BoundDevice& bound = Bound();
  if (!bound.bound()) {
    state.SkipWithError("the colour library could not be bound");
    return;
  }
  const std::vector<BYTE> row = MakeRow(static_cast<int>(state.range(0)));
  std::vector<BYTE> planes(3 * (kRowPixels / 8));
  const LONG plane = kRowPixels / 8;
  for (auto _ : state) {
    ConvertRowToPlanes(bound.device(), row.data(), kRowPixels, 24, &planes[0], &planes[plane], &planes[2 * plane]);
    benchmark::DoNotOptimize(planes.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRowPixels);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(row.size()));
}

BENCHMARK(BM_ConvertRow)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->ArgName("blank0_text1_photo2_flat3")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
