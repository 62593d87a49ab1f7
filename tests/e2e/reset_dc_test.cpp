// Jobs continued over ResetDCW, in-process, on a printer DC of the installed driver: CreateDCW,
// StartDocW, a page, ResetDCW with another device mode, more pages, EndDoc. GDI enables a new
// device for the new device mode, the driver's ResetPDEV hands the job over to it and the new
// device's StartDoc continues the same job. The job's bytes, read with the stream tokenizer,
// show one job: one job header, the pages set up on their own paper and orientation, a short
// PJL block with the new resolution when the resolution changed, and the trailer at the end.
// Hostile device modes given to ResetDCW in the middle of a job must leave a job that ends well
// or a reset refused cleanly.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "advapi/eventlog.h"
#include "model/devmode.h"
#include "installed_devmode.h"
#include "renderer_only.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Lines = std::vector<std::string>;
using Tokens = std::vector<StreamToken>;

using e2e_test::kColourPrinter;
using e2e_test::kDriverFolder;
constexpr char16_t kJobFile[] = u"C:\\job.prn";

// Quality codes of the colour model: -2 is its 600 dpi standard, -1 its 300 dpi draft (whose
// mode flag 0x10 names it "600" in the resolution block), -3 the 600 x 1200 mode.
constexpr SHORT kQuality600 = -2;
constexpr SHORT kQuality300 = -1;
constexpr SHORT kQuality600x1200 = -3;

bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

std::string Shown(const Tokens& tokens, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to && i < tokens.size(); ++i) out += "  " + RenderToken(tokens[i]) + "\n";
  return out;
}

bool HasLine(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += "  " + l + "\n";
  return out;
}

// Indexes of the tokens that render as `shown`.
std::vector<size_t> IndexesOf(const Tokens& tokens, const std::string& shown) {
  std::vector<size_t> at;
  for (size_t i = FindToken(tokens, shown); i != std::string::npos; i = FindToken(tokens, shown, i + 1))
    at.push_back(i);
  return at;
}

// The first kPcl token in [from, to) that Is(prefix, letter); npos when none.
size_t PclBetween(const Tokens& tokens, const char* prefix, char letter, size_t from, size_t to) {
  const size_t at = FindPcl(tokens, prefix, letter, from);
  return at < to ? at : std::string::npos;
}

// The guard's records of the renderer: a fault the DDI guard caught shows here, not as a crash.
size_t RendererEventCount() {
  size_t n = 0;
  for (const auto& record : platform::ReadEventLog())
    if (record.source == u"KELV_UM") ++n;
  return n;
}

// The job ends as every job does: the trailer's last PJL line, then the closing UEL.
void ExpectTrailerAtTheEnd(const Tokens& tokens) {
  const Lines trailer = JobTrailerLines(tokens);
  ASSERT_FALSE(trailer.empty());
  EXPECT_EQ(trailer.back(), "@PJL EOJ NAME = \"End \"");
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.back().kind, TokenKind::kUel);
}

// After every printer reset (ESC E) that a sheet follows, that sheet is set up with its page size
// and orientation before its form feed: the reset has taken the printer back to its defaults.
void ExpectEverySheetAfterAResetSetUp(const Tokens& tokens) {
  for (size_t reset : IndexesOf(tokens, "ESCE")) {
    const size_t feed = FindToken(tokens, "FF", reset);
    if (feed == std::string::npos) continue;  // the reset of the trailer
    EXPECT_NE(PclBetween(tokens, "ESC&l", 'A', reset, feed), std::string::npos)
        << "no page size between the reset and the form feed:\n" << Shown(tokens, reset, feed + 1);
    EXPECT_NE(PclBetween(tokens, "ESC&l", 'O', reset, feed), std::string::npos)
        << "no orientation between the reset and the form feed:\n" << Shown(tokens, reset, feed + 1);
  }
}

class ResetDcTest : public InstalledPrinthostTest {
 protected:
  // These jobs test the renderer alone: the job data and device modes are the test's own.
  e2e_test::RendererOnly rendererOnly_;
 protected:
  DriverDevmode JobDevmode(const std::function<void(DriverDevmode&)>& change = nullptr) {
    return e2e_test::InstalledJobDevmode(change);
  }

  // The job file's bytes, removed again.
  std::string TakeJobFile() {
    return TestMachine::TakeFile(machine_.host("job.prn"));
  }

