// Splitting settings values into fields.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "model/entry_fields.h"

namespace {

std::u16string Field(const WCHAR* text) { return std::u16string(text); }

TEST(EntryFields, NextFieldIsCutButSkipFieldPassesTheWholeField) {
  std::u16string value = std::u16string(200, u'a') + u",b,,c";
  EXPECT_EQ(std::u16string(kEntryFieldMaxChars, u'a'), Field(NextField(value.c_str(), u',')));
  LPCWSTR cursor = SkipField(value.c_str(), u',');
  EXPECT_EQ(u"b", Field(NextField(cursor, u',')));
  cursor = SkipField(cursor, u',');
  EXPECT_EQ(u"", Field(NextField(cursor, u',')));
  cursor = SkipField(cursor, u',');
  EXPECT_EQ(u"c", Field(NextField(cursor, u',')));
  cursor = SkipField(cursor, u',');
  // Past the end every field reads empty and the cursor stays at the end.
  EXPECT_EQ(u"", Field(NextField(cursor, u',')));
  EXPECT_EQ(cursor, SkipField(cursor, u','));
  EXPECT_EQ(u"", Field(NextField(nullptr, u',')));
}

TEST(EntryFields, CopyFieldIsBoundedByTheBuffer) {
  WCHAR out[4];
  EXPECT_EQ(3, CopyField(u"abcdef!g", u'!', out, 4));
  EXPECT_EQ(u"abc", Field(out));
  EXPECT_EQ(1, CopyField(u"x!abc", u'!', out, 4));
  EXPECT_EQ(u"x", Field(out));
  EXPECT_EQ(0, CopyField(u"abc", u'!', out, 1));
  EXPECT_EQ(u"", Field(out));
  EXPECT_EQ(0, CopyField(u"abc", u'!', nullptr, 4));
}

TEST(EntryFields, EachThreadHasItsOwnNextFieldBuffer) {
  LPCWSTR mine = NextField(u"main,x", u',');
  std::u16string other;
  std::thread t([&] { other = Field(NextField(u"worker,y", u',')); });
  t.join();
  EXPECT_EQ(u"main", Field(mine));
  EXPECT_EQ(u"worker", other);
}

TEST(EntryFields, SameTextAndSingleLine) {
  EXPECT_TRUE(SameText(u"W0000001", u"W0000001"));
  EXPECT_FALSE(SameText(u"W0000001", u"w0000001"));
  EXPECT_FALSE(SameText(u"W000000", u"W0000001"));
  EXPECT_TRUE(SameText(nullptr, nullptr));
  EXPECT_FALSE(SameText(u"", nullptr));
  EXPECT_TRUE(IsSingleLine(u"a b"));
  EXPECT_FALSE(IsSingleLine(u"a\rb"));
  EXPECT_FALSE(IsSingleLine(u"a\nb"));
}

}  // namespace
