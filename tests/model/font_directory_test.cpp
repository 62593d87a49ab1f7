// The font directory of the printer's data file as the printer-interface library copies it: from
// the KELV_F00.DLL of the sample printer through the spooler's driver record, linked to the
// substitution rows of KV5400.DAT; and from copies of that library whose directory resource is
// changed in place (code pages, sizes, offsets), as a damaged or foreign data file would be.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <stdlib.h>

#include <cstring>
#include <string>

#include "model/device_font.h"
#include "model/field_parsers.h"
#include "model/font_directory.h"
#include "model/model_files.h"
#include "model/model_record.h"
#include "support/sample_driver.h"
#include "support/test_machine.h"

namespace {

using testing_support::kDriverFolderRelative;
using testing_support::kDriverFolderWindows;
using testing_support::kSampleColourModel;
using testing_support::TestMachine;

const char16_t kPrinter[] = u"Office Colour 5400";

std::u16string Text(const WCHAR* text) { return text ? std::u16string(text) : u"(null)"; }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::u16string InFolder(const std::u16string& name) {
  return std::u16string(kDriverFolderWindows) + u"\\" + name;
}

// The fonts of the sample data file KELV_F00.DLL, in directory order.
struct ExpectedFont {
  const char16_t* name;
  WORD metricsId;
  DWORD flags;
  DWORD style;
  DWORD typeface;
  const char* symbolSet;
  const char16_t* trueTypeFace;  // the [SUBSTTABLE] row that names it, or nullptr
};
const ExpectedFont kFonts[] = {
    {u"AvantGarde Demi", 2, 0x08A0, 0x0000, 24607, "19U", nullptr},
    {u"AvantGarde", 3, 0x0880, 0x0000, 24607, "19U", u"Century Gothic"},
    {u"Bookman", 4, 0x0890, 0x0000, 24623, "19U", u"Bookman Old Style"},
    {u"Bookman Italic", 5, 0x0890, 0x0200, 24623, "19U", nullptr},
    {u"Bookman Demi", 6, 0x08A0, 0x0000, 24623, "19U", nullptr},
    {u"Bookman Demi Italic", 7, 0x08A0, 0x0200, 24623, "19U", nullptr},
    {u"AvantGarde Oblique", 8, 0x0880, 0x0200, 24607, "19U", nullptr},
    {u"AvantGarde Demi Oblique", 9, 0x08A0, 0x0200, 24607, "19U", nullptr},
    {u"Helvetica-Narrow", 10, 0x0880, 0x4000, 24580, "19U", u"Arial Narrow"},
    {u"Helvetica-Narrow Oblique", 11, 0x0880, 0x8000, 24580, "19U", nullptr},
    {u"Helvetica-Narrow Bold", 12, 0x0C80, 0x4000, 24580, "19U", nullptr},
    {u"Helvetica-Narrow Bold Oblique", 13, 0x0C80, 0x8000, 24580, "19U", nullptr},
    {u"NewCenturySchlbk", 14, 0x0880, 0x0000, 24703, "19U", u"Century Schoolbook"},
    {u"NewCenturySchlbk Italic", 15, 0x0880, 0x0200, 24703, "19U", nullptr},
    {u"NewCenturySchlbk Bold", 16, 0x0C80, 0x0000, 24703, "19U", nullptr},
    {u"NewCenturySchlbk Bold Italic", 17, 0x0C80, 0x0200, 24703, "19U", nullptr},
    {u"Palatino", 18, 0x0880, 0x0000, 24591, "19U", u"Book Antiqua"},
    {u"Palatino Italic", 19, 0x0880, 0x0200, 24591, "19U", nullptr},
    {u"Palatino Bold", 20, 0x0C80, 0x0000, 24591, "19U", nullptr},
    {u"Palatino Bold Italic", 21, 0x0C80, 0x0200, 24591, "19U", nullptr},
    {u"ZapfChancery", 22, 0x0880, 0x0200, 45099, "19U", nullptr},
    {u"CourierPS", 23, 0x0800, 0x0000, 24579, "19U", nullptr},
    {u"CourierPS Oblique", 24, 0x0800, 0x0200, 24579, "19U", nullptr},
    {u"CourierPS Bold", 25, 0x0C00, 0x0000, 24579, "19U", nullptr},
    {u"CourierPS Bold Oblique", 26, 0x0C00, 0x0200, 24579, "19U", nullptr},
    {u"Helvetica", 27, 0x0880, 0x0000, 24580, "19U", nullptr},
    {u"Helvetica Oblique", 28, 0x0880, 0x0200, 24580, "19U", nullptr},
    {u"Helvetica Bold", 29, 0x0C80, 0x0000, 24580, "19U", nullptr},
    {u"Helvetica Bold Oblique", 30, 0x0C80, 0x0200, 24580, "19U", nullptr},
    {u"Times", 31, 0x0880, 0x0000, 25093, "19U", nullptr},
    {u"Times Italic", 32, 0x0880, 0x0200, 25093, "19U", nullptr},
    {u"Times Bold", 33, 0x0C80, 0x0000, 25093, "19U", nullptr},
    {u"Times Bold Italic", 34, 0x0C80, 0x0200, 25093, "19U", nullptr},
    {u"Coronet", 35, 0x0880, 0x0200, 4116, "19U", nullptr},
    {u"Clarendon Condensed", 36, 0x0C80, 0x4000, 4140, "19U", nullptr},
    {u"Antique Olive", 37, 0x0880, 0x0000, 4168, "19U", nullptr},
    {u"Antique Olive Italic", 38, 0x0880, 0x0200, 4168, "19U", nullptr},
    {u"Antique Olive Bold", 39, 0x0C80, 0x0000, 4168, "19U", nullptr},
    {u"Antiqe Olvive Bold Italic", 40, 0x0C80, 0x0200, 4168, "19U", nullptr},
    {u"Garamond", 41, 0x0880, 0x0000, 4197, "19U", u"Garamond"},
    {u"Garamond Kursiv", 42, 0x0880, 0x0200, 4197, "19U", nullptr},
    {u"Garamond Halbfett", 43, 0x0C80, 0x0000, 4197, "19U", nullptr},
    {u"Garamond Kursiv Halbfett", 44, 0x0C80, 0x0200, 4197, "19U", nullptr},
    {u"CG Times", 45, 0x0880, 0x0000, 4101, "19U", nullptr},
    {u"CG Times Italic", 46, 0x0880, 0x0200, 4101, "19U", nullptr},
    {u"CG Times Bold", 47, 0x0C80, 0x0000, 4101, "19U", nullptr},
    {u"CG Times Bold Italic", 48, 0x0C80, 0x0200, 4101, "19U", nullptr},
    {u"CG Omega", 49, 0x0880, 0x0000, 4113, "19U", nullptr},
    {u"CG Omega Italic", 50, 0x0880, 0x0200, 4113, "19U", nullptr},
    {u"CG Omega Bold", 51, 0x0C80, 0x0000, 4113, "19U", nullptr},
    {u"CG Omega Bold Italic", 52, 0x0C80, 0x0200, 4113, "19U", nullptr},
    {u"Albertus Medium", 53, 0x08A0, 0x0000, 4362, "19U", nullptr},
    {u"Albertus Extra Bold", 54, 0x1880, 0x0000, 4362, "19U", nullptr},
    {u"Letter Gothic", 55, 0x0800, 0x0000, 4102, "19U", nullptr},
    {u"Letter Gothic Italic", 56, 0x0800, 0x0200, 4102, "19U", nullptr},
    {u"Letter Gothic Bold", 57, 0x0C00, 0x0000, 4102, "19U", nullptr},
    {u"Letter Gothic Bold Italic", 58, 0x0C00, 0x0200, 4102, "19U", nullptr},
    {u"Courier", 59, 0x0800, 0x0000, 4099, "19U", u"Courier New"},
    {u"Courier Italic", 60, 0x0800, 0x0200, 4099, "19U", nullptr},
    {u"Courier Bold", 61, 0x0C00, 0x0000, 4099, "19U", nullptr},
    {u"Courier Bold Italic", 62, 0x0C00, 0x0200, 4099, "19U", nullptr},
    {u"Univers", 63, 0x0880, 0x0000, 4148, "19U", nullptr},
    {u"Univers Italic", 64, 0x0880, 0x0200, 4148, "19U", nullptr},
    {u"Univers Bold", 65, 0x0C80, 0x0000, 4148, "19U", nullptr},
    {u"Univers Bold Italic", 66, 0x0C80, 0x0200, 4148, "19U", nullptr},
    {u"Univers Condensed", 67, 0x0880, 0x4000, 4148, "19U", nullptr},
    {u"Univers Condensed Bold", 68, 0x0C80, 0x4000, 4148, "19U", nullptr},
    {u"Univers Condensed Italic", 69, 0x0880, 0x8000, 4148, "19U", nullptr},
    {u"Univers Condensed Bold Italic", 70, 0x0C80, 0x8000, 4148, "19U", nullptr},
    {u"Marigold", 71, 0x0880, 0x0200, 4297, "19U", nullptr},
    {u"OCR-A", 72, 0x0800, 0x0000, 4104, "0O", nullptr},
    {u"OCR-B", 73, 0x0800, 0x0000, 4105, "1O", nullptr},
    {u"Line Printer", 74, 0x0A00, 0x0040, 0, "19U", nullptr},
    {u"ZapfDingbats", 83, 0x0880, 0x0000, 45101, "14L", nullptr},
    {u"SymbolPS", 84, 0x0880, 0x0000, 45358, "19M", nullptr},
    {u"Wingdings", 85, 0x4880, 0x0000, 31402, "579L", u"Wingdings"},
    {u"Symbol", 86, 0x4880, 0x0000, 16686, "19M", u"Symbol"},
    {u"Times New", 87, 0x4880, 0x0000, 16901, "19U", u"Times New Roman"},
    {u"Times New Italic", 88, 0x4880, 0x0200, 16901, "19U", nullptr},
    {u"Times New Bold", 89, 0x4C80, 0x0000, 16901, "19U", nullptr},
    {u"Times New Bold Italic", 90, 0x4C80, 0x0200, 16901, "19U", nullptr},
    {u"Arial", 91, 0x4880, 0x0000, 16602, "19U", u"Arial"},
    {u"Arial Italic", 92, 0x4880, 0x0200, 16602, "19U", nullptr},
    {u"Arial Bold", 93, 0x4C80, 0x0000, 16602, "19U", nullptr},
    {u"Arial Bold Italic", 94, 0x4C80, 0x0200, 16602, "19U", nullptr},
};
const DWORD kFontCount = sizeof(kFonts) / sizeof(kFonts[0]);
// Header of the directory resource: 85 entries, 8950 bytes after the header (the entries, the
// one-record width tables of the 15 fixed-pitch fonts, then the names).
const DWORD kTableBytes = 8950;
const DWORD kWidthTableBytes = 15 * 6;

class FontDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("PRINTHOST_ACP");
    std::string error;
    ASSERT_TRUE(
        testing_support::InstallSampleDriver(machine_, kSampleColourModel, kPrinter, &error))
        << error;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
    ReadSubstitutionRows();
    original_ = TestMachine::ReadFile(HostPath("KELV_F00.DLL"));
    directory_ = original_.find(Header());
    ASSERT_NE(std::string::npos, directory_) << "the directory resource is not in the library";
    ASSERT_EQ(std::string::npos, original_.find(Header(), directory_ + 1));
  }
  void TearDown() override {
    unsetenv("PRINTHOST_ACP");
    if (printer_ != nullptr) ClosePrinter(printer_);
  }

  std::string HostPath(const std::string& name) const {
    return machine_.host(std::string(kDriverFolderRelative) + "/" + name);
  }

  static std::string Header() {
    std::string header(16, '\0');
    const DWORD count = kFontCount;
    const ULONG64 firstName = 72ull * kFontCount + kWidthTableBytes;
    std::memcpy(&header[0], &count, 4);
    std::memcpy(&header[4], &kTableBytes, 4);
    std::memcpy(&header[8], &firstName, 8);
    return header;
  }

  // The substitution rows of the model record, from [SUBSTTABLE] of the DefaultFile as the
  // model loader reads them: key r+1 of row r, a quoted face, a quoted font name and a number.
  void ReadSubstitutionRows() {
    std::memset(&record_, 0, sizeof(record_));
    const std::u16string file = InFolder(u"KV5400.DAT");
    for (int row = 0; row < SUBST_TABLE_ROWS; ++row) {
      const std::string key = std::to_string(row + 1);
      WCHAR value[MODEL_VALUE_CCH];
      if (GetPrivateProfileStringW(u"SUBSTTABLE", std::u16string(key.begin(), key.end()).c_str(),
                                   u"", value, MODEL_VALUE_CCH, file.c_str()) == 0)
        break;
      LPWSTR cursor = value;
      lstrcpynW(record_.Subst[row].faceName, ParseQuotedText(cursor), SUBST_NAME_CCH);
      SkipFieldComma(cursor);
      lstrcpynW(record_.Subst[row].deviceFontName, ParseQuotedText(cursor), SUBST_NAME_CCH);
      SkipFieldComma(cursor);
      record_.Subst[row].value = static_cast<SHORT>(ParseSignedNumber(cursor));
      ++rows_;
    }
    record_.SubstCapacity = SUBST_TABLE_ROWS;
  }

  // A copy of the data file with bytes of its directory resource replaced, loaded as a data file
  // of its own name; offsets count from the start of the resource.
  FontDirectory* LoadPatched(const std::string& name, size_t offset, const void* bytes,
                             size_t count) {
    std::string copy = original_;
    std::memcpy(&copy[directory_ + offset], bytes, count);
    EXPECT_TRUE(TestMachine::WriteFile(HostPath(name), copy));
    std::u16string path = InFolder(std::u16string(name.begin(), name.end()));
    return LoadFontDirectoryFile(path.c_str(), &record_);
  }
  FontDirectory* LoadPatchedDword(const std::string& name, size_t offset, DWORD value) {
    return LoadPatched(name, offset, &value, sizeof(value));
  }
  // Offset, within the resource, of a field of entry `index` of the file.
  static size_t EntryField(DWORD index, size_t field) { return 8 + 72 * index + field; }

  TestMachine machine_;
  HANDLE printer_ = nullptr;
  ModelRecord record_;
  int rows_ = 0;
  std::string original_;
  size_t directory_ = 0;
};

