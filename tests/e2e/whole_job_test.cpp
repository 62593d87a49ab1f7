// Whole vector jobs through the built printhost, read back with the stream tokenizer: for a table
// of job settings (copies and collation, duplex, N-up, booklet, poster, stored jobs, colour and
// monochrome, the print qualities, both sample models) the PJL header lines in their order, the
// PCL job set-up that closes the header, one page eject per sheet side, and the trailer.
//
// The expected lines follow the header's rules for the sample models' descriptions (printer/):
// the colour model (5400) has trays 1-4 and the MP tray with size lines, validation codes, no
// toner saving by default and a model class that gets ZURTONERSAVEMODE; the small model (2200) has
// trays 1, 2 and the MP tray, toner saving on and no validation codes. Jobs print on A4 from the
// automatic source unless their row says otherwise.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Lines = std::vector<std::string>;

struct Model {
  const char* printer;
  std::vector<int> traySizeLines;  // INTRAY<n>SIZE lines, in the header's order
  bool tonerSave;                  // the model's default toner saving
  bool validationCode;
};
const Model kColourModel{"KELV Colour 5400 PCL", {2, 3, 5, 6, 1}, false, true};
const Model kSmallModel{"KELV Colour 2200 PCL", {2, 3, 1}, true, false};

enum class Colour { kNormal, kFineScreen, kMono };

struct JobRow {
  const char* title = "";  // also the document's name; it names the job unless it is stored
  std::vector<std::string> options = {};
  int pages = 1;
  const Model* model = &kColourModel;
  // The paper and where it comes from (the automatic source unless options say otherwise).
  const char* paper = "A4";
  const char* paperKeyword = "A4";
  int widthMm = 210, lengthMm = 297;
  int paperId = 9;
  std::string sizeVariant = {};     // the tray's size-variant line, if any
  Lines trayMedia = {};             // the media lines of the tray
  // The header.
  std::string jobKind = {};     // the job-kind line, if any
  std::string jobName = {};  // the JOB NAME value when it is not the title as given (a stored job's name)
  int qty = 1, copies = 1;
  const char* resolution = "X600Y600LEVEL2";
  Colour colour = Colour::kNormal;
  // The PCL job set-up.
  int dpi = 600;
  int pclCopies = 1;  // ESC&l<n>x before the duplex command; 0 when the job leaves it out
  int duplexCode = 0;
  // Page ejects: one per sheet side.
  int sheetSides = 1;
  // The trailer's job summary.
  int summaryQty = 1, summaryCopies = 1;
  int printPages = 1;
  const char* layout = "NORMAL";
  const char* sides = "SIMPLEX";
  int multipage = 1;
  int spread = 1;
};

std::string OsVersionComment() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionExA(&v);
  char text[300];
  std::snprintf(text, sizeof text, "@PJL COMMENT OS Version   : Windows NT %lu.%lu Build %lu %s",
                static_cast<unsigned long>(v.dwMajorVersion), static_cast<unsigned long>(v.dwMinorVersion),
                static_cast<unsigned long>(v.dwBuildNumber), v.szCSDVersion);
  return text;
}

