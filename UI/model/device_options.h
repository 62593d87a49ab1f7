// The installable options detected on a printer: recorded as printer data values and, on
// Windows 6 and later, in the printer's section of the per-machine settings file KELV.INI,
// and taken into every device mode built for the printer.
//
// Printer data (REG_DWORD each; 16-bit signed fields sign-extended, the rest zero-extended):
//   "DeviceOption"      InstalledOptions  bit 0 finisher, 1 hard disk, 2 encrypted jobs only,
//                                         3 duplex unit
//   "SourceOption"      SourceOption      paper-source options
//   "PunchUnit"         PunchUnit         punch unit kind, 0 none
//   "EnvDocContents"    DocContents       spool-mode document contents
//   "EnvWarningDisplay" EnvWarningDlg     show the PC-environment warning
//   "PrinterAccess"     ValCodeAccess     validation-code access setting
// KELV.INI section "<printer name>, Device Option": "DeviceOption", "SourceOption" and
// "PunchUnit" as "%d"; a missing key reads as -1, not recorded.
#pragma once

#include <windows.h>

#include "model/devmode.h"

#define DEVICE_OPTION_SECTION_SUFFIX  TEXT(", Device Option")
#define DEVICE_OPTION_KEY             TEXT("DeviceOption")
#define SOURCE_OPTION_KEY             TEXT("SourceOption")
#define PUNCH_UNIT_KEY                TEXT("PunchUnit")
#define ENV_DOC_CONTENTS_KEY          TEXT("EnvDocContents")
#define ENV_WARNING_DISPLAY_KEY       TEXT("EnvWarningDisplay")
#define PRINTER_ACCESS_KEY            TEXT("PrinterAccess")

// The InstalledOptions bits (kInstalled*) are named in devmode.h beside the field.

// Room for the section name: a printer name of up to 259 characters and the suffix.
constexpr int kDeviceOptionSectionCch = MAX_PATH + 16;
// "Not recorded" in the section.
constexpr INT kOptionNotRecorded = -1;

// The printer's device-option section name into section (kDeviceOptionSectionCch characters).
// Returns its length; 0 (section empty) when the printer's name cannot be obtained or the name
// would not fit whole.
int BuildDeviceOptionSection(HANDLE hPrinter, LPWSTR section);

// TRUE on Windows 6 and later, where the section is kept beside the printer data.
BOOL UsesDeviceOptionSection(void);

// Records the options of the device mode: the six printer data values (DeviceOption,
// SourceOption, PunchUnit, EnvDocContents, EnvWarningDisplay, PrinterAccess in that order) and,
// on Windows 6 and later, the three keys of the printer's section. TRUE when every value was
// written; a printer without write access leaves them unrecorded, which the next
// LoadDeviceOptions finds and tries again.
BOOL SaveDeviceOptions(HANDLE hPrinter, const DriverDevmode* devmode);

// Takes the recorded options into the device mode and adjusts the settings they forbid: without
// a finisher no finishing and no finisher bins, without a duplex unit simplex and no booklet,
// without a punch unit no punching. When some value is not recorded, records the device mode as
// it then stands (SaveDeviceOptions).
void LoadDeviceOptions(HANDLE hPrinter, DriverDevmode* devmode);
