// The driver package's own files as the printer-interface library finds them: through the
// spooler's driver record of a printer (dependent files, data file, help file) and through the
// driver's registry key; the capability file's add-on names, compression and web links; the
// version text of the version file. On the sample printer installed with the spooler stand-in
// and on small fixtures of the same formats.
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "model/capability_file.h"
#include "model/data_file.h"
#include "model/driver_files.h"
#include "model/driver_version.h"
#include "support/sample_driver.h"
#include "support/test_machine.h"

namespace {

using testing_support::kDriverFolderRelative;
using testing_support::kDriverFolderWindows;
using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;
using testing_support::TestMachine;

const char16_t kColourPrinter[] = u"Office Colour 5400";
const char16_t kSmallPrinter[] = u"Desk Colour 2200";

std::u16string Text(const WCHAR* text) { return std::u16string(text); }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Names one after another, each with its end, and the empty name that ends the list.
std::u16string MultiString(std::initializer_list<const char16_t*> names, bool ended = true) {
  std::u16string list;
  for (const char16_t* name : names) {
    list += name;
    list.push_back(0);
  }
  if (ended) list.push_back(0);
  else list.pop_back();
  return list;
}

std::u16string InFolder(const std::u16string& name) {
  return std::u16string(kDriverFolderWindows) + u"\\" + name;
}

class PrinterHandle {
 public:
  explicit PrinterHandle(const char16_t* name) {
    OpenPrinterW(const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name)), &handle_, nullptr);
  }
  ~PrinterHandle() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// A machine with the sample driver installed for both models, and this library's folder set to
// the driver folder (through a module loaded from it, as KELV_UI is on Windows).
class DriverFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, kSampleColourModel,
                                                     kColourPrinter, &error))
        << error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, kSampleSmallModel, kSmallPrinter,
                                                     &error))
        << error;
    module_ = LoadLibraryW(InFolder(u"KVTONE.DLL").c_str());
    ASSERT_NE(nullptr, module_);
    SetDataFileModule(module_);
  }
  void TearDown() override {
    SetDataFileModule(NULL);
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Writes a file into the driver folder.
  void WriteDriverFile(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(TestMachine::WriteFile(
        machine_.host(std::string(kDriverFolderRelative) + "/" + name), bytes));
  }

  TestMachine machine_;
  HMODULE module_ = nullptr;
};

TEST_F(DriverFilesTest, DriverRecordFilesOfTheSamplePrinter) {
  PrinterHandle printer(kColourPrinter);
  ASSERT_NE(nullptr, printer.get());

  WCHAR path[MAX_PATH];
  ASSERT_EQ(1, FindDriverCapFile(printer.get(), path, MAX_PATH));
  EXPECT_EQ(InFolder(u"KELV.CAP"), Text(path));
  ASSERT_EQ(1, FindDriverVerFile(printer.get(), path, MAX_PATH));
  EXPECT_EQ(InFolder(u"KELV.VER"), Text(path));

  GetDriverDataFile(printer.get(), path, MAX_PATH);
  EXPECT_EQ(InFolder(u"KELV_F00.DLL"), Text(path));
  EXPECT_EQ(InFolder(u"KELVENU.HLP"), Text(GetDriverHelpFile(printer.get())));

  LPBYTE block = GetPrinterDriverInfo(printer.get(), 2);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(Text(kSampleColourModel), Text(reinterpret_cast<DRIVER_INFO_2W*>(block)->pName));
  GlobalFree(block);

  EXPECT_EQ(1, FileExists(InFolder(u"KELV.CAP").c_str()));
  EXPECT_EQ(0, FileExists(InFolder(u"NOSUCH.CAP").c_str()));
  EXPECT_EQ(0, FileExists(std::u16string(kDriverFolderWindows).c_str())) << "a folder is no file";
}

TEST_F(DriverFilesTest, NoPrinterGivesNothingAndLeavesThePathAlone) {
  WCHAR path[MAX_PATH] = u"untouched";
  EXPECT_EQ(0, FindDriverCapFile(NULL, path, MAX_PATH));
  EXPECT_EQ(0, FindDriverVerFile(NULL, path, MAX_PATH));
  EXPECT_EQ(u"untouched", Text(path));
  EXPECT_EQ(nullptr, GetPrinterDriverInfo(NULL, 3));
  GetDriverDataFile(NULL, path, MAX_PATH);
  EXPECT_EQ(u"", Text(path));
  EXPECT_EQ(u"", Text(GetDriverHelpFile(NULL)));

  // A path buffer too small for the capability file's full path takes nothing.
  PrinterHandle printer(kColourPrinter);
  WCHAR tiny[16] = u"untouched";
  EXPECT_EQ(0, FindDriverCapFile(printer.get(), tiny, 16));
  EXPECT_EQ(u"untouched", Text(tiny));
}

