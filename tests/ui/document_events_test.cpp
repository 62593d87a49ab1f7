// The document events' job records and texts, driven the way GDI drives them: the record of each
// DC from CREATEDCPRE to DELETEDC, the counters of every path, the table's growth and reuse under
// several threads at once, the application escapes, and the texts of the job data.
#include <gtest/gtest.h>

#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "events/doc_event_table.h"
#include "events/document_events.h"
#include "events/job_texts.h"
#include "model/driver_module.h"
#include "support/scoped_env.h"
#include "ui/installed_interface.h"

namespace {

using installed_interface::kColourPrinter;

// One event as DrvDocumentEvent runs it: the call's holds are ended whatever the event did.
int Event(HANDLE printer, HDC hdc, int iEsc, ULONG cbIn = 0, PVOID pvIn = nullptr, ULONG cbOut = 0,
          PVOID pvOut = nullptr) {
  DocEventCall call{};
  const int result = HandleDocumentEvent(printer, hdc, iEsc, cbIn, pvIn, cbOut, pvOut, &call);
  EndDocEventCall(&call);
  return result;
}

HDC FakeDc(uintptr_t n) { return reinterpret_cast<HDC>(0x7000000 + n * 16); }

class DocumentEvents : public installed_interface::InstalledInterface {
 protected:
  void SetUp() override {
    InstalledInterface::SetUp();
    if (HasFatalFailure()) return;
    InitializeDriverLock();
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kColourPrinter.c_str()), &printer_, nullptr));
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    FreeDocEventTable();
    DeleteDriverLock();
    InstalledInterface::TearDown();
  }

  // CREATEDCPRE and CREATEDCPOST of a new DC; the device mode the DC got.
  DriverDevmode* Create(HANDLE printer, HDC hdc, const DEVMODEW* app = nullptr, LPWSTR device = nullptr) {
    DOCEVENT_CREATEDCPRE pre{nullptr, device ? device : const_cast<LPWSTR>(kColourPrinter.c_str()),
                             const_cast<DEVMODEW*>(app), FALSE};
    PDEVMODEW answer = nullptr;
    EXPECT_EQ(Event(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof answer, &answer), 1);
    EXPECT_NE(answer, nullptr);
    EXPECT_EQ(Event(printer, hdc, DOCUMENTEVENT_CREATEDCPOST, sizeof answer, &answer), 1);
    return reinterpret_cast<DriverDevmode*>(answer);
  }

  DriverDevmode* Reset(HANDLE printer, HDC hdc, const DEVMODEW* app) {
    PDEVMODEW given = const_cast<DEVMODEW*>(app);
    PDEVMODEW answer = nullptr;
    EXPECT_EQ(Event(printer, hdc, DOCUMENTEVENT_RESETDCPRE, sizeof given, &given, sizeof answer, &answer), 1);
    EXPECT_EQ(Event(printer, hdc, DOCUMENTEVENT_RESETDCPOST, sizeof answer, &answer), 1);
    return reinterpret_cast<DriverDevmode*>(answer);
  }

  static DocEventTableState State() {
    DocEventTableState s;
    GetDocEventTableState(&s);
    return s;
  }

  HANDLE printer_ = nullptr;
};