TEST_F(FontDirectoryTest, SampleDataFileThroughThePrinter) {
  ASSERT_EQ(11, rows_) << "KV5400.DAT has eleven substitution rows";
  // Links are found without regard to case.
  lstrcpynW(record_.Subst[0].deviceFontName, u"ARIAL", SUBST_NAME_CCH);

  FontDirectory* directory = LoadFontDirectory(printer_, &record_);
  ASSERT_NE(nullptr, directory);
  ASSERT_EQ(kFontCount, directory->count);
  const BYTE* table = reinterpret_cast<const BYTE*>(directory->entries);
  for (DWORD i = 0; i < kFontCount; ++i) {
    const ExpectedFont& want = kFonts[i];
    const DeviceFontEntry& entry = directory->entries[i];
    SCOPED_TRACE(Narrow(want.name));
    EXPECT_EQ(Text(want.name), Text(entry.name));
    // The name lies inside the table's own block, after all the entries.
    const BYTE* name = reinterpret_cast<const BYTE*>(entry.name);
    EXPECT_GE(name, table + 72 * kFontCount);
    EXPECT_LT(name, table + kTableBytes);
    EXPECT_EQ(want.metricsId, entry.metricsId);
    EXPECT_EQ(want.flags, entry.flags);
    EXPECT_EQ(want.style, entry.style);
    EXPECT_EQ(want.typeface, entry.typeface);
    EXPECT_STREQ(want.symbolSet, entry.symbolSet);
    EXPECT_EQ(0, entry.codePage);
    EXPECT_EQ(0, entry.glyphSetId);
    EXPECT_EQ(0u, entry.vertical);
    if ((want.flags & DEVICE_FONT_PROPORTIONAL) == 0) {
      // A fixed-pitch font's width table gives its blank, whose advance sets the pitch.
      ASSERT_EQ(1u, entry.widthCount);
      ASSERT_NE(nullptr, entry.widthTable);
      EXPECT_GE(reinterpret_cast<const BYTE*>(entry.widthTable), table + 72 * kFontCount);
      EXPECT_LT(reinterpret_cast<const BYTE*>(entry.widthTable), name);
      EXPECT_EQ(0x20, entry.widthTable[0].code);
      EXPECT_NEAR(600, entry.widthTable[0].advance, 2);
    } else {
      EXPECT_EQ(nullptr, entry.widthTable);
      EXPECT_EQ(0u, entry.widthCount);
    }
    EXPECT_EQ(nullptr, entry.metrics);
    if (want.trueTypeFace == nullptr) {
      EXPECT_EQ(nullptr, entry.substitution);
    } else {
      ASSERT_NE(nullptr, entry.substitution);
      EXPECT_GE(entry.substitution, &record_.Subst[0]);
      EXPECT_LT(entry.substitution, &record_.Subst[SUBST_TABLE_ROWS]);
      EXPECT_EQ(Text(want.trueTypeFace), Text(entry.substitution->faceName));
    }
  }
  FreeFontDirectory(directory);

  // Without a model record there are no links; the fonts are the same.
  directory = LoadFontDirectory(printer_, nullptr);
  ASSERT_NE(nullptr, directory);
  EXPECT_EQ(kFontCount, directory->count);
  for (DWORD i = 0; i < directory->count; ++i)
    EXPECT_EQ(nullptr, directory->entries[i].substitution);
  FreeFontDirectory(directory);
  FreeFontDirectory(nullptr);
}