TEST_F(DriverFilesTest, AddOnLibrariesOfTheCapabilityFile) {
  PrinterHandle colour(kColourPrinter);
  PrinterHandle small(kSmallPrinter);
  using Lookup = void (*)(HANDLE, LPCWSTR, LPWSTR, DWORD);
  struct Case {
    const char* what;
    Lookup lookup;
    const char16_t* colourName;  // "" for no library
    const char16_t* smallName;
  };
  const Case cases[] = {
      {"job information", GetJobInfoDll, u"KVJOBINF.DLL", u"KVJOBINF.DLL"},
      {"job-information watermark", GetJobInfoWatermarkDll, u"KVJIWMK.DLL", u""},
      {"user authentication", GetUserAuthDll, u"KVUAUTH.DLL", u""},
      {"other user authentication", GetUserAuthEfiDll, u"KVUAEXT.DLL", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR path[CAP_PATH_CCH] = u"stale";
    c.lookup(colour.get(), kSampleColourModel, path, CAP_PATH_CCH);
    EXPECT_EQ(InFolder(c.colourName), Text(path));
    c.lookup(small.get(), kSampleSmallModel, path, CAP_PATH_CCH);
    EXPECT_EQ(*c.smallName ? InFolder(c.smallName) : u"", Text(path));
    // A model the capability file does not list, and no printer at all.
    c.lookup(colour.get(), u"KELV Mono 9000 PCL", path, CAP_PATH_CCH);
    EXPECT_EQ(u"", Text(path));
    c.lookup(NULL, kSampleColourModel, path, CAP_PATH_CCH);
    EXPECT_EQ(u"", Text(path));
  }
  // The add-ons are optional parts of the package; the sample installs none of them.
  WCHAR path[CAP_PATH_CCH];
  GetJobInfoDll(colour.get(), kSampleColourModel, path, CAP_PATH_CCH);
  EXPECT_EQ(0, FileExists(path));
}

TEST_F(DriverFilesTest, CompressionFoundByDriverNameInTheRegistry) {
  WCHAR path[CAP_PATH_CCH] = u"untouched";
  ASSERT_EQ(1, FindCapFileByDriverName(kSampleColourModel, path, CAP_PATH_CCH));
  EXPECT_EQ(InFolder(u"KELV.CAP"), Text(path));
  // 0x0605: method 5, level 6.
  EXPECT_EQ(0x0605, GetCapCompression(kSampleColourModel));
  EXPECT_EQ(5, GetCapCompression(kSampleSmallModel));
  EXPECT_EQ(0, GetCapCompression(u"KELV Mono 9000 PCL"));
  EXPECT_EQ(0, GetCapCompression(u""));
  EXPECT_EQ(0, FindCapFileByDriverName(u"KELV Mono 9000 PCL", path, CAP_PATH_CCH));
}

TEST_F(DriverFilesTest, WebLinksAreTakenOnlyWhenTheyAreHttpOrHttps) {
  PrinterHandle printer(kColourPrinter);
  WCHAR url[CAP_VALUE_CCH];
  const std::u16string tabUrl = u"https://support.kelv-printers.example/colour5400";
  EXPECT_EQ(tabUrl.size(), ReadCapabilityUrl(printer.get(), kSampleColourModel, CAP_SECTION_CCH,
                                             CAP_KEY_TAB_URL, url, CAP_VALUE_CCH));
  EXPECT_EQ(tabUrl, Text(url));
  WCHAR name[CAP_VALUE_CCH];
  const std::u16string linkName = u"KELV printer support";
  EXPECT_EQ(linkName.size(),
            ReadPrinterCapabilityString(printer.get(), kSampleColourModel, CAP_SECTION_CCH,
                                        CAP_KEY_TAB_LINK_NAME, name, CAP_VALUE_CCH));
  EXPECT_EQ(linkName, Text(name));

  struct Case {
    const char16_t* text;
    BOOL web;
  };
  const Case cases[] = {
      {u"https://example.com/", TRUE},   {u"HTTP://EXAMPLE.COM", TRUE},
      {u"http://", FALSE},               {u"https:", FALSE},
      {u"file:///C:/Windows/x.exe", FALSE}, {u"javascript:alert(1)", FALSE},
      {u"C:\\Windows\\notepad.exe", FALSE}, {u"\\\\server\\share\\a.htm", FALSE},
      {u" https://example.com", FALSE},  {u"", FALSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.web, IsWebUrl(c.text)) << Narrow(c.text);
  }
  EXPECT_FALSE(IsWebUrl(NULL));
}

// A driver whose capability file a site has changed: names with folders and other schemes.
TEST_F(DriverFilesTest, NamesWithFoldersAndOtherSchemesAreRefused) {
  WriteDriverFile("SITE.CAP",
                  "[Capability]\r\nSite Model=SITE\r\n"
                  "[SITE]\r\n"
                  "JobInfoDll=..\\..\\..\\..\\Temp\\evil.dll\r\n"
                  "UA_DLL=C:\\Temp\\evil.dll\r\n"
                  "JobInfoWMK=\\\\server\\share\\evil.dll\r\n"
                  "EFI_UserAuthDLL=..\r\n"
                  "TabURL=file:///C:/Windows/System32/cmd.exe\r\n"
                  "AskZurURL=http://intranet.example/ask\r\n");
  std::string error;
  ASSERT_TRUE(testing_support::InstallDriverAndPrinter(machine_, u"Site Model", u"Site Printer",
                                                       {u"KELV.DAT", u"SITE.CAP"}, &error))
      << error;
  PrinterHandle printer(u"Site Printer");
  ASSERT_NE(nullptr, printer.get());
  for (auto lookup : {GetJobInfoDll, GetUserAuthDll, GetJobInfoWatermarkDll, GetUserAuthEfiDll}) {
    WCHAR path[CAP_PATH_CCH] = u"stale";
    lookup(printer.get(), u"Site Model", path, CAP_PATH_CCH);
    EXPECT_EQ(u"", Text(path));
  }
  WCHAR url[CAP_VALUE_CCH] = u"stale";
  EXPECT_EQ(0u, ReadCapabilityUrl(printer.get(), u"Site Model", CAP_SECTION_CCH, CAP_KEY_TAB_URL,
                                  url, CAP_VALUE_CCH));
  EXPECT_EQ(u"", Text(url));
  const std::u16string askUrl = u"http://intranet.example/ask";
  EXPECT_EQ(askUrl.size(), ReadCapabilityUrl(printer.get(), u"Site Model", CAP_SECTION_CCH,
                                             CAP_KEY_ASK_URL, url, CAP_VALUE_CCH));
  EXPECT_EQ(askUrl, Text(url));
}

TEST_F(DriverFilesTest, FirstDependentFileWithTheExtensionInListOrder) {
  WriteDriverFile("x.cap", "[Capability]\r\n");
  WriteDriverFile("Y.CAP", "[Capability]\r\n");
  WriteDriverFile("notes.capx", "");
  WriteDriverFile("B.VER", "");
  std::string error;
  ASSERT_TRUE(testing_support::InstallDriverAndPrinter(
      machine_, u"Order Model", u"Order Printer", {u"notes.capx", u"x.cap", u"B.VER", u"Y.CAP"},
      &error))
      << error;
  PrinterHandle printer(u"Order Printer");
  WCHAR path[MAX_PATH];
  ASSERT_EQ(1, FindDriverCapFile(printer.get(), path, MAX_PATH));
  EXPECT_EQ(InFolder(u"x.cap"), Text(path));
  ASSERT_EQ(1, FindDriverVerFile(printer.get(), path, MAX_PATH));
  EXPECT_EQ(InFolder(u"B.VER"), Text(path));
}

// The registry value holds bare names; one that is only the extension is no capability file,
// and one with a folder is passed over.
TEST_F(DriverFilesTest, RegistryDependentFilesOfADriver) {
  const char16_t key[] =
      u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3"
      u"\\Registry Model";
  HKEY handle = NULL;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, NULL, 0, KEY_ALL_ACCESS,
                                           NULL, &handle, NULL));
  auto setList = [&](const std::u16string& list) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(handle, u"Dependent Files", 0, REG_MULTI_SZ,
                             reinterpret_cast<const BYTE*>(list.data()),
                             static_cast<DWORD>(list.size() * sizeof(char16_t))));
  };
  WCHAR path[CAP_PATH_CCH];
  setList(MultiString({u"KELV.DAT", u".CAP", u"..\\x.cap", u"y.Cap", u"z.CAP"}));
  ASSERT_EQ(1, FindCapFileByDriverName(u"Registry Model", path, CAP_PATH_CCH));
  EXPECT_EQ(InFolder(u"y.Cap"), Text(path));

  // A list that does not end in an empty name, and a value without any capability file.
  setList(MultiString({u"KELV.DAT", u"last.cap"}, false));
  ASSERT_EQ(1, FindCapFileByDriverName(u"Registry Model", path, CAP_PATH_CCH));
  EXPECT_EQ(InFolder(u"last.cap"), Text(path));
  setList(MultiString({u"KELV.DAT", u"KELV.VER"}));
  lstrcpynW(path, u"untouched", CAP_PATH_CCH);
  EXPECT_EQ(0, FindCapFileByDriverName(u"Registry Model", path, CAP_PATH_CCH));
  EXPECT_EQ(u"untouched", Text(path));

  // More than the 4096 bytes the value is read into: no names at all.
  setList(MultiString({(std::u16string(2100, u'a') + u".cap").c_str()}));
  EXPECT_EQ(0, FindCapFileByDriverName(u"Registry Model", path, CAP_PATH_CCH));
  RegCloseKey(handle);
}

