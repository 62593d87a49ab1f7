// Whole vector jobs whose images go through the image-processing library: TRAXLSCU.DLL in the
// driver folder is bound at StartDoc and corrects a washed-out photo before it is sent; without
// the library, the same job sends the image as it is and stays well-formed. The kept result of a
// processing serves a later blit of the same bitmap only inside the part it was cut to.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>
#include <winspool.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ddi/ddi_entries.h"
#include "device/render_layout.h"
#include "engine/engine.h"
#include "model/devmode_defaults.h"
#include "record/render_device.h"
#include "renderer_machine.h"
#include "support/pcl_stream.h"
#include "support/raster_rows.h"
#include "vector/image_raster.h"

namespace {

using renderer_test::kColourPrinter;
using renderer_test::RendererMachine;

constexpr LONG kWidth = 128, kHeight = 6;

// A 24-bit bitmap of grey ramps over the tones 64..191 only (a washed-out photo), each row
// shifted, in top-down or bottom-up memory.
struct WashedOut {
  explicit WashedOut(bool topDown) : bits(kStride * kHeight) {
    for (LONG y = 0; y < kHeight; ++y)
      for (LONG x = 0; x < kWidth; ++x) {
        BYTE* p = &bits[Scan(y, topDown) * kStride + x * 3];
        p[0] = p[1] = p[2] = static_cast<BYTE>(64 + (x + 16 * y) % 128);
      }
    so.sizlBitmap = SIZEL{kWidth, kHeight};
    so.pvBits = bits.data();
    so.pvScan0 = topDown ? bits.data() : bits.data() + (kHeight - 1) * kStride;
    so.lDelta = topDown ? kStride : -kStride;
    so.cjBits = static_cast<ULONG>(bits.size());
    so.iBitmapFormat = BMF_24BPP;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = topDown ? BMF_TOPDOWN : 0;
    so.iUniq = 41;
  }
  static LONG Scan(LONG y, bool topDown) { return topDown ? y : kHeight - 1 - y; }
  // The grey of picture pixel (x, y).
  BYTE Tone(LONG x, LONG y) const { return static_cast<BYTE>(64 + (x + 16 * y) % 128); }
  static constexpr LONG kStride = kWidth * 3;
  std::vector<BYTE> bits;
  SURFOBJ so{};
};

class ImageLibraryJob : public RendererMachine {
 protected:
  void SetUp() override {
    RendererMachine::SetUp();
    if (HasFatalFailure()) return;
    // The renderer is linked into the test program, which lies outside the driver folder: the
    // library is found through the driver path kept at device creation.
    DetachRenderer();
    hdev_ = platform::engine::CreateDevice();
    printer_ = OpenSamplePrinter(kColourPrinter);
    ASSERT_NE(printer_, nullptr);
    LoadRenderModelData(testing_support::kSampleColourModel);
    ASSERT_EQ(GetPrinterDefaultDevmode(&devmode_, kColourPrinter, printer_), 1);
    devmode_.Private.ColorMode = 1;
    devmode_.Private.ZazezIzova = 1;
    std::filesystem::create_directories(machine_.host("image-jobs"));
  }
  void TearDown() override {
    if (printer_ != NULL) ClosePrinter(printer_);
    platform::engine::DeleteDevice(hdev_);
    RendererMachine::TearDown();
  }

  void InstallLibrary() {
    const std::string built = testing_support::BinaryDir() + "/lib/TRAXLSCU.DLL";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    std::filesystem::copy_file(built, driverFolder_ + "/TRAXLSCU.DLL", std::filesystem::copy_options::overwrite_existing);
  }

  struct Blit {
    RECTL destination;
    POINTL source;
  };
  struct Job {
    std::string bytes;
    bool bound = false;            // the library was bound at StartDoc
    std::vector<RECTL> keptParts;  // after each blit, the part the kept processed image was cut to
  };