Lines ExpectedHeader(const JobRow& row) {
  const Model& model = *row.model;
  const bool mono = row.colour == Colour::kMono;
  Lines lines;
  if (!row.jobKind.empty()) lines.push_back(row.jobKind);
  lines.push_back("@PJL JOB NAME = \"" + (row.jobName.empty() ? std::string(row.title) : row.jobName) + "\"");
  // The document events send the adapter address; no adapter answers on this machine.
  if (model.validationCode) lines.push_back("@PJL ZURAUXJOBINFO DATA=\"NetAddress=000000000000\"");
  lines.push_back("@PJL RDYMSG DISPLAY = \"\"");
  lines.push_back(OsVersionComment());
  lines.push_back("@PJL COMMENT Product Name : ZUR PCL5c Printer Driver");
  lines.push_back(std::string("@PJL COMMENT Device Name  : ") + model.printer);
  lines.push_back("@PJL COMMENT Version      : 1.0.7");
  lines.push_back("@PJL COMMENT Build Date   : 2010/02/03 (Wed) 15:08:04");
  lines.push_back("@PJL SET ZURPAPERSIZECHECK=ENABLE");
  lines.push_back("@PJL SET ZURCUPAPERSIZECHECK=ENABLE");
  if (!row.sizeVariant.empty()) lines.push_back(row.sizeVariant);
  lines.push_back("@PJL SET MANUALFEED=OFF");
  lines.push_back("@PJL SET ZURXDIMENSIONMILLIMETER=" + std::to_string(row.widthMm));
  lines.push_back("@PJL SET ZURYDIMENSIONMILLIMETER=" + std::to_string(row.lengthMm));
  for (int tray : model.traySizeLines)
    lines.push_back("@PJL SET INTRAY" + std::to_string(tray) + "SIZE=" + row.paperKeyword);
  lines.insert(lines.end(), row.trayMedia.begin(), row.trayMedia.end());
  for (const char* source : {"MEDIASRCMANUAL=2", "MEDIASRCINTRAY1=4", "MEDIASRCINTRAY2=1", "MEDIASRCINTRAY3=5",
                             "MEDIASRCINTRAY4=6", "MEDIASRCINTRAY5=20", "MEDIASRCINTRAY6=21", "MEDIASRCINTRAY7=22"})
    lines.push_back(std::string("@PJL SET ") + source);
  lines.push_back("@PJL SET QTY=" + std::to_string(row.qty));
  lines.push_back("@PJL SET COPIES=" + std::to_string(row.copies));
  lines.push_back(std::string("@PJL SET ZURRESOLUTION=") + row.resolution);
  lines.push_back("@PJL SET LPARM:PCL ZURPRINTMARGIN=INCH1D6");
  lines.push_back(std::string("@PJL SET ZURTONERSAVEMODE=") + (model.tonerSave && !mono ? "ON" : "OFF"));
  lines.push_back("@PJL SET OUTBIN=UPPER");
  lines.push_back("@PJL SET ZURSTAPLER=OFF");
  lines.push_back("@PJL SET ZURSADDLESTITCH=OFF");
  lines.push_back("@PJL SET ZURPUNCH=OFF");
  lines.push_back("@PJL SET ZURAUTOTRAYSWITCH=ON");
  if (mono) {
    lines.push_back("@PJL SET ZURMONOPRINTSPEED=FASTMONO");
    lines.push_back("@PJL SET RENDERMODE=GRAYSCALE");
    lines.push_back("@PJL SET LPARM:PCL ZURTRUEBLACK=OFF");
  } else {
    lines.push_back("@PJL SET RENDERMODE=COLOR");
    lines.push_back(std::string("@PJL SET LPARM:PCL ZURCOLORSCREEN=") +
                    (row.colour == Colour::kFineScreen ? "FINESCREEN" : "NORMAL"));
    // The automatic black generation of the sample models (mode 1, no text black mode 2).
    lines.push_back("@PJL SET ZURCOLORROUTE=ASIC");
    lines.push_back("@PJL SET ZURBKGENERATEMODE=IMAGE1GRAPHIC2");
    lines.push_back("@PJL SET ZURTEXTBKGENERATEMODE=AUTO");
    lines.push_back("@PJL SET LPARM:PCL ZURTRUEBLACK=OFF");
    lines.push_back("@PJL SET LPARM:PCL ZURGRAPHICTRUEBLACK=ON");
    lines.push_back("@PJL SET LPARM:PCL ZURTEXTTRUEBLACK=ON");
  }
  lines.push_back("@PJL SET LPARM:PCL ZURPENWIDTHADJUST=OFF");
  lines.push_back("@PJL SET ZURDRUMCLEANINGMODE=OFF");
  // The document events send the printer's port, the file port of printhost's printers: a job
  // printed to a file carries no validation-code light or protect data.
  lines.push_back("@PJL ENTER LANGUAGE=PCL");
  return lines;
}

Lines ExpectedTrailer(const JobRow& row) {
  const bool mono = row.colour == Colour::kMono;
  const std::string info = "@PJL COMMENT PREPRINTINFO : ";
  return {
      "@PJL RDYMSG DISPLAY = \"\"",
      info + "QTY=" + std::to_string(row.summaryQty),
      info + "COPIES=" + std::to_string(row.summaryCopies),
      info + "RENDERMODE=" + (mono ? "GRAYSCALE" : "COLOR"),
      info + "PAPERSIZE=" + std::to_string(row.paperId),
      info + "PRINTPAGES=" + std::to_string(row.printPages),
      info + "PRINTLAYOUT=" + row.layout,
      info + "DUPLEX=" + row.sides,
      info + "MULTIPAGE=" + std::to_string(row.multipage),
      info + "SPREADPAGE=" + std::to_string(row.spread),
      info + "OFFICEMODE=OFF",
      info + "TONERSAVEMODE=" + (row.model->tonerSave && !mono ? "ON" : "OFF"),
      "@PJL EOJ NAME = \"End \"",
  };
}