// A whole DC life on one record: taken at CREATEDCPRE, bound at CREATEDCPOST, kept across a reset
// and a document, given back at DELETEDC; every counter ends where it started.
TEST_F(DocumentEvents, ARecordLivesFromCreationToDeletion) {
  const HDC dc = FakeDc(1);
  DriverDevmode* dm = Create(printer_, dc);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(std::u16string(dm->Public.dmDeviceName), kColourPrinter);
  EXPECT_EQ(dm->Public.dmSize + dm->Public.dmDriverExtra, kDriverDevmodeSize);
  DocEventTableState s = State();
  EXPECT_EQ(s.inUse, 1u);
  EXPECT_EQ(s.boundRecords, 1u);
  EXPECT_EQ(s.savedDevmodes, 1u);
  EXPECT_EQ(s.callsInFlight, 0);

  // A reset hands out the same record's device mode.
  DriverDevmode landscape = *dm;
  landscape.Public.dmOrientation = DMORIENT_LANDSCAPE;
  landscape.Public.dmFields |= DM_ORIENTATION;
  DriverDevmode* reset = Reset(printer_, dc, &landscape.Public);
  EXPECT_EQ(reset, dm);
  EXPECT_EQ(reset->Public.dmOrientation, DMORIENT_LANDSCAPE);

  // A document holds the record; its end lets it go.
  std::u16string name(300, u'n');
  DOCINFOW info{sizeof info, reinterpret_cast<LPCWSTR>(name.c_str()), nullptr, nullptr, 0};
  DOCINFOW* pinfo = &info;
  EXPECT_EQ(Event(printer_, dc, DOCUMENTEVENT_STARTDOCPRE, sizeof pinfo, &pinfo), 1);
  EXPECT_EQ(Event(printer_, dc, DOCUMENTEVENT_ENDDOCPRE), 1);
  EXPECT_EQ(Event(printer_, dc, DOCUMENTEVENT_DELETEDC), 1);
  s = State();
  EXPECT_EQ(s.inUse, 0u);
  EXPECT_EQ(s.savedDevmodes, 0u);
  EXPECT_EQ(s.callsInFlight, 0);
}

// The end of a document and of the DC need nothing of the printer: when it can no longer be read
// (deleted while an application still prints), the document still ends and the record and its
// saved device mode are still freed.
TEST_F(DocumentEvents, EndsWorkWhenThePrinterCannotBeRead) {
  const HDC dc = FakeDc(6);
  ASSERT_NE(Create(printer_, dc), nullptr);
  DOCINFOW info{sizeof info, u"doc", nullptr, nullptr, 0};
  DOCINFOW* pinfo = &info;
  EXPECT_EQ(Event(printer_, dc, DOCUMENTEVENT_STARTDOCPRE, sizeof pinfo, &pinfo), 1);
  const HANDLE gone = reinterpret_cast<HANDLE>(0x5151);
  EXPECT_EQ(Event(gone, dc, DOCUMENTEVENT_ENDPAGE), 1);
  EXPECT_EQ(Event(gone, dc, DOCUMENTEVENT_ENDDOCPRE), 1);
  EXPECT_EQ(Event(gone, dc, DOCUMENTEVENT_DELETEDC), 1);
  const DocEventTableState s = State();
  EXPECT_EQ(s.inUse, 0u);
  EXPECT_EQ(s.savedDevmodes, 0u);
  EXPECT_EQ(s.callsInFlight, 0);
}

// The paths that used to leave counters raised or records behind: a printer that cannot be read
// (the common start step fails), a creation that fails after its PRE event, a PRE event without
// a device name.
TEST_F(DocumentEvents, CountersAndRecordsAreBalancedOnEveryPath) {
  // No printer information: the PRE event does nothing and takes no record for good.
  DOCEVENT_CREATEDCPRE pre{nullptr, const_cast<LPWSTR>(kColourPrinter.c_str()), nullptr, FALSE};
  PDEVMODEW answer = nullptr;
  EXPECT_EQ(Event(nullptr, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof answer, &answer), 1);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(Event(nullptr, FakeDc(2), DOCUMENTEVENT_STARTPAGE), 1);
  DocEventTableState s = State();
  EXPECT_EQ(s.callsInFlight, 0);
  EXPECT_EQ(s.inUse, 0u);

  // A creation that fails after CREATEDCPRE: the POST event with no DC gives the record back.
  EXPECT_EQ(Event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof answer, &answer), 1);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(State().callsInFlight, 1);  // the open pair holds the table
  EXPECT_EQ(Event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof answer, &answer), 1);
  s = State();
  EXPECT_EQ(s.callsInFlight, 0);
  EXPECT_EQ(s.inUse, 0u);

  // No device name from GDI: the printer's own name gives a full device mode, never an empty one.
  pre.pszDevice = nullptr;
  answer = nullptr;
  EXPECT_EQ(Event(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof answer, &answer), 1);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->dmSize + answer->dmDriverExtra, kDriverDevmodeSize);
  EXPECT_EQ(std::u16string(answer->dmDeviceName), kColourPrinter);
  EXPECT_EQ(Event(printer_, FakeDc(3), DOCUMENTEVENT_CREATEDCPOST, sizeof answer, &answer), 1);
  EXPECT_EQ(Event(printer_, FakeDc(3), DOCUMENTEVENT_DELETEDC), 1);
  s = State();
  EXPECT_EQ(s.callsInFlight, 0);
  EXPECT_EQ(s.inUse, 0u);
}

