// Printer device contexts driving a fake printer driver (tests/platform/fixtures/fake_ddi_*): the
// order of the DDI calls and document events of a whole job, ResetDCW, the banding loop, escapes,
// device capabilities, and the failure paths, each checked against the shared call log. The job
// bytes the fake driver writes go through the spooler into a real output file.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fake_ddi_record.h"
#include "gdi/ddi_driver.h"
#include "gdi/printer_dc.h"
#include "kernel/handles.h"
#include "spooler/spooler.h"
#include "support/test_machine.h"

namespace {

using platform::HandleKind;
using testing_support::TestMachine;

constexpr char kDriverFolderHost[] = "Windows/System32/spool/drivers/x64/3";
constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
constexpr char16_t kPrinter[] = u"KFake Printer";       // with document events
constexpr char16_t kQuietPrinter[] = u"KFake Quiet";    // its interface library has none
constexpr char16_t kOutput[] = u"C:\\job.prn";

// The first word of a log line, without the "Event" prefix of the document events:
// "Event STARTPAGE" gives "STARTPAGE", "DrvStartPage pdev=1" gives "DrvStartPage".
std::string Name(const std::string& line) {
  std::string rest = line.rfind("Event ", 0) == 0 ? line.substr(6) : line;
  return rest.substr(0, rest.find(' '));
}

std::vector<std::string> Names(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const auto& line : lines) names.push_back(Name(line));
  return names;
}

size_t Count(const std::vector<std::string>& lines, const std::string& name) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return Name(l) == name; });
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The number after "key=" in a line, or -1.
long Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=");
  return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 1));
}

const std::string* FirstLine(const std::vector<std::string>& lines, const std::string& name) {
  for (const auto& l : lines)
    if (Name(l) == name) return &l;
  return nullptr;
}

DEVMODEW Devmode(SHORT orientation) {
  DEVMODEW dm{};
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION;
  dm.dmOrientation = orientation;
  return dm;
}

class PrinterDcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KFakeReset();
    const std::string folder = machine_.host(kDriverFolderHost);
    std::filesystem::create_directories(folder);
    for (const char* lib : {"KFAKEUM.DLL", "KFAKEUI.DLL", "KFAKEUI0.DLL"})
      std::filesystem::copy_file(std::string(KFAKE_FIXTURE_DIR) + "/" + lib, folder + "/" + lib,
                                 std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(TestMachine::WriteFile(folder + "/KFAKE.DAT", "fake printer description\r\n"));
    Install(kPrinter, u"KFake Driver", u"KFAKEUM.DLL", u"KFAKEUI.DLL");
    Install(kQuietPrinter, u"KFake Quiet Driver", u"KFAKEUM.DLL", u"KFAKEUI0.DLL");
    dcs_ = platform::OpenHandleCount(platform::gdi::kDeviceContextKind);
    devices_ = platform::OpenHandleCount(HandleKind::kEngineDevice);
    surfaces_ = platform::OpenHandleCount(HandleKind::kEngineSurface);
    printers_ = platform::OpenHandleCount(HandleKind::kPrinter);
  }

  void Install(const char16_t* printer, const char16_t* driver, const char16_t* graphics, const char16_t* ui) {
    platform::spooler::PrinterInstall install;
    install.printerName = printer;
    install.driverName = driver;
    install.driverFile = graphics;
    install.configFile = ui;
    install.dataFile = u"KFAKE.DAT";
    ASSERT_EQ(platform::spooler::InstallPrinter(install), static_cast<DWORD>(ERROR_SUCCESS));
  }

  // Nothing of a DC outlives it: no DC, engine device, surface or printer handle, no held driver.
  void ExpectNothingLeft() {
    EXPECT_EQ(platform::OpenHandleCount(platform::gdi::kDeviceContextKind), dcs_);
    EXPECT_EQ(platform::OpenHandleCount(HandleKind::kEngineDevice), devices_);
    EXPECT_EQ(platform::OpenHandleCount(HandleKind::kEngineSurface), surfaces_);
    EXPECT_EQ(platform::OpenHandleCount(HandleKind::kPrinter), printers_);
    EXPECT_EQ(platform::gdi::LoadedDriverCount(), 0u);
    EXPECT_EQ(GetModuleHandleW((std::u16string(kDriverFolder) + u"KFAKEUM.DLL").c_str()), nullptr);
  }

  std::string Output() const { return TestMachine::ReadFile(machine_.host("job.prn")); }

  // A whole job of `pages` blank pages; the job id, or 0 when a step failed.
  int PrintPages(HDC dc, const char16_t* name, int pages) {
    DOCINFOW info{sizeof info, name, kOutput, nullptr, 0};
    const int job = StartDocW(dc, &info);
    if (job <= 0) return 0;
    for (int i = 0; i < pages; ++i)
      if (StartPage(dc) <= 0 || EndPage(dc) <= 0) return 0;
    return EndDoc(dc) > 0 ? job : 0;
  }

  TestMachine machine_;
  size_t dcs_ = 0, devices_ = 0, surfaces_ = 0, printers_ = 0;
};