TEST(ParseCapNumber, DecimalHexadecimalAndTheirEnds) {
  struct Case {
    const char16_t* text;
    DWORD value;
    const char16_t* rest;  // the text at the cursor afterwards
  };
  const Case cases[] = {
      {u"0x0605", 1541, u""},
      {u"1541", 1541, u""},
      {u"0X1f", 31, u""},
      {u"6;method 6", 6, u""},       // the ';' becomes the end of the text
      {u"12 34", 12, u" 34"},        // a blank stops the number
      {u"7a8", 78, u""},             // other characters are passed over
      {u"0xG1H2", 0x12, u""},
      {u"", 0, u""},
      {u"0x", 0, u""},
      {u"4294967296", 0, u""},       // wraps modulo 2^32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    std::u16string buffer(c.text);
    buffer.push_back(0);
    LPWSTR cursor = buffer.data();
    EXPECT_EQ(c.value, ParseCapNumber(cursor));
    EXPECT_EQ(Text(c.rest), Text(cursor));
  }
  // The semicolon is overwritten in the caller's text.
  WCHAR text[] = u"6;x";
  LPWSTR cursor = text;
  ParseCapNumber(cursor);
  EXPECT_EQ(u'\0', text[1]);
  EXPECT_EQ(text + 1, cursor);
}

