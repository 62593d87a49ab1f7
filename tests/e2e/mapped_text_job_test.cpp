// Text a job draws in MM_LOMETRIC, read back from the installed driver's stream: a line at the
// logical height, origin and advances of a 300-dot em at 600 dpi prints with the same commands as
// the line drawn in device units, in a resident font and in a downloaded TrueType font.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installed_devmode.h"
#include "renderer_only.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using e2e_test::kColourPrinter;

constexpr char16_t kJobFile[] = u"C:\\mapped.prn";

struct Line {
  int mode;
  int height;
  POINT origin;
  INT dx[3];
};

class MappedTextJobTest : public InstalledPrinthostTest {
 protected:
  e2e_test::RendererOnly rendererOnly_;

  // One page with "Hig" in the face drawn as `line` says, underlined, once without and once with
  // its dx array. The job's commands past its PJL header.
  std::vector<std::string> Print(const char16_t* face, const Line& line) {
    const DriverDevmode devmode = e2e_test::InstalledJobDevmode();
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    DOCINFOW info{sizeof info, u"mapped", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    SetMapMode(dc, line.mode);
    LOGFONTW lf{};
    lf.lfHeight = line.height;
    lf.lfWeight = FW_NORMAL;
    lf.lfUnderline = TRUE;
    std::u16string name(face);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    EXPECT_TRUE(ExtTextOutW(dc, line.origin.x, line.origin.y, 0, nullptr, u"Hig", 3, nullptr));
    EXPECT_TRUE(ExtTextOutW(dc, line.origin.x, line.origin.y, 0, nullptr, u"Hig", 3, line.dx));
    SelectObject(dc, old);
    DeleteObject(font);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string path = machine_.host("mapped.prn");
    const std::string bytes = TestMachine::ReadFile(path);
    std::error_code ec;
    fs::remove(path, ec);
    std::vector<std::string> out;
    for (const StreamToken& t : TokenizeStream(bytes))
      if (t.kind != TokenKind::kPjlLine) out.push_back(RenderToken(t));
    return out;
  }
};

// 254 logical units of MM_LOMETRIC are 600 dots: a 127-unit em is 300 dots, (254, -508) is
// (600, 1200) and advances of 127 units are 300 dots.
TEST_F(MappedTextJobTest, MetricLinePrintsAsTheDeviceUnitLine) {
  const Line device{MM_TEXT, -300, {600, 1200}, {300, 300, 300}};
  const Line metric{MM_LOMETRIC, -127, {254, -508}, {127, 127, 127}};
  const Line tooBig{MM_TEXT, -127, {600, 1200}, {127, 127, 127}};
  for (const char16_t* face : {u"Courier", u"DejaVu Sans"}) {
    SCOPED_TRACE(face == std::u16string(u"Courier") ? "a resident font" : "a downloaded font");
    const std::vector<std::string> expected = Print(face, device);
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(Print(face, tooBig), expected);  // the size and advances show in the stream
    const std::vector<std::string> got = Print(face, metric);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
