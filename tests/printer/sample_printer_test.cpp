// The sample printer description of printer/ as the driver finds it in the driver folder: every
// file KELV.DAT names is there, every data file carries its version stamp, the tone-table library
// holds its three tables, the paper rows the models use exist, and no value line carries a ';'
// (the profile reader would keep it as part of the value).
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace {

using testing_support::InstallSamplePrinter;
using testing_support::TestMachine;

constexpr WORD kToneTableType = 263;
constexpr DWORD kToneTableSize = 516;

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::u16string Number(long n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

class SamplePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    folder_ = InstallSamplePrinter(machine_, &error);
    ASSERT_FALSE(folder_.empty()) << error;
  }

  // Windows path of a file in the driver folder.
  static std::u16string InFolder(const std::u16string& name) {
    return std::u16string(testing_support::kDriverFolderWindows) + u"\\" + name;
  }

  static std::u16string Value(const std::u16string& file, const char16_t* section,
                              const char16_t* key) {
    WCHAR buffer[1024] = {};
    GetPrivateProfileStringW(section, key, u"", buffer, 1024, file.c_str());
    return buffer;
  }

  static std::u16string DataValue(const char16_t* section, const char16_t* key) {
    return Value(InFolder(u"KELV.DAT"), section, key);
  }

  static bool Exists(const std::u16string& windowsPath) {
    return GetFileAttributesW(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // The model files of both sample models, by their keys in KELV.DAT.
  static std::vector<std::u16string> ModelFiles(const char16_t* key) {
    return {DataValue(testing_support::kSampleColourModel, key),
            DataValue(testing_support::kSampleSmallModel, key)};
  }

  TestMachine machine_;
  std::string folder_;
};

TEST_F(SamplePrinterTest, EveryFileThatKelvDatNamesIsInstalled) {
  std::vector<std::u16string> names = {DataValue(u"Common", u"InitDataFile1"),
                                       DataValue(u"Common", u"InitDataFile2"),
                                       DataValue(u"Common", u"InitDataFile3")};
  for (const char16_t* key : {u"DefaultFile", u"CustomFile"})
    for (const std::u16string& name : ModelFiles(key)) names.push_back(name);
  for (const std::u16string& name : names) {
    ASSERT_FALSE(name.empty()) << "KELV.DAT names no file for one of its keys";
    EXPECT_EQ(name.find(u'\\'), std::u16string::npos) << Narrow(name) << " carries a folder";
    EXPECT_TRUE(Exists(InFolder(name))) << Narrow(name) << " is not installed";
  }
}

TEST_F(SamplePrinterTest, EveryDataFileCarriesItsVersionStamp) {
  std::vector<std::u16string> files = {DataValue(u"Common", u"InitDataFile2"),
                                       DataValue(u"Common", u"InitDataFile3")};
  for (const char16_t* key : {u"DefaultFile", u"CustomFile"})
    for (const std::u16string& name : ModelFiles(key)) files.push_back(name);
  for (const std::u16string& name : files) {
    const UINT ver = GetPrivateProfileIntW(u"VERSION", u"Ver", 0, InFolder(name).c_str());
    EXPECT_GT(ver, 0u) << Narrow(name) << " has no [VERSION] Ver";
    EXPECT_LE(ver, 0xFFFFu) << Narrow(name) << ": the stamp is kept in 16 bits";
  }
}

TEST_F(SamplePrinterTest, ToneTableLibraryHoldsThreeTablesOfTheirSize) {
  const std::u16string path = InFolder(DataValue(u"Common", u"InitDataFile1"));
  HMODULE library = LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(library, nullptr) << Narrow(path) << " does not load";
  for (WORD id = 1; id <= 3; ++id) {
    SCOPED_TRACE("tone table " + std::to_string(id));
    HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kToneTableType));
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(SizeofResource(library, found), kToneTableSize);
    const BYTE* table = static_cast<const BYTE*>(LockResource(LoadResource(library, found)));
    ASSERT_NE(table, nullptr);
    // Cell width and height, then 256 bytes of tone curve and 256 of thresholds: the cell must
    // fit the thresholds, and the curve must run from black to white without turning back.
    const int width = table[0] | (table[1] << 8);
    const int height = table[2] | (table[3] << 8);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EXPECT_LE(width * height, 256);
    const BYTE* curve = table + 4;
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[255], 255);
    for (int i = 1; i < 256; ++i) ASSERT_LE(curve[i - 1], curve[i]) << "at level " << i;
  }
  EXPECT_EQ(FindResourceW(library, MAKEINTRESOURCEW(4), MAKEINTRESOURCEW(kToneTableType)),
            nullptr);
  FreeLibrary(library);
}

