// DrvConvertDevMode of the installed KELV_UI as a table of requests: every mode, device modes
// of other data files, short and foreign device modes, small buffers and bad arguments.
#include <winddiui.h>

#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/model_table.h"
#include "ui/installed_interface.h"

namespace {

using installed_interface::kColourPrinter;

// Bytes the call leaves alone keep this value, so a stray write into the output buffer shows up
// when it is compared with its earlier copy.
constexpr BYTE kOutFill = 0x5A;
constexpr WORD kOld = 0xFFFF;  // a stamp word no data file has

// Input() has no branch for kNone and builds an ordinary driver buffer for it; the null pointer is
// chosen only where the call is made. OutKind::kNone works the same way, which leaves a real
// buffer to check even when none was passed.
enum class InKind { kDriver, kStale, kForeign, kShort, kNone };
enum class OutKind { kDriver, kForeign, kShort, kBlank, kNone };

struct Case {
  const char* name;
  DWORD mode;
  InKind in;
  OutKind out;
  LONG room;            // *size on input; kNoSize for a NULL pointer
  BOOL result;
  // The test clears the last error before each call, so 0 here means the function returned FALSE
  // without setting one, as the unknown request does.
  DWORD error;          // last error after a FALSE (0: untouched)
  LONG sizeAfter;       // *size afterwards
  const char* effect;   // "converted", "name", "351", "default", "nothing"
};
// Also the value the local size variable starts with in such a row, so finding it unchanged
// afterwards is the expected outcome.
constexpr LONG kNoSize = -99999;

// The sizes come from 220 public bytes plus 4136 private ones, 4356 in all; the NT 3.51 form has
// 188 public bytes, so 4324. Too little room is reported in two ways: CDM_CONVERT gives
// ERROR_INVALID_PARAMETER and leaves the size alone, while the other two modes give
// ERROR_INSUFFICIENT_BUFFER and store the size needed, so 4323 comes back as 4324.
const Case kCases[] = {
    {"same data files", CDM_CONVERT, InKind::kDriver, OutKind::kDriver, 4356, TRUE, 0, 4356, "converted"},
    {"stale stamp: only the name", CDM_CONVERT, InKind::kStale, OutKind::kDriver, 4356, TRUE, 0, 4356, "name"},
    {"foreign device mode: only the name", CDM_CONVERT, InKind::kForeign, OutKind::kDriver, 4356, TRUE, 0, 4356, "name"},
    {"short device modes of one size", CDM_CONVERT, InKind::kShort, OutKind::kShort, 220, TRUE, 0, 220, "converted"},
    {"short into full: only the name", CDM_CONVERT, InKind::kShort, OutKind::kDriver, 4356, TRUE, 0, 4356, "name"},
    {"room below the output's size", CDM_CONVERT, InKind::kDriver, OutKind::kDriver, 4000, FALSE, ERROR_INVALID_PARAMETER, 4000, "nothing"},
    {"negative room", CDM_CONVERT, InKind::kDriver, OutKind::kDriver, -1, FALSE, ERROR_INVALID_PARAMETER, -1, "nothing"},
    {"no size", CDM_CONVERT, InKind::kDriver, OutKind::kDriver, kNoSize, FALSE, ERROR_INVALID_PARAMETER, kNoSize, "nothing"},
    {"no input", CDM_CONVERT, InKind::kNone, OutKind::kDriver, 4356, FALSE, ERROR_INVALID_PARAMETER, 4356, "nothing"},
    {"no output", CDM_CONVERT, InKind::kDriver, OutKind::kNone, 4356, FALSE, ERROR_INVALID_PARAMETER, 4356, "nothing"},
    {"header too short to be one", CDM_CONVERT, InKind::kDriver, OutKind::kBlank, 4356, FALSE, ERROR_INVALID_PARAMETER, 4356, "nothing"},
    {"NT 3.51 form", CDM_CONVERT351, InKind::kDriver, OutKind::kBlank, 4324, TRUE, 0, 4324, "351"},
    {"NT 3.51 form, small room", CDM_CONVERT351, InKind::kDriver, OutKind::kBlank, 4323, FALSE, ERROR_INSUFFICIENT_BUFFER, 4324, "nothing"},
    {"NT 3.51 form, no output", CDM_CONVERT351, InKind::kDriver, OutKind::kNone, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 4324, "nothing"},
    {"driver default", CDM_DRIVER_DEFAULT, InKind::kNone, OutKind::kBlank, 4356, TRUE, 0, 4356, "default"},
    {"driver default, small room", CDM_DRIVER_DEFAULT, InKind::kNone, OutKind::kBlank, 4355, FALSE, ERROR_INSUFFICIENT_BUFFER, 4356, "nothing"},
    {"driver default, size query", CDM_DRIVER_DEFAULT, InKind::kNone, OutKind::kNone, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 4356, "nothing"},
    {"unknown request", 8, InKind::kDriver, OutKind::kDriver, 4356, FALSE, 0, 4356, "nothing"},
};

class ConvertDevmode : public installed_interface::InstalledInterface {
 protected:
  void SetUp() override {
    InstalledInterface::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // setup would carry on without its library.
    if (HasFatalFailure()) return;
    convert_ = reinterpret_cast<PFN_DrvConvertDevMode>(reinterpret_cast<void*>(GetProcAddress(library_, "DrvConvertDevMode")));
    ASSERT_NE(convert_, nullptr);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kColourPrinter.c_str()), &printer, nullptr));
    // The name passed here differs from the printer's on purpose: the default rows expect the
    // printer's own name in the result.
    ASSERT_EQ(GetDefaultDevmode(&base_, u"Some other name", printer), 1);
    ClosePrinter(printer);
    // The current stamps of the colour model, as the test's copy of the model reads them.
    ModelRecord* record = sample_models::FindRecord(testing_support::kSampleColourModel);
    ASSERT_NE(record, nullptr);
    WORD stamp[kStampWordCount] = {};
    LoadModelData(testing_support::kSampleColourModel, stamp, FALSE);
    memcpy(stamp_, stamp, sizeof stamp_);
    // Input() copies base_, so an input matches the stamps Output() writes unless a case spoils
    // them. The default rows also compare a whole private block with base_, which needs the
    // current stamps in it.
    memcpy(base_.Private.DataFileVersionStamp, stamp_, sizeof stamp_);
  }

  // The input of a case in a buffer of its stated size.
  std::vector<BYTE> Input(InKind kind) {
    // Works on a copy, because base_ must stay as loaded for the default rows to compare against.
    DriverDevmode d = base_;
    d.Private.Darkness = 17;
    switch (kind) {
      case InKind::kStale:
        // One differing stamp word is enough to reduce the conversion to the device name.
        d.Private.DataFileVersionStamp[kStampDefaultFile] = kOld;
        break;
      case InKind::kForeign:
        // The header now states 220 + 100 = 320 bytes, a private size that is not the driver's
        // 4136.
        d.Public.dmDriverExtra = 100;
        break;
      case InKind::kShort:
        d.Public.dmDriverExtra = 0;
        break;
      default:
        break;
    }
    // The buffer is cut to what the header states, 4356 bytes for a driver input and 220 for a
    // short one. The stated size must not exceed sizeof(DriverDevmode), since that many bytes are
    // copied out of d.
    const size_t stated = d.Public.dmSize + d.Public.dmDriverExtra;
    std::vector<BYTE> bytes(stated);
    memcpy(bytes.data(), &d, stated);
    return bytes;
  }

  // The output buffer: the caller's form in its header, the rest filled.
  std::vector<BYTE> Output(OutKind kind) {
    // Larger than the biggest form, 4356 bytes, so that writes past the stated end land in filled
    // bytes and are noticed.
    std::vector<BYTE> bytes(8192, kOutFill);
    DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    switch (kind) {
      case OutKind::kDriver:
        InitDevmodeIdentity(reinterpret_cast<DriverDevmode*>(dm));
        memcpy(reinterpret_cast<DriverDevmode*>(dm)->Private.DataFileVersionStamp, stamp_, sizeof stamp_);
        break;
      case OutKind::kForeign:
        InitDevmodeIdentity(reinterpret_cast<DriverDevmode*>(dm));
        dm->dmDriverExtra = 100;
        break;
      case OutKind::kShort:
        InitDevmodeIdentity(reinterpret_cast<DriverDevmode*>(dm));
        dm->dmDriverExtra = 0;
        break;
      case OutKind::kBlank:
        // Ten bytes end inside the 64-byte device name, before the size fields themselves. Plain
        // conversion rejects such a header, but the NT 3.51 and default requests accept it.
        dm->dmSize = 10;
        dm->dmDriverExtra = 0;
        break;
      case OutKind::kNone:
        break;
    }
    return bytes;
  }

  PFN_DrvConvertDevMode convert_ = nullptr;
  DriverDevmode base_;
  WORD stamp_[kStampWordCount];
};

