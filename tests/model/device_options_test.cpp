// Device options of a printer: printer data and the KELV.INI section as written, and what the
// recorded options do to a device mode.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <optional>
#include <string>

#include <winspool.h>

#include "model/device_options.h"
#include "settings_entries_fixture.h"
#include "support/scoped_env.h"
#include "spooler/spooler.h"

namespace {

using platform::spooler::CallerRole;
using platform::spooler::ScopedCallerRole;
using settings_test::SettingsEntriesTest;
using settings_test::Utf16FileBytes;

constexpr char16_t kPrinterName[] = u"Office Colour";
constexpr char kSectionHeader[] = "[Office Colour, Device Option]\r\n";

// Runs the test under another Windows version, as PRINTHOST_WINVER selects it.
class ScopedWindowsVersion : public testing_support::ScopedEnv {
 public:
  explicit ScopedWindowsVersion(const char* version) : ScopedEnv("PRINTHOST_WINVER", version) {}
};

class DeviceOptionsTest : public SettingsEntriesTest {
 protected:
  void SetUp() override {
    SettingsEntriesTest::SetUp();
    for (const char* file : {"KELV_UM.DLL", "KELV_F00.DLL"})
      ASSERT_TRUE(testing_support::TestMachine::WriteFile(
          machine_.host(std::string(testing_support::kDriverFolderRelative) + "/" + file), "x"));
    platform::spooler::PrinterInstall install;
    install.printerName = kPrinterName;
    install.driverName = u"KELV Colour 5400 PCL";
    install.driverFile = u"KELV_UM.DLL";
    install.configFile = u"KELV_UI.DLL";
    install.dataFile = u"KELV_F00.DLL";
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), platform::spooler::InstallPrinter(install));
    // The device sheet runs with the rights to change the printer.
    ScopedCallerRole admin(CallerRole::kAdministrator);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer_, &defaults));
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    SettingsEntriesTest::TearDown();
  }

  std::optional<DWORD> Data(const char16_t* name) {
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type,
                        reinterpret_cast<LPBYTE>(&value), sizeof value,
                        &needed) != ERROR_SUCCESS ||
        type != REG_DWORD || needed != 4)
      return std::nullopt;
    return value;
  }
  void SetData(const char16_t* name, DWORD value) {
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
              SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), sizeof value));
  }
  // The three values that only printer data keeps.
  void RecordEnvironment() {
    SetData(ENV_DOC_CONTENTS_KEY, 1);
    SetData(ENV_WARNING_DISPLAY_KEY, 1);
    SetData(PRINTER_ACCESS_KEY, 0);
  }

  HANDLE printer_ = nullptr;
};

DriverDevmode Devmode() {
  DriverDevmode d{};
  InitDevmodeIdentity(&d);
  d.Public.dmFields = DM_DUPLEX | DM_PAPERSIZE;
  d.Public.dmDuplex = DMDUP_VERTICAL;
  d.Private.FinishingMode = 1;  // booklet
  d.Private.OutputBin = 17;
  d.Private.FinishingFlags = 0x00230011;
  d.Private.FinishingPosition = 2;
  d.Private.StaplePosition = 3;
  d.Private.PunchHoles = 4;
  d.Private.InstalledOptions = kInstalledFinisher | kInstalledDuplexUnit;
  d.Private.SourceOption = 0x103;
  d.Private.PunchUnit = 2;
  d.Private.DocContents = -2;
  d.Private.EnvWarningDlg = 1;
  d.Private.ValCodeAccess = -1;
  return d;
}

TEST_F(DeviceOptionsTest, SaveWritesTheSixValuesAndTheSection) {
  DriverDevmode d = Devmode();
  ASSERT_TRUE(SaveDeviceOptions(printer_, &d));
  EXPECT_EQ(9u, Data(DEVICE_OPTION_KEY));
  EXPECT_EQ(0x103u, Data(SOURCE_OPTION_KEY));
  EXPECT_EQ(2u, Data(PUNCH_UNIT_KEY));
  EXPECT_EQ(0xFFFFFFFEu, Data(ENV_DOC_CONTENTS_KEY));  // 16-bit signed fields sign-extended
  EXPECT_EQ(1u, Data(ENV_WARNING_DISPLAY_KEY));
  EXPECT_EQ(0xFFFFFFFFu, Data(PRINTER_ACCESS_KEY));
  EXPECT_EQ(Utf16FileBytes(std::string(kSectionHeader) +
                           "SourceOption=259\r\nDeviceOption=9\r\nPunchUnit=2\r\n"),
            IniBytes());

  // Loaded into a fresh device mode, the values come back and nothing is written again.
  const std::string file = IniBytes();
  DriverDevmode loaded = d;
  loaded.Private.InstalledOptions = 0;
  loaded.Private.SourceOption = 0;
  loaded.Private.PunchUnit = 0;
  loaded.Private.DocContents = 0;
  loaded.Private.EnvWarningDlg = 0;
  loaded.Private.ValCodeAccess = 0;
  LoadDeviceOptions(printer_, &loaded);
  EXPECT_EQ(0, std::memcmp(&d, &loaded, sizeof d));
  EXPECT_EQ(file, IniBytes());
}