TEST_F(FontDirectoryTest, JapaneseFontsOnlyOnJapaneseSystems) {
  // AvantGarde and Bookman Demi become code-page-932 fonts.
  std::string copy = original_;
  const WORD japanese = 932;
  std::memcpy(&copy[directory_ + EntryField(1, 14)], &japanese, 2);
  std::memcpy(&copy[directory_ + EntryField(4, 14)], &japanese, 2);
  ASSERT_TRUE(TestMachine::WriteFile(HostPath("JAPANESE.DLL"), copy));
  const std::u16string path = InFolder(u"JAPANESE.DLL");

  FontDirectory* directory = LoadFontDirectoryFile(path.c_str(), &record_);
  ASSERT_NE(nullptr, directory);
  ASSERT_EQ(kFontCount - 2, directory->count);
  DWORD next = 0;
  for (DWORD i = 0; i < kFontCount; ++i) {
    if (i == 1 || i == 4) continue;
    SCOPED_TRACE(Narrow(kFonts[i].name));
    const DeviceFontEntry& entry = directory->entries[next++];
    EXPECT_EQ(Text(kFonts[i].name), Text(entry.name)) << "names stay valid after the move";
    EXPECT_EQ(kFonts[i].metricsId, entry.metricsId);
    EXPECT_EQ(kFonts[i].trueTypeFace != nullptr, entry.substitution != nullptr);
  }
  FreeFontDirectory(directory);

  setenv("PRINTHOST_ACP", "932", 1);
  directory = LoadFontDirectoryFile(path.c_str(), &record_);
  ASSERT_NE(nullptr, directory);
  ASSERT_EQ(kFontCount, directory->count);
  EXPECT_EQ(u"AvantGarde", Text(directory->entries[1].name));
  EXPECT_EQ(932, directory->entries[1].codePage);
  FreeFontDirectory(directory);
}

