// The stream tokenizer the whole-job tests read jobs with (support/pcl_stream.h), on hand-made
// streams: contexts, combined groups, counted payloads whose bytes look like commands, HP-GL/2
// instructions with their own ends, and streams a printer would misread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pcl_stream.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

Lines Shown(const std::string& bytes) { return RenderTokens(TokenizeStream(bytes)); }

// A literal's bytes, NULs included.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

TEST(PclStreamTest, AWholeSmallJobSplitsIntoItsCommands) {
  const std::string job =
      "\x1b%-12345X"
      "@PJL JOB NAME = \"x\"\n"
      "@PJL SET COPIES=2\r\n"
      "@PJL ENTER LANGUAGE=PCL\n"
      "\x1b" "E"
      "\x1b&l0o26a6d1e68F"
      "\x1b%0B"
      "IN;IP0,0,1016,1016;SC0,600,0,600;PU0,0PD10,10;"
      "\x1b%0A"
      "\x1b*p10x20Y"
      "Hi\r\n"
      "\x0c"
      "\x1b" "E"
      "\x1b%-12345X"
      "@PJL EOJ\r\n"
      "\x1b%-12345X";
  const Lines expected = {
      "UEL",
      "PJL:@PJL JOB NAME = \"x\"",
      "PJL:@PJL SET COPIES=2\\x0d",
      "PJL:@PJL ENTER LANGUAGE=PCL",
      "ESCE",
      "ESC&l0O", "ESC&l26A", "ESC&l6D", "ESC&l1E", "ESC&l68F",
      "ESC%0B",
      "HPGL:IN", "HPGL:IP0,0,1016,1016", "HPGL:SC0,600,0,600", "HPGL:PU0,0", "HPGL:PD10,10",
      "ESC%0A",
      "ESC*p10X", "ESC*p20Y",
      "BYTES:Hi\\x0d\\x0a",
      "FF",
      "ESCE",
      "UEL",
      "PJL:@PJL EOJ\\x0d",
      "UEL",
  };
  const auto tokens = TokenizeStream(job);
  EXPECT_EQ(RenderTokens(tokens), expected);
  EXPECT_TRUE(BrokenTokens(tokens).empty());

  // The tokens cover the stream in order, each with its own bytes.
  size_t covered = 0;
  for (const StreamToken& t : tokens) {
    if (t.kind == TokenKind::kHpgl) continue;  // HP-GL/2 separators are not tokens
    EXPECT_GE(t.offset, covered) << RenderToken(t);
    covered = t.offset + t.length;
  }
  EXPECT_EQ(covered, job.size());

  // A combined group: every command carries the whole prefix, the value and the upper-case letter.
  const size_t paper = FindPcl(tokens, "ESC&l", 'A');
  ASSERT_NE(paper, std::string::npos);
  EXPECT_EQ(tokens[paper].prefix, "\x1b&l");
  EXPECT_EQ(tokens[paper].value, "26");
  EXPECT_EQ(tokens[paper].Number(), 26);
  EXPECT_TRUE(tokens[paper].combined);
  EXPECT_FALSE(tokens[FindToken(tokens, "ESC%0B")].combined);

  // Contexts as a printer follows them.
  EXPECT_EQ(tokens[FindToken(tokens, "HPGL:IN")].context, StreamContext::kHpgl);
  EXPECT_EQ(tokens[FindToken(tokens, "FF")].context, StreamContext::kPcl);
  EXPECT_EQ(tokens[FindToken(tokens, "PJL:@PJL EOJ\\x0d")].context, StreamContext::kPjl);
  EXPECT_TRUE(tokens[FindToken(tokens, "PJL:@PJL EOJ\\x0d")].crlf);

  EXPECT_EQ(JobHeaderLines(tokens), (Lines{"@PJL JOB NAME = \"x\"", "@PJL SET COPIES=2", "@PJL ENTER LANGUAGE=PCL"}));
  EXPECT_EQ(JobTrailerLines(tokens), (Lines{"@PJL EOJ"}));
  EXPECT_EQ(CountTokens(tokens, "ESCE"), 2u);
}

