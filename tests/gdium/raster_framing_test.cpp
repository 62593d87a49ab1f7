// The framing of a raster job: the PJL header and PCL job set-up with the first band, the page
// start, the band start, the page end, the printer reset of an aborted job and the job end, byte
// for byte, on a raster-mode render device writing into a real spooler job.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddi.h>

#include <string>

#include "engine/engine.h"
#include "job/job_control.h"
#include "job/raster_framing.h"
#include "output/command_state.h"
#include "output/raster_block.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "render_device_fixture.h"

namespace {

using gdium_test::TestDevice;

const std::string kEsc = "\x1B";
const std::string kUel = kEsc + "%-12345X";
const std::string kPrinterReset = kEsc + "E";
const std::string kEnterPcl = "@PJL ENTER LANGUAGE=PCL\n";
// The colour set-up every raster job sends after its PCL set-up: three-plane palette, colour
// treatment {6, 4, 0}, render algorithm 3, index 0 white, index 1 black, foreground index 1.
const std::string kColourSetup = kEsc + "*r-3U" + kEsc + "*o3W" + std::string("\x06\x04\x00", 3) + kEsc + "*t3J" +
                                 kEsc + "*v255a255b255c0I" + kEsc + "*v0a0b0c1I" + kEsc + "*v1S";
const std::string kJobEnd = kPrinterReset + kUel + "@PJL EOJ NAME = \"End \"\n" + kUel;

// The header lines that depend on the device; the defaults are those of the fixture's device.
struct HeaderText {
  std::string pinLine = "";
  std::string name = "";
  std::string manualFeed = "OFF";
  std::string density = "3";
  std::string media = "MEDIUMLIGHT";
  std::string autoTray = "ON";
  std::string resolution = "600";
  std::string copies = "1";
  std::string trueBlack = "ON";
};

std::string Header(const HeaderText& h) {
  std::string media;
  for (int tray = 1; tray <= 5; ++tray) media += "@PJL SET ZURMEDIAINTRAY" + std::to_string(tray) + "=" + h.media + "\n";
  return kUel + h.pinLine + "@PJL JOB NAME = \"" + h.name + "\"\n" + "@PJL SET ZURPAPERSIZECHECK=ENABLE\n" +
         "@PJL SET MANUALFEED=" + h.manualFeed + "\n" + "@PJL SET DENSITY=" + h.density + "\n" + media +
         "@PJL SET ZURAUTOTRAYSWITCH=" + h.autoTray + "\n" + "@PJL SET RESOLUTION=" + h.resolution + "\n" +
         "@PJL SET COPIES=" + h.copies + "\n" + "@PJL SET LPARM:PCL ZURTRUEBLACK=" + h.trueBlack + "\n" + kEnterPcl;
}

std::string Held(const RenderDevice* d) {
  return std::string(reinterpret_cast<const char*>(d->rasterBlock.base), d->rasterBlock.count);
}

bool BlockIsEmptyAndZeroed(const RenderDevice* d) {
  if (d->rasterBlock.count != 0 || d->rasterBlock.cur != d->rasterBlock.base) return false;
  for (DWORD i = 0; i < d->rasterBlock.capacity; ++i) {
    if (d->rasterBlock.base[i] != 0) return false;
  }
  return true;
}

// A raster-mode device as raster StartDoc leaves it: spool buffer and 16384-byte raster block,
// an A4 colour job of one copy at 600 dpi from the automatic tray.
class RasterFramingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.started());
    RenderDevice* d = device_.get();
    ASSERT_TRUE(AllocRasterBlock(d, kRasterBlockRasterSize));
    d->devmode.Private.RenderMode = 1;
    d->resolution = 600;
    d->copyCount = 1;
    DEVMODEW& pub = d->devmode.Public;
    pub.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_DUPLEX;
    pub.dmPaperSize = 9;
    pub.dmCopies = 1;
    pub.dmDefaultSource = DMBIN_AUTO;
    pub.dmYResolution = 600;
    PrivateDevmode& priv = d->devmode.Private;
    priv.PrintDensity = 2;
    priv.MediaType = 2;
    priv.AutoTray = 1;
    priv.LandDirect = 1;
    d->bandWidth = 4960;
    d->bandHeight = 512;
  }
  void TearDown() override { FreeJobName(); }

  void FreeJobName() {
    if (device_->jobName.data != nullptr) GlobalFree(device_->jobName.data);
    device_->jobName = JobDataBlock{};
  }

  // The job name as escape 11000 keeps it: the bytes and two zero bytes behind them.
  void SetJobName(const std::string& name) {
    BYTE* data = static_cast<BYTE*>(GlobalAlloc(GPTR, name.size() + 2));
    ASSERT_NE(data, nullptr);
    CopyMemory(data, name.data(), name.size());
    device_->jobName = JobDataBlock{data, static_cast<DWORD>(name.size())};
  }

  // What StartRasterJob wrote behind the header.
  std::string JobSetupWritten() {
    const std::string all = device_.Take();
    const size_t at = all.find(kEnterPcl);
    return at == std::string::npos ? "(no header: " + all + ")" : all.substr(at + kEnterPcl.size());
  }

  // Puts `n` bytes into the stream's buffer, without sending them, and forgets them.
  void FillStream(DWORD n) {
    std::string filler(n, 'p');
    DWORD written = 0;
    ASSERT_TRUE(WriteSpoolData(device_.get(), filler.data(), n, &written));
    device_.Take();
  }

  TestDevice device_;
};