  // One page with the blits of `bitmap`, as GDI sends them to the device surface.
  Job Run(WashedOut& bitmap, const std::vector<Blit>& blits) {
    Job job;
    GDIINFO gdi{};
    DEVINFO dev{};
    DHPDEV dhpdev = DrvEnablePDEV(&devmode_.Public, nullptr, 0, nullptr, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi),
                                  sizeof(dev), &dev, hdev_, const_cast<LPWSTR>(kColourPrinter), printer_);
    EXPECT_NE(dhpdev, nullptr);
    if (dhpdev == nullptr) return job;
    platform::engine::SetDeviceDriverPdev(hdev_, dhpdev);
    DrvCompletePDEV(dhpdev, hdev_);
    RenderDevice* device = reinterpret_cast<RenderDevice*>(dhpdev);
    EXPECT_TRUE(IsVectorMode(device));
    EXPECT_NE(device->devmode.Private.ZazezIzova, 0);
    HSURF hsurf = DrvEnableSurface(dhpdev);
    EXPECT_NE(hsurf, nullptr);
    if (hsurf != nullptr) {
      auto surface = platform::engine::ReferenceSurface(hsurf);
      SURFOBJ* so = surface->Object();
      const std::string name = "job" + std::to_string(++jobNumber_) + ".prn";
      const std::string host = machine_.host("image-jobs/" + name);
      std::u16string output = u"C:\\image-jobs\\" + std::u16string(name.begin(), name.end());
      DOC_INFO_1W doc{const_cast<LPWSTR>(u"image"), output.data(), nullptr};
      const DWORD jobId = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
      EXPECT_TRUE(DrvStartDoc(so, const_cast<LPWSTR>(u"image"), jobId));
      job.bound = device->imageLibrary != nullptr && device->imageProcessProc != nullptr;
      EXPECT_TRUE(DrvStartPage(so));
      for (Blit b : blits) {
        EXPECT_TRUE(DrvBitBlt(so, &bitmap.so, nullptr, nullptr, nullptr, &b.destination, &b.source, nullptr, nullptr,
                              nullptr, 0xCCCC));
        const auto* kept = reinterpret_cast<const ProcessedImageHeader*>(device->processedImage);
        job.keptParts.push_back(kept != nullptr ? kept->sourceRect : RECTL{-1, -1, -1, -1});
      }
      EXPECT_TRUE(DrvSendPage(so));
      EXPECT_TRUE(DrvEndDoc(so, 0));
      EXPECT_EQ(device->imageLibrary, nullptr);
      EXPECT_EQ(device->processedImage, nullptr);
      job.bytes = testing_support::TestMachine::ReadFile(host);
      AbortPrinter(printer_);
    }
    DrvDisableSurface(dhpdev);
    DrvDisablePDEV(dhpdev);
    return job;
  }

  // The job is well-formed: no broken token and its trailer.
  static void ExpectWellFormed(const std::string& bytes) {
    const auto tokens = testing_support::TokenizeStream(bytes);
    EXPECT_EQ(testing_support::BrokenTokens(tokens), std::vector<std::string>{});
    EXPECT_FALSE(testing_support::JobTrailerLines(tokens).empty());
  }

  HDEV hdev_ = NULL;
  HANDLE printer_ = NULL;
  DriverDevmode devmode_{};
  int jobNumber_ = 0;
};

// The decoded grey (first byte of each pixel, all three are equal) of every row of the job's images.
std::vector<std::vector<int>> Greys(const std::string& bytes, LONG width) {
  std::string error;
  const auto rows = testing_support::DecodeRasterStream(bytes, static_cast<size_t>(width) * 3, 1, &error);
  EXPECT_EQ(error, "");
  std::vector<std::vector<int>> out;
  for (const auto& r : rows) {
    std::vector<int> g;
    for (LONG x = 0; x < width; ++x) {
      EXPECT_TRUE(r[3 * x] == r[3 * x + 1] && r[3 * x + 1] == r[3 * x + 2]) << "pixel " << x << " is not grey";
      g.push_back(r[3 * x]);
    }
    out.push_back(g);
  }
  return out;
}

