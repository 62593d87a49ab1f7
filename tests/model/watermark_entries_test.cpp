// Watermark entries of KELV.INI: the fixed value format, the ranges of the readers, the copy in
// the device mode and the import of the printer description's presets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/entry_fields.h"
#include "model/watermark_entries.h"
#include "settings_entries_fixture.h"

namespace {

using settings_test::Narrow;
using settings_test::SettingsEntriesTest;
using settings_test::Utf16FileBytes;

void SetText(WCHAR* field, int cch, const std::u16string& text) {
  ASSERT_LT(text.size(), static_cast<size_t>(cch));
  std::memset(field, 0, cch * sizeof(WCHAR));
  std::memcpy(field, text.data(), text.size() * sizeof(WCHAR));
}

PageWatermarkRecord Confidential() {
  PageWatermarkRecord r{};
  r.pointSize = 72;
  r.angle = 45;
  r.color = 0xC0C0C0;
  r.xOffset = -5;
  r.yOffset = 7;
  r.weight = 700;
  r.italic = 1;
  r.charSet = 128;
  SetText(r.faceName, kWatermarkFaceCch, u"Arial");
  SetText(r.text, kWatermarkTextCch, u"CONFIDENTIAL");
  SetText(r.id, kWatermarkIdCch, u"W0001234");
  r.reservedValue = 300;  // field 13 is always written empty
  r.position = kWatermarkCentre;
  r.frameStyle = kWatermarkRectangle;
  r.autoText = kWatermarkDefaultAuto | kWatermarkAutoUserName | kWatermarkAutoDocumentName |
               kWatermarkAutoDate;
  return r;
}

void ExpectSameRecord(const PageWatermarkRecord& a, const PageWatermarkRecord& b) {
  EXPECT_EQ(a.pointSize, b.pointSize);
  EXPECT_EQ(a.angle, b.angle);
  EXPECT_EQ(a.color, b.color);
  EXPECT_EQ(a.xOffset, b.xOffset);
  EXPECT_EQ(a.yOffset, b.yOffset);
  EXPECT_EQ(Narrow(a.faceName), Narrow(b.faceName));
  EXPECT_EQ(Narrow(a.text), Narrow(b.text));
  EXPECT_EQ(Narrow(a.id), Narrow(b.id));
  EXPECT_EQ(a.weight, b.weight);
  EXPECT_EQ(a.italic, b.italic);
  EXPECT_EQ(a.charSet, b.charSet);
  EXPECT_EQ(a.reservedValue, b.reservedValue);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.frameStyle, b.frameStyle);
  EXPECT_EQ(a.autoText, b.autoText);
}

TEST(WatermarkIds, FormatAndCheck) {
  WCHAR id[kWatermarkIdCch];
  EXPECT_EQ(8, MakeWatermarkId(1234, id));
  EXPECT_EQ("W0001234", Narrow(id));
  EXPECT_EQ(11, MakeWatermarkId(4294967295u, id));
  EXPECT_EQ("W4294967295", Narrow(id));
  EXPECT_TRUE(IsWatermarkId(id));
  struct Case {
    const char16_t* text;
    BOOL ok;
  };
  const Case cases[] = {{u"W0000001", TRUE},  {u"W000001", FALSE},  {u"w0000001", FALSE},
                        {u"W00000a1", FALSE}, {u"", FALSE},         {u"W", FALSE},
                        {u"W123456789012345678", TRUE}, {u"W1234567890123456789", FALSE}};
  for (const Case& c : cases) EXPECT_EQ(c.ok, IsWatermarkId(c.text)) << Narrow(c.text);
  EXPECT_FALSE(IsWatermarkId(nullptr));
}

