// The value-field readers of the printer description files, as one table of cases: number and
// signed fields, lists (cut by ';', capacity), quoted texts with escapes, Yes/No values and
// leading digits. Each case runs on a writable copy of its text, as the readers change it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/field_parsers.h"

namespace {

enum class Reader { kNumber, kSigned, kList, kSignedList, kQuoted, kYesNo, kDecimalPrefix };

struct FieldCase {
  const char* name;
  Reader reader;
  std::u16string text;
  // kNumber, kSigned, kYesNo, kDecimalPrefix: the value. kList: the values. kQuoted: the text.
  std::vector<LONG> values;
  std::u16string quoted;
  int capacity;        // kList and kSignedList
  int cursorAfter;     // where the cursor is left (kDecimalPrefix: digits read); -1 not checked
  std::u16string next; // kQuoted: the text of the buffer from the cursor on, after the field
};

std::vector<FieldCase> Cases() {
  return {
      // Number fields: every non-digit is skipped, a sign too.
      {"minus five as a number", Reader::kNumber, u"-5", {5}, u"", 0, 2, u""},
      {"minus five as a signed number", Reader::kSigned, u"-5", {-5}, u"", 0, 2, u""},
      {"digits split by a blank", Reader::kNumber, u"1 2", {12}, u"", 0, 3, u""},
      {"letters and blanks skipped", Reader::kNumber, u" a7b ", {7}, u"", 0, 5, u""},
      {"minus anywhere", Reader::kSigned, u"12-", {-12}, u"", 0, 3, u""},
      {"field stops at a comma", Reader::kNumber, u"42,7", {42}, u"", 0, 2, u""},
      {"semicolon ends the value", Reader::kNumber, u"42;7", {42}, u"", 0, 2, u""},
      {"empty field", Reader::kNumber, u"", {0}, u"", 0, 0, u""},
      {"unsigned 32-bit wrap", Reader::kNumber, u"4294967297", {1}, u"", 0, 10, u""},
      // Hexadecimal fields: "0x" in either case, then only hex digits count.
      {"hex lower", Reader::kNumber, u"0x1f", {31}, u"", 0, 4, u""},
      {"hex upper X and digits", Reader::kNumber, u"0X1F", {31}, u"", 0, 4, u""},
      {"hex skips non-digits", Reader::kNumber, u"0x1G 2", {0x12}, u"", 0, 6, u""},
      {"hex full width", Reader::kNumber, u"0xFFFFFFFF", {static_cast<LONG>(0xFFFFFFFF)}, u"",
       0, 10, u""},
      {"signed hex", Reader::kSigned, u"-0x10", {-16}, u"", 0, 5, u""},
      {"zero without x is decimal", Reader::kNumber, u"012", {12}, u"", 0, 3, u""},
      // Lists.
      {"list cut by a semicolon", Reader::kList, u"12,0x1F;7", {12, 31}, u"", 64, 7, u""},
      {"empty list text gives one zero", Reader::kList, u"", {0}, u"", 64, 0, u""},
      {"trailing comma adds nothing", Reader::kList, u"1,2,", {1, 2}, u"", 64, 4, u""},
      {"empty field inside a list", Reader::kList, u"1,,2", {1, 0, 2}, u"", 64, 4, u""},
      {"list stops at its capacity", Reader::kList, u"1,2,3,4,5", {1, 2, 3, 4}, u"", 4, 8, u""},
      {"signed list", Reader::kSignedList, u"-1, -1, 5, 0", {-1, -1, 5, 0}, u"", 4, 12, u""},
      // Quoted texts.
      {"quoted text then a number", Reader::kQuoted, u"\"A4\",5", {}, u"A4", 0, 4, u",5"},
      {"text without quotes", Reader::kQuoted, u"plain,1", {}, u"plain,1", 0, 5, u",1"},
      {"two escapes share the accumulator", Reader::kQuoted, u"\"\\x41\\x42\",7", {},
       std::u16string(u"\x0041\x4142"), 0, 10, u",7"},
      {"one-digit escape ended by a backslash", Reader::kQuoted, u"\"\\x4\\x1\"", {},
       std::u16string(u"\x0004\x0041"), 0, 8, u""},
      {"escape takes at most two digits", Reader::kQuoted, u"\"\\x414\"", {}, u"A", 0, 7, u""},
      {"upper-case X escape", Reader::kQuoted, u"\"\\X7f\"", {}, std::u16string(u"\x007F"), 0, 6,
       u""},
      {"escapes overwrite from the start of the text", Reader::kQuoted, u"\"AB\\x43\"", {}, u"C",
       0, 8, u""},
      {"comma inside the quotes stops the field", Reader::kQuoted, u"\"a,b\",5", {},
       u"a,b\",5", 0, 2, u",b\",5"},
      {"semicolon inside the quotes ends the value", Reader::kQuoted, u"\"ab;cd\",5", {}, u"ab",
       0, 3, u""},
      {"characters after the closing quote are passed over", Reader::kQuoted, u"\"ab\"cd,5", {},
       u"ab", 0, 6, u",5"},
      // Yes/No values.
      {"Yes", Reader::kYesNo, u"Yes", {YESNO_YES}, u"", 0, -1, u""},
      {"yes in any case with blanks and a semicolon", Reader::kYesNo, u"  yEs;", {YESNO_YES},
       u"", 0, -1, u""},
      {"word continuing Yes", Reader::kYesNo, u"Yesterday", {YESNO_YES}, u"", 0, -1, u""},
      {"Y without es", Reader::kYesNo, u"Yeah", {YESNO_INVALID}, u"", 0, -1, u""},
      {"No", Reader::kYesNo, u"No", {YESNO_NO}, u"", 0, -1, u""},
      {"a value beginning with No", Reader::kYesNo, u"nonsense", {YESNO_NO}, u"", 0, -1, u""},
      {"N without o", Reader::kYesNo, u"Nay", {YESNO_INVALID}, u"", 0, -1, u""},
      {"the first N or Y decides", Reader::kYesNo, u"Only", {YESNO_INVALID}, u"", 0, -1, u""},
      {"letters after a semicolon are not read", Reader::kYesNo, u"x;Yes", {YESNO_INVALID}, u"",
       0, -1, u""},
      {"empty Yes/No value", Reader::kYesNo, u"", {YESNO_INVALID}, u"", 0, -1, u""},
      {"digits 1 and 0 are no answer", Reader::kYesNo, u"1", {YESNO_INVALID}, u"", 0, -1, u""},
      // Leading digits.
      {"leading digits", Reader::kDecimalPrefix, u"123abc", {123}, u"", 0, 3, u""},
      {"no leading digits", Reader::kDecimalPrefix, u"x12", {0}, u"", 0, 0, u""},
  };
}

// The units of a text up to its end.
std::u16string Terminated(const WCHAR* text) { return std::u16string(text); }

TEST(FieldParsers, TableOfCases) {
  for (const FieldCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A writable buffer the size the readers get, so that in-place changes stay inside it.
    std::vector<WCHAR> buffer(1024, 0);
    std::copy(c.text.begin(), c.text.end(), buffer.begin());
    LPWSTR cursor = buffer.data();
    switch (c.reader) {
      case Reader::kNumber:
        EXPECT_EQ(static_cast<DWORD>(c.values[0]), ParseNumber(cursor));
        break;
      case Reader::kSigned:
        EXPECT_EQ(c.values[0], ParseSignedNumber(cursor));
        break;
      case Reader::kList:
      case Reader::kSignedList: {
        // One guard entry past the capacity: it must never be written.
        std::vector<LONG> values(c.capacity + 1, 0x5A5A5A5A);
        int count = c.reader == Reader::kList ? ReadNumberList(cursor, values.data(), c.capacity)
                                              : ReadSignedNumberList(cursor, values.data(),
                                                                     c.capacity);
        ASSERT_EQ(static_cast<int>(c.values.size()), count);
        for (int i = 0; i < count; i++) EXPECT_EQ(c.values[i], values[i]) << "entry " << i;
        EXPECT_EQ(0x5A5A5A5A, values[c.capacity]);
        break;
      }
      case Reader::kQuoted: {
        LPWSTR text = ParseQuotedText(cursor);
        EXPECT_EQ(c.quoted, Terminated(text));
        EXPECT_EQ(c.next, Terminated(cursor));
        break;
      }
      case Reader::kYesNo:
        EXPECT_EQ(c.values[0], ParseYesNo(cursor));
        break;
      case Reader::kDecimalPrefix: {
        DWORD value = 77;
        EXPECT_EQ(c.cursorAfter, ParseDecimalPrefix(buffer.data(), &value));
        EXPECT_EQ(static_cast<DWORD>(c.values[0]), value);
        continue;
      }
    }
    if (c.cursorAfter >= 0) {
      EXPECT_EQ(c.cursorAfter, cursor - buffer.data()) << "cursor";
    }
  }
}

// After a list cut by a semicolon the buffer itself ends there, so no later reader of the same
// value sees the comment.
TEST(FieldParsers, SemicolonBecomesTheEndOfTheValue) {
  WCHAR buffer[] = u"12,0x1F;7,8";
  LPWSTR cursor = buffer;
  LONG values[8];
  ASSERT_EQ(2, ReadNumberList(cursor, values, 8));
  EXPECT_EQ(std::u16string(u"12,0x1F"), std::u16string(buffer));
}

// The fields of one row, read in turn through one cursor, as the paper-table reader does.
TEST(FieldParsers, FieldsOfOneValueInTurn) {
  WCHAR buffer[] = u"9,\"A4 \\x41\",1, 0x10 ,2480,3508";
  LPWSTR cursor = buffer;
  EXPECT_EQ(9u, ParseNumber(cursor));
  SkipFieldComma(cursor);
  EXPECT_EQ(std::u16string(u"A"), std::u16string(ParseQuotedText(cursor)));
  SkipFieldComma(cursor);
  EXPECT_EQ(1u, ParseNumber(cursor));
  SkipFieldComma(cursor);
  EXPECT_EQ(16u, ParseNumber(cursor));
  SkipFieldComma(cursor);
  EXPECT_EQ(2480u, ParseNumber(cursor));
  SkipFieldComma(cursor);
  EXPECT_EQ(3508u, ParseNumber(cursor));
  EXPECT_EQ(0, *cursor);
}

}  // namespace