  // A job of `pages` blank pages on `first`, reset to `second` before page `resetBefore` (counted
  // from 0). Every call must succeed. Returns the job's bytes.
  std::string Print(const DriverDevmode& first, const DriverDevmode& second, int pages = 3, int resetBefore = 1) {
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &first.Public);
    EXPECT_NE(dc, nullptr);
    if (!dc) return "";
    DOCINFOW info{sizeof info, u"reset", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    for (int page = 0; page < pages; ++page) {
      if (page == resetBefore) {
        EXPECT_EQ(ResetDCW(dc, &second.Public), dc);
      }
      EXPECT_GT(StartPage(dc), 0) << "page " << page;
      EXPECT_GT(EndPage(dc), 0) << "page " << page;
    }
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    return TakeJobFile();
  }
};

DriverDevmode* Quality(DriverDevmode& d, SHORT code) {
  d.Public.dmPrintQuality = code;
  d.Public.dmFields |= DM_PRINTQUALITY;
  return &d;
}

// A reset that keeps the resolution and changes the orientation or the paper: the job goes on in
// the same PCL job, with no second header and no printer reset. The page after the reset is set
// up again with the new orientation (and its picture frame), or with the new page size; the
// pages after it keep what is in force.
TEST_F(ResetDcTest, OrientationOrPaperChangeContinuesTheSameJob) {
  const DriverDevmode a4 = JobDevmode();
  ASSERT_EQ(a4.Public.dmPaperSize, DMPAPER_A4);
  ASSERT_EQ(a4.Public.dmOrientation, DMORIENT_PORTRAIT);
  ASSERT_EQ(a4.Public.dmDuplex, DMDUP_SIMPLEX);
  ASSERT_EQ(a4.Public.dmPrintQuality, kQuality600);
  const DriverDevmode landscape = JobDevmode([](DriverDevmode& d) {
    d.Public.dmOrientation = DMORIENT_LANDSCAPE;
    d.Public.dmFields |= DM_ORIENTATION;
  });
  const DriverDevmode letter = JobDevmode([](DriverDevmode& d) { d.Public.dmPaperSize = DMPAPER_LETTER; });

  // A4 at 600 dpi: 4760 x 6814 dots; Letter: 4900 x 6400 dots. Frames of (width + 1) x height.
  const Lines kA4Portrait = {"ESC&l0O", "ESC&l26A", "ESC&l6D", "ESC&l1E", "ESC&l68F", "ESC*c5713.2X", "ESC*c8176.8Y"};
  const Lines kA4Landscape = {"ESC&l1O", "ESC&l6D", "ESC&l1E", "ESC&l68F", "ESC*c8178.0X", "ESC*c5712.0Y"};
  const Lines kLetterPortrait = {"ESC&l0O", "ESC&l2A", "ESC&l6D", "ESC&l1E", "ESC&l64F", "ESC*c5881.2X", "ESC*c7680.0Y"};
  const Lines kA4Again = {"ESC&l0O", "ESC&l6D", "ESC&l1E", "ESC&l68F", "ESC*c5713.2X", "ESC*c8176.8Y"};
  const Lines kLetterAgain = {"ESC&l0O", "ESC&l6D", "ESC&l1E", "ESC&l64F", "ESC*c5881.2X", "ESC*c7680.0Y"};
  struct Case {
    const char* what;
    const DriverDevmode* second;
    std::vector<Lines> sheets;  // the orientation group and picture frame of each sheet
    std::string paperSize;      // PAPERSIZE of the job summary: the last device's paper
  };
  const Case cases[] = {
      {"no change", &a4, {kA4Portrait, kA4Again, kA4Again}, "9"},
      {"landscape", &landscape, {kA4Portrait, kA4Landscape, kA4Landscape}, "9"},
      {"letter", &letter, {kA4Portrait, kLetterPortrait, kLetterAgain}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tokens tokens = TokenizeStream(Print(a4, *c.second));
    EXPECT_EQ(BrokenTokens(tokens), Lines{});

    // One job header, one entry into PCL, one printer reset after it, and the trailer's.
    const Lines pjl = PjlLines(tokens);
    EXPECT_EQ(std::count_if(pjl.begin(), pjl.end(), [](const std::string& l) { return StartsWith(l, "@PJL JOB"); }), 1);
    EXPECT_EQ(std::count(pjl.begin(), pjl.end(), "@PJL ENTER LANGUAGE=PCL"), 1);
    EXPECT_EQ(std::count_if(pjl.begin(), pjl.end(),
                            [](const std::string& l) { return StartsWith(l, "@PJL SET ZURRESOLUTION="); }),
              1);
    EXPECT_EQ(CountTokens(tokens, "ESCE"), 2u);
    EXPECT_EQ(TokensOfKind(tokens, TokenKind::kUel).size(), 4u);  // header (2), trailer (2)

    // The sheets: the page set-up of each up to its picture frame, then its form feed.
    const std::vector<size_t> feeds = IndexesOf(tokens, "FF");
    ASSERT_EQ(feeds.size(), 3u);
    size_t from = FindPcl(tokens, "ESC&l", 'S');  // the end of the PCL job set-up
    ASSERT_NE(from, std::string::npos);
    for (size_t sheet = 0; sheet < 3; ++sheet) {
      const size_t orientation = PclBetween(tokens, "ESC&l", 'O', from, feeds[sheet]);
      ASSERT_NE(orientation, std::string::npos) << "sheet " << sheet + 1 << ":\n" << Shown(tokens, from, feeds[sheet]);
      const Lines& expected = c.sheets[sheet];
      ASSERT_LE(orientation + expected.size(), feeds[sheet]);
      EXPECT_EQ(RenderTokens(Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(orientation),
                                    tokens.begin() + static_cast<std::ptrdiff_t>(orientation + expected.size()))),
                expected)
          << "sheet " << sheet + 1;
      // The sheet's own scaling at 600 dpi: the page after the reset sends it again (the new
      // device's caches are forced once), the last page finds it in force.
      const size_t scale = FindToken(tokens, "HPGL:SC0,600,0,600", from);
      EXPECT_EQ(scale != std::string::npos && scale < feeds[sheet], sheet < 2) << "sheet " << sheet + 1;
      from = feeds[sheet] + 1;
    }
    ExpectTrailerAtTheEnd(tokens);
    // The job summary counts the pages of the whole job, before and after the reset.
    const Lines trailer = JobTrailerLines(tokens);
    EXPECT_TRUE(HasLine(trailer, "@PJL COMMENT PREPRINTINFO : PRINTPAGES=3")) << Joined(trailer);
    EXPECT_TRUE(HasLine(trailer, "@PJL COMMENT PREPRINTINFO : PAPERSIZE=" + c.paperSize)) << Joined(trailer);
  }
}