// Counted payloads are taken whole, whatever their bytes look like: a UEL, an ESC, "@PJL", a
// form feed or a letter that would otherwise end the group.
TEST(PclStreamTest, CountedPayloadsAreTakenWhole) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines expected;
  };
  const Case cases[] = {
      {"raster row holding a UEL",
       B("\x1b*b9W\x1b%-12345X\x1b*rC"),
       {"ESC*b9W[\\x1b%-12345X]", "ESC*rC"}},
      {"transparent data holding a PJL line and a form feed",
       B("\x1b&p10X@PJL EOJ\n\x0c\x0c"),
       {"ESC&p10X[@PJL EOJ\\x0a\\x0c]", "FF"}},
      {"media type by name",
       "\x1b&n6WdPlain\x1b&l1H",
       {"ESC&n6W[dPlain]", "ESC&l1H"}},
      {"image configuration of binary bytes",
       B("\x1b*v6W\x00\x03\x1b\x08\x0c\x45" "E"),
       {"ESC*v6W[\\x00\\x03\\x1b\\x08\\x0cE]", "BYTES:E"}},
      {"font header and character data",
       B("\x1b)s4W\x1b(sA\x1b(s2W;E\x1b(s1p10H"),
       {"ESC)s4W[\\x1b(sA]", "ESC(s2W[;E]", "ESC(s1P", "ESC(s10H"}},
      {"pattern in a combined group, the group going on after it",
       B("\x1b*c2w\x1b" "E" "5G"),
       {"ESC*c2W[\\x1bE]", "ESC*c5G"}},
      {"zero count",
       "\x1b*b0W\x0c",
       {"ESC*b0W[]", "FF"}},
      {"a command without a group character and one that counts nothing",
       "\x1b(8U\x1b(s0W\x1b&l2A",
       {"ESC(8U", "ESC(s0W[]", "ESC&l2A"}},
  };
  for (const Case& c : cases) {
    const auto tokens = TokenizeStream(c.bytes);
    EXPECT_EQ(RenderTokens(tokens), c.expected) << c.what;
    EXPECT_TRUE(BrokenTokens(tokens).empty()) << c.what;
  }
  // The combined pattern group: both commands are flagged combined.
  const auto pattern = TokenizeStream(B("\x1b*c2w\x1b" "E" "5G"));
  ASSERT_EQ(pattern.size(), 2u);
  EXPECT_TRUE(pattern[0].combined && pattern[1].combined);
  EXPECT_EQ(pattern[0].payload, "\x1b" "E");
}

TEST(PclStreamTest, HpglInstructionsEndWhereTheLanguageSays) {
  const std::string bytes =
      "\x1b%1B"
      "PU0,0PD10,10"            // ended by the next instruction
      "LBA;B\x03"               // a label may hold ';' and ends at ETX
      "DT*,1;LBsay \x03 here*"  // DT changes the terminator; ETX is then label text
      "PE<=?_;"                 // encoded points: letters and signs until ';'
      "CO\"a;b\";"              // a quoted string may hold ';'
      "\r\nsp1;"                // blanks between instructions; lower-case mnemonics
      "\x1b" "E"                // the reset returns to PCL ...
      "LB";                     // ... where these are text
  const Lines expected = {
      "ESC%1B",          "HPGL:PU0,0",        "HPGL:PD10,10", "HPGL:LB[A;B]",
      "HPGL:DT*,1",      "HPGL:LB[say \\x03 here]", "HPGL:PE[<=?_]", "HPGL:CO\"a;b\"",
      "HPGL:SP1",        "ESCE",              "BYTES:LB",
  };
  EXPECT_EQ(Shown(bytes), expected);

  // The reset also restores ETX as the label terminator.
  EXPECT_EQ(Shown("\x1b%0BDT*;\x1b" "E\x1b%0BLBx\x03"),
            (Lines{"ESC%0B", "HPGL:DT*", "ESCE", "ESC%0B", "HPGL:LB[x]"}));
  // A UEL leaves HP-GL/2 for PJL; ESC%0A for PCL.
  EXPECT_EQ(Shown("\x1b%0BIN;\x1b%-12345X@PJL EOJ\n"), (Lines{"ESC%0B", "HPGL:IN", "UEL", "PJL:@PJL EOJ"}));
  EXPECT_EQ(Shown("\x1b%0BIN;\x1b%0AIN;"), (Lines{"ESC%0B", "HPGL:IN", "ESC%0A", "BYTES:IN;"}));
}

TEST(PclStreamTest, PjlLinesBelongToThePjlContextOnly) {
  // "@PJL" in PCL is text; after a UEL it is a line again. A line may lack its CR.
  EXPECT_EQ(Shown("@PJL A\n@PJL ENTER LANGUAGE = PCL\n@PJL B\n\x1b%-12345X@PJL C\n"),
            (Lines{"PJL:@PJL A", "PJL:@PJL ENTER LANGUAGE = PCL", "BYTES:@PJL B\\x0a", "UEL", "PJL:@PJL C"}));
  // Text between PJL lines is its own token; an ESC in PJL starts PCL.
  EXPECT_EQ(Shown("\x1b%-12345X\r\n@PJL A\n\x1b" "E@PJL B\n"),
            (Lines{"UEL", "BYTES:\\x0d\\x0a", "PJL:@PJL A", "ESCE", "BYTES:@PJL B\\x0a"}));
  // The data block of a ZURWRITE line runs to the next UEL, whatever it holds.
  const std::string write = "@PJL ZURWRITE LOCATE:X DATA=H4\n\x1b" "E\n@\x1b%-12345X@PJL D\n";
  EXPECT_EQ(Shown(write), (Lines{"PJL:@PJL ZURWRITE LOCATE:X DATA=H4", "BYTES:\\x1bE\\x0a@", "UEL", "PJL:@PJL D"}));
  // A resource block is as long as its SIZE says, even when it holds "@PJL" or an ESC; one that
  // is cut short is broken.
  EXPECT_EQ(Shown("@PJL ZURRESOURCEWRITE LOCATION=\"X\" SIZE=9\n3,@PJL \x1b" "E\n\x1b%-12345X"),
            (Lines{"PJL:@PJL ZURRESOURCEWRITE LOCATION=\"X\" SIZE=9", "BYTES:3,@PJL \\x1bE", "BYTES:\\x0a", "UEL"}));
  EXPECT_EQ(BrokenTokens(TokenizeStream("@PJL ZURRESOURCEWRITE SIZE=5\nab")), (Lines{"BYTES:ab"}));
  EXPECT_EQ(BrokenTokens(TokenizeStream("@PJL ZURRESOURCEWRITE\n")), (Lines{"PJL:@PJL ZURRESOURCEWRITE"}));
  // Header lines: after the first UEL (bytes of an access block before it do not count) up
  // to ENTER LANGUAGE.
  const auto tokens = TokenizeStream("@PJL PRE\n\x1b%-12345X@PJL A\n@PJL ENTER LANGUAGE=PCL\n\x1b" "E");
  EXPECT_EQ(JobHeaderLines(tokens), (Lines{"@PJL A", "@PJL ENTER LANGUAGE=PCL"}));
}