TEST_F(DeviceOptionsTest, MissingOptionsForbidTheirSettings) {
  struct Case {
    const char* what;
    const char* section;  // recorded keys
    DWORD fields;         // dmFields afterwards (of DM_DUPLEX)
    SHORT duplex;
    LONG layout;
    SHORT bin;
    DWORD finishing;
    BYTE position, staple, holes, punchUnit;
  };
  const Case cases[] = {
      {"no options", "DeviceOption=0\r\nSourceOption=0\r\nPunchUnit=0\r\n", 0, DMDUP_SIMPLEX, 0, 1,
       0, 0, 0, 0, 0},
      {"finisher and duplex", "DeviceOption=9\r\nSourceOption=0\r\nPunchUnit=2\r\n", DM_DUPLEX,
       DMDUP_VERTICAL, 1, 17, 0x00230011, 2, 3, 4, 2},
      {"finisher without punch unit", "DeviceOption=9\r\nSourceOption=0\r\nPunchUnit=0\r\n",
       DM_DUPLEX, DMDUP_VERTICAL, 1, 17, 0x00000011, 2, 3, 0, 0},
      {"duplex without finisher", "DeviceOption=8\r\nSourceOption=0\r\nPunchUnit=2\r\n",
       DM_DUPLEX, DMDUP_VERTICAL, 1, 1, 0, 0, 0, 0, 2},
      {"finisher without duplex", "DeviceOption=1\r\nSourceOption=0\r\nPunchUnit=2\r\n", 0,
       DMDUP_SIMPLEX, 0, 17, 0x00230011, 2, 3, 4, 2},
      // Hand-edited values: only the four option bits and the low byte of the punch unit count.
      {"out-of-range values", "DeviceOption=65529\r\nSourceOption=70000\r\nPunchUnit=258\r\n",
       DM_DUPLEX, DMDUP_VERTICAL, 1, 17, 0x00230011, 2, 3, 4, 2},
      {"words instead of numbers", "DeviceOption=all\r\nSourceOption=x\r\nPunchUnit=y\r\n", 0,
       DMDUP_SIMPLEX, 0, 1, 0, 0, 0, 0, 0},
  };
  RecordEnvironment();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(std::string(kSectionHeader) + c.section);
    DriverDevmode d = Devmode();
    LoadDeviceOptions(printer_, &d);
    EXPECT_EQ(c.fields, d.Public.dmFields & DM_DUPLEX);
    EXPECT_TRUE(d.Public.dmFields & DM_PAPERSIZE);
    EXPECT_EQ(c.duplex, d.Public.dmDuplex);
    EXPECT_EQ(c.layout, d.Private.FinishingMode);
    EXPECT_EQ(c.bin, d.Private.OutputBin);
    EXPECT_EQ(c.finishing, d.Private.FinishingFlags);
    EXPECT_EQ(c.position, d.Private.FinishingPosition);
    EXPECT_EQ(c.staple, d.Private.StaplePosition);
    EXPECT_EQ(c.holes, d.Private.PunchHoles);
    EXPECT_EQ(c.punchUnit, d.Private.PunchUnit);
    EXPECT_LE(d.Private.InstalledOptions, kInstalledOptionMask);
  }
}

TEST_F(DeviceOptionsTest, AValueNotRecordedAnywhereRecordsTheDevmode) {
  WriteIni(std::string(kSectionHeader) + "DeviceOption=8\r\n");
  DriverDevmode d = Devmode();
  LoadDeviceOptions(printer_, &d);
  EXPECT_EQ(kInstalledDuplexUnit, d.Private.InstalledOptions);
  EXPECT_EQ(1, d.Private.OutputBin);
  EXPECT_EQ(std::string(kSectionHeader) +
                "DeviceOption=8\r\nSourceOption=259\r\nPunchUnit=2\r\n",
            IniBytes());
  EXPECT_EQ(8u, Data(DEVICE_OPTION_KEY));
  EXPECT_EQ(0x103u, Data(SOURCE_OPTION_KEY));
  EXPECT_EQ(2u, Data(PUNCH_UNIT_KEY));
  EXPECT_EQ(0xFFFFFFFEu, Data(ENV_DOC_CONTENTS_KEY));
  EXPECT_EQ(1u, Data(ENV_WARNING_DISPLAY_KEY));
  EXPECT_EQ(0xFFFFFFFFu, Data(PRINTER_ACCESS_KEY));
}