// A reset to another quality: after the sheet of the old resolution, a short PJL block names the
// new resolution and enters PCL again; the printer is reset and the PCL job is set up at the new
// dpi; the next sheet is set up at that dpi with its page size and orientation again (the printer
// reset took them back to the printer's defaults), on one-sided and two-sided jobs alike. The
// trailer ends the job.
TEST_F(ResetDcTest, ResolutionChangeSendsTheResolutionBlockAndTheJobSetUpAgain) {
  auto duplexLandscape = [](DriverDevmode& d) {
    d.Public.dmOrientation = DMORIENT_LANDSCAPE;
    d.Public.dmDuplex = DMDUP_VERTICAL;
    d.Public.dmFields |= DM_ORIENTATION | DM_DUPLEX;
  };
  struct Case {
    const char* what;
    std::function<void(DriverDevmode&)> first, second;
    long dpi;              // of the pages after the reset
    std::string keyword;   // ZURRESOLUTION of the resolution block
    Lines sheetAfter;      // the orientation group of the sheet after the reset
    std::string duplexCommand;
  };
  const Case cases[] = {
      {"600 to 300", nullptr, [](DriverDevmode& d) { Quality(d, kQuality300); }, 300, "600",
       {"ESC&l0O", "ESC&l26A", "ESC&l6D", "ESC&l1E", "ESC&l68F"}, "ESC&l0S"},
      {"300 to 600", [](DriverDevmode& d) { Quality(d, kQuality300); }, nullptr, 600, "600",
       {"ESC&l0O", "ESC&l26A", "ESC&l6D", "ESC&l1E", "ESC&l68F"}, "ESC&l0S"},
      {"600 to 600 x 1200", nullptr, [](DriverDevmode& d) { Quality(d, kQuality600x1200); }, 600, "X600Y1200",
       {"ESC&l0O", "ESC&l26A", "ESC&l6D", "ESC&l1E", "ESC&l68F"}, "ESC&l0S"},
      {"two-sided landscape 600 to 300", duplexLandscape,
       [&](DriverDevmode& d) {
         duplexLandscape(d);
         Quality(d, kQuality300);
       },
       300, "600", {"ESC&l1O", "ESC&l26A", "ESC&l6D", "ESC&l1E", "ESC&l68F"}, "ESC&l1S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriverDevmode first = JobDevmode(c.first);
    const DriverDevmode second = JobDevmode(c.second);
    ASSERT_NE(first.Public.dmPrintQuality, second.Public.dmPrintQuality);
    const Tokens tokens = TokenizeStream(Print(first, second, 4));
    EXPECT_EQ(BrokenTokens(tokens), Lines{});

    // One job: one job name, and the resolution block as the only other header.
    const Lines pjl = PjlLines(tokens);
    EXPECT_EQ(std::count_if(pjl.begin(), pjl.end(), [](const std::string& l) { return StartsWith(l, "@PJL JOB"); }), 1);
    EXPECT_EQ(std::count(pjl.begin(), pjl.end(), "@PJL ENTER LANGUAGE=PCL"), 2);

    // The block comes right after the first sheet's form feed.
    const std::vector<size_t> feeds = IndexesOf(tokens, "FF");
    ASSERT_EQ(feeds.size(), 4u);
    const size_t block = feeds[0] + 1;
    ASSERT_LT(block + 4, tokens.size());
    const std::string dpi = std::to_string(c.dpi);
    EXPECT_EQ(RenderTokens(Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(block),
                                  tokens.begin() + static_cast<std::ptrdiff_t>(block + 4))),
              (Lines{"UEL", "PJL:@PJL SET ZURRESOLUTION=" + c.keyword, "PJL:@PJL ENTER LANGUAGE=PCL", "ESCE"}))
        << Shown(tokens, block, block + 8);

    // The PCL job set-up at the new resolution, before the second sheet's set-up.
    const size_t source = PclBetween(tokens, "ESC&l", 'H', block, feeds[1]);
    ASSERT_NE(source, std::string::npos) << Shown(tokens, block, feeds[1]);
    ASSERT_LT(source + 5, tokens.size());
    EXPECT_EQ(RenderTokens(Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(source),
                                  tokens.begin() + static_cast<std::ptrdiff_t>(source + 5))),
              (Lines{"ESC&l7H", "ESC&u" + dpi + "D", "ESC*t" + dpi + "R", "ESC&l1X", c.duplexCommand}));

    // The second sheet is set up at the new resolution with its paper and orientation.
    const size_t orientation = PclBetween(tokens, "ESC&l", 'O', source, feeds[1]);
    ASSERT_NE(orientation, std::string::npos) << "no orientation:\n" << Shown(tokens, source, feeds[1] + 1);
    ASSERT_LT(orientation + c.sheetAfter.size(), feeds[1]);
    EXPECT_EQ(RenderTokens(Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(orientation),
                                  tokens.begin() + static_cast<std::ptrdiff_t>(orientation + c.sheetAfter.size()))),
              c.sheetAfter);
    const size_t scale = FindToken(tokens, "HPGL:SC0," + dpi + ",0," + dpi, source);
    EXPECT_LT(scale, feeds[1]) << Shown(tokens, source, feeds[1] + 1);
    // The later sheets draw at the new dpi too: nothing of the old one comes back.
    const std::string oldDpi = c.dpi == 300 ? "600" : "300";
    EXPECT_EQ(FindToken(tokens, "ESC&u" + oldDpi + "D", source), std::string::npos);

    ExpectEverySheetAfterAResetSetUp(tokens);
    ExpectTrailerAtTheEnd(tokens);
    const Lines trailer = JobTrailerLines(tokens);
    EXPECT_TRUE(HasLine(trailer, "@PJL COMMENT PREPRINTINFO : PRINTPAGES=4")) << Joined(trailer);
  }

  // Two resets in one job, each to another resolution: one block each, and each following sheet
  // set up again.
  {
    const DriverDevmode at600 = JobDevmode();
    const DriverDevmode at300 = JobDevmode([](DriverDevmode& d) { Quality(d, kQuality300); });
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &at600.Public);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof info, u"twice", kJobFile, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    const DriverDevmode* order[] = {&at600, &at300, &at600};
    for (size_t page = 0; page < 3; ++page) {
      if (page > 0) {
        EXPECT_EQ(ResetDCW(dc, &order[page]->Public), dc) << "before page " << page;
      }
      EXPECT_GT(StartPage(dc), 0);
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    const Tokens tokens = TokenizeStream(TakeJobFile());
    EXPECT_EQ(BrokenTokens(tokens), Lines{});
    EXPECT_EQ(CountTokens(tokens, "PJL:@PJL ENTER LANGUAGE=PCL"), 3u);
    EXPECT_EQ(CountTokens(tokens, "ESC&u300D"), 1u);
    EXPECT_EQ(CountTokens(tokens, "ESC&u600D"), 2u);
    EXPECT_EQ(CountTokens(tokens, "FF"), 3u);
    ExpectEverySheetAfterAResetSetUp(tokens);
    ExpectTrailerAtTheEnd(tokens);
  }
}

