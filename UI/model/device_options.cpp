// The installable options of a printer: printer data, the KELV.INI section, the device mode.
#include "model/device_options.h"

#include <winspool.h>

#include "model/settings_file.h"
#include "model/text_routines.h"

namespace {

// Output bins that only a finisher provides.
constexpr SHORT kFinisherBin1 = 17;
constexpr SHORT kFinisherBin2 = 18;
constexpr SHORT kStandardBin = 1;
// FinishingMode of the booklet layout and of N-up.
constexpr LONG kBookletLayout = 1;
constexpr LONG kNupLayout = 0;
// The punch settings in the high half of FinishingFlags.
constexpr DWORD kPunchFlagsMask = 0xFFFF0000u;

// The printer data values, in the order they are written.
enum OptionIndex { kDeviceOption, kSourceOption, kPunchUnit, kDocContents, kWarningDisplay,
                   kPrinterAccess, kOptionCount };

const LPCWSTR kOptionNames[kOptionCount] = {
    DEVICE_OPTION_KEY,    SOURCE_OPTION_KEY,       PUNCH_UNIT_KEY,
    ENV_DOC_CONTENTS_KEY, ENV_WARNING_DISPLAY_KEY, PRINTER_ACCESS_KEY,
};

// The three values kept in the section too, in the order they are written there.
const OptionIndex kSectionValues[] = {kSourceOption, kDeviceOption, kPunchUnit};

// The REG_DWORD of a field: the 16-bit signed fields sign-extended, the others zero-extended.
DWORD FieldValue(const PrivateDevmode& p, OptionIndex index) {
  switch (index) {
    case kDeviceOption: return p.InstalledOptions;
    case kSourceOption: return p.SourceOption;
    case kPunchUnit: return p.PunchUnit;
    case kDocContents: return static_cast<DWORD>(static_cast<LONG>(p.DocContents));
    case kWarningDisplay: return static_cast<DWORD>(static_cast<LONG>(p.EnvWarningDlg));
    case kPrinterAccess: return static_cast<DWORD>(static_cast<LONG>(p.ValCodeAccess));
    default: return 0;
  }
}

// A recorded printer data value; FALSE when it is missing or is no 4-byte REG_DWORD.
BOOL ReadOptionData(HANDLE hPrinter, OptionIndex index, DWORD* value) {
  if (hPrinter == NULL) return FALSE;
  DWORD type = 0;
  DWORD data = 0;
  DWORD needed = 0;
  DWORD error = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(kOptionNames[index]), &type,
                                reinterpret_cast<LPBYTE>(&data), sizeof data, &needed);
  if (error != ERROR_SUCCESS || type != REG_DWORD || needed != sizeof data) return FALSE;
  *value = data;
  return TRUE;
}

// A value from the section when it is recorded there, else from the printer data.
BOOL ReadRecordedOption(HANDLE hPrinter, LPCWSTR section, OptionIndex index, DWORD* value) {
  if (section[0] != 0) {
    INT recorded = ReadSettingsInt(section, kOptionNames[index], kOptionNotRecorded);
    if (recorded != kOptionNotRecorded) {
      *value = static_cast<DWORD>(recorded);
      return TRUE;
    }
  }
  return ReadOptionData(hPrinter, index, value);
}

void ApplyInstalledOptions(DriverDevmode* devmode, DWORD value) {
  PrivateDevmode& p = devmode->Private;
  p.InstalledOptions = static_cast<WORD>(value & kInstalledOptionMask);
  if (p.InstalledOptions & kInstalledDuplexUnit) devmode->Public.dmFields |= DM_DUPLEX;
  else devmode->Public.dmFields &= ~static_cast<DWORD>(DM_DUPLEX);
  if (!(p.InstalledOptions & kInstalledFinisher)) {
    if (p.OutputBin == kFinisherBin1 || p.OutputBin == kFinisherBin2) p.OutputBin = kStandardBin;
    p.FinishingFlags = 0;
    p.FinishingPosition = 0;
    p.StaplePosition = 0;
    p.PunchHoles = 0;
  }
  if (!(p.InstalledOptions & kInstalledDuplexUnit)) {
    devmode->Public.dmDuplex = DMDUP_SIMPLEX;
    if (p.FinishingMode == kBookletLayout) p.FinishingMode = kNupLayout;
  }
}