TEST_F(PrinterDcTest, TwoPageJobFollowsTheWindowsOrder) {
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const int job = PrintPages(dc, u"Two pages", 2);
  ASSERT_GT(job, 0);
  ASSERT_TRUE(DeleteDC(dc));

  const std::vector<std::string> expected = {
      "QUERYFILTER",  "CREATEDCPRE", "DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV",
      "DrvEnableSurface", "CREATEDCPOST", "STARTDOCPRE",  "DrvStartDoc",   "STARTDOCPOST",
      "STARTPAGE",    "DrvStartPage", "ENDPAGE",        "DrvSendPage",   "STARTPAGE",
      "DrvStartPage", "ENDPAGE",     "DrvSendPage",     "ENDDOCPRE",     "DrvEndDoc",
      "ENDDOCPOST",   "DELETEDC",    "DrvDisableSurface", "DrvDisablePDEV", "DrvDisableDriver"};
  const auto log = KFakeLog();
  EXPECT_EQ(Names(log), expected);

  // What each call was given.
  EXPECT_TRUE(Has(log, "DrvEnableDriver version=0x30100 size=16"));
  const std::string* enable = FirstLine(log, "DrvEnablePDEV");
  ASSERT_NE(enable, nullptr);
  EXPECT_NE(enable->find("device=KFake Printer patterns=6 caps=320 devinfo=312 hdev=1 printer=1"),
            std::string::npos)
      << *enable;
  EXPECT_TRUE(Has(log, "DrvCompletePDEV pdev=" + std::to_string(Field(*enable, "pdev")) + " same-hdev=1"));
  EXPECT_TRUE(Has(log, "Event CREATEDCPRE hdc=0 device=KFake Printer devmode=0"));
  EXPECT_TRUE(Has(log, "Event CREATEDCPOST hdc=1 answer=none"));
  EXPECT_TRUE(Has(log, "Event STARTDOCPRE doc=Two pages"));
  EXPECT_TRUE(Has(log, "name=Two pages job=" + std::to_string(job) + " continued=0"));
  EXPECT_TRUE(Has(log, "Event STARTDOCPOST job=" + std::to_string(job)));
  EXPECT_TRUE(Has(log, "DrvEndDoc pdev=" + std::to_string(Field(*enable, "pdev")) + " fl=0"));

  EXPECT_EQ(Output(), "<START Two pages job=" + std::to_string(job) + ">\n<PAGE 1>\n<PAGE 2>\n<END>\n");
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, WithoutDocumentEventsTheJobStillRuns) {
  HDC dc = CreateDCW(nullptr, kQuietPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const int job = PrintPages(dc, u"Quiet", 1);
  ASSERT_GT(job, 0);
  ASSERT_TRUE(DeleteDC(dc));
  const auto log = KFakeLog();
  EXPECT_FALSE(Has(log, "Event "));
  EXPECT_EQ(Names(log), (std::vector<std::string>{"DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV",
                                                   "DrvEnableSurface", "DrvStartDoc", "DrvStartPage",
                                                   "DrvSendPage", "DrvEndDoc", "DrvDisableSurface",
                                                   "DrvDisablePDEV", "DrvDisableDriver"}));
  EXPECT_EQ(Output(), "<START Quiet job=" + std::to_string(job) + ">\n<PAGE 1>\n<END>\n");
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, TheEventFilterLimitsTheEventsSent) {
  KFakeSet("event.filter", 1);
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(PrintPages(dc, u"Filtered", 1), 0);
  ASSERT_TRUE(DeleteDC(dc));
  std::vector<std::string> events;
  for (const auto& line : KFakeLog())
    if (line.rfind("Event ", 0) == 0) events.push_back(Name(line));
  EXPECT_EQ(events, (std::vector<std::string>{"QUERYFILTER", "STARTPAGE", "ENDPAGE"}));
}

TEST_F(PrinterDcTest, TheInterfaceLibraryMayReplaceTheDeviceModeAndTheDocumentName) {
  KFakeSet("event.landscape", 1);
  KFakeSet("event.rename", 1);
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // The driver was enabled with the device mode of CREATEDCPRE, which CREATEDCPOST sees again.
  auto log = KFakeLog();
  EXPECT_TRUE(Has(log, "orientation=2 device=KFake Printer"));
  EXPECT_TRUE(Has(log, "Event CREATEDCPOST hdc=1 answer=ours"));
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1169);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 827);

  // The spooler job and the driver take the document name as STARTDOCPRE left it; the caller's
  // DOCINFOW has its own name back afterwards.
  const char16_t* name = u"Original";
  DOCINFOW info{sizeof info, name, kOutput, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  EXPECT_EQ(info.lpszDocName, name);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_TRUE(DeleteDC(dc));
  log = KFakeLog();
  EXPECT_TRUE(Has(log, "Event STARTDOCPRE doc=Original"));
  EXPECT_TRUE(Has(log, "name=Renamed by events job="));
  EXPECT_EQ(Output().substr(0, 26), "<START Renamed by events j");
}