const JobRow kJobs[] = {
    {.title = "one page"},
    {.title = "copies collated", .options = {"--copies", "3", "--collate"}, .pages = 2, .qty = 3, .copies = 1,
     .pclCopies = 0, .sheetSides = 2, .summaryQty = 3, .summaryCopies = 1, .printPages = 2},
    {.title = "copies uncollated", .options = {"--copies", "3", "--no-collate"}, .pages = 2, .qty = 1, .copies = 3,
     .pclCopies = 3, .sheetSides = 2, .summaryQty = 1, .summaryCopies = 3, .printPages = 2},
    {.title = "long-edge duplex", .options = {"--duplex", "long"}, .pages = 3, .duplexCode = 1, .sheetSides = 3,
     .printPages = 3, .sides = "DUPLEX"},
    {.title = "short-edge duplex copies", .options = {"--duplex", "short", "--copies", "2"}, .pages = 2, .copies = 2,
     .pclCopies = 2, .duplexCode = 2, .sheetSides = 2, .summaryCopies = 2, .printPages = 2, .sides = "DUPLEX"},
    // 3 pages 2-up: a full sheet at the second page, the half-filled one at the end of the job.
    {.title = "two up", .options = {"--layout", "2"}, .pages = 3, .sheetSides = 2, .printPages = 3, .multipage = 2},
    {.title = "four up", .options = {"--layout", "4"}, .pages = 6, .sheetSides = 2, .printPages = 6, .multipage = 4},
    // A booklet is two-sided (long edge) with two pages on each side.
    {.title = "booklet", .options = {"--finishing", "booklet"}, .pages = 4, .duplexCode = 1, .sheetSides = 2,
     .printPages = 4, .layout = "BOOKLET", .sides = "DUPLEX"},
    // A poster's tiles are its pages: four tiles of one poster; a poster is one-sided whatever
    // the duplex setting says.
    {.title = "poster", .options = {"--poster-sheets", "4", "--duplex", "long"}, .pages = 4, .duplexCode = 0,
     .sheetSides = 4, .printPages = 1, .layout = "POSTER", .spread = 4},
    {.title = "proof", .options = {"--job-type", "proof", "--pin", "123", "--job-name", "Proofy", "--copies", "2"},
     .jobKind = "@PJL ZURPROOF PASSWORD=0123 PERMANENT=ONCE", .jobName = "Proofy", .qty = 1, .copies = 1,
     .pclCopies = 0, .summaryCopies = 2},
    // A proof of three collated sets: one proof set and two more after it.
    {.title = "proof collated",
     .options = {"--job-type", "proof", "--pin", "7", "--job-name", "P3", "--copies", "3", "--collate"},
     .jobKind = "@PJL ZURPROOF PASSWORD=0007 PERMANENT=ONCE", .jobName = "P3", .qty = 2, .copies = 1,
     .pclCopies = 0, .summaryQty = 3, .summaryCopies = 1},
    // A proof of a single copy is an ordinary job.
    {.title = "proof of one", .options = {"--job-type", "proof", "--pin", "55", "--job-name", "P1"}},
    {.title = "secure",
     .options = {"--job-type", "secure", "--pin", "4321", "--permanent", "--job-name", "Sec", "--copies", "2"},
     .jobKind = "@PJL ZURSECURE PASSWORD=4321 PERMANENT=ON", .jobName = "Sec", .qty = 1, .copies = 1,
     .pclCopies = 0, .summaryCopies = 2},
    {.title = "spooled", .options = {"--job-spool"}, .jobKind = "@PJL ZURSPOOL MODE=ALL"},
    {.title = "monochrome", .options = {"--mono"}, .colour = Colour::kMono},
    {.title = "fine", .options = {"--quality", "fine"}, .resolution = "X600Y600LEVEL4", .colour = Colour::kFineScreen},
    {.title = "600 x 1200", .options = {"--quality", "high"}, .resolution = "X600Y1200LEVEL2"},
    {.title = "draft", .options = {"--resolution", "300"}, .dpi = 300},
    // Trays and media: the tray's size variant of A5, its weight and media type lines.
    {.title = "tray 2 medium", .options = {"--source", "1", "--media", "3"}, .paper = "A5", .paperKeyword = "A5",
     .widthMm = 148, .lengthMm = 210, .paperId = 11, .sizeVariant = "@PJL SET ZURA5A6INTRAY2=A5A6",
     .trayMedia = {"@PJL SET ZURMEDIAINTRAY2=MEDIUM", "@PJL SET ZURMEDIATYPEINTRAY2=PLAIN"}},
    {.title = "tray 3 light", .options = {"--source", "259", "--media", "2"}, .paper = "Letter",
     .paperKeyword = "LETTER", .widthMm = 216, .lengthMm = 280, .paperId = 1,
     .trayMedia = {"@PJL SET ZURMEDIAINTRAY3=MEDIUMLIGHT", "@PJL SET ZURMEDIATYPEINTRAY3=PLAIN"}},
    {.title = "small model", .options = {"--duplex", "none"}, .model = &kSmallModel},
    // The small model prints two-sided by default.
    {.title = "small model mono", .options = {"--mono"}, .pages = 2, .model = &kSmallModel, .colour = Colour::kMono,
     .duplexCode = 1, .sheetSides = 2, .printPages = 2, .sides = "DUPLEX"},
};