// Takes the recorded values into the device mode, in order, up to the first one that is not
// recorded. TRUE when all were recorded.
BOOL TakeRecordedOptions(HANDLE hPrinter, LPCWSTR section, DriverDevmode* devmode) {
  PrivateDevmode& p = devmode->Private;
  DWORD value = 0;
  if (!ReadRecordedOption(hPrinter, section, kDeviceOption, &value)) return FALSE;
  ApplyInstalledOptions(devmode, value);
  if (!ReadRecordedOption(hPrinter, section, kSourceOption, &value)) return FALSE;
  p.SourceOption = static_cast<WORD>(value);
  if (!ReadRecordedOption(hPrinter, section, kPunchUnit, &value)) return FALSE;
  p.PunchUnit = static_cast<BYTE>(value);
  if (p.PunchUnit == 0) {
    p.FinishingFlags &= ~kPunchFlagsMask;
    p.PunchHoles = 0;
  }
  // These three are kept as printer data only.
  if (!ReadOptionData(hPrinter, kDocContents, &value)) return FALSE;
  p.DocContents = static_cast<SHORT>(value);
  if (!ReadOptionData(hPrinter, kWarningDisplay, &value)) return FALSE;
  p.EnvWarningDlg = static_cast<SHORT>(value);
  if (!ReadOptionData(hPrinter, kPrinterAccess, &value)) return FALSE;
  p.ValCodeAccess = static_cast<SHORT>(value);
  return TRUE;
}

}  // namespace

BOOL UsesDeviceOptionSection(void) {
  OSVERSIONINFOW version;
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return FALSE;
  return version.dwMajorVersion >= 6;
}

int BuildDeviceOptionSection(HANDLE hPrinter, LPWSTR section) {
  if (section == NULL) return 0;
  section[0] = 0;
  if (hPrinter == NULL) return 0;
  DWORD needed = 0;
  GetPrinterW(hPrinter, 2, NULL, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return 0;
  LPBYTE buffer = static_cast<LPBYTE>(LocalAlloc(LPTR, needed));
  if (buffer == NULL) return 0;
  int length = 0;
  if (GetPrinterW(hPrinter, 2, buffer, needed, &needed)) {
    LPCWSTR name = reinterpret_cast<PRINTER_INFO_2W*>(buffer)->pPrinterName;
    int nameLength = name != NULL ? lstrlenW(name) : 0;
    int suffixLength = lstrlenW(DEVICE_OPTION_SECTION_SUFFIX);
    // A cut name would be the section of another printer.
    if (nameLength > 0 && nameLength + suffixLength < kDeviceOptionSectionCch) {
      lstrcpynW(section, name, kDeviceOptionSectionCch);
      lstrcpynW(section + nameLength, DEVICE_OPTION_SECTION_SUFFIX,
                kDeviceOptionSectionCch - nameLength);
      length = nameLength + suffixLength;
    }
  }
  LocalFree(buffer);
  return length;
}

BOOL SaveDeviceOptions(HANDLE hPrinter, const DriverDevmode* devmode) {
  if (devmode == NULL) return FALSE;
  BOOL ok = TRUE;
  for (int i = 0; i < kOptionCount; i++) {
    DWORD value = FieldValue(devmode->Private, static_cast<OptionIndex>(i));
    DWORD error = hPrinter == NULL
                      ? ERROR_INVALID_HANDLE
                      : SetPrinterDataW(hPrinter, const_cast<LPWSTR>(kOptionNames[i]),
                                        REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
    if (error != ERROR_SUCCESS) ok = FALSE;
  }
  if (UsesDeviceOptionSection()) {
    WCHAR section[kDeviceOptionSectionCch];
    if (BuildDeviceOptionSection(hPrinter, section) == 0) return FALSE;
    for (OptionIndex index : kSectionValues) {
      WCHAR text[INT_TEXT_CCH];
      wsprintfW(text, TEXT("%d"), static_cast<int>(FieldValue(devmode->Private, index)));
      if (!WriteSettingsString(section, kOptionNames[index], text)) ok = FALSE;
    }
  }
  return ok;
}

void LoadDeviceOptions(HANDLE hPrinter, DriverDevmode* devmode) {
  if (devmode == NULL) return;
  WCHAR section[kDeviceOptionSectionCch];
  section[0] = 0;
  if (UsesDeviceOptionSection()) BuildDeviceOptionSection(hPrinter, section);
  // Something not recorded: record the device mode as it now stands.
  if (!TakeRecordedOptions(hPrinter, section, devmode)) SaveDeviceOptions(hPrinter, devmode);
}