// Each row gets fresh buffers, so no row depends on the one before it.
TEST_F(ConvertDevmode, TableOfRequests) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> in = Input(c.in);
    std::vector<BYTE> out = Output(c.out);
    const std::vector<BYTE> outBefore = out;
    LONG size = c.room;
    SetLastError(0);
    BOOL ok = convert_(const_cast<LPWSTR>(kColourPrinter.c_str()),
                       c.in == InKind::kNone ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()),
                       c.out == OutKind::kNone ? nullptr : reinterpret_cast<DEVMODEW*>(out.data()),
                       c.room == kNoSize ? nullptr : &size, c.mode);
    EXPECT_EQ(ok, c.result);
    if (!ok) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(size, c.room == kNoSize ? kNoSize : c.sizeAfter);

    const DriverDevmode* result = reinterpret_cast<const DriverDevmode*>(out.data());
    const std::string effect = c.effect;
    if (effect == "nothing") {
      // Compares all 8192 bytes, so a refused request may not even touch the header.
      EXPECT_EQ(out, outBefore);
    } else if (effect == "name") {
      // The name and nothing else.
      EXPECT_EQ(memcmp(out.data(), in.data(), 64), 0);
      // dmDeviceName is 32 wide characters, hence 64 bytes.
      EXPECT_TRUE(std::equal(out.begin() + 64, out.end(), outBefore.begin() + 64));
    } else if (effect == "converted") {
      // The size is read from the output's header, 4356 or 220 here, and the comparison below
      // covers that header too.
      const size_t stated = result->Public.dmSize + result->Public.dmDriverExtra;
      EXPECT_EQ(memcmp(out.data(), in.data(), stated), 0);
      EXPECT_TRUE(std::equal(out.begin() + stated, out.end(), outBefore.begin() + stated));
    } else if (effect == "351") {
      // The public part shrinks from 220 to 188 bytes, so the private block moves 32 bytes
      // forward.
      EXPECT_EQ(result->Public.dmSpecVersion, 0x320);
      EXPECT_EQ(result->Public.dmSize, 188);
      EXPECT_EQ(result->Public.dmDriverVersion, 0x350);
      EXPECT_EQ(result->Public.dmDriverExtra, 4136);
      // The private block follows the 188 public bytes.
      EXPECT_EQ(memcmp(out.data() + 188, in.data() + 220, 4136), 0);
      EXPECT_TRUE(std::equal(out.begin() + 4324, out.end(), outBefore.begin() + 4324));
    } else if (effect == "default") {
      // The printer's default device mode with the current data-file version numbers.
      DriverDevmode expected = base_;
      lstrcpynW(expected.Public.dmDeviceName, kColourPrinter.c_str(), 32);
      EXPECT_TRUE(HasDevmodeIdentity(&result->Public));
      EXPECT_EQ(sample_models::Narrow(result->Public.dmDeviceName), sample_models::Narrow(kColourPrinter));
      EXPECT_EQ(memcmp(result->Private.DataFileVersionStamp, stamp_, sizeof stamp_), 0);
      EXPECT_EQ(sample_models::Narrow(result->Private.ModelName), sample_models::Narrow(testing_support::kSampleColourModel));
      EXPECT_EQ(memcmp(&result->Private, &expected.Private, sizeof(PrivateDevmode)), 0);
      EXPECT_TRUE(std::equal(out.begin() + 4356, out.end(), outBefore.begin() + 4356));
    }
  }
}

TEST_F(ConvertDevmode, DefaultOfAPrinterThatCannotBeOpenedFails) {
  std::vector<BYTE> out = Output(OutKind::kBlank);
  const std::vector<BYTE> before = out;
  // Room enough for the full default, so a failure cannot be blamed on the buffer size.
  LONG size = 4356;
  EXPECT_FALSE(convert_(const_cast<LPWSTR>(u"No such printer"), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size,
                        CDM_DRIVER_DEFAULT));
  EXPECT_FALSE(convert_(nullptr, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, CDM_DRIVER_DEFAULT));
  // One comparison after both calls covers the unknown name and the null name.
  EXPECT_EQ(out, before);
}

}  // namespace