class WholeJobTest : public InstalledPrinthostTest {
 protected:
  // The job's bytes, or nothing (with a failure) when printhost failed. A job that printhost
  // wrote empty is returned as it is, so that the checks fail on it.
  std::optional<std::string> Print(const JobRow& row) {
    const std::string prn = scratch_ + "/job.prn";
    std::vector<std::string> args = {"print", "--blank", std::to_string(row.pages), "-o", prn,
                                     "--printer", row.model->printer, "--paper", row.paper, "--title", row.title};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const HostRun run = RunPrinthost(machine_.root(), args, scratch_);
    EXPECT_EQ(run.status, 0) << row.title << ": " << run.err;
    const std::string bytes = TestMachine::ReadFile(prn);
    std::error_code ec;
    fs::remove(prn, ec);
    if (run.status != 0) return std::nullopt;
    return bytes;
  }
};

// The whole job of `row`, read back: header lines, the PCL job set-up, the ejects and the trailer.
void CheckWholeJob(const JobRow& row, const std::string& bytes) {
  ASSERT_FALSE(bytes.empty()) << "the job is empty";
  const auto tokens = TokenizeStream(bytes);
  EXPECT_EQ(BrokenTokens(tokens), Lines{});

  // The job opens with the UEL and the header, line by line.
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(tokens[0].kind, TokenKind::kUel);
  EXPECT_EQ(JobHeaderLines(tokens), ExpectedHeader(row));

  // The PCL job set-up: the reset first, grey printing only for a monochrome job, the
  // resolution, then the copies (left open) and the duplex mode in one ESC&l group.
  const size_t enter = FindToken(tokens, "PJL:@PJL ENTER LANGUAGE=PCL");
  ASSERT_NE(enter, std::string::npos);
  ASSERT_LT(enter + 2, tokens.size());
  EXPECT_EQ(RenderToken(tokens[enter + 1]), "ESCE");
  const size_t monoCommand = FindPcl(tokens, "ESC&b", 'M', enter);
  EXPECT_EQ(monoCommand != std::string::npos, row.colour == Colour::kMono);
  if (monoCommand != std::string::npos) {
    EXPECT_EQ(RenderToken(tokens[monoCommand]), "ESC&b1M");
  }
  const size_t unit = FindToken(tokens, "ESC&u" + std::to_string(row.dpi) + "D", enter);
  ASSERT_NE(unit, std::string::npos);
  ASSERT_LT(unit + 3, tokens.size());
  EXPECT_EQ(RenderToken(tokens[unit + 1]), "ESC*t" + std::to_string(row.dpi) + "R");
  size_t duplex = unit + 2;
  if (row.pclCopies > 0) {
    EXPECT_EQ(RenderToken(tokens[unit + 2]), "ESC&l" + std::to_string(row.pclCopies) + "X");
    EXPECT_TRUE(tokens[unit + 2].combined);
    duplex = unit + 3;
  }
  EXPECT_EQ(RenderToken(tokens[duplex]), "ESC&l" + std::to_string(row.duplexCode) + "S");
  EXPECT_EQ(tokens[duplex].combined, row.pclCopies > 0);
  EXPECT_EQ(FindPcl(tokens, "ESC&l", 'X', duplex), std::string::npos) << "copies sent twice";

  // One form feed ends each sheet side, always in PCL, between the set-up and the trailer.
  const auto feeds = TokensOfKind(tokens, TokenKind::kFormFeed);
  EXPECT_EQ(static_cast<int>(feeds.size()), row.sheetSides);
  for (const StreamToken& ff : feeds) {
    EXPECT_EQ(ff.context, StreamContext::kPcl);
    EXPECT_GT(ff.offset, tokens[duplex].offset);
  }

  // The trailer: back from HP-GL/2 with the whole input window, the printer reset, the job's
  // summary between two UELs, and nothing after the last UEL.
  const Lines trailer = ExpectedTrailer(row);
  const size_t n = tokens.size();
  ASSERT_GE(n, trailer.size() + 6);
  EXPECT_EQ(tokens[n - 1].kind, TokenKind::kUel);
  EXPECT_EQ(JobTrailerLines(tokens), trailer);
  const size_t reset = n - 1 - trailer.size() - 2;
  const Lines closing = {RenderToken(tokens[reset - 3]), RenderToken(tokens[reset - 2]), RenderToken(tokens[reset - 1]),
                         RenderToken(tokens[reset]), RenderToken(tokens[reset + 1])};
  EXPECT_EQ(closing, (Lines{"ESC%0B", "HPGL:IW", "ESC%0A", "ESCE", "UEL"}));
  if (!feeds.empty()) {
    EXPECT_LT(feeds.back().offset, tokens[reset].offset);
  }
  EXPECT_EQ(tokens[n - 1].offset + tokens[n - 1].length, bytes.size());
  // UELs: the job's start and the trailer's two (a job to the file port has no validation-code
  // block).
  EXPECT_EQ(TokensOfKind(tokens, TokenKind::kUel).size(), 3u);
}