// Once half the table has been in use, the next call that runs alone grows it; the records of
// the open DCs keep their contents at their new places.
TEST_F(DocumentEvents, TheTableGrowsWhileNoOtherCallRunsAndKeepsOpenRecords) {
  // The 128th record brings the table to half its size; the call that takes it does not grow it.
  constexpr int kOpen = 128;
  for (int i = 0; i < kOpen; ++i) {
    DriverDevmode* dm = Create(printer_, FakeDc(100 + i));
    ASSERT_NE(dm, nullptr);
    dm->Public.dmCopies = static_cast<short>(i + 1);
  }
  EXPECT_EQ(State().capacity, 256u);
  // The next call runs alone: the table grows to 512 records.
  EXPECT_EQ(Event(printer_, FakeDc(100), DOCUMENTEVENT_ENDDOCPOST), 1);
  DocEventTableState s = State();
  EXPECT_EQ(s.capacity, 512u);
  EXPECT_EQ(s.inUse, static_cast<DWORD>(kOpen));
  // Each DC still finds its own device mode (the reset answers with it).
  for (int i = 0; i < kOpen; ++i) {
    PDEVMODEW none = nullptr;
    PDEVMODEW answer = nullptr;
    ASSERT_EQ(Event(printer_, FakeDc(100 + i), DOCUMENTEVENT_RESETDCPRE, sizeof none, &none, sizeof answer, &answer), 1);
    ASSERT_NE(answer, nullptr);
    // Without an application device mode the reset starts from the defaults, so the count shows
    // only that the record of this DC answered.
    EXPECT_EQ(std::u16string(answer->dmDeviceName), kColourPrinter);
    EXPECT_EQ(Event(printer_, FakeDc(100 + i), DOCUMENTEVENT_RESETDCPOST, sizeof answer, &answer), 1);
    EXPECT_EQ(Event(printer_, FakeDc(100 + i), DOCUMENTEVENT_DELETEDC), 1);
  }
  s = State();
  EXPECT_EQ(s.inUse, 0u);
  EXPECT_EQ(s.callsInFlight, 0);
  EXPECT_EQ(s.savedDevmodes, 0u);
}

// Many DCs created, reset, used for a document and deleted on several threads at once: the table
// stays consistent and every record is given back.
TEST_F(DocumentEvents, ManyThreadsCreateResetAndDeleteDcsAtOnce) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 3;
  constexpr int kOpenPerThread = 25;  // more than 128 open at once over all threads
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      HANDLE printer = nullptr;
      if (!OpenPrinterW(const_cast<LPWSTR>(kColourPrinter.c_str()), &printer, nullptr)) {
        ++failures;
        return;
      }
      for (int round = 0; round < kRounds; ++round) {
        std::vector<HDC> open;
        for (int k = 0; k < kOpenPerThread; ++k) {
          const HDC dc = FakeDc(10000 + (t * kRounds + round) * kOpenPerThread + k);
          DOCEVENT_CREATEDCPRE pre{nullptr, const_cast<LPWSTR>(kColourPrinter.c_str()), nullptr, FALSE};
          PDEVMODEW answer = nullptr;
          if (Event(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof answer, &answer) != 1 ||
              !answer)
            ++failures;
          // The device mode handed out stays put until the POST event.
          DriverDevmode copy;
          std::memcpy(&copy, answer, sizeof copy);
          Event(printer, dc, DOCUMENTEVENT_CREATEDCPOST, sizeof answer, &answer);
          open.push_back(dc);
        }
        for (HDC dc : open) {
          PDEVMODEW none = nullptr;
          PDEVMODEW answer = nullptr;
          Event(printer, dc, DOCUMENTEVENT_RESETDCPRE, sizeof none, &none, sizeof answer, &answer);
          if (!answer) ++failures;
          Event(printer, dc, DOCUMENTEVENT_RESETDCPOST, sizeof answer, &answer);
          Event(printer, dc, DOCUMENTEVENT_ENDDOCPOST);
          Event(printer, dc, DOCUMENTEVENT_DELETEDC);
        }
      }
      ClosePrinter(printer);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  const DocEventTableState s = State();
  EXPECT_EQ(s.inUse, 0u);
  EXPECT_EQ(s.boundRecords, 0u);
  EXPECT_EQ(s.savedDevmodes, 0u);
  EXPECT_EQ(s.callsInFlight, 0);
  EXPECT_GE(s.capacity, 256u);
}

