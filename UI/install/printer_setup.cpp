// Preparing a printer of the driver (printer_setup.h).
#include "install/printer_setup.h"

#include <aclapi.h>
#include <winspool.h>

#include "install/print_processor.h"
#include "model/color_matching.h"
#include "model/data_file.h"
#include "model/data_folder.h"
#include "model/device_options.h"
#include "model/driver_module.h"
#include "model/font_directory.h"
#include "model/font_substitutions.h"
#include "model/model_defaults.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/resource_library.h"
#include "model/settings_file.h"
#include "startup/process_values.h"

namespace {

const WCHAR kStringLibrary[] = TEXT("KELVS%s.DLL");
const WCHAR kColourMatchingExtension[] = TEXT(".CCM");

// The punch units of the option file's "PunchType" 1 to 4 (models without the flag Japan).
const DWORD kPunchUnits[] = {0, 6, 1, 8, 16};
const DWORD kJapanPunchType = 2;
const DWORD kJapanPunchUnit = 1;

BOOL WriteDword(HANDLE printer, LPCWSTR name, DWORD value) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                         sizeof(value)) == ERROR_SUCCESS;
}

// The same value as "%d" in the printer's device-option section of KELV.INI.
void WriteOptionSetting(HANDLE printer, LPCWSTR key, DWORD value) {
  WCHAR section[kDeviceOptionSectionCch];
  if (BuildDeviceOptionSection(printer, section) == 0) return;
  WCHAR text[16];
  wsprintfW(text, TEXT("%d"), static_cast<int>(value));
  WriteSettingsString(section, key, text);
}

BOOL HasPrinterData(HANDLE printer, LPCWSTR name) {
  DWORD type = 0;
  DWORD needed = 0;
  BYTE probe[4];
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, probe, sizeof(probe), &needed);
  return rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
}

BOOL EndsWithNoCase(LPCWSTR text, LPCWSTR tail) {
  int length = lstrlenW(text);
  int tailLength = lstrlenW(tail);
  return length >= tailLength && lstrcmpiW(text + length - tailLength, tail) == 0;
}

// The model's substitution table in KELV.INI: the stored entries as they are, followed by the
// default TrueType face of every listed printer font that the section does not name yet.
BOOL RefreshFontSubstitutions(LPCWSTR modelName, const FontDirectory* directory) {
  if (directory == NULL) return FALSE;
  WCHAR section[kFontSubstSectionCch];
  if (BuildFontSubstitutionSection(modelName, section) == 0) return FALSE;
  FontSubstitutionRecord* records = static_cast<FontSubstitutionRecord*>(
      LocalAlloc(LPTR, kMaxFontSubstitutions * sizeof(FontSubstitutionRecord)));
  if (records == NULL) return FALSE;
  int stored = ReadFontSubstitutions(section, records, kMaxFontSubstitutions);
  int count = stored;
  for (DWORD i = 0; i < directory->count && count < kMaxFontSubstitutions; i++) {
    const DeviceFontEntry& entry = directory->entries[i];
    if ((entry.flags & DEVICE_FONT_LISTED) == 0 || entry.substitution == NULL) continue;
    LPCWSTR face = entry.substitution->faceName;
    if (face[0] == 0) continue;
    BOOL named = FALSE;
    for (int k = 0; k < stored && !named; k++) named = lstrcmpW(records[k].faceName, face) == 0;
    if (named) continue;
    lstrcpynW(records[count].faceName, face, kFontSubstFaceCch);
    records[count].deviceFontIndex = static_cast<LONG>(i);
    count++;
  }
  WriteFontSubstitutions(section, records, count);
  LocalFree(records);
  return TRUE;
}

// The default device font's name from the string library, stored with its end.
void WriteDefaultFont(HANDLE printer) {
  WCHAR path[DATA_FILE_PATH_CCH];
  DWORD folder = GetDataFileFolder(path, DATA_FILE_PATH_CCH);
  if (folder == 0) return;
  lstrcpynW(path + folder, kStringLibrary, DATA_FILE_PATH_CCH - static_cast<int>(folder));
  HMODULE strings = LoadResourceDll(path);
  if (strings == NULL) return;
  SetActiveStringLib(strings);
  WCHAR font[DEFAULT_FONT_CCH];
  font[0] = 0;
  int length = LoadLocalizedString(strings, IDS_DEFAULT_DEVICE_FONT, font, DEFAULT_FONT_CCH);
  if (length > 0) {
    // The value's size counts its terminating zero, so that a reader gets a whole string.
    SetPrinterDataW(printer, const_cast<LPWSTR>(PRINTER_DATA_DEFAULT_FONT), REG_SZ, reinterpret_cast<LPBYTE>(font),
                    static_cast<DWORD>((length + 1) * sizeof(WCHAR)));
  }
  FreeResourceDll(strings);
  SetActiveStringLib(GetDriverInstance());
}

}  // namespace

BOOL GrantEveryoneFileAccess(LPCWSTR path) {
  if (path == NULL || path[0] == 0) return FALSE;
  // A link is never followed: its own rights are not ours to change, and what it leads to even less.
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
    return FALSE;
  HANDLE file = CreateFileW(path, GENERIC_READ | READ_CONTROL | WRITE_DAC,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, NULL);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  BOOL granted = FALSE;
  BY_HANDLE_FILE_INFORMATION info;
  PSECURITY_DESCRIPTOR descriptor = NULL;
  PACL dacl = NULL;
  PACL merged = NULL;
  PSID everyone = NULL;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  // The handle must be the regular file asked for, not a folder or anything put there since.
  if (GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
      GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &dacl, NULL, &descriptor) ==
          ERROR_SUCCESS &&
      AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
    EXPLICIT_ACCESS_W entry;
    ZeroMemory(&entry, sizeof(entry));
    entry.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    if (SetEntriesInAclW(1, &entry, dacl, &merged) == ERROR_SUCCESS &&
        SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, merged, NULL) == ERROR_SUCCESS)
      granted = TRUE;
  }
  if (merged != NULL) LocalFree(merged);
  if (everyone != NULL) FreeSid(everyone);
  if (descriptor != NULL) LocalFree(descriptor);
  CloseHandle(file);
  return granted;
}