TEST_F(RasterFramingTest, HeaderOfAJobWithoutJobName) {
  RenderDevice* d = device_.get();
  const std::string expected =
      "\x1B%-12345X"
      "@PJL JOB NAME = \"\"\n"
      "@PJL SET ZURPAPERSIZECHECK=ENABLE\n"
      "@PJL SET MANUALFEED=OFF\n"
      "@PJL SET DENSITY=3\n"
      "@PJL SET ZURMEDIAINTRAY1=MEDIUMLIGHT\n"
      "@PJL SET ZURMEDIAINTRAY2=MEDIUMLIGHT\n"
      "@PJL SET ZURMEDIAINTRAY3=MEDIUMLIGHT\n"
      "@PJL SET ZURMEDIAINTRAY4=MEDIUMLIGHT\n"
      "@PJL SET ZURMEDIAINTRAY5=MEDIUMLIGHT\n"
      "@PJL SET ZURAUTOTRAYSWITCH=ON\n"
      "@PJL SET RESOLUTION=600\n"
      "@PJL SET COPIES=1\n"
      "@PJL SET LPARM:PCL ZURTRUEBLACK=ON\n"
      "@PJL ENTER LANGUAGE=PCL\n";
  EXPECT_EQ(BuildRasterJobHeader(d), expected.size());
  EXPECT_EQ(Held(d), expected);
  EXPECT_EQ(expected, Header({}));  // the helper of the tables below builds the same text
  EXPECT_EQ(device_.Output(), "") << "the header only goes into the block";
}

