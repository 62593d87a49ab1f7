// DrvQueryJobAttributes of the installed KELV_UI: the driver lays out pages per sheet and makes
// the copies itself, at every level the spooler asks for.
#include <winddiui.h>

#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "ui/installed_interface.h"

namespace {

using installed_interface::kColourPrinter;

// Loads DrvQueryJobAttributes from the installed library and calls it directly on a real printer
// handle, with a job built from the driver's own defaults. SetUp turns that job into a four-up,
// three-copy one. The tests then fill a 64-byte buffer with 0xEE before calling, so that any byte
// the driver writes shows up against the filler.
class JobAttributes : public installed_interface::InstalledInterface {
 protected:
  void SetUp() override {
    InstalledInterface::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check
    // library_ could be used unset.
    if (HasFatalFailure()) return;
    query_ = reinterpret_cast<PFN_DrvQueryJobAttributes>(reinterpret_cast<void*>(GetProcAddress(library_, "DrvQueryJobAttributes")));
    ASSERT_NE(query_, nullptr);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kColourPrinter.c_str()), &printer_, nullptr));
    ASSERT_EQ(GetDefaultDevmode(&job_, kColourPrinter.c_str(), printer_), 1);
    // Four pages on each sheet, three copies.
    job_.Private.FinishingMode = 0;
    job_.Private.PagesPerSheet = 4;
    job_.Private.NupColumns = 2;
    job_.Private.NupRows = 2;
    job_.Private.MultiPage = 2;
    job_.Public.dmCopies = 3;
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed early, when the handle may still be null. It is
    // closed before the base fixture dismantles the machine.
    if (printer_) ClosePrinter(printer_);
    InstalledInterface::TearDown();
  }

  PFN_DrvQueryJobAttributes query_ = nullptr;
  HANDLE printer_ = nullptr;
  DriverDevmode job_;
};

TEST_F(JobAttributes, EveryLevelLeavesPagesPerSheetAndCopiesToTheDriver) {
  for (DWORD level : {1u, 2u, 3u}) {
    SCOPED_TRACE(level);
    BYTE record[64];
    memset(record, 0xEE, sizeof record);
    // Only the public part's address is passed, yet the 4 expected below was set in the private
    // part, so both must stay in one block.
    ASSERT_TRUE(query_(printer_, &job_.Public, level, record));
    ATTRIBUTE_INFO_3 info;
    // Copies the full level 3 size at every level; at level 1 the fields from byte 28 on still
    // hold filler, hence the level checks below.
    memcpy(&info, record, sizeof info);
    EXPECT_EQ(info.dwJobNumberOfPagesPerSide, 4u);
    EXPECT_EQ(info.dwDrvNumberOfPagesPerSide, 4u);
    EXPECT_EQ(info.dwNupBorderFlags, 0u);
    EXPECT_EQ(info.dwJobPageOrderFlags, 0u);
    EXPECT_EQ(info.dwDrvPageOrderFlags, 0u);
    EXPECT_EQ(info.dwJobNumberOfCopies, 3u);
    EXPECT_EQ(info.dwDrvNumberOfCopies, 999u);
    // Seven DWORDs make 28 bytes, dwColorOptimization brings 32, and the two 16-bit resolution
    // fields bring 36.
    const size_t written = level == 1 ? 28 : level == 2 ? 32 : 36;
    if (level >= 2) {
      EXPECT_EQ(info.dwColorOptimization, 0u);
    }
    if (level == 3) {
      EXPECT_EQ(info.dmPrintQuality, job_.Public.dmPrintQuality);
      EXPECT_EQ(info.dmYResolution, job_.Public.dmYResolution);
    }
    // The record of the level and not a byte more.
    for (size_t i = written; i < sizeof record; ++i) ASSERT_EQ(record[i], 0xEE) << i;
  }
}

TEST_F(JobAttributes, BadArgumentsAreRefusedWithoutTouchingTheRecord) {
  BYTE record[64];
  memset(record, 0xEE, sizeof record);
  // 4 and 0 are the nearest values outside the accepted levels 1 to 3.
  EXPECT_FALSE(query_(printer_, &job_.Public, 4, record));
  EXPECT_FALSE(query_(printer_, &job_.Public, 0, record));
  // From here the level is valid, so only the null argument can cause the refusal.
  EXPECT_FALSE(query_(nullptr, &job_.Public, 1, record));
  EXPECT_FALSE(query_(printer_, nullptr, 1, record));
  EXPECT_FALSE(query_(printer_, &job_.Public, 1, nullptr));
  for (BYTE b : record) ASSERT_EQ(b, 0xEE);
}

}  // namespace
