// Underline and strike-out of text printed by the installed driver, read back from the job's
// HP-GL/2: a string with both lines, in a resident font and in a downloaded TrueType font, fills
// two separate thin rectangles, one below the baseline and one across the letters' middle, and
// nothing between them, where the glyphs stand.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "installed_devmode.h"
#include "renderer_only.h"
#include "support/hpgl_decoder.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using e2e_test::kColourPrinter;

constexpr char16_t kJobFile[] = u"C:\\lines.prn";
constexpr int kEm = 100;  // dots at 600 dpi

// A rectangle fill in plotter units, y up.
struct Fill {
  double left, bottom, right, top;
};

class TextLinesTest : public InstalledPrinthostTest {
 protected:
  e2e_test::RendererOnly rendererOnly_;

  // One page: "Hxg" in the face at a 100-dot em with its baseline at (600, 1000), underlined and
  // struck out as asked. The rectangle fills of the page, and whether the glyphs went out as
  // labels of a downloaded font or in a resident one.
  std::vector<Fill> Print(const char16_t* face, bool underline, bool strikeOut, std::string* job) {
    const DriverDevmode devmode = e2e_test::InstalledJobDevmode();
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    DOCINFOW info{sizeof info, u"lines", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    LOGFONTW lf{};
    lf.lfHeight = -kEm;
    lf.lfWeight = FW_NORMAL;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    std::u16string name(face);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    EXPECT_TRUE(ExtTextOutW(dc, 600, 1000, 0, nullptr, u"Hxg", 3, nullptr));
    SelectObject(dc, old);
    DeleteObject(font);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string path = machine_.host("lines.prn");
    *job = TestMachine::ReadFile(path);
    std::error_code ec;
    fs::remove(path, ec);
    std::vector<Fill> fills;
    for (const HpglPaint& p : PlotHpgl(DecodeHpgl(*job))) {
      if (p.kind != HpglPaint::Kind::kRect) continue;
      fills.push_back(Fill{std::min(p.corner1.x, p.corner2.x), std::min(p.corner1.y, p.corner2.y),
                           std::max(p.corner1.x, p.corner2.x), std::max(p.corner1.y, p.corner2.y)});
    }
    return fills;
  }
};

// Resident Courier and downloaded DejaVu Sans: the plain string fills nothing; each line alone
// fills one thin rectangle; both together fill the same two rectangles, apart, the strike-out
// above the underline with room for the letters between them.
TEST_F(TextLinesTest, UnderlineAndStrikeOutAreSeparateFills) {
  struct Case {
    const char* what;
    const char16_t* face;
    bool downloaded;
  };
  const Case cases[] = {{"a resident font", u"Courier", false}, {"a downloaded font", u"DejaVu Sans", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string job;
    const std::vector<Fill> none = Print(c.face, false, false, &job);
    // The route the string took: a downloaded font sends a font header.
    EXPECT_EQ(job.find("\x1b)s") != std::string::npos, c.downloaded);
    const std::vector<Fill> under = Print(c.face, true, false, &job);
    const std::vector<Fill> strike = Print(c.face, false, true, &job);
    const std::vector<Fill> both = Print(c.face, true, true, &job);
    // A downloaded font's selection leaves its typeface group open before ESC(<id>X, as the
    // printer takes it; nothing else may be broken.
    for (const std::string& shown : BrokenTokens(TokenizeStream(job)))
      if (!c.downloaded || shown.rfind("ESC(s", 0) != 0 || shown.back() != 'T') ADD_FAILURE() << shown;
    ASSERT_EQ(under.size(), none.size() + 1);
    ASSERT_EQ(strike.size(), none.size() + 1);
    ASSERT_EQ(both.size(), none.size() + 2);
    const Fill u = under.back(), s = strike.back();
    for (const Fill& f : {u, s}) {
      EXPECT_LT(f.top - f.bottom, kEm / 8.0);  // a line, not a box
      EXPECT_GT(f.right - f.left, kEm);        // across the string
    }
    // The strike-out stands above the underline, a fifth of the em and more apart: the lower
    // half of the letters lies between them and neither fill reaches it.
    EXPECT_GT(s.bottom - u.top, kEm / 5.0);
    const Fill b1 = both[both.size() - 2], b2 = both.back();
    auto same = [](const Fill& a, const Fill& b) {
      return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
    };
    EXPECT_TRUE(same(b1, u) && same(b2, s)) << b1.left << "," << b1.bottom << "," << b1.right << "," << b1.top
                                            << " / " << b2.left << "," << b2.bottom << "," << b2.right << "," << b2.top;
  }
}

}  // namespace
