// The life of a print job through the DDI job entries: a vector job writes its PJL header at the
// first page, ends one sheet per page and closes with the job trailer; a raster StartDoc binds the
// colour library; and a write that fails in the middle of a job makes every later step fail.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>

#include "device/ddi_entries.h"
#include "device/render_device.h"
#include "device/render_layout.h"
#include "device/renderer_state.h"
#include "job/job_control.h"
#include "kernel/memory.h"
#include "model/devmode_defaults.h"
#include "model/devmode_model.h"
#include "model/sample_models.h"
#include "raster/color_library.h"
#include "render_device_fixture.h"

namespace {

using gdium_test::TestDevice;

const std::string kUel = "\x1B%-12345X";
const std::string kTrailerEnd = "@PJL EOJ NAME = \"End \"\n" + kUel;

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

class JobControlTest : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    // The output printer first: its stand-in libraries must not replace the KELV_UI the sample
    // machine installs afterwards.
    HANDLE printer = gdium_test::OpenOutputPrinter();
    ASSERT_NE(printer, nullptr);
    ClosePrinter(printer);
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    Start();
    LoadModels();
    const ModelInfo* info = FindDevmodeModel(testing_support::kSampleColourModel, DEVMODE_BUILD_RENDERER);
    ASSERT_NE(info, nullptr);
    model_ = *info;
    ASSERT_EQ(FillRenderDefaultDevmode(&defaults_, info, u"Printer", testing_support::kSampleColourModel), 1);
  }

  // A vector device as device creation leaves it for the default device mode, and its surface.
  void Prepare(TestDevice& device) {
    device->devmode = defaults_;
    device->devmode.Private.RenderMode = 0;
    device->devmode.Private.ZazezIzova = 0;
    device->modelInfo = &model_;
    device->resolution = 600;
    device->devmode.Public.dmYResolution = 600;
    device->copyCount = static_cast<DWORD>(device->devmode.Public.dmCopies);
    device->pjlPaperSize = device->devmode.Public.dmPaperSize;
    device->printableWidth = 4800;
    device->printableHeight = 6400;
    device->pageWidth = 4800;
    device->pageHeight = 6400;
    surface_ = SURFOBJ{};
    surface_.dhpdev = reinterpret_cast<DHPDEV>(device.get());
    surface_.dhsurf = reinterpret_cast<DHSURF>(device.get());
  }

  static void FreeJobData(RenderDevice* d) {
    for (JobDataBlock& block : d->jobData) {
      if (block.data != nullptr) GlobalFree(block.data);
      block.data = nullptr;
      block.size = 0;
    }
    if (d->documentName != nullptr) GlobalFree(d->documentName);
    d->documentName = nullptr;
  }

  ModelInfo model_{};
  DriverDevmode defaults_{};
  SURFOBJ surface_{};
};

TEST_F(JobControlTest, TwoPageVectorJobIsHeaderPagesAndTrailer) {
  TestDevice device;
  Prepare(device);
  WCHAR name[] = u"two pages";
  ASSERT_TRUE(DrvStartDoc(&surface_, name, 42));
  EXPECT_EQ(device->commandState.spoolerJobId, 42u);
  EXPECT_NE(device->jobFlags & kJobDocumentOpen, 0u);
  EXPECT_EQ(device.Output(), "");  // nothing goes out before the first page
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(DrvStartPage(&surface_)) << "page " << page;
    ASSERT_TRUE(DrvSendPage(&surface_)) << "page " << page;
  }
  EXPECT_EQ(device->pageCount, 2u);
  EXPECT_EQ(device->sheetCount, 2u);
  EXPECT_EQ(device->logicalPageCount, 2u);
  // Every sheet was flushed to the spooler at its end.
  EXPECT_EQ(device->spoolBuffer.count, 0u);
  const std::string pages = device.Sent();
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));
  const std::string out = device.Sent();

  // The header comes first, then one form feed per page, and the trailer last.
  ASSERT_EQ(out.compare(0, kUel.size() + 12, kUel + "@PJL JOB NAM"), 0) << out.substr(0, 40);
  ASSERT_GE(out.size(), kTrailerEnd.size());
  EXPECT_EQ(out.substr(out.size() - kTrailerEnd.size()), kTrailerEnd);
  EXPECT_EQ(CountOf(pages, "\f"), 2u);
  const std::string trailer = out.substr(pages.size());
  EXPECT_EQ(CountOf(trailer, "\f"), 0u);
  EXPECT_NE(trailer.find("\x1B" "E" + kUel + "@PJL RDYMSG DISPLAY = \"\"\n"), std::string::npos) << trailer;
  EXPECT_EQ(CountOf(trailer, kUel), 2u);  // the trailer stands between two UELs
  EXPECT_EQ(trailer.find("@PJL EOJ\r\n"), std::string::npos);  // no job access block received

  // The job is closed and its buffers given back.
  EXPECT_EQ(device->jobFlags & (kJobDocumentOpen | kJobHeaderSent | kJobContinued), 0u);
  EXPECT_EQ(device->documentName, nullptr);
  EXPECT_EQ(device->spoolBuffer.base, nullptr);
  FreeJobData(device.get());
}