// A small generator of our own (splitmix64): the same numbers on every platform and library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

// A device mode an application may hand to ResetDCW: the job's own with random private bytes
// (the model name mostly kept), extreme paper sizes and lengths, other public fields at their
// extremes, sometimes shorter than the driver's. A heap block of exactly its stated size, so that
// the sanitizer build sees any read past it.
std::vector<BYTE> HostileDevmode(Random& r, const DriverDevmode& base) {
  DriverDevmode devmode = base;
  BYTE* priv = reinterpret_cast<BYTE*>(&devmode.Private);
  const size_t nameFirst = offsetof(PrivateDevmode, ModelName);
  const size_t nameEnd = nameFirst + sizeof(PrivateDevmode::ModelName);
  switch (r.Below(3)) {
    case 0:  // a few bytes anywhere
      for (uint32_t n = 1 + r.Below(48); n > 0; --n) priv[r.Below(sizeof(PrivateDevmode))] = static_cast<BYTE>(r.Next());
      break;
    case 1:  // 16- and 32-bit words at their extremes
      for (uint32_t n = 1 + r.Below(24); n > 0; --n) {
        const size_t at = r.Below(sizeof(PrivateDevmode) / 4) * 4;
        const DWORD extremes[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x8000u, 0x7FFFu, 1, 2, 3, 17, 256};
        const DWORD v = r.Pick(extremes);
        std::memcpy(priv + at, &v, r.OneIn(2) ? 4 : 2);
      }
      break;
    default:  // all of it
      for (size_t i = 0; i < sizeof(PrivateDevmode); ++i) priv[i] = static_cast<BYTE>(r.Next());
      break;
  }
  if (!r.OneIn(8))
    std::memcpy(priv + nameFirst, reinterpret_cast<const BYTE*>(&base.Private) + nameFirst, nameEnd - nameFirst);
  DEVMODEW& pub = devmode.Public;
  if (!r.OneIn(4)) {
    const SHORT papers[] = {1, 8, 9, 11, 256, 263, 264, 278, 356, 640, 0, -1, 32767, static_cast<SHORT>(r.Next())};
    const SHORT lengths[] = {0, 1, -1, 32767, -32768, 100, 2970, 12000, static_cast<SHORT>(r.Next())};
    pub.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    pub.dmPaperSize = r.Pick(papers);
    pub.dmPaperWidth = r.Pick(lengths);
    pub.dmPaperLength = r.Pick(lengths);
  }
  if (r.OneIn(2)) {
    const SHORT values[] = {0, 1, 2, 3, -1, -2, -3, -4, -5, 300, 1200, 32767, -32768};
    pub.dmFields |= DM_ORIENTATION | DM_PRINTQUALITY | DM_DUPLEX | DM_COPIES | DM_SCALE;
    pub.dmOrientation = r.Pick(values);
    pub.dmPrintQuality = r.Pick(values);
    pub.dmDuplex = r.Pick(values);
    pub.dmCopies = r.Pick(values);
    pub.dmScale = r.Pick(values);
  }
  if (r.OneIn(10)) pub.dmFields = static_cast<DWORD>(r.Next());
  DWORD total = kDriverDevmodeSize;
  if (r.OneIn(6)) {
    const WORD extras[] = {0, 1, kDevmodeModelNameEnd - 1u, kDevmodeModelNameEnd, kDevmodePrivateSize - 1u};
    pub.dmDriverExtra = r.Pick(extras);
    total = pub.dmSize + pub.dmDriverExtra;
  }
  std::vector<BYTE> block(total);
  std::memcpy(block.data(), &devmode, total);
  return block;
}