TEST_F(SettingsEntriesTest, WatermarkRoundTripWritesTheFixedLine) {
  PageWatermarkRecord first = Confidential();
  ASSERT_TRUE(WriteWatermarkEntry(&first));
  EXPECT_EQ(Utf16FileBytes("[Watermark]\r\n"
                           "W0001234=72,45,12632256,-5,7,700,1,128,Arial,,CONFIDENTIAL,,,3,2,"
                           "4103\r\n"),
            IniBytes());

  PageWatermarkRecord second{};
  second.pointSize = 600;
  second.angle = -180;
  second.color = 0xFFFFFF;
  second.xOffset = -1000;
  second.yOffset = 1000;
  second.weight = 400;
  SetText(second.faceName, kWatermarkFaceCch, u"Times New Roman");
  SetText(second.text, kWatermarkTextCch, u"Entwurf \u00fc\u4e2d");
  SetText(second.id, kWatermarkIdCch, u"W0000002");
  second.position = kWatermarkTiled;
  ASSERT_TRUE(WriteWatermarkEntry(&second));
  // Rewriting the first entry keeps its place.
  first.pointSize = 10;
  ASSERT_TRUE(WriteWatermarkEntry(&first));
  EXPECT_EQ("[Watermark]\r\n"
            "W0001234=10,45,12632256,-5,7,700,1,128,Arial,,CONFIDENTIAL,,,3,2,4103\r\n"
            "W0000002=600,-180,16777215,-1000,1000,400,0,0,Times New Roman,,"
            "Entwurf \u00fc\u4e2d,,,7,0,0\r\n",
            IniText());

  for (PageWatermarkRecord* written : {&first, &second}) {
    PageWatermarkRecord read{};
    ASSERT_EQ(1, ReadWatermarkEntry(&read, written->id));
    PageWatermarkRecord expected = *written;
    expected.reservedValue = 0;
    ExpectSameRecord(expected, read);
  }
}