TEST_F(PrinterDcTest, ResetDCBetweenPagesHandsTheJobToANewDevice) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof info, u"Reset", kOutput, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  // Not while a page is open: nothing reaches the driver.
  const DEVMODEW landscape = Devmode(DMORIENT_LANDSCAPE);
  const size_t before = KFakeLineCount();
  EXPECT_EQ(ResetDCW(dc, &landscape), nullptr);
  EXPECT_EQ(KFakeLineCount(), before);
  ASSERT_GT(EndPage(dc), 0);

  KFakeReset();
  ASSERT_EQ(ResetDCW(dc, &landscape), dc);
  const auto log = KFakeLog();
  ASSERT_EQ(Names(log), (std::vector<std::string>{"RESETDCPRE", "DrvEnablePDEV", "DrvCompletePDEV",
                                                   "DrvResetPDEV", "DrvEnableSurface", "DrvDisableSurface",
                                                   "DrvDisablePDEV", "DrvStartDoc", "RESETDCPOST"}));
  EXPECT_TRUE(Has(log, "Event RESETDCPRE hdc=1 orientation=2"));
  const long fresh = Field(log[1], "pdev");
  const long old = Field(log[3], "old");
  EXPECT_EQ(Field(log[1], "orientation"), 2);
  EXPECT_EQ(Field(log[3], "new"), fresh);
  EXPECT_EQ(Field(log[4], "pdev"), fresh);
  EXPECT_EQ(Field(log[5], "pdev"), old);
  EXPECT_EQ(Field(log[6], "pdev"), old);
  // The new device continues the same document of the same job.
  EXPECT_NE(log[7].find("pdev=" + std::to_string(fresh) + " name=Reset job=" + std::to_string(job) + " continued=1"),
            std::string::npos)
      << log[7];
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1169);

  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(Has(KFakeLog(), "DrvSendPage pdev=" + std::to_string(fresh)));
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(Output(), "<START Reset job=" + std::to_string(job) + ">\n<PAGE 1>\n<PAGE 2>\n<END>\n");
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, AFailedResetKeepsTheOldDevice) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const long first = Field(*FirstLine(KFakeLog(), "DrvEnablePDEV"), "pdev");
  const DEVMODEW landscape = Devmode(DMORIENT_LANDSCAPE);
  for (const char* failing : {"fail.DrvResetPDEV", "fail.DrvEnableSurface", "fail.DrvEnablePDEV"}) {
    SCOPED_TRACE(failing);
    KFakeReset();
    KFakeSet(failing, 1);
    EXPECT_EQ(ResetDCW(dc, &landscape), nullptr);
    const auto log = KFakeLog();
    // The pair of events stays balanced, and a new device that was enabled is disabled again.
    EXPECT_EQ(Count(log, "RESETDCPRE"), 1u);
    EXPECT_EQ(Count(log, "RESETDCPOST"), 1u);
    const size_t refused = std::string(failing) == "fail.DrvEnablePDEV" ? 1 : 0;
    EXPECT_EQ(Count(log, "DrvEnablePDEV"), Count(log, "DrvDisablePDEV") + refused);
    EXPECT_FALSE(Has(log, "DrvDisablePDEV pdev=" + std::to_string(first)));
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 827);
  }
  KFakeReset();
  ASSERT_GT(PrintPages(dc, u"After", 1), 0);
  EXPECT_TRUE(Has(KFakeLog(), "DrvSendPage pdev=" + std::to_string(first)));
  ASSERT_TRUE(DeleteDC(dc));
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, ABandingSurfaceIsSentBandByBand) {
  KFakeSet("banding", 4);
  HDC dc = CreateDCW(nullptr, kQuietPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  const int job = PrintPages(dc, u"Bands", 2);
  ASSERT_GT(job, 0);
  ASSERT_TRUE(DeleteDC(dc));
  const auto log = KFakeLog();
  // Each page: the band loop instead of DrvSendPage, four bands of 293 rows down the 1169 rows.
  EXPECT_EQ(Count(log, "DrvSendPage"), 0u);
  EXPECT_EQ(Count(log, "DrvStartBanding"), 2u);
  EXPECT_EQ(Count(log, "DrvNextBand"), 8u);
  std::vector<long> sent;
  for (const auto& line : log)
    if (Name(line) == "DrvNextBand") sent.push_back(Field(line, "sent"));
  EXPECT_EQ(sent, (std::vector<long>{0, 293, 586, 879, 0, 293, 586, 879}));
  EXPECT_TRUE(Has(log, "DrvStartBanding pdev=" + std::to_string(Field(*FirstLine(log, "DrvEnablePDEV"), "pdev")) +
                           " band=827x293"));
  EXPECT_EQ(Output(), "<START Bands job=" + std::to_string(job) + ">\n<PAGE 1 bands 4>\n<PAGE 2 bands 4>\n<END>\n");
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, ABandLoopThatNeverEndsIsStopped) {
  KFakeSet("banding", 4);
  KFakeSet("endless", 1);
  HDC dc = CreateDCW(nullptr, kQuietPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof info, u"Endless", kOutput, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  const size_t bands = Count(KFakeLog(), "DrvNextBand");
  EXPECT_GT(bands, 4u);
  EXPECT_LT(bands, 100u);
  // The document is still open: the application gives it up.
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_TRUE(Has(KFakeLog(), " fl=1"));
  ASSERT_TRUE(DeleteDC(dc));
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, ExtEscapePassesEscapesToTheDriver) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  KFakeReset();
  struct Query {
    WORD escape;
    int supported;
  };
  for (const Query& q : {Query{QUERYESCSUPPORT, 1}, Query{10000, 1}, Query{11000, 1}, Query{11202, 1},
                         Query{9999, 0}, Query{11203, 0}}) {
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, sizeof q.escape, reinterpret_cast<LPCSTR>(&q.escape), 0, nullptr),
              q.supported)
        << q.escape;
  }
  // A private escape arrives with its input and output buffers as given; the document event
  // sees it first.
  KFakeReset();
  char reply[8] = {};
  EXPECT_EQ(ExtEscape(dc, 11024, 4, "abc", sizeof reply, reply), 11024 - 9999);
  EXPECT_STREQ(reply, "abc");
  EXPECT_EQ(KFakeLog(), (std::vector<std::string>{"Event ESCAPE escape=11024 in=4 out=8",
                                                   "DrvEscape pdev=" +
                                                       std::to_string(Field(KFakeLog()[1], "pdev")) +
                                                       " escape=11024 in=4 out=8"}));

  // Bad counts never reach the driver.
  KFakeReset();
  EXPECT_EQ(ExtEscape(dc, 11024, -1, "abc", 0, nullptr), -1);
  EXPECT_EQ(ExtEscape(dc, 11024, 4, nullptr, 0, nullptr), -1);
  EXPECT_EQ(ExtEscape(dc, 11024, 0, nullptr, 4, nullptr), -1);
  EXPECT_EQ(KFakeLineCount(), 0u);
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), -1);
}