// Hostile device modes given to ResetDCW between pages: the reset either goes through and the job
// goes on to its trailer, or it is refused (NULL) with the DC still printing the job on the old
// device, or with the document given up; a document that is still open can be ended. Nothing
// faults (the DDI guard writes no record) and every job that ends is a well-formed stream.
TEST_F(ResetDcTest, HostileDevmodesAtResetEndTheJobOrAreRefused) {
  const DriverDevmode base = JobDevmode();
  const size_t events = RendererEventCount();
  int continued = 0;
  int refused = 0;
  for (uint64_t seed = 3000; seed < 3024; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random r(seed);
    const std::vector<BYTE> hostile = HostileDevmode(r, base);
    HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &base.Public);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof info, u"hostile reset", kJobFile, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    const HDC reset = ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(hostile.data()));
    bool open = true;
    if (reset == nullptr) {
      ++refused;
      // Refused: the document is either still open on the old device or was given up.
      open = StartPage(dc) > 0;
      if (open) {
        EXPECT_GT(EndPage(dc), 0);
      }
    } else {
      ++continued;
      EXPECT_EQ(reset, dc);
      for (int page = 0; page < 2; ++page) {
        EXPECT_GT(StartPage(dc), 0) << "page " << page;
        EXPECT_GT(EndPage(dc), 0) << "page " << page;
      }
    }
    if (open) {
      EXPECT_GT(EndDoc(dc), 0);
      const Tokens tokens = TokenizeStream(TakeJobFile());
      EXPECT_EQ(BrokenTokens(tokens), Lines{});
      EXPECT_EQ(CountTokens(tokens, "PJL:@PJL ENTER LANGUAGE=PCL"), CountTokens(tokens, "ESCE") - 1)
          << "a PCL entry without its printer reset, or the other way round";
      ExpectEverySheetAfterAResetSetUp(tokens);
      ExpectTrailerAtTheEnd(tokens);
    } else {
      EXPECT_LE(EndDoc(dc), 0) << "a document given up cannot be ended";
      EXPECT_FALSE(fs::exists(machine_.host("job.prn"))) << "the given-up job stays in the spooler";
    }
    EXPECT_TRUE(DeleteDC(dc));
    ASSERT_EQ(RendererEventCount(), events) << "the guard caught a fault";
    if (HasFailure()) break;  // the first failing seed is the one to look at
  }
  // Most hostile device modes are merged into printable ones: the cases are not all refused.
  EXPECT_GT(continued, refused);
}

