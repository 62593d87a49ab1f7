// The set-up of every sheet of whole jobs, printed by the built printhost through both libraries
// in a fresh machine folder: the paper source, the orientation with the page size and text
// geometry, the picture frame, the cursor, the duplex side and the HP-GL/2 scaling of each sheet
// side, and the form feed that ends it, for a few device modes of the sample colour model.
//
// Each job is read with the stream tokenizer; the sheets are the stretches between the end of the
// PCL job set-up (its ESC&l#S) and each form feed. A sheet's set-up is compared command for
// command from its start up to the return to PCL after the HP-GL/2 scaling, so that what the
// page itself draws afterwards is left to its own tests. Blank pages draw nothing, so the sheets
// here hold only their set-up (and, with N-up, the further cells).
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

using testing_support::CountTokens;
using testing_support::FindPcl;
using testing_support::RenderTokens;
using testing_support::StreamToken;
using testing_support::TestMachine;
using testing_support::TokenizeStream;
using testing_support::TokenKind;
using Shown = std::vector<std::string>;

std::string Join(const Shown& lines) {
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

// The command-state switches and text state every first-sheet set-up writes after the source.
Shown Then(Shown head, const Shown& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

const Shown kOpaqueModes = {"ESC*v1O", "ESC*v1N"};
const Shown kMediaAndText = {"ESC&n1W[d]", "ESC&c0T", "ESC&t0P", "ESC%0B", "HPGL:DI", "ESC%0A"};

class SheetSetupE2e : public testing_support::InstalledPrinthostTest {
 protected:
  // Prints `pages` blank pages with the options and splits the job into its sheets.
  void PrintJob(int pages, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"print", "--blank", std::to_string(pages), "-o", scratch_ + "/job.prn"};
    args.insert(args.end(), options.begin(), options.end());
    const testing_support::HostRun run = testing_support::RunPrinthost(machine_.root(), args, scratch_);
    ASSERT_EQ(run.status, 0) << run.err;
    tokens_ = TokenizeStream(TestMachine::ReadFile(scratch_ + "/job.prn"));
    ASSERT_TRUE(testing_support::BrokenTokens(tokens_).empty())
        << "misread commands:\n" << Join(testing_support::BrokenTokens(tokens_));
    sheets_.clear();
    // The job set-up ends with its duplex command.
    size_t at = FindPcl(tokens_, "ESC&l", 'S');
    ASSERT_NE(at, std::string::npos);
    std::vector<StreamToken> sheet;
    for (++at; at < tokens_.size(); ++at) {
      sheet.push_back(tokens_[at]);
      if (tokens_[at].kind == TokenKind::kFormFeed) {
        sheets_.push_back(RenderTokens(sheet));
        sheet.clear();
      }
    }
  }

  // The set-up of sheet `index`: from its start to the return to PCL after the HP-GL/2 scaling.
  Shown SetupOf(size_t index) const {
    const Shown& sheet = sheets_.at(index);
    Shown out;
    bool scaled = false;
    for (const std::string& t : sheet) {
      out.push_back(t);
      if (t.rfind("HPGL:IP", 0) == 0) scaled = true;
      if (scaled && t == "ESC%0A") break;
    }
    return out;
  }

  size_t Count(const std::string& shown) const { return CountTokens(tokens_, shown); }

  void ExpectSetup(size_t sheet, const Shown& expected) const {
    ASSERT_LT(sheet, sheets_.size());
    EXPECT_EQ(SetupOf(sheet), expected) << "sheet " << sheet + 1 << ":\n" << Join(sheets_[sheet]);
  }

  std::vector<StreamToken> tokens_;
  std::vector<Shown> sheets_;
};

// Letter at 600 dpi: its printable area is 4900 x 6400 dots, a picture frame of (4900 + 1) x 6400
// dots in decipoints.
const Shown kLetterFrame = {"ESC*c5881.2X", "ESC*c7680.0Y"};
const Shown kCornerCursor = {"ESC*p0X", "ESC*p0Y", "ESC*c0T"};

TEST_F(SheetSetupE2e, SimplexSheetsSendSourceAndPageSizeOnceAndTheOrientationOnEverySheet) {
  PrintJob(3, {});
  ASSERT_EQ(sheets_.size(), 3u);
  EXPECT_EQ(Count("FF"), 3u);
  ExpectSetup(0, Then(Then(Then(Then(Then({"ESC&l7H"}, kOpaqueModes), kMediaAndText),
                                {"ESC&l0O", "ESC&l2A", "ESC&l6D", "ESC&l1E", "ESC&l64F"}),
                           Then(kLetterFrame, kCornerCursor)),
                      {"ESC%0B", "HPGL:RO0", "HPGL:IP0,0,1016,1016", "HPGL:SC0,600,0,600", "ESC%0A"}));
  for (size_t sheet = 1; sheet < 3; ++sheet) {
    ExpectSetup(sheet, Then(Then(Then(kMediaAndText, {"ESC&l0O", "ESC&l6D", "ESC&l1E", "ESC&l64F"}),
                                 Then(kLetterFrame, kCornerCursor)),
                            {"ESC%0B", "HPGL:IP0,0,1016,1016", "ESC%0A"}));
  }
  // A one-sided job has no page side.
  EXPECT_EQ(FindPcl(tokens_, "ESC&a", 'G'), std::string::npos);
}

TEST_F(SheetSetupE2e, LongEdgeDuplexSetsUpTheFirstSideAndNamesTheSideOfEveryOther) {
  PrintJob(3, {"--duplex", "long"});
  ASSERT_EQ(sheets_.size(), 3u);
  EXPECT_EQ(Count("ESC&l1S"), 1u);  // the job set-up asks for long-edge duplex
  ExpectSetup(0, Then(Then(Then(Then(Then({"ESC&l7H"}, kOpaqueModes), kMediaAndText),
                                {"ESC&l0O", "ESC&l2A", "ESC&l6D", "ESC&l1E", "ESC&l64F"}),
                           Then(kLetterFrame, kCornerCursor)),
                      {"ESC%0B", "HPGL:RO0", "ESC%0A", "ESC&a1G", "ESC%0B", "HPGL:IP0,0,1016,1016",
                       "HPGL:SC0,600,0,600", "ESC%0A"}));
  // The later sides keep source, orientation, frame and cursor of the first.
  for (size_t sheet = 1; sheet < 3; ++sheet)
    ExpectSetup(sheet, Then(kMediaAndText, {"ESC&a0G", "ESC%0B", "HPGL:IP0,0,1016,1016", "ESC%0A"}));
  EXPECT_EQ(Count("ESC&a1G"), 1u);
  EXPECT_EQ(Count("ESC&a0G"), 2u);
}

TEST_F(SheetSetupE2e, TwoUpSheetsAreSetUpOncePerSheetForTheFirstCell) {
  PrintJob(4, {"--layout", "2"});
  ASSERT_EQ(sheets_.size(), 2u);
  // Two pages of 3192 x 4169 dots side by side on a turned Letter sheet; the first cell lies at
  // the N-up margin of 8 dots.
  const Shown cell = {"ESC*c3831.6X", "ESC*c5002.8Y", "ESC*p8X", "ESC*p8Y", "ESC*c0T"};
  ExpectSetup(0, Then(Then(Then(Then(Then({"ESC&l7H"}, kOpaqueModes), kMediaAndText),
                                {"ESC&l1O", "ESC&l2A", "ESC&l6D", "ESC&l1E", "ESC&l64F"}),
                           cell),
                      {"ESC%0B", "HPGL:RO0", "HPGL:IP0,0,1016,1016", "HPGL:SC0,600,0,600", "ESC%0A"}));
  ExpectSetup(1, Then(Then(kMediaAndText, {"ESC&l1O", "ESC&l6D", "ESC&l1E", "ESC&l64F"}),
                      Then(cell, {"ESC%0B", "HPGL:IP0,0,1016,1016", "ESC%0A"})));
  // One orientation group per sheet, not per page.
  EXPECT_EQ(Count("ESC&l1O"), 2u);
  EXPECT_EQ(Count("FF"), 2u);
}

TEST_F(SheetSetupE2e, AnotherPaperAndSourceAndResolution) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Shown first;  // the first sheet's source, orientation group, frame and scaling
  };
  const Case cases[] = {
      // A4 from tray 2: printable 4760 x 6814 dots; 68 lines.
      {"A4 from tray 2", {"--paper", "A4", "--source", "1"},
       Then(Then(Then(Then({"ESC&l1H"}, kOpaqueModes), kMediaAndText),
                 {"ESC&l0O", "ESC&l26A", "ESC&l6D", "ESC&l1E", "ESC&l68F", "ESC*c5713.2X", "ESC*c8176.8Y"}),
            Then(kCornerCursor, {"ESC%0B", "HPGL:RO0", "HPGL:IP0,0,1016,1016", "HPGL:SC0,600,0,600", "ESC%0A"}))},
      // Letter at 300 dpi: 2450 x 3200 dots, the same frame in decipoints, one user unit a dot.
      {"Letter at 300 dpi", {"--resolution", "300"},
       Then(Then(Then(Then({"ESC&l7H"}, kOpaqueModes), kMediaAndText),
                 {"ESC&l0O", "ESC&l2A", "ESC&l6D", "ESC&l1E", "ESC&l64F", "ESC*c5882.4X", "ESC*c7680.0Y"}),
            Then(kCornerCursor, {"ESC%0B", "HPGL:RO0", "HPGL:IP0,0,1016,1016", "HPGL:SC0,300,0,300", "ESC%0A"}))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PrintJob(2, k.options);
    ASSERT_EQ(sheets_.size(), 2u);
    ExpectSetup(0, k.first);
    // The second sheet sends neither source nor page size again.
    const Shown second = SetupOf(1);
    for (const std::string& t : second) {
      const bool sourceOrSize = t.rfind("ESC&l", 0) == 0 && (t.back() == 'H' || t.back() == 'A');
      EXPECT_FALSE(sourceOrSize) << t;
    }
  }
}

}  // namespace