TEST_F(JobControlTest, FourUpJobOfSixPagesEndsTwoSheets) {
  TestDevice device;
  Prepare(device);
  device->devmode.Private.NupColumns = 2;
  device->devmode.Private.NupRows = 2;
  device->nupFlags = kNupInForce;
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 1));
  size_t sentAfterFourth = 0;
  for (int page = 1; page <= 6; ++page) {
    ASSERT_TRUE(DrvStartPage(&surface_)) << "page " << page;
    ASSERT_TRUE(DrvSendPage(&surface_)) << "page " << page;
    EXPECT_EQ(device->nupCellIndex, page < 4 ? page : page - 4) << "page " << page;
    if (page == 4) {
      EXPECT_EQ(device->pageCount, 1u);  // the full sheet ended at its fourth page
      sentAfterFourth = CountOf(device.Output(), "\f");
    }
  }
  EXPECT_EQ(sentAfterFourth, 1u);
  EXPECT_EQ(device->pageCount, 1u);  // pages 5 and 6 wait on the second sheet
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));
  EXPECT_EQ(device->pageCount, 2u);
  EXPECT_EQ(device->logicalPageCount, 6u);
  const std::string out = device.Sent();
  EXPECT_EQ(CountOf(out, "\f"), 2u);
  ASSERT_GE(out.size(), kTrailerEnd.size());
  EXPECT_EQ(out.substr(out.size() - kTrailerEnd.size()), kTrailerEnd);
  FreeJobData(device.get());
}

TEST_F(JobControlTest, JobAccessBlockAddsItsEndLine) {
  TestDevice device;
  Prepare(device);
  JobDataBlock& access = device->jobData[kJobDataJobAccessBlock];
  access.size = 4;
  access.data = static_cast<BYTE*>(GlobalAlloc(GPTR, 8));
  CopyMemory(access.data, "x\n\0\0", 4);
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 1));
  ASSERT_TRUE(DrvStartPage(&surface_));
  ASSERT_TRUE(DrvSendPage(&surface_));
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));
  const std::string out = device.Sent();
  const std::string end = "@PJL EOJ NAME = \"End \"\n@PJL EOJ\r\n" + kUel;
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
  FreeJobData(device.get());
}

TEST_F(JobControlTest, FailedWriteMakesEveryLaterStepFail) {
  TestDevice device;
  Prepare(device);
  ASSERT_TRUE(DrvStartDoc(&surface_, nullptr, 1));
  ASSERT_TRUE(DrvStartPage(&surface_));
  gdium_test::Recorder().failCall = 0;  // the first page's flush fails
  EXPECT_FALSE(DrvSendPage(&surface_));
  EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
  gdium_test::Recorder().failCall = -1;  // the spooler would take data again: the failure stays
  EXPECT_FALSE(DrvStartPage(&surface_));
  EXPECT_FALSE(DrvSendPage(&surface_));
  EXPECT_FALSE(DrvEndDoc(&surface_, 0));
  EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
  // A later job on the same device fails as well.
  EXPECT_TRUE(DrvStartDoc(&surface_, nullptr, 1));
  EXPECT_FALSE(DrvStartPage(&surface_));
  // Only the failed call reached the spooler; nothing was written after it.
  EXPECT_EQ(device.WriteSizes().size(), 1u);
  EXPECT_EQ(device.Sent(), "");
  FreeJobData(device.get());
}

TEST_F(JobControlTest, RasterStartPageFailsAfterAFailedWrite) {
  TestDevice device;
  Prepare(device);
  device->devmode.Private.RenderMode = 1;
  EXPECT_TRUE(RasterStartPage(device.get()));
  EXPECT_EQ(device->nupCellIndex, 1);
  device->jobFlags |= kJobWriteFailed;
  EXPECT_FALSE(RasterStartPage(device.get()));
  EXPECT_EQ(device->nupCellIndex, 1);
}