// The checks themselves: an empty job, or one cut short after its header, fails them.
TEST(WholeJobChecks, AnEmptyOrCutJobFails) {
  const std::string header = "\x1b%-12345X@PJL JOB NAME = \"plain\"\r\n";
  for (const std::string& bytes : {std::string(), header}) {
    SCOPED_TRACE(bytes.size());
    testing::TestPartResultArray failures;
    {
      testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      CheckWholeJob(kJobs[0], bytes);
    }
    EXPECT_GT(failures.size(), 0);
  }
}

TEST_F(WholeJobTest, HeaderSetUpEjectsAndTrailerFollowTheJobSettings) {
  for (const JobRow& row : kJobs) {
    SCOPED_TRACE(row.title);
    if (const std::optional<std::string> bytes = Print(row)) CheckWholeJob(row, *bytes);
  }
}

// A title or stored-job name that holds quotes, CR, LF and ESC stays inside its quoted value:
// they become blanks there, the header has exactly its own lines, and the counted validation-code
// block keeps the title's bytes as they are.
TEST_F(WholeJobTest, QuotesAndControlBytesCannotAddPjlLines) {
  // The title reaches the header through the spooler job: it ends at its first control byte
  // and its quote becomes a blank.
  const JobRow row = {.title = "a\"b\rc\nd\x1b" "E@PJL SET COPIES=9\n@PJL EOJ", .jobName = "a b"};
  if (const std::optional<std::string> bytes = Print(row)) CheckWholeJob(row, *bytes);

  // A stored job whose name printhost cannot take has to ask for one at print time; no prompt
  // can be shown, so the job is given up and nothing is printed under another name.
  const std::string prn = scratch_ + "/stored.prn";
  const HostRun run = RunPrinthost(machine_.root(),
                                   {"print", "--blank", "1", "-o", prn, "--printer", kColourModel.printer,
                                    "--job-type", "secure", "--pin", "12", "--job-name",
                                    "x\"\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n"},
                                   scratch_);
  EXPECT_NE(run.status, 0);
  EXPECT_FALSE(fs::exists(prn));
}

}  // namespace