TEST_F(DeviceOptionsTest, TheSectionComesBeforePrinterDataAndBadDataCountsAsMissing) {
  SetData(DEVICE_OPTION_KEY, 0);
  SetData(SOURCE_OPTION_KEY, 5);
  SetData(PUNCH_UNIT_KEY, 0);
  SetData(ENV_DOC_CONTENTS_KEY, 3);
  SetData(ENV_WARNING_DISPLAY_KEY, 0);
  // A value of the wrong type is not a recorded value.
  const char16_t text[] = u"7";
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            SetPrinterDataW(printer_, const_cast<LPWSTR>(PRINTER_ACCESS_KEY), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text)), sizeof text));
  // "DeviceOption" comes from the section; "-1" there means not recorded, so "SourceOption" and
  // "PunchUnit" come from the printer data.
  WriteIni(std::string(kSectionHeader) + "DeviceOption=9\r\nSourceOption=-1\r\n");
  DriverDevmode d = Devmode();
  d.Private.ValCodeAccess = 1;
  LoadDeviceOptions(printer_, &d);
  EXPECT_EQ(9, d.Private.InstalledOptions);
  EXPECT_EQ(5, d.Private.SourceOption);
  EXPECT_EQ(0, d.Private.PunchUnit);
  EXPECT_EQ(0x00000011u, d.Private.FinishingFlags);
  EXPECT_EQ(3, d.Private.DocContents);
  EXPECT_EQ(0, d.Private.EnvWarningDlg);
  EXPECT_EQ(1, d.Private.ValCodeAccess);
  // PrinterAccess was missing: everything is recorded again, as REG_DWORD.
  EXPECT_EQ(1u, Data(PRINTER_ACCESS_KEY));
  EXPECT_EQ(std::string(kSectionHeader) + "DeviceOption=9\r\nSourceOption=5\r\nPunchUnit=0\r\n",
            IniBytes());
}

TEST_F(DeviceOptionsTest, BeforeWindows6OnlyPrinterDataCounts) {
  ScopedWindowsVersion xp("5.1.2600");
  DriverDevmode d = Devmode();
  ASSERT_TRUE(SaveDeviceOptions(printer_, &d));
  EXPECT_EQ(9u, Data(DEVICE_OPTION_KEY));
  EXPECT_FALSE(std::filesystem::exists(IniPath()));

  // A section left by a later Windows is not read.
  WriteIni(std::string(kSectionHeader) + "DeviceOption=0\r\nSourceOption=0\r\nPunchUnit=0\r\n");
  DriverDevmode loaded = Devmode();
  loaded.Private.InstalledOptions = 0;
  LoadDeviceOptions(printer_, &loaded);
  EXPECT_EQ(9, loaded.Private.InstalledOptions);
  EXPECT_EQ(17, loaded.Private.OutputBin);
}

TEST_F(DeviceOptionsTest, WithoutAccessNothingIsRecordedAndTheFailureIsReported) {
  HANDLE user = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &user, &defaults));
  DriverDevmode d = Devmode();
  EXPECT_FALSE(SaveDeviceOptions(user, &d));
  EXPECT_EQ(std::nullopt, Data(DEVICE_OPTION_KEY));
  // Nothing recorded: the load keeps the device mode and tries to record it, in vain.
  DriverDevmode loaded = Devmode();
  LoadDeviceOptions(user, &loaded);
  EXPECT_EQ(0, std::memcmp(&d, &loaded, sizeof d));
  EXPECT_EQ(std::nullopt, Data(SOURCE_OPTION_KEY));
  ClosePrinter(user);

  // No printer at all: nothing to name the section after, nothing written.
  RemoveIni();
  EXPECT_FALSE(SaveDeviceOptions(nullptr, &d));
  LoadDeviceOptions(nullptr, &loaded);
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
  WCHAR section[kDeviceOptionSectionCch];
  EXPECT_EQ(0, BuildDeviceOptionSection(nullptr, section));
  EXPECT_EQ(28, BuildDeviceOptionSection(printer_, section));
  EXPECT_EQ("Office Colour, Device Option", settings_test::Narrow(section));
  EXPECT_FALSE(SaveDeviceOptions(printer_, nullptr));
  LoadDeviceOptions(printer_, nullptr);
}

}  // namespace
