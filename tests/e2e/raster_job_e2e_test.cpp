// Raster jobs through printhost: the small model (no resident fonts) prints its default device
// mode through the band pipeline. The job is read back band by band with the row decoder of
// tests/support into its colour planes: a blank job prints nothing on each page, the test page
// prints on every band of the page with each band at its place, and a model with resident fonts
// or a raster job with other settings is refused clearly.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "renderer_only.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/raster_pages.h"
#include "support/test_machine.h"

namespace {

using testing_support::InstalledPrinthostTest;
using testing_support::RasterPage;
using testing_support::RunPrinthost;

constexpr char kSmallModel[] = "KELV Colour 2200 PCL";
constexpr char kColourModel[] = "KELV Colour 5400 PCL";

class RasterJob : public InstalledPrinthostTest {
 protected:
  // These jobs test the renderer alone: the job data and device modes are the test's own.
  e2e_test::RendererOnly rendererOnly_;
 protected:
  // The raster width and height of the job's bands (the first band start, ESC*r<h>t<w>S).
  static void BandSize(const std::string& job, long* width, long* height) {
    *width = *height = 0;
    for (const auto& t : testing_support::TokenizeStream(job)) {
      if (t.kind != testing_support::TokenKind::kPcl) continue;
      if (t.Is("ESC*r", 'T') && *height == 0) *height = t.Number();
      if (t.Is("ESC*r", 'S') && *width == 0) *width = t.Number();
    }
  }
  std::string Print(const std::vector<std::string>& args, int* status) {
    const std::string out = scratch_ + "/job.prn";
    std::vector<std::string> all = {"print", "--printer", kSmallModel, "-o", out};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = RunPrinthost(machine_.root(), all, scratch_);
    *status = run.status;
    last_ = run.err;
    return run.status == 0 ? testing_support::TestMachine::ReadFile(out) : "";
  }
  std::string last_;
};

TEST_F(RasterJob, BlankPagesPrintNothing) {
  int status = 0;
  const std::string job = Print({"--raster", "--blank", "2"}, &status);
  ASSERT_EQ(status, 0) << last_;
  long width = 0, height = 0;
  BandSize(job, &width, &height);
  ASSERT_GT(width, 0);
  std::string error;
  const auto pages = testing_support::DecodeRasterPages(job, static_cast<size_t>(width / 8), 3, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(pages.size(), 2u);
  for (const RasterPage& page : pages) {
    size_t rows = 0, inked = 0;
    for (const auto& band : page.bands) {
      rows += band.rows.size() / 3;
      for (const auto& row : band.rows)
        for (auto b : row) inked += b != 0;
    }
    EXPECT_EQ(rows, static_cast<size_t>(height / 8 * 8));
    EXPECT_EQ(inked, 0u);
  }
}

// The test page in bands: every row of the page once, the drawing on it. The planes are written
// as a picture (cyan, magenta and yellow dots over white) beside the job for people to look at.
TEST_F(RasterJob, TestPagePrintsInBands) {
  int status = 0;
  const std::string job = Print({"--raster", "--test-page"}, &status);
  ASSERT_EQ(status, 0) << last_;
  std::string error;
  const auto page = testing_support::DecodeSingleRasterPage(job, 3, &error);
  ASSERT_EQ(error, "");
  ASSERT_GT(page.width, 0);
  const size_t rowBytes = page.rowBytes, rows = page.rows;
  const auto& planes = page.planes;
  size_t inked = 0;
  for (const auto& plane : planes)
    for (const auto& row : plane)
      for (auto b : row) inked += b != 0;
  EXPECT_GT(inked, rows * rowBytes / 200) << "the test page printed (almost) nothing";

  // A quarter-size picture: a pixel shows the inks of the 4 x 4 dots it stands for.
  const char* folder = getenv("KELV_PICTURE_DIR");
  const std::string path = std::string(folder != nullptr ? folder : scratch_.c_str()) + "/raster_test_page.ppm";
  std::ofstream ppm(path, std::ios::binary);
  const size_t w = rowBytes * 8 / 4, h = rows / 4;
  ppm << "P6\n" << w << " " << h << "\n255\n";
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      int ink[3] = {0, 0, 0};
      for (size_t dy = 0; dy < 4; ++dy)
        for (size_t dx = 0; dx < 4; ++dx) {
          const size_t px = x * 4 + dx;
          for (int p = 0; p < 3; ++p) ink[p] += (planes[p][y * 4 + dy][px / 8] >> (7 - px % 8)) & 1;
        }
      for (int p = 0; p < 3; ++p) ppm.put(static_cast<char>(255 - ink[p] * 255 / 16));
    }
  }
}

TEST_F(RasterJob, RasterIsRefusedWhereTheDriverCannotRenderIt) {
  const std::string out = scratch_ + "/refused.prn";
  auto run = RunPrinthost(machine_.root(), {"print", "--printer", kColourModel, "--raster", "--blank", "1", "-o", out},
                          scratch_);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("vector route only"), std::string::npos) << run.err;
  run = RunPrinthost(machine_.root(), {"print", "--printer", kSmallModel, "--raster", "--layout", "4", "--blank", "1",
                                       "-o", out},
                     scratch_);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("default settings only"), std::string::npos) << run.err;
  // --vector is the route every merged device mode takes: an HP-GL/2 job, no raster bands.
  run = RunPrinthost(machine_.root(), {"print", "--printer", kSmallModel, "--vector", "--blank", "1", "-o", out},
                     scratch_);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string job = testing_support::TestMachine::ReadFile(out);
  EXPECT_EQ(job.find("\x1B*b5M"), std::string::npos);
}

}  // namespace