// The washed-out tones 64..191 come out spread over 0..255 (within the samples the library sets
// aside at either end), for both memory orders of the bitmap; without the library the very same
// job sends the source's tones unchanged.
TEST_F(ImageLibraryJob, PhotoIsCorrectedThroughTheLibraryAndSentAsItIsWithout) {
  for (bool library : {true, false}) {
    if (library) InstallLibrary();
    else std::filesystem::remove(driverFolder_ + "/TRAXLSCU.DLL");
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(std::string(library ? "with" : "without") + " the library, " + (topDown ? "top-down" : "bottom-up"));
      WashedOut bitmap(topDown);
      const Job job = Run(bitmap, {{{300, 400, 300 + kWidth, 400 + kHeight}, {0, 0}}});
      EXPECT_EQ(job.bound, library);
      ExpectWellFormed(job.bytes);
      const auto greys = Greys(job.bytes, kWidth);
      ASSERT_EQ(greys.size(), static_cast<size_t>(kHeight));
      int low = 255, high = 0;
      for (LONG y = 0; y < kHeight; ++y)
        for (LONG x = 0; x < kWidth; ++x) {
          const int source = bitmap.Tone(x, y);
          const int got = greys[y][x];
          low = std::min(low, got);
          high = std::max(high, got);
          if (library)
            EXPECT_NEAR(got, ((source - 64) * 255 + 63) / 127, 3) << x << "," << y;
          else
            ASSERT_EQ(got, source) << x << "," << y;
        }
      if (library) {
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 255);
      }
    }
  }
}

// The kept image serves a second blit of the bitmap inside the part it was cut to; a blit of a
// part outside it is processed again (its own tones measured, not served from the kept cut, which
// does not hold those pixels).
TEST_F(ImageLibraryJob, KeptImageServesOnlyPartsInsideIt) {
  InstallLibrary();
  WashedOut bitmap(true);
  const RECTL left{0, 0, 64, kHeight}, right{64, 0, 128, 3};
  const Job job = Run(bitmap, {
                                  {{100, 100, 164, 100 + kHeight}, {0, 0}},  // the left half
                                  {{100, 200, 132, 203}, {16, 2}},           // inside it
                                  {{100, 300, 164, 303}, {64, 0}},           // the right half: outside
                              });
  ASSERT_TRUE(job.bound);
  ExpectWellFormed(job.bytes);
  ASSERT_EQ(job.keptParts.size(), 3u);
  auto same = [](const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  EXPECT_TRUE(same(job.keptParts[0], left));
  EXPECT_TRUE(same(job.keptParts[1], left)) << "a part inside the kept cut is served from it";
  EXPECT_TRUE(same(job.keptParts[2], right)) << "a part outside the kept cut is processed anew";

  // Each image in the stream is that part of the source, spread over the full range.
  std::string error;
  const auto rows = testing_support::DecodeRasterStream(job.bytes, 64 * 3, 1, &error);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kHeight + 3 + 3)) << error;
  // The inside blit (rows 6..8, 32 pixels from (16, 2)) shows the left half's correction.
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 32; ++x)
      EXPECT_EQ(rows[kHeight + y][3 * x], rows[2 + y][3 * (16 + x)]) << "inside blit " << x << "," << y;
  // The outside blit has the pixels of the right half, not of the kept left half.
  int low = 255, high = 0;
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 64; ++x) {
      const int got = rows[kHeight + 3 + y][3 * x];
      low = std::min(low, got);
      high = std::max(high, got);
      // The right half's tones rise with x like the source's (modulo the ramp's wrap).
      const int source = bitmap.Tone(64 + x, y);
      const int next = x + 1 < 64 ? bitmap.Tone(65 + x, y) : -1;
      if (next > source) { EXPECT_LE(got, rows[kHeight + 3 + y][3 * (x + 1)]) << x << "," << y; }
    }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
}

}  // namespace