class DriverVersionTest : public testing::Test {
 protected:
  std::u16string Version(const std::string& body, const char16_t* before = u"") {
    const std::string host = machine_.host("Windows/TEST.VER");
    EXPECT_TRUE(TestMachine::WriteFile(host, "[Version]\r\n" + body));
    WCHAR text[DRIVER_VERSION_CCH];
    lstrcpynW(text, before, DRIVER_VERSION_CCH);
    ReadDriverVersion(u"C:\\Windows\\TEST.VER", text, DRIVER_VERSION_CCH);
    return text;
  }
  TestMachine machine_;
};

TEST_F(DriverVersionTest, VersionTextFromDriverVerAndInternalVer) {
  struct Case {
    const char* body;
    const char16_t* text;
  };
  const std::string longTail(503, 'x');
  const std::string fullTail(502, 'y');
  const Case cases[] = {
      {"DriverVer=01/15/2010,1.0.7.0\r\nInternalVer=AB-CD-12\r\n", u"1.0.712"},
      {"DriverVer=01/15/2010,1.0.7.12\r\n", u"1.0.7"},             // two-digit last part
      {"DriverVer=01/15/2010,1.0.7.123\r\n", u"1.0.7."},           // cut three places anyway
      {"DriverVer=06/14/2012,5.00.3.0\r\nInternalVer=KELV-PCL5c-\" build 0512\"\r\n",
       u"5.00.3 build 0512"},                                       // quoted tail
      {"DriverVer=01/15/2010,2.1.0.0\r\nInternalVer=A\"-x-\"B-C-D\r\n", u"2.1.0D"},
      {"DriverVer=01/15/2010,2.1.0.0\r\nInternalVer=A-B\r\n", u"2.1.0"},  // one hyphen
      {"DriverVer=01/15/2010,2.1.0.0\r\nInternalVer=A-B-\"\r\n", u"2.1.0"},
      {"DriverVer=1.2.3.4\r\nInternalVer=A-B-C\r\n", u"C"},         // no date: nothing before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(Text(c.text), Version(c.body, u"old"));
  }
  // The tail is appended only when it is at most 502 characters long.
  EXPECT_EQ(u"2.1.0",
            Version("DriverVer=01/15/2010,2.1.0.0\r\nInternalVer=A-B-" + longTail + "\r\n"));
  EXPECT_EQ(u"2.1.0" + std::u16string(502, u'y'),
            Version("DriverVer=01/15/2010,2.1.0.0\r\nInternalVer=A-B-" + fullTail + "\r\n"));
}

