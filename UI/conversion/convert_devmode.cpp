// The spooler's device-mode conversion (convert_devmode.h).
#include "conversion/convert_devmode.h"

#include <winddiui.h>
#include <winspool.h>

#include "model/devmode.h"
#include "model/devmode_convert.h"
#include "model/devmode_defaults.h"
#include "model/driver_files.h"
#include "model/model_table.h"

namespace {

// The smallest header a device mode can have: through dmFields.
const DWORD kDevmodeHeaderBytes = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
const DWORD kDeviceNameBytes = sizeof(((DEVMODEW*)0)->dmDeviceName);
// Private bytes up to the end of the compared stamp words.
const DWORD kStampEnd = offsetof(PrivateDevmode, DataFileVersionStamp) + kStampComparedWords * sizeof(WORD);

DWORD StatedSize(const DEVMODEW* devmode) { return static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra; }

// TRUE when both device modes carry a stamp and the stamps differ. A device mode whose private
// part ends before the stamp carries none: nothing is read past its end, and it is not taken for
// one of other data files.
BOOL StampsDiffer(const DEVMODEW* a, const DEVMODEW* b) {
  if (a->dmDriverExtra < kStampEnd || b->dmDriverExtra < kStampEnd) return FALSE;
  const BYTE* stampA = reinterpret_cast<const BYTE*>(a) + a->dmSize + offsetof(PrivateDevmode, DataFileVersionStamp);
  const BYTE* stampB = reinterpret_cast<const BYTE*>(b) + b->dmSize + offsetof(PrivateDevmode, DataFileVersionStamp);
  for (DWORD i = 0; i < kStampComparedWords * sizeof(WORD); i++)
    if (stampA[i] != stampB[i]) return TRUE;
  return FALSE;
}

// The printer's default device mode with the current stamps into out (room checked by the
// caller). FALSE when the printer or its driver cannot be read or the default cannot be built.
BOOL BuildDefault(LPCWSTR printerName, DEVMODEW* out) {
  HANDLE printer = NULL;
  if (printerName == NULL || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, NULL)) return FALSE;
  BOOL built = FALSE;
  DRIVER_INFO_2W* driver = reinterpret_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer, 2));
  if (driver != NULL) {
    WORD stamp[kStampWordCount];
    ZeroMemory(stamp, sizeof(stamp));
    LoadModelData(driver->pName, stamp, FALSE);
    DriverDevmode* devmode = reinterpret_cast<DriverDevmode*>(out);
    if (GetDefaultDevmode(devmode, printerName, printer)) {
      CopyMemory(devmode->Private.DataFileVersionStamp, stamp, sizeof(stamp));
      built = TRUE;
    }
    GlobalFree(driver);
  }
  ClosePrinter(printer);
  return built;
}

}  // namespace

BOOL ConvertPrinterDevmode(LPCWSTR printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
  if (mode == CDM_CONVERT && in != NULL && out != NULL) {
    if (in->dmSize < kDevmodeHeaderBytes || out->dmSize < kDevmodeHeaderBytes) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // A device mode of other data files or of another form: only the printer's name is taken.
    if (StatedSize(in) != StatedSize(out) || StampsDiffer(in, out)) {
      CopyMemory(out->dmDeviceName, in->dmDeviceName, kDeviceNameBytes);
      return TRUE;
    }
  }
  if (size == NULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A negative room is no room (the model counts unsigned).
  DWORD count = *size < 0 ? 0 : static_cast<DWORD>(*size);
  const DWORD given = count;
  int result = ConvertDriverDevmode(in, out, &count, mode);
  if (count != given) *size = static_cast<LONG>(count);
  if (result == 2 && mode == CDM_DRIVER_DEFAULT && BuildDefault(printerName, out)) result = 1;
  return result == 1;
}
