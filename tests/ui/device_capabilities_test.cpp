// DeviceCapabilitiesW on printers of both sample models, through the spooler and the installed
// KELV_UI, with user-defined and long papers on the machine: every index with and without an
// output buffer, each count equal to the entries written, and the lists as the model's own
// tables (paper list, paper table, sources, paper types, resolutions) and KELV.INI give them.
#include <sys/mman.h>

#include <regex>

#include "advapi/eventlog.h"
#include "model/devmode_defaults.h"
#include "model/device_options.h"
#include "model/letter_country.h"
#include "model/model_queries.h"
#include "model/paper_tables.h"
#include "model/user_paper_list.h"
#include "ui/installed_interface.h"

namespace {

using installed_interface::kColourPrinter;
using installed_interface::kSmallPrinter;
using sample_models::Narrow;

constexpr BYTE kFill = 0xCD;

// Bytes per entry of the list answers.
size_t SlotBytes(WORD index) {
  switch (index) {
    case DC_PAPERS:
    case DC_BINS:
      return 2;
    case DC_PAPERSIZE:
    case DC_ENUMRESOLUTIONS:
      return 8;
    case DC_BINNAMES:
      return 48;
    case DC_PAPERNAMES:
    case DC_MEDIAREADY:
      return 128;
    case DC_FILEDEPENDENCIES:
      return 2;  // one empty string
    default:
      return 0;
  }
}

struct Answer {
  int count = 0;
  std::vector<BYTE> bytes;  // the entries written (count slots)
};

class PrinterCapabilities : public installed_interface::InstalledInterface {
 protected:
  void SetUp() override {
    InstalledInterface::SetUp();
    if (HasFatalFailure()) return;
    // Two user-defined papers, one inside the custom-size limits of both models and one far
    // outside, and one long paper (whatever presets of the printer description the file held
    // are replaced).
    WriteSettings(
        "[UserDefPaper]\r\nnumDefine=2\r\nPaperEntry=360,361,\r\nPaper360=Card 250,1500,2000,0,0\r\n"
        "Paper361=Huge,30000,30000,0,0\r\nUpdateNo=1\r\n"
        "[UserDefLong]\r\nnumDefine=1\r\nPaperEntry=618,\r\n"
        "Paper618=Strip,2100,2970,0,0,0,0,0,0,0,0,0,0,0,8268,11693,0\r\nUpdateNo=1\r\n"
        "[Colour 5400, Device Option]\r\nSourceOption=258\r\nDeviceOption=0\r\nPunchUnit=0\r\n");
    ASSERT_EQ(DeviceCapabilitiesW(kColourPrinter.c_str(), u"FILE:", DC_SIZE, nullptr, nullptr), 220);
  }

  struct UserPaper {
    WORD id;
    std::string name;
    int width;
    int length;
  };

  // A paper section of KELV.INI as the file holds it: the ids of "PaperEntry" in order, each
  // with the name and the first two numbers of its value.
  std::vector<UserPaper> ReadSection(const char* section) {
    std::vector<UserPaper> papers;
    std::string ids = ReadSetting(section, "PaperEntry");
    size_t at = 0;
    while (at < ids.size()) {
      size_t comma = ids.find(',', at);
      if (comma == std::string::npos) break;
      UserPaper p;
      p.id = static_cast<WORD>(std::stoi(ids.substr(at, comma - at)));
      std::string value = ReadSetting(section, ("Paper" + std::to_string(p.id)).c_str());
      size_t c1 = value.find(','), c2 = value.find(',', c1 + 1), c3 = value.find(',', c2 + 1);
      p.name = value.substr(0, c1);
      p.width = std::stoi(value.substr(c1 + 1, c2 - c1 - 1));
      p.length = std::stoi(value.substr(c2 + 1, c3 - c2 - 1));
      papers.push_back(p);
      at = comma + 1;
    }
    return papers;
  }

  // The user and long papers that fit the model's custom-size limits, in file order.
  std::vector<UserPaper> UserPapersInside(const ModelInfo& info) {
    const PaperSizeLimits* limits = GetCustomPaperLimits(&info);
    std::vector<UserPaper> out;
    for (const char* section : {"UserDefPaper", "UserDefLong"}) {
      const int minLength = std::string(section) == "UserDefLong" ? 127 : limits->minLengthMm;
      for (const UserPaper& p : ReadSection(section))
        if (p.width >= limits->minWidthMm && p.width <= limits->maxWidthMm && p.length >= minLength &&
            p.length <= limits->maxLengthMm)
          out.push_back(p);
    }
    return out;
  }