TEST_F(DriverVersionTest, NothingWrittenWithoutDriverVer) {
  EXPECT_EQ(u"as before", Version("InternalVer=A-B-C\r\n", u"as before"));
  EXPECT_EQ(u"as before", Version("DriverVer=\r\n", u"as before"));
  WCHAR text[16] = u"as before";
  ReadDriverVersion(u"C:\\Windows\\MISSING.VER", text, 16);
  EXPECT_EQ(u"as before", Text(text));

  // A small buffer gets the text cut to its size, never more.
  ASSERT_TRUE(TestMachine::WriteFile(machine_.host("Windows/CUT.VER"),
                                     "[Version]\r\nDriverVer=01/15/2010,10.20.30.0\r\n"));
  WCHAR small[7];
  for (WCHAR& c : small) c = u'#';
  ReadDriverVersion(u"C:\\Windows\\CUT.VER", small, 6);
  EXPECT_EQ(u"10.20", Text(small));
  EXPECT_EQ(u'#', small[6]);
}

TEST_F(DriverFilesTest, SampleVersionText) {
  PrinterHandle printer(kColourPrinter);
  WCHAR verFile[MAX_PATH];
  ASSERT_EQ(1, FindDriverVerFile(printer.get(), verFile, MAX_PATH));
  WCHAR text[DRIVER_VERSION_CCH] = u"";
  ReadDriverVersion(verFile, text, DRIVER_VERSION_CCH);
  EXPECT_EQ(u"5.00.3 build 0512", Text(text));
}

// The package's own text files follow the rules of the description files: CR LF lines of plain
// ASCII, comments on lines of their own, no ';' inside a value.
TEST_F(DriverFilesTest, PackageTextFilesAreCleanIniLines) {
  for (const char* name : {"KELV.CAP", "KELV.VER", "KELVCCM.CCM"}) {
    SCOPED_TRACE(name);
    const std::string text = TestMachine::ReadFile(
        machine_.host(std::string(kDriverFolderRelative) + "/" + name));
    ASSERT_FALSE(text.empty());
    size_t start = 0;
    int line = 1;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      ASSERT_NE(std::string::npos, end) << "line " << line << " does not end in CR LF";
      const std::string content = text.substr(start, end - start);
      for (unsigned char c : content) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "line " << line;
      if (!content.empty() && content[0] != ';' && content[0] != '[') {
        const size_t equals = content.find('=');
        ASSERT_NE(std::string::npos, equals) << "line " << line;
        EXPECT_EQ(std::string::npos, content.find(';', equals)) << "line " << line;
      }
      start = end + 2;
      ++line;
    }
  }
}

TEST(FileNames, BareNamesAndThePathInTheDriverFolder) {
  struct Case {
    const char16_t* name;
    BOOL bare;
  };
  const Case cases[] = {
      {u"KVJOBINF.DLL", TRUE}, {u"a", TRUE},         {u".hidden", TRUE},
      {u"", FALSE},           {u".", FALSE},         {u"..", FALSE},
      {u"..\\x.dll", FALSE},  {u"sub/x.dll", FALSE}, {u"C:x.dll", FALSE},
      {u"\\\\s\\x", FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bare, IsBareFileName(c.name)) << Narrow(c.name);
  EXPECT_FALSE(IsBareFileName(NULL));

  TestMachine machine;
  SetDataFileModule(NULL);  // the system folder stands in for the library's folder
  WCHAR out[64];
  EXPECT_EQ(28u, PathInDriverFolder(u"KELV.CAP", out, 64));
  EXPECT_EQ(u"C:\\Windows\\System32\\KELV.CAP", Text(out));
  EXPECT_EQ(0u, PathInDriverFolder(u"KELV.CAP", out, 28)) << "no room for the end";
  EXPECT_EQ(u"", Text(out));
  EXPECT_EQ(0u, PathInDriverFolder(u"..\\KELV.CAP", out, 64));
}

}  // namespace