// The entries of a list value of plain decimal numbers.
std::vector<long> ListEntries(const std::u16string& text) {
  std::vector<long> out;
  std::string digits;
  for (char16_t c : text + u",") {
    if (c >= u'0' && c <= u'9') {
      digits += static_cast<char>(c);
    } else if (c == u',') {
      if (!digits.empty()) out.push_back(std::stol(digits));
      digits.clear();
    }
  }
  return out;
}

TEST_F(SamplePrinterTest, ModelListsReferToRowsThatExist) {
  const std::u16string papers = InFolder(DataValue(u"Common", u"InitDataFile2"));
  // The driver reads paper rows until the first missing AllPaper key.
  long paperRows = 0;
  while (!Value(papers, u"AllPaper", (u"AllPaper" + Number(paperRows + 1)).c_str()).empty())
    ++paperRows;
  ASSERT_GT(paperRows, 0);
  ASSERT_LE(paperRows, 64);

  for (const std::u16string& name : ModelFiles(u"DefaultFile")) {
    SCOPED_TRACE(Narrow(name));
    const std::u16string file = InFolder(name);
    struct List {
      const char16_t* key;
      const char16_t* order;
      long rows;
    };
    for (const List& list : {List{u"PaperSize", u"PaperOrder", paperRows},
                             List{u"PaperSize_inch", u"PaperOrder_inch", paperRows},
                             List{u"PaperSize_mm", u"PaperOrder_mm", paperRows},
                             List{u"Source", u"SourceOrder", 8},
                             List{u"PaperType", u"PaperTypeOrder", 15},
                             List{u"MediaType", u"MediatypeOrder", 27}}) {
      const std::vector<long> entries = ListEntries(Value(file, u"PRINTERINFO", list.key));
      for (long row : entries) EXPECT_LT(row, list.rows) << Narrow(list.key);
      const INT order =
          static_cast<INT>(GetPrivateProfileIntW(u"PRINTERINFO", list.order, 0, file.c_str()));
      if (!entries.empty()) {
        EXPECT_LT(order, static_cast<INT>(entries.size())) << Narrow(list.order);
      }
    }
    // Every paper row and every media type has its allow pattern: a missing one would take the
    // built-in pattern, which allows no source at all.
    for (long row = 1; row <= paperRows; ++row)
      EXPECT_FALSE(Value(file, u"PaperSourceType", Number(row).c_str()).empty())
          << "[PaperSourceType] " << row;
    for (long media = 1; media <= 27; ++media)
      EXPECT_FALSE(Value(file, u"AllMediatype", Number(media).c_str()).empty())
          << "[AllMediatype] " << media;
  }
}

TEST_F(SamplePrinterTest, TextFilesAreCleanIniLinesWithoutSemicolonsInValues) {
  int textFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext != ".DAT") continue;
    ++textFiles;
    const std::string text = TestMachine::ReadFile(entry.path().string());
    ASSERT_FALSE(text.empty()) << name;
    int line = 1;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << name << ":" << line << " does not end in CR LF";
      const std::string content = text.substr(start, end - start);
      for (unsigned char c : content)
        ASSERT_TRUE(c >= 0x20 && c < 0x7F) << name << ":" << line << " is not plain ASCII";
      if (!content.empty() && content[0] != ';' && content[0] != '[') {
        const size_t equals = content.find('=');
        ASSERT_NE(equals, std::string::npos)
            << name << ":" << line << " is neither key, section nor comment";
        EXPECT_EQ(content.find(';', equals), std::string::npos)
            << name << ":" << line << " has a ';' in its value: " << content;
      }
      if (!content.empty() && content[0] == '[') {
        EXPECT_EQ(content.back(), ']') << name << ":" << line;
      }
      start = end + 2;
      ++line;
    }
  }
  EXPECT_GT(textFiles, 0);
}

}  // namespace
