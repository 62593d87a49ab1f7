// The life of a print job through the DDI job entries: a vector job writes its PJL header at the
// first page, ends one sheet per page and closes with the job trailer; a raster StartDoc binds the
// colour library; and a write that fails in the middle of a job makes every later step fail.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>

#include "ddi/ddi_entries.h"
#include "device/render_layout.h"
#include "device/renderer_state.h"
#include "job/job_control.h"
#include "kernel/memory.h"
#include "raster/color_library.h"
#include "record/render_device.h"
#include "render_device_fixture.h"
#include "support/pcl_stream.h"
#include "vector_device_fixture.h"

namespace {

using gdium_test::TestDevice;

using testing_support::BrokenTokens;
using testing_support::JobTrailerLines;
using testing_support::RenderTokens;
using testing_support::StreamToken;
using testing_support::TokenizeStream;
using testing_support::TokenKind;
using testing_support::TokensOfKind;

size_t FormFeeds(const std::vector<StreamToken>& tokens) { return TokensOfKind(tokens, TokenKind::kFormFeed).size(); }

// The job's closing tokens: ESC E, the UEL into PJL, the trailer lines and the last UEL.
void ExpectJobEnd(const std::vector<StreamToken>& tokens, bool accessBlock) {
  const std::vector<std::string> shown = RenderTokens(tokens);
  const std::vector<std::string> trailer = JobTrailerLines(tokens);
  ASSERT_GE(trailer.size(), 3u);
  EXPECT_EQ(trailer.front(), "@PJL RDYMSG DISPLAY = \"\"");
  if (accessBlock) {
    EXPECT_EQ(trailer[trailer.size() - 2], "@PJL EOJ NAME = \"End \"");
    EXPECT_EQ(trailer.back(), "@PJL EOJ");
    EXPECT_TRUE(tokens[tokens.size() - 2].crlf);  // "@PJL EOJ" ends with CR LF
  } else {
    EXPECT_EQ(trailer.back(), "@PJL EOJ NAME = \"End \"");
  }
  ASSERT_GE(shown.size(), trailer.size() + 4);
  EXPECT_EQ(shown.back(), "UEL");
  const size_t first = shown.size() - 2 - trailer.size();  // the UEL before the trailer lines
  EXPECT_EQ(shown[first], "UEL");
  EXPECT_EQ(shown[first - 1], "ESCE");
  EXPECT_EQ(shown[first - 2], "ESC%0A");
}

class JobControlTest : public gdium_test::SampleModelDeviceTest {
 protected:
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
  const std::vector<StreamToken> tokens = TokenizeStream(out);
  EXPECT_EQ(BrokenTokens(tokens), std::vector<std::string>{});
  ASSERT_GE(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].kind, TokenKind::kUel);
  EXPECT_EQ(tokens[1].text.rfind("@PJL JOB NAME = ", 0), 0u) << tokens[1].text;
  EXPECT_EQ(FormFeeds(TokenizeStream(pages)), 2u);
  EXPECT_EQ(FormFeeds(tokens), 2u);  // none in the trailer
  ExpectJobEnd(tokens, false);  // no job access block received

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
      sentAfterFourth = FormFeeds(TokenizeStream(device.Output()));
    }
  }
  EXPECT_EQ(sentAfterFourth, 1u);
  EXPECT_EQ(device->pageCount, 1u);  // pages 5 and 6 wait on the second sheet
  ASSERT_TRUE(DrvEndDoc(&surface_, 0));
  EXPECT_EQ(device->pageCount, 2u);
  EXPECT_EQ(device->logicalPageCount, 6u);
  const std::vector<StreamToken> tokens = TokenizeStream(device.Sent());
  EXPECT_EQ(BrokenTokens(tokens), std::vector<std::string>{});
  EXPECT_EQ(FormFeeds(tokens), 2u);
  ExpectJobEnd(tokens, false);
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
  const std::vector<StreamToken> tokens = TokenizeStream(device.Sent());
  EXPECT_EQ(BrokenTokens(tokens), std::vector<std::string>{});
  ExpectJobEnd(tokens, true);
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

// A raster page start counts the page on its sheet and starts the page's strips afresh; the
// framing goes out with the first band. After a failed write it fails and counts nothing.
TEST_F(JobControlTest, RasterStartPageCountsThePageOnItsSheet) {
  TestDevice device;
  Prepare(device);
  device->devmode.Private.RenderMode = 1;
  device->devmode.Private.StartPageMode = 0x1203;
  device->bandStripsSent = 40;
  EXPECT_TRUE(RasterStartPage(device.get()));
  EXPECT_EQ(device->nupCellIndex, 1);
  EXPECT_EQ(device->bandStripsSent, 0u);
  EXPECT_EQ(device->startPageMode, 0x03);
  EXPECT_TRUE(RasterStartPage(device.get()));
  EXPECT_EQ(device->nupCellIndex, 2);
  EXPECT_EQ(device.Output(), "");
  device->jobFlags |= kJobWriteFailed;
  EXPECT_FALSE(RasterStartPage(device.get()));
  EXPECT_EQ(device->nupCellIndex, 2);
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

// A raster page is started; a job whose pages sent nothing (no header went out) ends without a
// job end and releases the job as usual. Whole raster jobs are in band_pipeline_test.cpp.
TEST_F(RasterJobTest, PageStartsAndAnEmptyJobEnds) {
  WCHAR name[] = u"raster";
  ASSERT_TRUE(DrvStartDoc(&surface_, name, 9));
  EXPECT_TRUE(DrvStartPage(&surface_));
  EXPECT_EQ(device_->nupCellIndex, 1);
  EXPECT_TRUE(DrvEndDoc(&surface_, 0));
  EXPECT_EQ(device_->colorLibrary, nullptr);
  EXPECT_EQ(device_->spoolBuffer.base, nullptr);
  EXPECT_EQ(device_->jobFlags & kJobDocumentOpen, 0u);
}

TEST_F(RasterJobTest, StartDocFailsWithoutTheColourLibrary) {
  std::filesystem::remove(machine_.host("Windows/System32/spool/drivers/x64/3/ZURCOLOR.DLL"));
  EXPECT_FALSE(DrvStartDoc(&surface_, nullptr, 9));
  EXPECT_EQ(device_->colorLibrary, nullptr);
  EXPECT_TRUE(DrvEndDoc(&surface_, 0));
}

}  // namespace