  Answer Ask(const std::u16string& printer, WORD index) {
    Answer a;
    a.count = DeviceCapabilitiesW(printer.c_str(), u"FILE:", index, nullptr, nullptr);
    const size_t slot = SlotBytes(index);
    std::vector<BYTE> buffer(64 * 1024, kFill);
    int withBuffer = DeviceCapabilitiesW(printer.c_str(), u"FILE:", index, reinterpret_cast<LPWSTR>(buffer.data()), nullptr);
    EXPECT_EQ(withBuffer, a.count) << Narrow(printer) << " index " << index;
    if (slot > 0 && a.count > 0) {
      const size_t used = slot * static_cast<size_t>(a.count);
      // Nothing is written past the entries counted...
      for (size_t i = used; i < buffer.size(); ++i) {
        if (buffer[i] != kFill) {
          ADD_FAILURE() << Narrow(printer) << " index " << index << " wrote past its " << a.count << " entries at byte " << i;
          break;
        }
      }
      // ... and each counted entry was written.
      for (int e = 0; e < a.count; ++e) {
        bool touched = false;
        for (size_t i = 0; i < slot && !touched; ++i) touched = buffer[e * slot + i] != kFill;
        EXPECT_TRUE(touched) << Narrow(printer) << " index " << index << " entry " << e << " not written";
      }
      a.bytes.assign(buffer.begin(), buffer.begin() + used);
    }
    return a;
  }

  static ModelRecord* Record(const std::u16string& model) { return sample_models::FindRecord(model.c_str()); }

  // What the model's tables and KELV.INI say the paper list is: the model's rows in order
  // without paper 264, then the user papers inside the model's limits, then the long papers.
  std::vector<WORD> ExpectedPaperIds(const ModelInfo& info) {
    std::vector<WORD> ids;
    for (int row = 0; row < info.PaperCount; ++row) {
      WORD id = static_cast<WORD>(AllPaperTable[info.PaperList[row]].paperId);
      if (id != 264) ids.push_back(id);
    }
    for (const UserPaper& p : UserPapersInside(info)) ids.push_back(p.id);
    return ids;
  }

  std::vector<WORD> ExpectedBins(const ModelInfo& info, WORD sourceOption) {
    std::vector<WORD> bins;
    auto source = [&](int row) { return PaperSourceTable[info.SourceList[row]].sourceValue; };
    for (int row = 0; row < info.SourceCount; ++row)
      if (source(row) == 7) bins.push_back(7);
    const int trays = sourceOption & 0xFF;
    for (int row = 0; row < info.SourceCount; ++row) {
      WORD id = source(row);
      if (id == 7) continue;
      if (id == 258 && !(sourceOption & 0x100)) continue;
      if (id >= 259 && id <= 262 && trays < id - 258) continue;
      bins.push_back(id);
    }
    for (int row = 0; row < info.PaperTypeCount; ++row) bins.push_back(PaperTypeTable[info.PaperTypeList[row]].value);
    return bins;
  }

  std::vector<LONG> ExpectedResolutions(const ModelInfo& info) {
    std::vector<LONG> dpis;
    for (int i = 0; i < QUALITY_CODE_COUNT && info.QualityType[i] != -1; ++i) {
      LONG dpi = ResolutionTable[info.QualityType[i]].dpi;
      if (std::find(dpis.begin(), dpis.end(), dpi) == dpis.end()) dpis.push_back(dpi);
    }
    std::sort(dpis.begin(), dpis.end());
    return dpis;
  }
};

std::vector<WORD> Words(const Answer& a) {
  std::vector<WORD> out(a.count);
  if (a.count > 0) memcpy(out.data(), a.bytes.data(), a.count * 2);
  return out;
}

std::string NameAt(const Answer& a, int entry, size_t slotChars) {
  std::u16string name(reinterpret_cast<const char16_t*>(a.bytes.data() + entry * slotChars * 2), slotChars);
  return Narrow(name.substr(0, name.find(u'\0')));
}

TEST_F(PrinterCapabilities, EveryIndexCountsWhatItWritesOnBothModels) {
  for (const auto& [printer, model] :
       {std::pair{kColourPrinter, std::u16string(testing_support::kSampleColourModel)},
        std::pair{kSmallPrinter, std::u16string(testing_support::kSampleSmallModel)}}) {
    SCOPED_TRACE(Narrow(printer));
    ModelRecord* record = Record(model);
    ASSERT_NE(record, nullptr);
    ModelInfo info = record->Info;
    SelectActivePaperList(&info);
    // The installed options the printer records (DeviceOption), as the test's copy reads them.
    DriverDevmode options;
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, nullptr));
    ASSERT_EQ(GetDefaultDevmode(&options, printer.c_str(), handle), 1);
    LoadDeviceOptions(handle, &options);
    ClosePrinter(handle);
    const WORD installed = options.Private.InstalledOptions;

