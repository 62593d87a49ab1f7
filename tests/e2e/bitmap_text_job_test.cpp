// Text drawn as bitmaps in whole jobs of the installed driver: on a system whose code page no
// printer symbol set holds every string goes to the bitmap route, and so do the glyphs of a face
// of CFF outlines, which no TrueType soft font can carry. The job's raster images are read
// back from its bytes; each holds one glyph, which must have the ink of FreeType's own rendering of
// that glyph at the string's size and angle, in the text colour. A text file printed by printhost
// the same way is painted into a PNG (test-output/ of the build folder) to be looked at.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "installed_devmode.h"
#include "renderer_only.h"
#include "support/freetype_glyphs.h"
#include "support/page_png.h"
#include "support/pcl_raster_images.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/scoped_env.h"
#include "support/test_machine.h"

namespace {

using namespace testing_support;
using e2e_test::kColourPrinter;

constexpr char16_t kJobFile[] = u"C:\\job.prn";
// A Thai system: its code page 874 has no printer symbol set, so text goes to bitmaps.
constexpr char kThaiCodePage[] = "874";
// The part of the page the tests paint (dots from the top left corner).
constexpr long kPaintedWidth = 3000, kPaintedHeight = 2200;
constexpr long kA4Width = 4960;  // an A4 sheet's width at 600 dpi
// A face of CFF outlines (an OpenType font without a glyf table).
constexpr char kCffSerifFile[] = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";

class BitmapTextJobTest : public InstalledPrinthostTest {
 protected:
  e2e_test::RendererOnly rendererOnly_;

  // One page with `text` at (600, 1000), baseline aligned, in the face at an em of `em` dots turned
  // by `escapement` tenths of a degree, in `color`. Returns the job's bytes.
  std::string Print(const char16_t* face, const std::u16string& text, int em, int escapement, COLORREF color) {
    const DriverDevmode devmode = e2e_test::InstalledJobDevmode();
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &devmode.Public);
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    DOCINFOW info{sizeof info, u"bitmap text", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    LOGFONTW lf{};
    lf.lfHeight = -em;
    lf.lfWeight = FW_NORMAL;
    lf.lfEscapement = lf.lfOrientation = escapement;
    std::u16string name(face);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetTextColor(dc, color);
    EXPECT_TRUE(ExtTextOutW(dc, 600, 1000, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr));
    SelectObject(dc, old);
    DeleteObject(font);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    return TestMachine::TakeFile(machine_.host("job.prn"));
  }
};

TEST_F(BitmapTextJobTest, EachImageHoldsFreeTypesGlyph) {
  const struct {
    const char* name;
    const char16_t* face;
    const char* file;
    int escapement;
    COLORREF color;
    const char* acp;  // the system code page, NULL for the machine's own
  } cases[] = {
      {"DejaVu Sans", u"DejaVu Sans", kDejaVuSansFile, 0, RGB(0, 0, 0), kThaiCodePage},
      {"Liberation Serif in blue", u"Liberation Serif", kLiberationSerifFile, 0, RGB(0, 64, 255), kThaiCodePage},
      {"DejaVu Sans turned by 30 degrees", u"DejaVu Sans", kDejaVuSansFile, 300, RGB(200, 0, 0), kThaiCodePage},
      {"Liberation Serif upward", u"Liberation Serif", kLiberationSerifFile, 900, RGB(0, 0, 0), kThaiCodePage},
      // A face of CFF outlines cannot be downloaded as a TrueType soft font: its glyphs fall to bitmaps.
      {"CFF outlines on a code page 1252 system", u"C059", kCffSerifFile, 0, RGB(0, 128, 0), nullptr},
  };
  const std::u16string text = u"Bitmap Wg&!";
  const int em = 120;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv acp("PRINTHOST_ACP", c.acp);
    const std::string bytes = Print(c.face, text, em, c.escapement, c.color);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(BrokenTokens(TokenizeStream(bytes)).empty());
    PaintedPclPage page;
    std::string error;
    ASSERT_TRUE(PaintRasterImages(bytes, kPaintedWidth, kPaintedHeight, 600, &page, &error)) << error;
    FreeTypeFont font(c.file, em, c.escapement / 10.0);
    ASSERT_TRUE(font.ok());
    // One image per glyph with ink, in the string's order; the blank sends none.
    std::vector<FreeTypeGlyph> inked;
    for (char16_t ch : text) {
      FreeTypeGlyph g;
      ASSERT_TRUE(font.Render(font.Index(ch), &g));
      if (g.width > 0 && g.height > 0) inked.push_back(g);
    }
    ASSERT_EQ(page.images.size(), inked.size());
    for (size_t k = 0; k < inked.size(); ++k) {
      const OneBitRasterImage& image = page.images[k];
      const auto printed = InkShape(image.width, image.height, [&](long x, long y) { return image.Bit(x, y); });
      const auto wanted = InkShape(inked[k].width, inked[k].height, [&](long x, long y) { return inked[k].Bit(x, y); });
      EXPECT_EQ(printed, wanted) << "glyph " << k;
      EXPECT_EQ(image.foreground, c.color) << "glyph " << k;
      EXPECT_EQ(image.rop, 184);
      EXPECT_EQ(image.x, page.images[0].x);  // every image is the string's box
      EXPECT_EQ(image.y, page.images[0].y);
    }
    EXPECT_EQ(page.pixelsOutside, 0);
    if (c.escapement == 300) {
      EXPECT_TRUE(WritePagePng(page, "bitmap_text_job_turned.png"));
    }
  }
}

TEST_F(BitmapTextJobTest, TextFilePrintsAsBitmaps) {
  ScopedEnv acp("PRINTHOST_ACP", kThaiCodePage);
  const std::string document = scratch_ + "/letter.txt";
  const std::string text =
      "Text drawn as bitmaps\n"
      "\n"
      "Every glyph of this page went to the printer as a raster image\n"
      "of its line, in the text colour, drawn transparently.\n"
      "Quick zephyrs blow, vexing daft Jim: 0123456789 (+-*/=) {[<>]}\n";
  TestMachine::WriteFile(document, text);
  const std::string job = scratch_ + "/letter.prn";
  const HostRun run =
      RunPrinthost(machine_.root(), {"print", document, "--font", "DejaVu Sans", "--size", "14", "-o", job}, scratch_);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bytes = TestMachine::ReadFile(job);
  EXPECT_TRUE(BrokenTokens(TokenizeStream(bytes)).empty());
  PaintedPclPage page;
  std::string error;
  ASSERT_TRUE(PaintRasterImages(bytes, kA4Width, 1000, 600, &page, &error)) << error;
  long glyphs = 0;
  for (char ch : text) glyphs += (ch != ' ' && ch != '\n') ? 1 : 0;
  // One image with ink per glyph (the blanks of this size have images without any).
  long inkedImages = 0;
  for (const OneBitRasterImage& image : page.images) inkedImages += image.InkedPixels() > 0 ? 1 : 0;
  EXPECT_EQ(inkedImages, glyphs);
  EXPECT_EQ(page.pixelsOutside, 0);
  // Ink on the lines of text and nowhere above the top margin (half an inch).
  long inkAboveMargin = 0, ink = 0;
  for (long y = 0; y < page.height; ++y)
    for (long x = 0; x < page.width; ++x)
      if (page.At(x, y) != kPageWhite) (y < 250 ? inkAboveMargin : ink) += 1;
  EXPECT_EQ(inkAboveMargin, 0);
  EXPECT_GT(ink, 20000);
  EXPECT_TRUE(WritePagePng(page, "bitmap_text_job_letter.png"));
}

}  // namespace