// A device mode the new device is made from but whose page has no extent (a custom paper of
// 0.1 x 0.1 mm): ResetPDEV has already handed the job to the new device when its surface is
// refused, so the old device cannot go on with it. The reset fails and the document is given up:
// the application's further pages and EndDoc fail, and no job is left in the spooler. (The DC used
// to keep the old device, whose pages and EndDoc reported success while it wrote nothing: a job
// without its pages and trailer.)
TEST_F(ResetDcTest, AResetWhoseNewPageHasNoExtentGivesTheDocumentUp) {
  const DriverDevmode base = JobDevmode();
  DriverDevmode tiny = base;
  tiny.Public.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
  tiny.Public.dmPaperSize = 264;
  tiny.Public.dmPaperWidth = 1;
  tiny.Public.dmPaperLength = 1;
  const size_t events = RendererEventCount();

  HDC dc = CreateDCW(u"WINSPOOL", kColourPrinter, nullptr, &base.Public);
  ASSERT_NE(dc, nullptr);
  DOCINFOW info{sizeof info, u"no extent", kJobFile, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_EQ(ResetDCW(dc, &tiny.Public), nullptr);
  EXPECT_LE(StartPage(dc), 0);
  EXPECT_LE(EndDoc(dc), 0);
  EXPECT_FALSE(fs::exists(machine_.host("job.prn"))) << "the given-up job stays in the spooler";
  // The DC itself keeps working: a new document on the old device prints whole.
  DOCINFOW again{sizeof again, u"after", kJobFile, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &again), 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  const Tokens tokens = TokenizeStream(TakeJobFile());
  EXPECT_EQ(BrokenTokens(tokens), Lines{});
  EXPECT_EQ(CountTokens(tokens, "FF"), 1u);
  ExpectTrailerAtTheEnd(tokens);
  EXPECT_EQ(RendererEventCount(), events) << "the guard caught a fault";
}

}  // namespace