TEST_F(RasterFramingTest, HeaderFollowsTheDeviceMode) {
  const struct {
    const char* what;
    void (*set)(RenderDevice*);
    HeaderText text;
  } cases[] = {
      {"proof job, PIN below 1000", [](RenderDevice* d) { d->devmode.Private.JobType = 1, d->devmode.Private.JobPin = 42; },
       {.pinLine = "@PJL ZURPROOF PASSWORD=0042\n"}},
      {"secure job, five-digit PIN", [](RenderDevice* d) { d->devmode.Private.JobType = 2, d->devmode.Private.JobPin = 12345; },
       {.pinLine = "@PJL ZURSECURE PASSWORD=12345\n"}},
      {"other job kind", [](RenderDevice* d) { d->devmode.Private.JobType = 3, d->devmode.Private.JobPin = 42; }, {}},
      {"manual feed", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = DMBIN_MANUAL; }, {.manualFeed = "ON"}},
      {"density 0", [](RenderDevice* d) { d->devmode.Private.PrintDensity = 0; }, {.density = "1"}},
      {"density 4", [](RenderDevice* d) { d->devmode.Private.PrintDensity = 4; }, {.density = "5"}},
      {"density 5", [](RenderDevice* d) { d->devmode.Private.PrintDensity = 5; }, {.density = "3"}},
      {"density -1", [](RenderDevice* d) { d->devmode.Private.PrintDensity = -1; }, {.density = "3"}},
      {"media 0", [](RenderDevice* d) { d->devmode.Private.MediaType = 0; }, {.media = "MEDIUMLIGHT"}},
      {"media 1", [](RenderDevice* d) { d->devmode.Private.MediaType = 1; }, {.media = "LIGHT"}},
      {"media 3", [](RenderDevice* d) { d->devmode.Private.MediaType = 3; }, {.media = "MEDIUM"}},
      {"media 4", [](RenderDevice* d) { d->devmode.Private.MediaType = 4; }, {.media = "MEDIUMHEAVY"}},
      {"media 5", [](RenderDevice* d) { d->devmode.Private.MediaType = 5; }, {.media = "HEAVY"}},
      {"media 6", [](RenderDevice* d) { d->devmode.Private.MediaType = 6; }, {.media = "TRANSPARENCY"}},
      {"media 7", [](RenderDevice* d) { d->devmode.Private.MediaType = 7; }, {.media = "MEDIUMLIGHT"}},
      {"no automatic tray switch", [](RenderDevice* d) { d->devmode.Private.AutoTray = 0; }, {.autoTray = "OFF"}},
      {"300 dpi", [](RenderDevice* d) { d->devmode.Public.dmYResolution = 300; }, {.resolution = "300"}},
      {"1200 dpi", [](RenderDevice* d) { d->devmode.Public.dmYResolution = 1200; }, {.resolution = "1200"}},
      {"600 x 1200 dots",
       [](RenderDevice* d) { d->devmode.Public.dmYResolution = 1200, d->resolutionFlags = 0x1; },
       {.resolution = "V1200"}},
      {"600 x 1200 flag at 600 dpi", [](RenderDevice* d) { d->resolutionFlags = 0x1; }, {.resolution = "600"}},
      {"no print quality",
       [](RenderDevice* d) { d->devmode.Public.dmFields &= ~DM_PRINTQUALITY, d->devmode.Public.dmYResolution = 1200; },
       {.resolution = "600"}},
      {"copies", [](RenderDevice* d) { d->copyCount = 250; }, {.copies = "250"}},
      {"composite black", [](RenderDevice* d) { d->devmode.Private.BlackFinish = 1; }, {.trueBlack = "OFF"}},
      {"black finish 2", [](RenderDevice* d) { d->devmode.Private.BlackFinish = 2; }, {.trueBlack = "ON"}},
  };
  for (const auto& c : cases) {
    TestDevice device;
    RenderDevice* d = device.get();
    d->devmode = device_->devmode;
    d->resolution = device_->resolution;
    d->copyCount = device_->copyCount;
    ASSERT_TRUE(AllocRasterBlock(d, kRasterBlockRasterSize));
    c.set(d);
    const std::string expected = Header(c.text);
    EXPECT_EQ(BuildRasterJobHeader(d), expected.size()) << c.what;
    EXPECT_EQ(Held(d), expected) << c.what;
  }
}

// The job name goes inside a quoted PJL value: quotes and control bytes become blanks, and a
// long name is cut so that its line keeps to the 256-byte line buffer of the vector header.
TEST_F(RasterFramingTest, JobNameIsCleanedAndCutToItsLine) {
  SetJobName("Q3 \"final\"\r\n" + kEsc + "E@PJL\tx");
  ASSERT_TRUE(StartRasterJob(device_.get()));
  const std::string first = device_.Take();
  EXPECT_EQ(first.find(Header({.name = "Q3  final    E@PJL x"})), 0u) << first;
  FreeJobName();

  const std::string longName(20000, 'n');  // more than the whole block
  SetJobName(longName);
  const WORD length = BuildRasterJobHeader(device_.get());
  const std::string expected = Header({.name = std::string(255 - 19, 'n')});
  EXPECT_EQ(length, expected.size());
  EXPECT_EQ(Held(device_.get()), expected);
  EXPECT_EQ(expected.find("@PJL JOB NAME = \"nnn"), kUel.size());
  EXPECT_EQ(device_.Take(), "") << "the whole header stays in the block";
}

TEST_F(RasterFramingTest, JobStartIsHeaderResetSetUpAndColour) {
  RenderDevice* d = device_.get();
  ASSERT_TRUE(AppendRasterText(d, "stale", 5));  // whatever the block held is dropped
  SetJobName("Invoice");
  ASSERT_TRUE(StartRasterJob(d));
  const std::string expected = Header({.name = "Invoice"}) + kPrinterReset +
                               "\x1B*r0F"            // raster presentation follows the orientation
                               "\x1B&l1X"            // copies
                               "\x1B&l0O"            // colour job, page not turned, paper not fed rotated
                               "\x1B&l7H"            // automatic tray
                               "\x1B&l26a4d1e68F"    // A4, 4 lines per inch, top margin 1, 68 lines
                               "\x1B&l0S" +          // simplex
                               kColourSetup;
  EXPECT_EQ(device_.Output(), expected);
  EXPECT_TRUE(BlockIsEmptyAndZeroed(d));
  EXPECT_EQ(d->jobFlags & kJobWriteFailed, 0u);
}