    // Fixed answers and the model's own facts.
    struct Fixed {
      WORD index;
      int expected;
    };
    const Fixed fixed[] = {
        {DC_SIZE, 220},
        {DC_EXTRA, 4136},
        {DC_VERSION, 0x401},
        {DC_DRIVER, 0x500},
        {DC_COPIES, 999},
        {DC_EMF_COMPLIANT, 1},
        {DC_COLLATE, 1},
        {DC_PRINTRATE, info.wPPM},
        {DC_PRINTRATEPPM, info.wPPM},
        {DC_PRINTRATEUNIT, PRINTRATEUNIT_PPM},
        {DC_COLORDEVICE, 1},
        {DC_NUP, 0},
        {DC_DUPLEX, (installed & kInstalledDuplexUnit) ? 1 : 0},
        {DC_STAPLE, (installed & kInstalledFinisher) ? 1 : 0},
        {DC_TRUETYPE, (info.Flags & MODEL_FLAG_RESIDENT_FONT) ? 15 : 1},
        {DC_FILEDEPENDENCIES, 0},
        {DC_MEDIAREADY, 1},
        {DC_MINEXTENT, MAKELONG(GetCustomPaperLimits(&info)->minWidthMm, GetCustomPaperLimits(&info)->minLengthMm)},
        {DC_MAXEXTENT, MAKELONG(GetCustomPaperLimits(&info)->maxWidthMm, GetCustomPaperLimits(&info)->maxLengthMm)},
    };
    for (const Fixed& f : fixed) EXPECT_EQ(Ask(printer, f.index).count, f.expected) << "index " << f.index;
    for (WORD index : {0, 19, 21, 23, 24, 25, 28, 34, 35, 40}) EXPECT_EQ(Ask(printer, index).count, -1) << index;
    EXPECT_NE(Ask(printer, DC_FIELDS).count, 0);

    // The three paper lists agree with each other and with the model's tables.
    const std::vector<WORD> expectedIds = ExpectedPaperIds(info);
    Answer papers = Ask(printer, DC_PAPERS);
    EXPECT_EQ(Words(papers), expectedIds);
    Answer sizes = Ask(printer, DC_PAPERSIZE);
    Answer names = Ask(printer, DC_PAPERNAMES);
    ASSERT_EQ(sizes.count, papers.count);
    ASSERT_EQ(names.count, papers.count);
    const POINT* size = reinterpret_cast<const POINT*>(sizes.bytes.data());
    int modelRows = 0;
    for (int row = 0; row < info.PaperCount; ++row) {
      const AllPaperEntry& p = AllPaperTable[info.PaperList[row]];
      if (p.paperId == 264) continue;
      if (p.typeWord == 0) {
        LONG w = p.exactWidth ? p.exactWidth : (p.width * 2540 + 1500) / 3000;
        LONG l = p.exactLength ? p.exactLength : (p.length * 2540 + 1500) / 3000;
        if (p.paperId == 82 && l > w) std::swap(w, l);
        EXPECT_EQ(size[modelRows].x, w) << "paper " << p.paperId;
        EXPECT_EQ(size[modelRows].y, l) << "paper " << p.paperId;
      }
      EXPECT_FALSE(NameAt(names, modelRows, 64).empty()) << "paper " << p.paperId;
      modelRows++;
    }
    // The user papers follow with their own sizes and names; the one outside the limits is
    // neither listed nor counted.
    const std::vector<UserPaper> user = UserPapersInside(info);
    ASSERT_EQ(static_cast<size_t>(papers.count - modelRows), user.size());
    EXPECT_EQ(std::count_if(user.begin(), user.end(), [](const UserPaper& p) { return p.id == 360; }), 1);
    EXPECT_EQ(std::count_if(user.begin(), user.end(), [](const UserPaper& p) { return p.id == 361; }), 0);
    for (size_t u = 0; u < user.size(); ++u) {
      const int e = modelRows + static_cast<int>(u);
      EXPECT_EQ(size[e].x, user[u].width) << user[u].name;
      EXPECT_EQ(size[e].y, user[u].length) << user[u].name;
      const std::string name = NameAt(names, e, 64);
      EXPECT_EQ(name.rfind(user[u].name.substr(0, 12), 0), 0u) << name;
    }
    for (size_t u = 0; u < user.size(); ++u) {
      if (user[u].id == 360) {
        EXPECT_EQ(NameAt(names, modelRows + static_cast<int>(u), 64), "Card 250 150.0 x 200.0mm");
      }
    }