TEST_F(FontDirectoryTest, OnlyJapaneseFontsLeaveAnEmptyDirectory) {
  std::string copy = original_;
  const WORD japanese = 932;
  for (DWORD i = 0; i < kFontCount; ++i)
    std::memcpy(&copy[directory_ + EntryField(i, 14)], &japanese, 2);
  ASSERT_TRUE(TestMachine::WriteFile(HostPath("ALLJPN.DLL"), copy));
  FontDirectory* directory = LoadFontDirectoryFile(InFolder(u"ALLJPN.DLL").c_str(), &record_);
  ASSERT_NE(nullptr, directory);
  EXPECT_EQ(0u, directory->count);
  FreeFontDirectory(directory);
}

TEST_F(FontDirectoryTest, InconsistentDirectoriesAreRefused) {
  struct Case {
    const char* what;
    const char* file;
    size_t offset;
    DWORD value;
  };
  const Case cases[] = {
      // The resource is 8868 bytes long; it must declare exactly 8860 after its header.
      {"declares fewer bytes than it holds", "SHORTER.DLL", 4, kTableBytes - 20},
      {"declares more bytes than it holds", "LONGER.DLL", 4, kTableBytes + 4},
      {"more entries than fit the bytes", "COUNT.DLL", 0, 124},
      {"a huge entry count", "HUGE.DLL", 0, 0x80000000u},
      {"a name beyond the table", "FAR.DLL", EntryField(2, 0), kTableBytes},
      {"a name inside the entries", "INSIDE.DLL", EntryField(2, 0), 72},
      {"a name between two characters", "ODD.DLL", EntryField(2, 0), 72 * kFontCount + 1},
      {"a name offset above 4 GB", "HIGH.DLL", EntryField(2, 4), 1},
      {"a width table inside the entries", "WIDTHS.DLL", EntryField(3, 48), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontDirectory* directory = LoadPatchedDword(c.file, c.offset, c.value);
    EXPECT_EQ(nullptr, directory);
    FreeFontDirectory(directory);
  }

  // The last name without its end.
  const WCHAR noEnd = u'X';
  EXPECT_EQ(nullptr, LoadPatched("NOEND.DLL", 8 + kTableBytes - 2, &noEnd, 2));

  // Width tables after the entries (over the names: only their place matters here): one that
  // ends exactly at the end of the table is taken, one record more is refused.
  const ULONG64 widthOffset = 72 * kFontCount;
  const DWORD fitting = (kTableBytes - 72 * kFontCount) / 6;
  for (DWORD count : {fitting, fitting + 1}) {
    SCOPED_TRACE(count);
    std::string copy = original_;
    std::memcpy(&copy[directory_ + EntryField(3, 48)], &count, 4);
    std::memcpy(&copy[directory_ + EntryField(3, 40)], &widthOffset, 8);
    const std::string name = "WIDTH" + std::to_string(count) + ".DLL";
    ASSERT_TRUE(TestMachine::WriteFile(HostPath(name), copy));
    FontDirectory* directory =
        LoadFontDirectoryFile(InFolder(std::u16string(name.begin(), name.end())).c_str(), &record_);
    if (count == fitting) {
      ASSERT_NE(nullptr, directory);
      EXPECT_EQ(reinterpret_cast<const BYTE*>(directory->entries) + widthOffset,
                reinterpret_cast<const BYTE*>(directory->entries[3].widthTable));
      EXPECT_EQ(fitting, directory->entries[3].widthCount);
      EXPECT_EQ(nullptr, directory->entries[2].widthTable);
    } else {
      EXPECT_EQ(nullptr, directory);
    }
    FreeFontDirectory(directory);
  }
}

TEST_F(FontDirectoryTest, DataFilesThatAreNoFontLibrary) {
  // A library without a font directory, a file that is no library, a missing file, and names
  // that are not full paths.
  EXPECT_EQ(nullptr, LoadFontDirectoryFile(InFolder(u"KVTONE.DLL").c_str(), &record_));
  EXPECT_EQ(nullptr, LoadFontDirectoryFile(InFolder(u"KELV.DAT").c_str(), &record_));
  EXPECT_EQ(nullptr, LoadFontDirectoryFile(InFolder(u"NOSUCH.DLL").c_str(), &record_));
  EXPECT_EQ(nullptr, LoadFontDirectoryFile(u"KELV_F00.DLL", &record_));
  EXPECT_EQ(nullptr, LoadFontDirectoryFile(u"", &record_));
  EXPECT_EQ(nullptr, LoadFontDirectoryFile(nullptr, &record_));
  EXPECT_EQ(nullptr, LoadFontDirectory(nullptr, &record_));
}

}  // namespace