TEST_F(PrinterDcTest, EscapeAnswersThePageGeometryItself) {
  HDC dc = CreateDCW(nullptr, kQuietPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  KFakeReset();
  POINT p{};
  EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &p), 1);
  EXPECT_EQ(p.x, 827);
  EXPECT_EQ(p.y, 1169);
  EXPECT_EQ(Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &p), 1);
  EXPECT_EQ(p.x, 17);
  EXPECT_EQ(p.y, 17);
  const WORD asked = GETPHYSPAGESIZE;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr), 1);
  EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, nullptr), -1);
  EXPECT_EQ(KFakeLineCount(), 0u);

  // Other escapes go to the driver without an output buffer, since Escape has no size for it.
  char reply[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(Escape(dc, 11024, 4, "abc", reply), 11024 - 9999);
  EXPECT_EQ(reply[0], 'x');
  EXPECT_TRUE(Has(KFakeLog(), "escape=11024 in=4 out=0"));
  // SETCOPYCOUNT has an output of known size: the copy count in effect.
  DWORD copies = 3, inEffect = 0;
  EXPECT_EQ(Escape(dc, SETCOPYCOUNT, sizeof copies, reinterpret_cast<LPCSTR>(&copies), &inEffect), 1);
  EXPECT_EQ(inEffect, 3u);
  ASSERT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDcTest, JobDataEscapesFromTheStartPageEventReachTheDriverFirst) {
  KFakeSet("event.startpage.escape", 11000);
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof info, u"Job data", kOutput, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  KFakeReset();
  KFakeSet("event.startpage.escape", 11000);
  ASSERT_GT(StartPage(dc), 0);
  const auto log = KFakeLog();
  ASSERT_EQ(Names(log), (std::vector<std::string>{"STARTPAGE", "ESCAPE", "DrvEscape", "STARTPAGE", "DrvStartPage"}));
  EXPECT_EQ(log[3], "Event STARTPAGE sent escape=11000 answer=1001 reply=JOB!");
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDcTest, DeviceCapabilitiesComeFromTheDriversGdiInfo) {
  HDC dc = CreateDCW(nullptr, kQuietPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  struct Cap {
    int index;
    int value;
  };
  // The fake: A4 at 100 dpi with a 17-pixel margin; its width in micrometres, its height in mm.
  for (const Cap& c : {Cap{TECHNOLOGY, DT_RASPRINTER}, Cap{DRIVERVERSION, 0x500}, Cap{HORZRES, 793},
                       Cap{VERTRES, 1135}, Cap{HORZSIZE, 201}, Cap{VERTSIZE, 288}, Cap{LOGPIXELSX, 100},
                       Cap{LOGPIXELSY, 100}, Cap{PHYSICALWIDTH, 827}, Cap{PHYSICALHEIGHT, 1169},
                       Cap{PHYSICALOFFSETX, 17}, Cap{PHYSICALOFFSETY, 17}, Cap{BITSPIXEL, 24}, Cap{PLANES, 1},
                       Cap{NUMCOLORS, 8}, Cap{NUMFONTS, 3}, Cap{RASTERCAPS, RC_BITBLT | RC_STRETCHBLT},
                       Cap{TEXTCAPS, TC_OP_CHARACTER}, Cap{ASPECTXY, 141}, Cap{CLIPCAPS, CP_RECTANGLE},
                       Cap{SCALINGFACTORX, 0}, Cap{12345, 0}}) {
    EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << "index " << c.index;
  }
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
  EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
}

// Each way a DC can fail to come into being leaves nothing behind: no handle, no held or loaded
// driver, and the document events stay paired.
TEST_F(PrinterDcTest, FailedCreationLeavesNothingBehind) {
  struct Case {
    const char* setting;
    std::vector<std::string> called;      // names that must appear in the log
    std::vector<std::string> notCalled;   // names that must not
    bool postEvent;                       // CREATEDCPOST with a NULL hdc follows
  };
  const Case cases[] = {
      {"fail.DrvEnablePDEV", {"DrvEnableDriver", "DrvEnablePDEV", "DrvDisableDriver"},
       {"DrvCompletePDEV", "DrvEnableSurface"}, true},
      {"fail.DrvEnableSurface", {"DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", "DrvDisablePDEV",
                                 "DrvDisableDriver"}, {"DrvDisableSurface"}, true},
      {"fail.DrvEnableDriver", {"DrvEnableDriver"}, {"DrvEnablePDEV", "DrvDisableDriver"}, true},
      {"kernelmode", {}, {"DrvEnableDriver"}, true},
      {"event.fail.1", {"CREATEDCPRE"}, {"DrvEnableDriver", "CREATEDCPOST"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    KFakeReset();
    KFakeSet(c.setting, 1);
    EXPECT_EQ(CreateDCW(nullptr, kPrinter, nullptr, nullptr), nullptr);
    const auto log = KFakeLog();
    for (const auto& name : c.called) EXPECT_GE(Count(log, name), 1u) << name;
    for (const auto& name : c.notCalled) EXPECT_EQ(Count(log, name), 0u) << name;
    EXPECT_EQ(Has(log, "Event CREATEDCPOST hdc=0"), c.postEvent);
    EXPECT_EQ(Count(log, "DrvEnablePDEV") - Count(log, "DrvDisablePDEV"), c.setting == std::string("fail.DrvEnablePDEV") ? 1u : 0u);
    EXPECT_EQ(Count(log, "DrvEnableDriver"), Count(log, "DrvDisableDriver") + (c.setting == std::string("fail.DrvEnableDriver") ? 1u : 0u));
    ExpectNothingLeft();
  }
}

TEST_F(PrinterDcTest, CreationRefusesWhatIsNotAPrinterDriver) {
  EXPECT_EQ(CreateDCW(nullptr, u"No Such Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDCW(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A device mode whose size fields no device mode can have.
  DEVMODEW bad = Devmode(DMORIENT_PORTRAIT);
  bad.dmSize = 3;
  EXPECT_EQ(CreateDCW(nullptr, kPrinter, nullptr, &bad), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A "graphics library" without DrvEnableDriver.
  Install(u"KFake Broken", u"KFake Broken Driver", u"KFAKEUI.DLL", u"KFAKEUI0.DLL");
  EXPECT_EQ(CreateDCW(nullptr, u"KFake Broken", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(KFakeLineCount(), 0u);
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, ADocumentThatCannotStartIsGivenUp) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  KFakeReset();
  KFakeSet("fail.DrvStartDoc", 1);
  DOCINFOW info{sizeof info, u"Refused", kOutput, nullptr, 0};
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
  EXPECT_EQ(Names(KFakeLog()), (std::vector<std::string>{"STARTDOCPRE", "DrvStartDoc", "ABORTDOC"}));
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(Output().find("<START"), std::string::npos);

  // The DC is still good for the next document.
  KFakeReset();
  const int job = PrintPages(dc, u"Accepted", 1);
  ASSERT_GT(job, 0);
  EXPECT_EQ(Output(), "<START Accepted job=" + std::to_string(job) + ">\n<PAGE 1>\n<END>\n");

  // STARTDOCPRE may refuse the document: no spooler job, no driver call.
  KFakeReset();
  KFakeSet("event.fail.5", 1);
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
  EXPECT_EQ(Names(KFakeLog()), (std::vector<std::string>{"STARTDOCPRE"}));
  ASSERT_TRUE(DeleteDC(dc));
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, PageAndDocumentFailuresAreReported) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof info, u"Failing", kOutput, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  // Calls out of order fail without reaching the driver.
  KFakeReset();
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
  EXPECT_EQ(KFakeLineCount(), 0u);

  KFakeSet("fail.DrvSendPage", 1);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  // A failed end of the document is a failure, and the job is closed all the same.
  KFakeReset();
  KFakeSet("fail.DrvEndDoc", 1);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_EQ(Names(KFakeLog()), (std::vector<std::string>{"ENDDOCPRE", "DrvEndDoc", "ENDDOCPOST"}));
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  ASSERT_TRUE(DeleteDC(dc));
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, AJobCancelledInTheQueueIsSeenByTheDriver) {
  HDC dc = CreateDCW(nullptr, kQuietPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof info, u"Cancelled in the queue", kOutput, nullptr, 0};
  const int job = StartDocW(dc, &info);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_TRUE(Has(KFakeLog(), " abort=0"));

  // Someone deletes the job from the queue while the second page is drawn.
  ASSERT_GT(StartPage(dc), 0);
  HANDLE queue = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kQuietPrinter), &queue, nullptr));
  ASSERT_TRUE(SetJobW(queue, static_cast<DWORD>(job), 0, nullptr, JOB_CONTROL_DELETE));
  ClosePrinter(queue);
  KFakeReset();
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_TRUE(Has(KFakeLog(), "DrvSendPage"));
  EXPECT_TRUE(Has(KFakeLog(), " abort=1"));
  EXPECT_GT(AbortDoc(dc), 0);
  ASSERT_TRUE(DeleteDC(dc));
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, AnAbortFromInsideTheStartPageEventEndsTheDocument) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof info, u"Cancelled", kOutput, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  KFakeReset();
  KFakeSet("event.startpage.abort", 1);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  const auto log = KFakeLog();
  EXPECT_EQ(Names(log), (std::vector<std::string>{"STARTPAGE", "ABORTDOC", "DrvEndDoc"}));
  EXPECT_TRUE(Has(log, " fl=1"));
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  ASSERT_TRUE(DeleteDC(dc));
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, DeleteDCAbortsAnOpenDocument) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof info, u"Left open", kOutput, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  KFakeReset();
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_EQ(Names(KFakeLog()), (std::vector<std::string>{"ABORTDOC", "DrvEndDoc", "DELETEDC", "DrvDisableSurface",
                                                          "DrvDisablePDEV", "DrvDisableDriver"}));
  EXPECT_TRUE(Has(KFakeLog(), " fl=1"));
  // The handle is gone.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  ExpectNothingLeft();
}

TEST_F(PrinterDcTest, TheDriverIsEnabledOnceForAllItsDCs) {
  HDC first = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  HDC second = CreateDCW(nullptr, kQuietPrinter, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(platform::gdi::LoadedDriverCount(), 1u);
  ASSERT_TRUE(DeleteDC(first));
  EXPECT_EQ(Count(KFakeLog(), "DrvDisableDriver"), 0u);
  ASSERT_TRUE(DeleteDC(second));
  const auto log = KFakeLog();
  EXPECT_EQ(Count(log, "DrvEnableDriver"), 1u);
  EXPECT_EQ(Count(log, "DrvDisableDriver"), 1u);
  EXPECT_EQ(Name(log.back()), "DrvDisableDriver");
  ExpectNothingLeft();
}

}  // namespace