    // Bins: the automatic source, the installed sources, the paper types.
    const WORD sourceOption = printer == kColourPrinter ? 0x0102 : 0;
    Answer bins = Ask(printer, DC_BINS);
    EXPECT_EQ(Words(bins), ExpectedBins(info, sourceOption));
    Answer binNames = Ask(printer, DC_BINNAMES);
    ASSERT_EQ(binNames.count, bins.count);
    for (int e = 0; e < binNames.count; ++e) EXPECT_FALSE(NameAt(binNames, e, 24).empty()) << "bin " << e;

    // Resolutions: the distinct resolutions of the quality codes, as (dpi, dpi).
    Answer resolutions = Ask(printer, DC_ENUMRESOLUTIONS);
    std::vector<LONG> got;
    for (int e = 0; e < resolutions.count; ++e) {
      const LONG* pair = reinterpret_cast<const LONG*>(resolutions.bytes.data()) + 2 * e;
      EXPECT_EQ(pair[0], pair[1]);
      got.push_back(pair[0]);
    }
    if (GetModelDefaultResolution(&info) < 0) {
      EXPECT_EQ(resolutions.count, -1);
    } else {
      EXPECT_EQ(got, ExpectedResolutions(info));
    }

    Answer ready = Ask(printer, DC_MEDIAREADY);
    EXPECT_EQ(NameAt(ready, 0, 64), IsLetterCountry() ? "Letter" : "A4");
  }
}

TEST_F(PrinterCapabilities, TheCallersDeviceModeDecidesTheOrientation) {
  // A device mode of the printer, as the test's own copy of the model builds it, with landscape
  // turned by 90 degrees.
  DriverDevmode devmode;
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kColourPrinter.c_str()), &printer, nullptr));
  ASSERT_EQ(GetDefaultDevmode(&devmode, kColourPrinter.c_str(), printer), 1);
  ClosePrinter(printer);
  // Without a device mode the model's default direction decides; never 0.
  EXPECT_EQ(DeviceCapabilitiesW(kColourPrinter.c_str(), u"FILE:", DC_ORIENTATION, nullptr, nullptr),
            devmode.Private.LandDirect != 0 ? 90 : 270);
  devmode.Private.LandDirect = 0;
  EXPECT_EQ(DeviceCapabilitiesW(kColourPrinter.c_str(), u"FILE:", DC_ORIENTATION, nullptr, &devmode.Public), 270);
  devmode.Private.LandDirect = 1;
  EXPECT_EQ(DeviceCapabilitiesW(kColourPrinter.c_str(), u"FILE:", DC_ORIENTATION, nullptr, &devmode.Public), 90);
}

TEST_F(PrinterCapabilities, AFaultInTheWorkerGivesOneRecordAndMinusOne) {
  // A device mode in memory the process may not read: the merge of the worker faults.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const size_t before = platform::ReadEventLog().size();
  EXPECT_EQ(DeviceCapabilitiesW(kColourPrinter.c_str(), u"FILE:", DC_PAPERS, nullptr, static_cast<DEVMODEW*>(page)), -1);
  // The process goes on, and the next query is answered.
  EXPECT_GT(DeviceCapabilitiesW(kColourPrinter.c_str(), u"FILE:", DC_PAPERS, nullptr, nullptr), 0);
  munmap(page, 4096);
  std::vector<platform::EventRecord> records = platform::ReadEventLog();
  ASSERT_EQ(records.size(), before + 1);
  const platform::EventRecord& r = records.back();
  EXPECT_EQ(Narrow(r.source), "KELV_UI");
  EXPECT_EQ(r.type, EVENTLOG_ERROR_TYPE);
  EXPECT_EQ(r.category, 1019);
  EXPECT_EQ(r.eventId, 0xC0000005u);
  ASSERT_EQ(r.strings.size(), 1u);
  EXPECT_TRUE(std::regex_match(Narrow(r.strings[0]),
                               std::regex("CODE 0xC0000005 / DLL C:\\\\Windows\\\\System32\\\\spool\\\\drivers\\\\x64\\\\3\\\\"
                                          "KELV_UI\\.DLL / BASEADDR 0x[0-9A-F]{16} / EXCEPTIONADDR 0x[0-9A-F]{16} /ID 3")))
      << Narrow(r.strings[0]);
}

}  // namespace