TEST(JobControlTable, LongPaperPagesPerSheet) {
  const struct {
    DWORD length, pages;
  } cases[] = {{0, 20}, {400, 20}, {507, 20}, {508, 5}, {1269, 5}, {1270, 2}, {2539, 2}, {2540, 1}, {65535, 1}};
  for (const auto& c : cases) EXPECT_EQ(LongPaperPagesPerSheet(c.length), c.pages) << c.length;
}

// Raster StartDoc binds the colour library of the driver folder and EndDoc releases it.
class RasterJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string built = testing_support::BinaryDir() + "/lib/ZURCOLOR.DLL";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    const std::string folder = machine_.host("Windows/System32/spool/drivers/x64/3");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(built, folder + "/ZURCOLOR.DLL", std::filesystem::copy_options::overwrite_existing);
    SetRendererDriverPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELV_UM.DLL");
    device_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    device_->signature = kRenderSignature;
    device_->signature2 = kRenderSignature;
    device_->devmode.Private.RenderMode = 1;
    device_->bandAreaWidth = 4960;
    device_->printableWidth = 4960;
    device_->printableHeight = 7016;
    surface_.dhpdev = reinterpret_cast<DHPDEV>(device_);
  }
  void TearDown() override {
    FreeColorLibrary(device_);
    FreeOutputBuffers(device_);
    GlobalFree(device_);
    SetRendererDriverPath(NULL);
  }
  testing_support::TestMachine machine_;
  RenderDevice* device_ = nullptr;
  SURFOBJ surface_{};
};

TEST_F(RasterJobTest, StartDocBindsTheColourLibraryAndEndDocReleasesIt) {
  WCHAR name[] = u"raster";
  ASSERT_TRUE(DrvStartDoc(&surface_, name, 9));
  EXPECT_NE(device_->colorLibrary, nullptr);
  EXPECT_NE(GetModuleHandleW(u"ZURCOLOR.DLL"), nullptr);
  EXPECT_EQ(device_->jobFlags & (kJobDocumentOpen | kJobRasterStartPending), kJobDocumentOpen | kJobRasterStartPending);
  EXPECT_EQ(device_->imageRowBytes, 7016u * 3);
  EXPECT_NE(device_->spoolBuffer.base, nullptr);
  EXPECT_NE(device_->seedRows[0], nullptr);
  EXPECT_NE(device_->rowBuffers[1], nullptr);
  ASSERT_NE(device_->documentName, nullptr);
  EXPECT_EQ(std::u16string(device_->documentName), u"raster");
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));
  EXPECT_EQ(device_->colorLibrary, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"ZURCOLOR.DLL"), nullptr);
  EXPECT_EQ(device_->documentName, nullptr);
  EXPECT_EQ(device_->spoolBuffer.base, nullptr);
  EXPECT_EQ(device_->jobFlags & kJobDocumentOpen, 0u);
}

TEST_F(RasterJobTest, JobReleasedWithoutEndDocLeavesNoBlocks) {
  // A device disabled in the middle of a raster job: the release of its buffers (as device
  // release does it) must free every block StartDoc took, the seed rows of the row encoder too.
  const platform::MemoryMark mark = platform::TakeMemoryMark();
  WCHAR name[] = u"raster";
  ASSERT_TRUE(DrvStartDoc(&surface_, name, 9));
  ASSERT_NE(device_->seedRows[1], nullptr);
  FreeColorLibrary(device_);
  GlobalFree(device_->documentName);
  device_->documentName = nullptr;
  FreeOutputBuffers(device_);
  EXPECT_EQ(device_->seedRows[0], nullptr);
  EXPECT_EQ(device_->seedRows[1], nullptr);
  EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty());
}

TEST_F(RasterJobTest, StartDocFailsWithoutTheColourLibrary) {
  std::filesystem::remove(machine_.host("Windows/System32/spool/drivers/x64/3/ZURCOLOR.DLL"));
  EXPECT_FALSE(DrvStartDoc(&surface_, nullptr, 9));
  EXPECT_EQ(device_->colorLibrary, nullptr);
  EXPECT_TRUE(DrvEndDoc(&surface_, 0));
}

}  // namespace