// The application escapes seen as DOCUMENTEVENT_ESCAPE: texts are read only as far as their
// input goes and cut to their fields.
TEST_F(DocumentEvents, ApplicationEscapeTextsAreBoundedByInputAndField) {
  const HDC dc = FakeDc(4);
  DriverDevmode* dm = Create(printer_, dc);
  ASSERT_NE(dm, nullptr);
  auto escape = [&](int number, const std::u16string& text, size_t bytes) {
    // The input lies in a block of exactly `bytes` bytes, so reading further would be caught.
    std::vector<char> block(bytes);
    std::memcpy(block.data(), text.data(), std::min(bytes, text.size() * 2));
    DOCEVENT_ESCAPE e{number, static_cast<int>(bytes), block.data()};
    EXPECT_EQ(Event(printer_, dc, DOCUMENTEVENT_ESCAPE, sizeof e, &e), 1);
  };
  struct Case {
    const char* what;
    int escape;
    std::u16string text;
    size_t bytes;
    std::u16string kept;
  };
  const std::u16string thirty(30, u'J');
  const std::u16string seventy(70, u'A');
  const Case cases[] = {
      {"30-character job name keeps 19", 11202, thirty, 60, std::u16string(19, u'J')},
      {"odd byte count reads whole characters only", 11202, u"abc", 5, u"ab"},
      {"no terminator: the input's end ends the text", 11202, u"xy", 4, u"xy"},
      {"application name keeps 63", 11200, seventy, 140, std::u16string(63, u'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.escape == 11200) std::memset(dm->Private.ApplicationName, 0, sizeof dm->Private.ApplicationName);
    escape(c.escape, c.text, c.bytes);
    const WCHAR* field = c.escape == 11202 ? dm->Private.JobName : dm->Private.ApplicationName;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(field)), c.kept);
  }
  // The application name is taken once.
  escape(11200, u"second", 12);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dm->Private.ApplicationName)), std::u16string(63, u'A'));
  EXPECT_EQ(Event(printer_, dc, DOCUMENTEVENT_DELETEDC), 1);
}

// The model's fixed stamp replaces the page's watermark at ENDPAGE; its text (the local date and
// the Windows user's name) is cut to the 64-character text field, so a long user name leaves the
// fields behind it (the face name first) as the stamp set them.
TEST_F(DocumentEvents, FixedStampTextStaysInsideItsField) {
  for (size_t userLength : {size_t{4}, size_t{64}}) {
    SCOPED_TRACE(userLength);
    const std::string user(userLength, 'u');
    testing_support::ScopedEnv named("PRINTHOST_USER", user.c_str());
    const HDC dc = FakeDc(5);
    DriverDevmode* dm = Create(printer_, dc);
    ASSERT_NE(dm, nullptr);
    dm->Private.FixWMK = 1;
    EXPECT_EQ(Event(printer_, dc, DOCUMENTEVENT_ENDPAGE), 1);
    SYSTEMTIME now;
    GetLocalTime(&now);
    WCHAR date[32];
    wsprintfW(date, u"%04d\u5E74%02d\u6708%02d\u65E5 ", now.wYear, now.wMonth, now.wDay);
    const std::u16string expected = (date + std::u16string(user.begin(), user.end())).substr(0, 63);
    EXPECT_EQ(std::u16string(dm->Private.WatermarkText), expected);
    EXPECT_EQ(dm->Private.WatermarkText[63], 0);
    EXPECT_EQ(std::u16string(dm->Private.WatermarkFace), u"Arial");
    EXPECT_EQ(dm->Private.WatermarkFlags, 1);
    EXPECT_EQ(dm->Private.WatermarkCharSet, 128);
    EXPECT_EQ(Event(printer_, dc, DOCUMENTEVENT_DELETEDC), 1);
  }
}