TEST_F(RasterFramingTest, JobSetUpFollowsTheDeviceMode) {
  const struct {
    const char* what;
    void (*set)(RenderDevice*);
    std::string setup;  // between the printer reset's ESC*r0F and the colour set-up
  } cases[] = {
      {"defaults", [](RenderDevice*) {}, "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      // Copies.
      {"copies without DM_COPIES",
       [](RenderDevice* d) { d->devmode.Public.dmCopies = 5, d->devmode.Public.dmFields &= ~DM_COPIES; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      {"copies lose their top four bits", [](RenderDevice* d) { d->devmode.Public.dmCopies = 0x1003; },
       "\x1B&l3X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      {"4095 copies", [](RenderDevice* d) { d->devmode.Public.dmCopies = 4095; },
       "\x1B&l4095X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      // Orientation.
      {"turned page", [](RenderDevice* d) { d->pageRotated = 1; }, "\x1B&l1X\x1B&l1O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      {"turned page, LandDirect 0", [](RenderDevice* d) { d->pageRotated = 1, d->devmode.Private.LandDirect = 0; },
       "\x1B&l1X\x1B&l3O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      {"turned page, paper fed rotated", [](RenderDevice* d) { d->pageRotated = 1, d->paperGeometry.flags = 0x2; },
       "\x1B&l1X\x1B&l3O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      {"paper fed rotated", [](RenderDevice* d) { d->paperGeometry.flags = 0x3; },
       "\x1B&l1X\x1B&l2O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      {"paper flag bit 0 only", [](RenderDevice* d) { d->paperGeometry.flags = 0x1; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      // The envelope papers of the envelope mode: orientation remapped, envelope feeder.
      {"envelope 7, 0 becomes 3", [](RenderDevice* d) { d->envModeFlag = 1, d->devmode.Public.dmPaperSize = 274; },
       "\x1B&l1X\x1B&l3O\x1B&l4H\x1B&l137a4d1e68F\x1B&l0S"},
      {"envelope 7, 1 becomes 0",
       [](RenderDevice* d) { d->envModeFlag = 1, d->devmode.Public.dmPaperSize = 274, d->pageRotated = 1; },
       "\x1B&l1X\x1B&l0O\x1B&l4H\x1B&l137a4d1e68F\x1B&l0S"},
      {"envelope 7, 2 becomes 1 with the top offset",
       [](RenderDevice* d) { d->envModeFlag = 1, d->devmode.Public.dmPaperSize = 274, d->paperGeometry.flags = 0x2; },
       "\x1B&l1X\x1B&l1O\x1B&l4H\x1B&l137a4d1e68F\x1B&l-226Z\x1B&l0S"},
      {"envelope 7, 3 becomes 2 with the top offset",
       [](RenderDevice* d) {
         d->envModeFlag = 1, d->devmode.Public.dmPaperSize = 274, d->pageRotated = 1, d->devmode.Private.LandDirect = 0;
       },
       "\x1B&l1X\x1B&l2O\x1B&l4H\x1B&l137a4d1e68F\x1B&l-226Z\x1B&l0S"},
      {"envelope 5, 0 becomes 2", [](RenderDevice* d) { d->envModeFlag = 1, d->devmode.Public.dmPaperSize = 272; },
       "\x1B&l1X\x1B&l2O\x1B&l4H\x1B&l135a4d1e68F\x1B&l0S"},
      {"envelope 6, 1 becomes 3",
       [](RenderDevice* d) { d->envModeFlag = 1, d->devmode.Public.dmPaperSize = 273, d->pageRotated = 1; },
       "\x1B&l1X\x1B&l3O\x1B&l4H\x1B&l136a4d1e68F\x1B&l0S"},
      {"envelope 6, 2 becomes 0, no top offset",
       [](RenderDevice* d) { d->envModeFlag = 1, d->devmode.Public.dmPaperSize = 273, d->paperGeometry.flags = 0x2; },
       "\x1B&l1X\x1B&l0O\x1B&l4H\x1B&l136a4d1e68F\x1B&l0S"},
      {"envelope feeder without DM_DEFAULTSOURCE",
       [](RenderDevice* d) {
         d->envModeFlag = 1, d->devmode.Public.dmPaperSize = 272, d->devmode.Public.dmFields &= ~DM_DEFAULTSOURCE;
       },
       "\x1B&l1X\x1B&l2O\x1B&l4H\x1B&l135a4d1e68F\x1B&l0S"},
      {"envelope 7 without the envelope mode", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 274; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l137a4d1e68F\x1B&l0S"},
      {"envelope mode, other paper", [](RenderDevice* d) { d->envModeFlag = 1, d->pageRotated = 1; },
       "\x1B&l1X\x1B&l1O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      // Paper sources.
      {"upper tray", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 1; },
       "\x1B&l1X\x1B&l0O\x1B&l1H\x1B&l26a4d1e68F\x1B&l0S"},
      {"manual feed", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 4; },
       "\x1B&l1X\x1B&l0O\x1B&l2H\x1B&l26a4d1e68F\x1B&l0S"},
      {"source 257", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 257; },
       "\x1B&l1X\x1B&l0O\x1B&l4H\x1B&l26a4d1e68F\x1B&l0S"},
      {"source 258", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 258; },
       "\x1B&l1X\x1B&l0O\x1B&l6H\x1B&l26a4d1e68F\x1B&l0S"},
      {"source 259", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 259; },
       "\x1B&l1X\x1B&l0O\x1B&l5H\x1B&l26a4d1e68F\x1B&l0S"},
      {"source 260", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 260; },
       "\x1B&l1X\x1B&l0O\x1B&l9H\x1B&l26a4d1e68F\x1B&l0S"},
      {"unknown source", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 261; },
       "\x1B&l1X\x1B&l0O\x1B&l1H\x1B&l26a4d1e68F\x1B&l0S"},
      {"source without DM_DEFAULTSOURCE",
       [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 260, d->devmode.Public.dmFields &= ~DM_DEFAULTSOURCE; },
       "\x1B&l1X\x1B&l0O\x1B&l1H\x1B&l26a4d1e68F\x1B&l0S"},
      // Papers of the paper table.
      {"letter", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 1; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l2a4d1e64F\x1B&l0S"},
      {"C4", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 30; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l126a4d1e74F\x1B&l0S"},
      {"user-sized paper", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 263; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l101a4d1e68F\x1B&l0S"},
      {"last row", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 282; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l17a4d1e62F\x1B&l0S"},
      {"paper of no row uses A4", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 999; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      // Sides.
      {"long-edge duplex", [](RenderDevice* d) { d->devmode.Public.dmDuplex = 2; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l1S"},
      {"short-edge duplex", [](RenderDevice* d) { d->devmode.Public.dmDuplex = 3; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l2S"},
      {"duplex 0", [](RenderDevice* d) { d->devmode.Public.dmDuplex = 0; },
       "\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
  };
  for (const auto& c : cases) {
    TestDevice device;
    RenderDevice* d = device.get();
    d->devmode = device_->devmode;
    d->copyCount = 1;
    ASSERT_TRUE(AllocRasterBlock(d, kRasterBlockRasterSize));
    c.set(d);
    ASSERT_TRUE(StartRasterJob(d)) << c.what;
    const std::string all = device.Output();
    const size_t at = all.find(kEnterPcl);
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(all.substr(at + kEnterPcl.size()), kPrinterReset + "\x1B*r0F" + c.setup + kColourSetup) << c.what;
  }
}

// The job set-up begins with a printer reset, which makes the printer forget its palette and
// foreground colour: a second job of the same device sends its colour set-up whole again.
TEST_F(RasterFramingTest, EveryJobOfTheDeviceSendsTheWholeColourSetUp) {
  RenderDevice* d = device_.get();
  ASSERT_TRUE(StartRasterJob(d));
  EXPECT_EQ(JobSetupWritten(), kPrinterReset + "\x1B*r0F\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S" + kColourSetup);
  ASSERT_TRUE(EndRasterJob(d));
  EXPECT_EQ(device_.Take(), kJobEnd);
  ASSERT_TRUE(StartRasterJob(d));
  EXPECT_EQ(JobSetupWritten(), kPrinterReset + "\x1B*r0F\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S" + kColourSetup);
}

TEST_F(RasterFramingTest, PageStart) {
  const struct {
    bool printQuality;
    SHORT dpi;
    SHORT duplex;
    DWORD pageCount;
    WORD pageSetupWord;
    std::string bytes;
  } cases[] = {
      {true, 600, 1, 1, 0, "\x1B&u600D\x1B*t600R"},
      {true, 300, 1, 1, 0, "\x1B&u300D\x1B*t300R"},
      {true, 1200, 1, 1, 0, "\x1B&u1200D\x1B*t1200R"},
      {true, 2400, 1, 1, 0, "\x1B&u1200D\x1B*t1200R"},
      {true, 0, 1, 1, 0, "\x1B&u1200D\x1B*t1200R"},
      {false, 300, 1, 1, 0, "\x1B&u600D\x1B*t600R"},
      {false, 1200, 1, 1, 0, "\x1B&u600D\x1B*t600R"},
      // Two-sided: the job's first page on the front, or on the back when the job asks so;
      // every later page on the next side.
      {true, 600, 2, 1, 0, "\x1B&u600D\x1B*t600R\x1B&a1G"},
      {true, 600, 3, 1, 1, "\x1B&u600D\x1B*t600R\x1B&a2G"},
      {true, 600, 2, 1, 0x100, "\x1B&u600D\x1B*t600R\x1B&a1G"},
      {true, 600, 2, 2, 1, "\x1B&u600D\x1B*t600R\x1B&a0G"},
      {true, 600, 0, 7, 0, "\x1B&u600D\x1B*t600R\x1B&a0G"},
  };
  RenderDevice* d = device_.get();
  for (const auto& c : cases) {
    DEVMODEW& pub = d->devmode.Public;
    pub.dmFields = c.printQuality ? (pub.dmFields | DM_PRINTQUALITY) : (pub.dmFields & ~DM_PRINTQUALITY);
    pub.dmYResolution = c.dpi;
    pub.dmDuplex = c.duplex;
    d->pageCount = c.pageCount;
    d->devmode.Private.PageSetupWord = c.pageSetupWord;
    ASSERT_TRUE(AppendRasterText(d, "stale", 5));  // dropped by the page start
    EXPECT_TRUE(StartRasterPage(d)) << c.bytes;
    EXPECT_EQ(device_.Take(), c.bytes);
    EXPECT_TRUE(BlockIsEmptyAndZeroed(d));
  }
}

TEST_F(RasterFramingTest, BandStart) {
  const struct {
    const char* what;
    void (*set)(RenderDevice*);
    std::string bytes;
  } cases[] = {
      {"first band", [](RenderDevice*) {}, "\x1B*p60x0Y\x1B*r512t4960s1A"},
      {"band at row 512", [](RenderDevice* d) { d->bandOrigin.y = 512; }, "\x1B*p60x512Y\x1B*r512t4960s1A"},
      // The band goes to its own origin, not behind the strips sent before it (bands from the
      // bottom of the page come first).
      {"band at row 512 sent first", [](RenderDevice* d) { d->bandOrigin.y = 512, d->bandStripsSent = 0; },
       "\x1B*p60x512Y\x1B*r512t4960s1A"},
      {"last band sent before the first", [](RenderDevice* d) { d->bandOrigin.y = 0, d->bandStripsSent = 64; },
       "\x1B*p60x0Y\x1B*r512t4960s1A"},
      {"turned page, band at column 512", [](RenderDevice* d) { d->pageRotated = 1, d->bandOrigin.x = 512; },
       "\x1B*p572x0Y\x1B*r512t4960s1A"},
      {"N-up sheet margin", [](RenderDevice* d) { d->nupFlags = 1; }, "\x1B*p68x8Y\x1B*r512t4960s1A"},
      {"user-sized paper centred", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 256, d->longPaperAdjust[0] = 150; },
       "\x1B*p210x0Y\x1B*r512t4960s1A"},
      {"user-sized feed, one dot of adjustment",
       [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 263, d->longPaperAdjust[0] = 1; },
       "\x1B*p61x0Y\x1B*r512t4960s1A"},
      {"divided before it is halved",
       [](RenderDevice* d) {
         d->devmode.Public.dmPaperSize = 264, d->devmode.Public.dmYResolution = 300, d->longPaperAdjust[0] = 1;
       },
       "\x1B*p60x0Y\x1B*r512t4960s1A"},
      {"other papers are not centred", [](RenderDevice* d) { d->longPaperAdjust[0] = 150; },
       "\x1B*p60x0Y\x1B*r512t4960s1A"},
      // A position left of the page is written as 0 rather than wrapped to 16 bits.
      {"wider user paper", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 256, d->longPaperAdjust[0] = -300; },
       "\x1B*p0x0Y\x1B*r512t4960s1A"},
      // Far down a long paper the position is written whole.
      {"long paper", [](RenderDevice* d) { d->bandOrigin.y = 72000; }, "\x1B*p60x72000Y\x1B*r512t4960s1A"},
      {"band size", [](RenderDevice* d) { d->bandWidth = 7016, d->bandHeight = 64; }, "\x1B*p60x0Y\x1B*r64t7016s1A"},
  };
  for (const auto& c : cases) {
    TestDevice device;
    RenderDevice* d = device.get();
    d->devmode = device_->devmode;
    d->resolution = 600;
    d->printOffsetX = 60;
    d->printOffsetY = 45;  // the raster page side takes only the x offset
    d->bandWidth = 4960;
    d->bandHeight = 512;
    d->pageCount = 1;
    ASSERT_TRUE(AllocRasterBlock(d, kRasterBlockRasterSize));
    c.set(d);
    EXPECT_TRUE(StartRasterBand(d)) << c.what;
    EXPECT_EQ(device.Output(), c.bytes) << c.what;
    EXPECT_TRUE(BlockIsEmptyAndZeroed(d)) << c.what;
  }
}

TEST_F(RasterFramingTest, PageEndAndJobEnd) {
  RenderDevice* d = device_.get();
  ASSERT_TRUE(EndRasterPage(d));
  EXPECT_EQ(device_.Take(), "\x1B*r0C\x1B*v0O\f");
  EXPECT_TRUE(BlockIsEmptyAndZeroed(d));
  ASSERT_TRUE(EndRasterJob(d));
  // Nothing between the printer reset, the universal exit, the end-of-job line and the exit.
  EXPECT_EQ(device_.Take(), "\x1B" "E\x1B%-12345X@PJL EOJ NAME = \"End \"\n\x1B%-12345X");
  EXPECT_TRUE(BlockIsEmptyAndZeroed(d));
}

// The printer reset goes into the stream at once, past whatever the block holds.
TEST_F(RasterFramingTest, PrinterResetGoesStraightIntoTheStream) {
  RenderDevice* d = device_.get();
  ASSERT_TRUE(AppendRasterText(d, "rows", 4));
  EXPECT_TRUE(SendPrinterReset(d));
  EXPECT_EQ(device_.Take(), kPrinterReset);
  EXPECT_EQ(Held(d), "rows");

  // It travels through the 4096-byte buffer, which is sent when it fills.
  ASSERT_TRUE(FlushSpoolBuffer(d));
  FillStream(4095);
  EXPECT_TRUE(SendPrinterReset(d));
  EXPECT_EQ(device_.WriteSizes(), (std::vector<DWORD>{2, 4096}));
  EXPECT_EQ(d->spoolBuffer.count, 1u);

  FillStream(4094);
  gdium_test::Recorder().failCall = 2;  // the next send fails
  EXPECT_FALSE(SendPrinterReset(d));
  EXPECT_NE(d->jobFlags & kJobWriteFailed, 0u);
}

// A write that fails leaves the block as it was, marks the job and gives 0; the colour set-up of
// a failed job start is not sent.
TEST_F(RasterFramingTest, FailedWriteKeepsTheBlockAndReturnsZero) {
  const struct {
    const char* what;
    BOOL (*writer)(RenderDevice*);
    std::string held;
  } cases[] = {
      {"job start", StartRasterJob, Header({}) + kPrinterReset + "\x1B*r0F\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S"},
      {"page start", StartRasterPage, "\x1B&u600D\x1B*t600R"},
      {"band start", StartRasterBand, "\x1B*p0x0Y\x1B*r512t4960s1A"},
      {"page end", EndRasterPage, "\x1B*r0C\x1B*v0O\f"},
      {"job end", EndRasterJob, kJobEnd},
  };
  for (const auto& c : cases) {
    TestDevice device;
    RenderDevice* d = device.get();
    d->devmode = device_->devmode;
    d->copyCount = 1;
    d->bandWidth = 4960;
    d->bandHeight = 512;
    d->pageCount = 1;
    ASSERT_TRUE(AllocRasterBlock(d, kRasterBlockRasterSize));
    std::string filler(4090, 'p');  // the block's text fills the buffer and makes it go out
    DWORD written = 0;
    ASSERT_TRUE(WriteSpoolData(d, filler.data(), 4090, &written));
    gdium_test::Recorder().failCall = 0;
    EXPECT_FALSE(c.writer(d)) << c.what;
    EXPECT_NE(d->jobFlags & kJobWriteFailed, 0u) << c.what;
    EXPECT_EQ(Held(d), c.held) << c.what;
    EXPECT_EQ(device.Sent(), "") << c.what;
    EXPECT_EQ(device.Output().find(kEsc + "*r-3U"), std::string::npos) << c.what;
    // The job stays failed: the spooler would take data again, the writer still gives 0.
    gdium_test::Recorder().failCall = -1;
    EXPECT_FALSE(c.writer(d)) << c.what;
    EXPECT_EQ(device.WriteSizes().size(), 1u) << c.what;
  }
}

// The block goes out whole but the colour set-up behind it fails: the job start reports it.
TEST_F(RasterFramingTest, FailedColourSetUpFailsTheJobStart) {
  RenderDevice* d = device_.get();
  const DWORD blockLength =
      static_cast<DWORD>((Header({}) + kPrinterReset + "\x1B*r0F\x1B&l1X\x1B&l0O\x1B&l7H\x1B&l26a4d1e68F\x1B&l0S").size());
  FillStream(kSpoolBufferSize - blockLength - 10);  // room for the block and 9 bytes more
  gdium_test::Recorder().failCall = 0;
  EXPECT_FALSE(StartRasterJob(d));
  EXPECT_NE(d->jobFlags & kJobWriteFailed, 0u);
  EXPECT_TRUE(BlockIsEmptyAndZeroed(d)) << "the block itself was written";
}

TEST_F(RasterFramingTest, DeviceWithoutABlockWritesNothing) {
  RenderDevice* d = device_.get();
  FreeRasterBlock(d);
  EXPECT_EQ(BuildRasterJobHeader(d), 0);
  EXPECT_FALSE(StartRasterJob(d));
  EXPECT_FALSE(StartRasterPage(d));
  EXPECT_FALSE(StartRasterBand(d));
  EXPECT_FALSE(EndRasterPage(d));
  EXPECT_FALSE(EndRasterJob(d));
  EXPECT_EQ(device_.Output(), "");
  EXPECT_FALSE(StartRasterJob(nullptr));
  EXPECT_FALSE(SendPrinterReset(nullptr));
}

// EndDoc writes the job end only when the job's header went out, then sends the stream.
TEST_F(RasterFramingTest, EndDocWritesTheJobEndAfterTheHeader) {
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(device_.get());
  RenderDevice* d = device_.get();
  d->jobFlags |= kJobDocumentOpen | kJobHeaderSent;
  ASSERT_TRUE(RasterEndDoc(&surface, 0));
  EXPECT_EQ(device_.Sent(), kJobEnd);
  EXPECT_EQ(d->jobFlags & (kJobDocumentOpen | kJobHeaderSent), 0u);

  TestDevice other;
  surface.dhpdev = reinterpret_cast<DHPDEV>(other.get());
  ASSERT_TRUE(AllocRasterBlock(other.get(), kRasterBlockRasterSize));
  other->jobFlags |= kJobDocumentOpen;
  ASSERT_TRUE(RasterEndDoc(&surface, 0));
  EXPECT_EQ(other.Sent(), "");

  TestDevice failed;
  surface.dhpdev = reinterpret_cast<DHPDEV>(failed.get());
  ASSERT_TRUE(AllocRasterBlock(failed.get(), kRasterBlockRasterSize));
  failed->jobFlags |= kJobDocumentOpen | kJobHeaderSent | kJobWriteFailed;
  EXPECT_FALSE(RasterEndDoc(&surface, 0));
  EXPECT_EQ(failed.Output(), "");
}

// An aborted job gets the printer reset instead of its band.
TEST_F(RasterFramingTest, AbortWritesThePrinterReset) {
  HDEV hdev = platform::engine::CreateDevice(reinterpret_cast<DHPDEV>(device_.get()));
  SIZEL size{64, 16};
  HSURF band = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  ASSERT_NE(band, nullptr);
  ASSERT_TRUE(EngAssociateSurface(band, hdev, 0));
  SURFOBJ* so = EngLockSurface(band);
  ASSERT_NE(so, nullptr);
  RenderDevice* d = device_.get();
  d->lockedSurface = so;

  EXPECT_TRUE(CheckAbortAndSendBand(d));
  EXPECT_EQ(device_.Take(), "");
  ASSERT_TRUE(platform::engine::SetJobAborted(hdev, true));
  EXPECT_FALSE(CheckAbortAndSendBand(d));
  EXPECT_EQ(device_.Take(), kPrinterReset);

  d->lockedSurface = nullptr;
  EngUnlockSurface(so);
  EngDeleteSurface(band);
  platform::engine::DeleteDevice(hdev);
}

}  // namespace