TEST_F(SettingsEntriesTest, WatermarkValuesAreBroughtIntoRange) {
  struct Case {
    const char* value;
    WORD size;
    SHORT angle;
    DWORD color;
    LONG x, y;
    BYTE italic, charSet;
    SHORT position;
  };
  const Case cases[] = {
      {"0,-200,-5,5000,-5000,400,0,0,A,,T,,,3,0,0", 1, -180, 0, 1000, -1000, 0, 0, 3},
      {"900,200,16777216,1000,-1000,400,1,2,A,,T,,,3,0,0", 600, 180, 0xFFFFFF, 1000, -1000, 1, 2,
       3},
      {"2,180,16777215,-999,999,400,257,-1,A,,T,,,9,0,0", 2, 180, 0xFFFFFF, -999, 999, 1, 255, 9},
      {"-3,-180,4294967295,0,0,400,0,0,A,,T,,,-2,0,0", 1, -180, 0, 0, 0, 0, 0, -2},
      {"99999999999,1,1,1,1,400,0,0,A,,T,,,3,0,0", 600, 1, 1, 1, 1, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    WriteIni(std::string("[Watermark]\r\nW0000007=") + c.value + "\r\n");
    PageWatermarkRecord r{};
    ASSERT_EQ(1, ReadWatermarkEntry(&r, u"W0000007"));
    EXPECT_EQ(c.size, r.pointSize);
    EXPECT_EQ(c.angle, r.angle);
    EXPECT_EQ(c.color, r.color);
    EXPECT_EQ(c.x, r.xOffset);
    EXPECT_EQ(c.y, r.yOffset);
    EXPECT_EQ(c.italic, r.italic);
    EXPECT_EQ(c.charSet, r.charSet);
    EXPECT_EQ(c.position, r.position);
  }
}

TEST_F(SettingsEntriesTest, WatermarkFieldsMissingAtTheEndReadEmpty) {
  WriteIni("[Watermark]\r\nW0000005=72,45,255,1,2\r\n");
  PageWatermarkRecord r;
  std::memset(&r, 0x5A, sizeof r);
  ASSERT_EQ(1, ReadWatermarkEntry(&r, u"W0000005"));
  EXPECT_EQ(72, r.pointSize);
  EXPECT_EQ(45, r.angle);
  EXPECT_EQ(255u, r.color);
  EXPECT_EQ(1, r.xOffset);
  EXPECT_EQ(2, r.yOffset);
  EXPECT_EQ(0, r.weight);
  EXPECT_EQ(0, r.italic);
  EXPECT_EQ(0, r.charSet);
  EXPECT_EQ("", Narrow(r.faceName));
  EXPECT_EQ("", Narrow(r.text));
  EXPECT_EQ("W0000005", Narrow(r.id));
  EXPECT_EQ(0, r.reservedValue);
  EXPECT_EQ(0, r.position);
  EXPECT_EQ(0, r.frameStyle);
  EXPECT_EQ(0, r.autoText);
}

TEST_F(SettingsEntriesTest, OverLongWatermarkFieldsAreCutAndTheRestKeepTheirPlaces) {
  // A face of 130 characters (more than a field holds) and a text of 70 (more than the record
  // holds): both are cut, and the fields behind them are still found.
  const std::string face(130, 'F');
  const std::string text(70, 'T');
  WriteIni("[Watermark]\r\nW0000008=72,45,0,0,0,400,0,0," + face + ",," + text + ",,,5,1,2\r\n");
  PageWatermarkRecord r{};
  ASSERT_EQ(1, ReadWatermarkEntry(&r, u"W0000008"));
  EXPECT_EQ(std::string(kWatermarkFaceCch - 1, 'F'), Narrow(r.faceName));
  EXPECT_EQ(std::string(kWatermarkTextCch - 1, 'T'), Narrow(r.text));
  EXPECT_EQ(5, r.position);
  EXPECT_EQ(1, r.frameStyle);
  EXPECT_EQ(2, r.autoText);

  // A value longer than the read buffer is cut there; nothing beyond the record is touched.
  WriteIni("[Watermark]\r\nW0000009=72,45,0,0,0,400,0,0," + std::string(600, 'G') +
           ",,x,,,5,1,2\r\n");
  struct Guarded {
    PageWatermarkRecord record;
    unsigned char guard[64];
  } g;
  std::memset(&g, 0x33, sizeof g);
  ASSERT_EQ(1, ReadWatermarkEntry(&g.record, u"W0000009"));
  EXPECT_EQ(std::string(kWatermarkFaceCch - 1, 'G'), Narrow(g.record.faceName));
  EXPECT_EQ("", Narrow(g.record.text));
  for (unsigned char b : g.guard) ASSERT_EQ(0x33, b);
}

TEST_F(SettingsEntriesTest, WatermarkReadFailuresLeaveTheRecordUntouched) {
  WriteIni("[Watermark]\r\nW0000001=\r\nW0000002=72,45,0,0,0,400,0,0,A,,T,,,3,0,0\r\n");
  PageWatermarkRecord r, before;
  std::memset(&r, 0x5A, sizeof r);
  before = r;
  const char16_t* ids[] = {u"W0000001", u"W0000003", u"", u"W00000020000000000000000"};
  for (const char16_t* id : ids) {
    EXPECT_EQ(0, ReadWatermarkEntry(&r, id)) << Narrow(id);
    EXPECT_EQ(0, std::memcmp(&r, &before, sizeof r)) << Narrow(id);
  }
  EXPECT_EQ(0, ReadWatermarkEntry(&r, nullptr));
  // Without the library's strings there is no section name.
  SetDriverInstance(NULL);
  EXPECT_EQ(0, ReadWatermarkEntry(&r, u"W0000002"));
  EXPECT_EQ(0, std::memcmp(&r, &before, sizeof r));
}

TEST_F(SettingsEntriesTest, WatermarksThatCannotReadBackAreNotWritten) {
  PageWatermarkRecord good = Confidential();
  ASSERT_TRUE(WriteWatermarkEntry(&good));
  const std::string written = IniBytes();

  struct Case {
    const char* what;
    const char16_t* face;
    const char16_t* text;
    const char16_t* id;
  };
  const Case cases[] = {
      {"comma in the text", u"Arial", u"A,B", u"W0000003"},
      {"comma in the face", u"Ari,al", u"AB", u"W0000003"},
      {"line break in the text", u"Arial", u"A\r\n[Evil]\r\nX=1", u"W0000003"},
      {"line feed in the face", u"Ari\nal", u"AB", u"W0000003"},
      {"id of another kind", u"Arial", u"AB", u"X0000003"},
      {"id with a line break", u"Arial", u"AB", u"W0000003\n"},
      {"empty id", u"Arial", u"AB", u""},
  };
  for (const Case& c : cases) {
    PageWatermarkRecord r = Confidential();
    SetText(r.faceName, kWatermarkFaceCch, c.face);
    SetText(r.text, kWatermarkTextCch, c.text);
    SetText(r.id, kWatermarkIdCch, c.id);
    EXPECT_FALSE(WriteWatermarkEntry(&r)) << c.what;
    EXPECT_EQ(written, IniBytes()) << c.what;
  }

  // Texts that fill their fields without an end are written cut to the field.
  PageWatermarkRecord full = Confidential();
  for (WCHAR& c : full.faceName) c = u'f';
  for (WCHAR& c : full.text) c = u't';
  SetText(full.id, kWatermarkIdCch, u"W0000004");
  ASSERT_TRUE(WriteWatermarkEntry(&full));
  PageWatermarkRecord read{};
  ASSERT_EQ(1, ReadWatermarkEntry(&read, u"W0000004"));
  EXPECT_EQ(std::string(kWatermarkFaceCch - 1, 'f'), Narrow(read.faceName));
  EXPECT_EQ(std::string(kWatermarkTextCch - 1, 't'), Narrow(read.text));
}

TEST(WatermarkFromDevmode, CopiesTheDevmodeCopyIntoRange) {
  PrivateDevmode p{};
  p.WatermarkSize = 900;
  p.WatermarkAngle = -200;
  p.WatermarkColor = 0x12345678;
  p.WatermarkX = 5000;
  p.WatermarkY = -5000;
  p.WatermarkItalic = 1;
  p.WatermarkWeight = 700;
  p.WatermarkCharSet = 2;
  p.WatermarkPosition = kWatermarkTiled;
  p.WatermarkFrame = kWatermarkDoubleRectangle;
  // Face, text and name fill their fields without an end.
  for (WCHAR& c : p.WatermarkFace) c = u'f';
  for (WCHAR& c : p.WatermarkText) c = u't';
  for (WCHAR& c : p.WatermarkName) c = u'W';
  p.Reserved486 = 0x7777;  // the word behind the face name, never part of it

  PageWatermarkRecord r{};
  r.reservedValue = 77;
  r.autoText = 5;
  ASSERT_EQ(1, WatermarkFromDevmode(&r, p.WatermarkName, &p));
  EXPECT_EQ(600, r.pointSize);
  EXPECT_EQ(-180, r.angle);
  EXPECT_EQ(0xFFFFFFu, r.color);
  EXPECT_EQ(1000, r.xOffset);
  EXPECT_EQ(-1000, r.yOffset);
  EXPECT_EQ(1, r.italic);
  EXPECT_EQ(700, r.weight);
  EXPECT_EQ(2, r.charSet);
  EXPECT_EQ(std::string(32, 'f'), Narrow(r.faceName));
  EXPECT_EQ(std::string(kWatermarkTextCch - 1, 't'), Narrow(r.text));
  EXPECT_EQ(std::string(kWatermarkIdCch - 1, 'W'), Narrow(r.id));
  EXPECT_EQ(kWatermarkTiled, r.position);
  EXPECT_EQ(kWatermarkDoubleRectangle, r.frameStyle);
  EXPECT_EQ(77, r.reservedValue);
  EXPECT_EQ(5, r.autoText);

  p.WatermarkSize = -4;
  p.WatermarkAngle = 90;
  p.WatermarkColor = 0x00102030;
  ASSERT_EQ(1, WatermarkFromDevmode(&r, u"W0000001", &p));
  EXPECT_EQ(1, r.pointSize);
  EXPECT_EQ(90, r.angle);
  EXPECT_EQ(0x00102030u, r.color);
  EXPECT_EQ("W0000001", Narrow(r.id));

  PageWatermarkRecord before = r;
  EXPECT_EQ(0, WatermarkFromDevmode(&r, nullptr, &p));
  EXPECT_EQ(0, std::memcmp(&r, &before, sizeof r));
}

class WatermarkImportTest : public SettingsEntriesTest {
 protected:
  std::string PresetHost() const { return machine_.host("preset.dat"); }
  void WritePreset(const std::string& text) {
    ASSERT_TRUE(testing_support::TestMachine::WriteFile(PresetHost(), text));
    FlushSettingsFileCache();
  }
  static constexpr const char16_t* kPreset = u"C:\\preset.dat";
};

TEST_F(WatermarkImportTest, PresetsComeFirstAndTheUsersEntriesFollowInOrder) {
  WritePreset(
      "[WatermarkList]\r\nnumDefine=2\r\nWatermarkEntry=3,1,\r\n"
      "WMK1=80,45,1,0,0,400,0,0,Arial,,DRAFT,,,3,2,0\r\n"
      "WMK3=48,0,2,0,0,700,0,0,Arial,,COPY,,,1,0,0\r\n");
  WriteIni(
      "[Other]\r\nA=1\r\n"
      "[Watermark]\r\nW0001234=24,0,3,0,0,400,0,0,Arial,,MINE,,,5,0,0\r\n"
      "W0000001=10,0,4,0,0,400,0,0,Arial,,OLD,,,5,0,0\r\n"
      "[Last]\r\nB=2\r\n");
  ImportWatermarkList(kPreset, 2);
  EXPECT_EQ(
      "[Other]\r\nA=1\r\n"
      "[Watermark]\r\n"
      "W0000003=48,0,2,0,0,700,0,0,Arial,,COPY,,,1,0,0\r\n"
      "W0000001=80,45,1,0,0,400,0,0,Arial,,DRAFT,,,3,2,0\r\n"
      "W0001234=24,0,3,0,0,400,0,0,Arial,,MINE,,,5,0,0\r\n"
      "[Last]\r\nB=2\r\n",
      IniBytes());
}

TEST_F(WatermarkImportTest, ImportTakesNoMoreThanItIsToldAndLosesNothing) {
  const std::string longValue =
      "72,0,0,0,0,400,0,0,Arial,,LONG" + std::string(300, 'x') + ",,,3,0,0";
  WritePreset(
      "[WatermarkList]\r\nnumDefine=9\r\nWatermarkEntry=1,2,3,x,4,\r\n"
      "WMK1=1,0,0,0,0,400,0,0,A,,ONE,,,3,0,0\r\n"
      "WMK3=3,0,0,0,0,400,0,0,A,,THREE,,,3,0,0\r\n"
      "WMK4=4,0,0,0,0,400,0,0,A,,FOUR,,,3,0,0\r\n");
  WriteIni(
      "[Watermark]\r\nW0000002=2,0,0,0,0,400,0,0,A,,MINE,,,3,0,0\r\n"
      "W0000050=\r\n"
      "W0000051=" + longValue + "\r\n"
      "W0000052=52,0,0,0,0,400,0,0,A,,LAST,,,3,0,0\r\n");
  // Preset 2 has no value: the user's entry of that id stays as it is. The list ends at "x",
  // so preset 4 is not taken. An empty entry and one longer than the buffer are not moved
  // (a rewrite would lose or cut them); the rest follow the presets.
  ImportWatermarkList(kPreset, 9);
  EXPECT_EQ(
      "[Watermark]\r\n"
      "W0000050=\r\n"
      "W0000051=" + longValue + "\r\n"
      "W0000001=1,0,0,0,0,400,0,0,A,,ONE,,,3,0,0\r\n"
      "W0000003=3,0,0,0,0,400,0,0,A,,THREE,,,3,0,0\r\n"
      "W0000002=2,0,0,0,0,400,0,0,A,,MINE,,,3,0,0\r\n"
      "W0000052=52,0,0,0,0,400,0,0,A,,LAST,,,3,0,0\r\n",
      IniBytes());

  // A count of one takes the first preset only.
  RemoveIni();
  ImportWatermarkList(kPreset, 1);
  EXPECT_EQ(Utf16FileBytes("[Watermark]\r\nW0000001=1,0,0,0,0,400,0,0,A,,ONE,,,3,0,0\r\n"),
            IniBytes());
  // No count, no import.
  RemoveIni();
  ImportWatermarkList(kPreset, 0);
  ImportWatermarkList(kPreset, -3);
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
}

TEST_F(WatermarkImportTest, SamplePrinterPresetsReadBack) {
  std::string error;
  ASSERT_NE("", testing_support::InstallSamplePrinter(machine_, &error)) << error;
  const char16_t* preset = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KVPRESET.DAT";
  int count = static_cast<int>(
      GetPrivateProfileIntW(u"WatermarkList", u"numDefine", 0, preset));
  ASSERT_EQ(4, count);
  ImportWatermarkList(preset, count);
  PageWatermarkRecord r{};
  ASSERT_EQ(1, ReadWatermarkEntry(&r, u"W0000001"));
  EXPECT_EQ("CONFIDENTIAL", Narrow(r.text));
  EXPECT_EQ(72, r.pointSize);
  ASSERT_EQ(1, ReadWatermarkEntry(&r, u"W0000004"));
  EXPECT_EQ("", Narrow(r.text));
  EXPECT_EQ(kWatermarkDefaultAuto | kWatermarkAutoUserName, r.autoText);
  EXPECT_EQ(kWatermarkBottomCentre, r.position);
}

}  // namespace