void ApplyOptionFile(HANDLE hPrinter, LPCWSTR printerName, LPCWSTR modelName, const ModelInfo* info) {
  WCHAR windows[MAX_PATH];
  WCHAR path[MAX_PATH + 16];
  UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || printerName == NULL) return;
  wsprintfW(path, TEXT("%s\\%s"), windows, OPTION_FILE_NAME);

  DWORD installed = GetPrivateProfileIntW(printerName, OPTION_INSTALLED_KEY, 0, path);
  const ModelDefaults* defaults = FindModelDefaults(modelName);
  if (installed != 0 && defaults != NULL) {
    // Options the model hides take their model default instead.
    if (defaults->UDHideHDD) installed = defaults->UDHdd ? (installed | OPTION_FILE_DISK) : (installed & ~OPTION_FILE_DISK);
    if (defaults->UDHideDuplex)
      installed = defaults->UDDuplex ? (installed | OPTION_FILE_DUPLEX) : (installed & ~OPTION_FILE_DUPLEX);
  }
  if (installed != 0) {
    DWORD deviceOption = 0;
    if (installed & (OPTION_FILE_DISK | OPTION_FILE_DISK_ALT)) deviceOption |= kInstalledHardDisk;
    if (installed & OPTION_FILE_DUPLEX) deviceOption |= kInstalledDuplexUnit;
    if (installed & OPTION_FILE_FINISHER) deviceOption |= kInstalledFinisher;
    BOOL written = WriteDword(hPrinter, DEVICE_OPTION_KEY, deviceOption);
    WriteOptionSetting(hPrinter, DEVICE_OPTION_KEY, deviceOption);
    if (written) {
      // The trays count up to the first one missing.
      const DWORD trays[] = {OPTION_FILE_TRAY1, OPTION_FILE_TRAY2, OPTION_FILE_TRAY3, OPTION_FILE_TRAY4};
      DWORD sourceOption = 0;
      while (sourceOption < 4 && (installed & trays[sourceOption])) sourceOption++;
      WriteDword(hPrinter, SOURCE_OPTION_KEY, sourceOption);
      WriteOptionSetting(hPrinter, SOURCE_OPTION_KEY, sourceOption);
    }
  }
  DWORD punchType = GetPrivateProfileIntW(printerName, OPTION_PUNCH_TYPE_KEY, 0, path);
  if (punchType != 0) {
    DWORD punchUnit = 0;
    if (info != NULL && (info->Flags & MODEL_FLAG_JAPAN)) {
      punchUnit = punchType == kJapanPunchType ? kJapanPunchUnit : 0;
    } else if (punchType < sizeof(kPunchUnits) / sizeof(kPunchUnits[0])) {
      punchUnit = kPunchUnits[punchType];
    }
    WriteDword(hPrinter, PUNCH_UNIT_KEY, punchUnit);
    WriteOptionSetting(hPrinter, PUNCH_UNIT_KEY, punchUnit);
  }
}

int InitializePrinter(HANDLE hPrinter) {
  CreateDriverDataFolder();
  FlushSettingsFileCache();

  PRINTER_INFO_2W* printer = GetPrinterInfo2(hPrinter);
  if (printer == NULL) return 0;
  WCHAR modelName[MODEL_NAME_CCH];
  lstrcpynW(modelName, printer->pDriverName, MODEL_NAME_CCH);
  GlobalFree(printer);
  LoadModelData(modelName, NULL, TRUE);
  ModelInfo* info = GetModelInfo(modelName);
  if (info == NULL) return 0;

  // The substitution set-up of resident-font models, under DriverLock as the font page's is.
  BOOL fontsReady = TRUE;
  EnterDriverLock();
  if (info->Flags & MODEL_FLAG_RESIDENT_FONT) {
    FontDirectory* directory = LoadFontDirectory(hPrinter, FindModelRecord(modelName));
    fontsReady = RefreshFontSubstitutions(modelName, directory);
    FreeFontDirectory(directory);
  }
  LeaveDriverLock();
  if (!fontsReady) return 0;

  GrantEveryoneFileAccess(GetSettingsFilePath());
  WCHAR colourFile[MAX_PATH];
  if (GetCcmInfoFile(hPrinter, modelName, colourFile, MAX_PATH) > 0 && lstrlenW(colourFile) >= 4 &&
      EndsWithNoCase(colourFile, kColourMatchingExtension))
    GrantEveryoneFileAccess(colourFile);

  // A prepared printer keeps its values.
  if (HasPrinterData(hPrinter, PRINTER_DATA_INITIALISED)) return 0;
  WriteDword(hPrinter, PRINTER_DATA_INITIALISED, 1);
  WriteDword(hPrinter, PRINTER_DATA_FREE_MEMORY, info->dwDefAvlMemory);
  WriteDword(hPrinter, PRINTER_DATA_DIRECT_RASTER, (info->Flags & MODEL_FLAG_DIRECT_RASTER) ? DIRECT_RASTER_ON : 0);
  WriteDefaultFont(hPrinter);
  InstallPrintProcessor(hPrinter);
  if (GetDriverOsMajorVersion() != 4) GlobalAddAtomW(PRINT_PROCESSOR_ATOM);
  return 1;
}