// What a printer would misread is kept, marked broken, and the rest of the stream still reads.
TEST(PclStreamTest, MisreadStreamsAreMarkedBroken) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines expected;
    Lines broken;
  };
  const Case cases[] = {
      {"an ESC inside a PJL line ends it early",
       "@PJL JOB NAME = \"a\x1b" "E\"\n",
       {"PJL:@PJL JOB NAME = \"a", "ESCE", "BYTES:\"\\x0a"},
       {"PJL:@PJL JOB NAME = \"a"}},
      {"a PJL line without LF at the end", "@PJL EOJ", {"PJL:@PJL EOJ"}, {"PJL:@PJL EOJ"}},
      {"a group left open", "\x1b&l2x\x1b" "E", {"ESC&l2X", "ESCE"}, {"ESC&l2X"}},
      {"a payload shorter than its count", "\x1b*b9Wab", {"ESC*b9W[ab]"}, {"ESC*b9W[ab]"}},
      {"a value without a letter", "\x1b&l26\n\x1b" "E", {"BYTES:\\x1b&l26", "BYTES:\\x0a", "ESCE"},
       {"BYTES:\\x1b&l26"}},
      {"a group cut after its first command", "\x1b&l1o2", {"ESC&l1O", "BYTES:2"}, {"BYTES:2"}},
      {"a stray ESC at the end", "A\x1b", {"BYTES:A", "BYTES:\\x1b"}, {"BYTES:\\x1b"}},
      {"an ESC with a control byte", "\x1b\x01Z", {"BYTES:\\x1b", "BYTES:\\x01Z"}, {"BYTES:\\x1b"}},
      {"a label without its end", "\x1b%0BLBabc", {"ESC%0B", "HPGL:LB[abc]"}, {"HPGL:LB[abc]"}},
      {"encoded points cut by an ESC", "\x1b%0BPE<=?\x1b%0A", {"ESC%0B", "HPGL:PE[<=?]", "ESC%0A"}, {"HPGL:PE[<=?]"}},
      {"digits where an HP-GL/2 instruction should start", "\x1b%0B12IN;", {"ESC%0B", "BYTES:12", "HPGL:IN"},
       {"BYTES:12"}},
  };
  for (const Case& c : cases) {
    const auto tokens = TokenizeStream(c.bytes);
    EXPECT_EQ(RenderTokens(tokens), c.expected) << c.what;
    EXPECT_EQ(BrokenTokens(tokens), c.broken) << c.what;
  }
  EXPECT_TRUE(TokenizeStream("").empty());
}

TEST(PclStreamTest, HelpersFindAndShowTokens) {
  const auto tokens = TokenizeStream("\x1b&l-2.5a3A\x1b&l1S\x0c\x1b&l0S");
  EXPECT_EQ(FindPcl(tokens, "ESC&l", 'S'), 2u);
  EXPECT_EQ(FindPcl(tokens, "ESC&l", 'S', 3), 4u);
  EXPECT_EQ(FindPcl(tokens, "ESC&l", 'H'), std::string::npos);
  EXPECT_EQ(tokens[0].value, "-2.5");
  EXPECT_EQ(tokens[0].Number(), -2);
  EXPECT_EQ(FindToken(tokens, "FF"), 3u);
  EXPECT_EQ(TokensOfKind(tokens, TokenKind::kPcl).size(), 4u);
  EXPECT_EQ(ShowBytes(B("a\\b\x7f\x00")), "a\\\\b\\x7f\\x00");
  EXPECT_EQ(PjlLines(TokenizeStream("@PJL A\n@PJL B\r\n")), (Lines{"@PJL A", "@PJL B"}));
}

}  // namespace