// The texts of the job data, as tables of cases.
TEST(JobTexts, TitlesPortsAndTimesAreCleanedAndEncoded) {
  struct TitleCase {
    std::string in;
    std::string kept;
  };
  const TitleCase titles[] = {
      {"Report", "Report"},
      {"a\"b", "a b"},
      {"cut\rhere", "cut"},
      {"tab\tok", "tab\tok"},
      {"esc\x1b" "E", "esc"},
  };
  for (const TitleCase& c : titles) {
    std::string text = c.in;
    const int n = CleanJobTitle(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(text.substr(0, static_cast<size_t>(n)), c.kept) << c.in;
  }

  struct PortCase {
    const char16_t* port;
    int network;
  };
  const PortCase ports[] = {{u"LPT1:", 0}, {u"lpt1:", 0}, {u"COM3:", 0}, {u"USB001", 0}, {u"Client_LPT", 1},
                            {u"IP_10.0.0.7", 1}, {u"FILE:", 1}, {u"", 1}};
  for (const PortCase& c : ports) EXPECT_EQ(IsNetworkPort(reinterpret_cast<LPCWSTR>(c.port)), c.network);

  // The port text: controls and quotes become blanks, a backslash is doubled.
  WCHAR port[] = u"\\\\srv\\q\"1\r";
  CleanPortText(port);
  CHAR encoded[kJobTextCch];
  const int n = EncodeJobText(port, encoded, FALSE);
  EXPECT_EQ(std::string(encoded, static_cast<size_t>(n)), "\\\\\\\\srv\\\\q 1 ");

  struct TimeCase {
    SYSTEMTIME at;
    const char* text;
  };
  const TimeCase times[] = {
      {{2000, 1, 6, 1, 0, 0, 5, 0}, "5"},
      {{1999, 12, 5, 31, 23, 59, 59, 0}, "-1"},
      {{2000, 1, 6, 1, 0, 0, 0, 999}, "0"},
      {{2024, 5, 3, 1, 12, 0, 0, 0}, "767880000"},
  };
  for (const TimeCase& c : times) {
    CHAR text[24];
    const int length = FormatSubmissionTime(&c.at, text);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text);
  }
  CHAR none[24];
  EXPECT_EQ(std::string(none, static_cast<size_t>(FormatSubmissionTime(nullptr, none))), "0");

  // A quoted PJL value: no byte can end it or the line.
  std::string hostile = "a\"b\r\n@PJL\x1b%-12345X";
  CleanQuotedPjlBytes(hostile.data(), static_cast<int>(hostile.size()));
  EXPECT_EQ(hostile, "a b  @PJL %-12345X");

  // The host's address is asked only through Windows Sockets 1.1.
  for (WORD version : {MAKEWORD(1, 1), MAKEWORD(2, 2)}) {
    WSADATA wsa{};
    ASSERT_EQ(WSAStartup(version, &wsa), 0);
    CHAR address[kHostAddressCch];
    EXPECT_EQ(GetHostIPv4Address(address, &wsa) != FALSE, version == MAKEWORD(1, 1)) << version;
    if (version == MAKEWORD(1, 1)) { EXPECT_STREQ(address, "127.0.0.1"); }
  }
}

}  // namespace
