// Printer data: typed values a driver keeps with a printer, in the printer's "PrinterDriverData"
// key (GetPrinterDataW and its companions) or in keys of the driver's choosing below the printer
// (the Ex forms). The calls return their Windows error code and leave the last error alone.
//
// A handle of the print server reads a few values of the spooler itself.
#include <string.h>

#include "kernel/machine.h"
#include "spooler/printer_handle.h"
#include "spooler/spooler.h"
#include "spooler/store.h"

namespace platform::spooler {

namespace {

// The answer of a Get call: the type always, the data when the buffer holds it.
DWORD CopyOut(DWORD type, const std::vector<BYTE>& data, LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  if (pType) *pType = type;
  *pcbNeeded = static_cast<DWORD>(data.size());
  if (data.empty()) return ERROR_SUCCESS;
  if (!pData || nSize < data.size()) return ERROR_MORE_DATA;
  memcpy(pData, data.data(), data.size());
  return ERROR_SUCCESS;
}

std::vector<BYTE> StringBytes(std::u16string_view s) {
  std::vector<BYTE> b((s.size() + 1) * sizeof(WCHAR), 0);
  memcpy(b.data(), s.data(), s.size() * sizeof(WCHAR));
  return b;
}

// The values a server handle answers.
DWORD ServerData(LPCWSTR name, DWORD* type, std::vector<BYTE>* data) {
  auto dword = [&](DWORD v) {
    *type = REG_DWORD;
    data->resize(sizeof v);
    memcpy(data->data(), &v, sizeof v);
  };
  if (EqualsNoCase(name, u"DefaultSpoolDirectory")) {
    std::u16string dir;
    Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kPrintersKey) != ERROR_SUCCESS || !key.String(u"DefaultSpoolDirectory", &dir))
      dir = kSpoolDirectory;
    *type = REG_SZ;
    *data = StringBytes(dir);
  } else if (EqualsNoCase(name, u"Architecture")) {
    *type = REG_SZ;
    *data = StringBytes(kEnvironment);
  } else if (EqualsNoCase(name, u"MajorVersion")) {
    dword(3);
  } else if (EqualsNoCase(name, u"MinorVersion")) {
    dword(0);
  } else {
    return ERROR_FILE_NOT_FOUND;
  }
  return ERROR_SUCCESS;
}

std::u16string PrinterKeyPath(const std::u16string& printer, LPCWSTR key) {
  return std::u16string(kPrintersKey) + u"\\" + printer + u"\\" + key;
}

// The printer handle of `h` with `rights` among its granted ones, or the error code.
DWORD CheckHandle(HANDLE h, bool administer, std::shared_ptr<PrinterHandle>* out) {
  auto handle = ReferencePrinter(h);
  if (!handle) return ERROR_INVALID_HANDLE;
  if (handle->server()) return ERROR_NOT_SUPPORTED;
  if (administer ? !handle->Allows(PRINTER_ACCESS_ADMINISTER) : !MayRead(*handle)) return ERROR_ACCESS_DENIED;
  *out = std::move(handle);
  return ERROR_SUCCESS;
}

bool ValidKeyName(LPCWSTR key) { return key && *key && *key != u'\\'; }

// The printer-data calls answer through their result; the last error stays as the caller left it.
class KeepLastError {
 public:
  KeepLastError() : saved_(GetLastError()) {}
  ~KeepLastError() { SetLastError(saved_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  DWORD saved_;
};

}  // namespace

}  // namespace platform::spooler

using namespace platform;
using namespace platform::spooler;

extern "C" DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                          LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  KeepLastError keep;
  std::shared_ptr<PrinterHandle> h;
  DWORD rc = CheckHandle(hPrinter, false, &h);
  if (rc != ERROR_SUCCESS) return rc;
  if (!pcbNeeded || !pValueName || !ValidKeyName(pKeyName)) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> data;
  DWORD type = REG_NONE;
  {
    SpoolerLock lock(false);
    std::u16string printer;
    if (!PrinterExists(h->printer(), &printer)) rc = ERROR_PRINTER_DELETED;
    Key key;
    if (rc == ERROR_SUCCESS && key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer, pKeyName)) != ERROR_SUCCESS)
      rc = ERROR_FILE_NOT_FOUND;
    if (rc == ERROR_SUCCESS && !key.Binary(pValueName, &data, &type)) rc = ERROR_FILE_NOT_FOUND;
  }
  if (rc == ERROR_SUCCESS) rc = CopyOut(type, data, pType, pData, nSize, pcbNeeded);
  return rc;
}

extern "C" DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                        LPDWORD pcbNeeded) {
  KeepLastError keep;
  auto h = ReferencePrinter(hPrinter);
  if (!h) return ERROR_INVALID_HANDLE;
  if (!h->server()) return GetPrinterDataExW(hPrinter, kPrinterDataKey, pValueName, pType, pData, nSize, pcbNeeded);
  if (!pcbNeeded || !pValueName) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> data;
  DWORD type = REG_NONE;
  DWORD rc;
  {
    SpoolerLock lock(false);
    rc = ServerData(pValueName, &type, &data);
  }
  if (rc == ERROR_SUCCESS) rc = CopyOut(type, data, pType, pData, nSize, pcbNeeded);
  return rc;
}

extern "C" DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                          LPBYTE pData, DWORD cbData) {
  KeepLastError keep;
  std::shared_ptr<PrinterHandle> h;
  DWORD rc = CheckHandle(hPrinter, true, &h);
  if (rc != ERROR_SUCCESS) return rc;
  if (!pValueName || !ValidKeyName(pKeyName) || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
  {
    SpoolerLock lock(true);
    std::u16string printer;
    Key key;
    if (!PrinterExists(h->printer(), &printer)) rc = ERROR_PRINTER_DELETED;
    else rc = key.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer, pKeyName));
    if (rc == ERROR_SUCCESS) rc = RegSetValueExW(key.get(), pValueName, 0, Type, pData, cbData);
  }
  return rc;
}

extern "C" DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return SetPrinterDataExW(hPrinter, kPrinterDataKey, pValueName, Type, pData, cbData);
}

extern "C" DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  KeepLastError keep;
  std::shared_ptr<PrinterHandle> h;
  DWORD rc = CheckHandle(hPrinter, true, &h);
  if (rc != ERROR_SUCCESS) return rc;
  if (!pValueName || !ValidKeyName(pKeyName)) return ERROR_INVALID_PARAMETER;
  {
    SpoolerLock lock(true);
    std::u16string printer;
    Key key;
    if (!PrinterExists(h->printer(), &printer)) rc = ERROR_PRINTER_DELETED;
    else if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer, pKeyName), KEY_ALL_ACCESS) != ERROR_SUCCESS)
      rc = ERROR_FILE_NOT_FOUND;
    if (rc == ERROR_SUCCESS) rc = RegDeleteValueW(key.get(), pValueName);
  }
  return rc;
}

extern "C" DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeletePrinterDataExW(hPrinter, kPrinterDataKey, pValueName);
}

// With cbValueName and cbData both 0, answers the largest name (bytes, with its NUL) and data sizes
// of the printer's values, so that one pair of buffers serves the whole enumeration.
extern "C" DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                         LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                         LPDWORD pcbData) {
  KeepLastError keep;
  std::shared_ptr<PrinterHandle> h;
  DWORD rc = CheckHandle(hPrinter, false, &h);
  if (rc != ERROR_SUCCESS) return rc;
  if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
  SpoolerLock lock(false);
  std::u16string printer;
  if (!PrinterExists(h->printer(), &printer)) return ERROR_PRINTER_DELETED;
  Key key;
  if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer, kPrinterDataKey)) != ERROR_SUCCESS) return ERROR_NO_MORE_ITEMS;
  DWORD count = 0, maxName = 0, maxData = 0;
  if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return ERROR_NO_MORE_ITEMS;
  if (dwIndex >= count) return ERROR_NO_MORE_ITEMS;
  if (cbValueName == 0 && cbData == 0) {
    *pcbValueName = (maxName + 1) * sizeof(WCHAR);
    *pcbData = maxData;
      return ERROR_SUCCESS;
  }
  std::vector<WCHAR> name(maxName + 1);
  std::vector<BYTE> data(maxData + 1);
  DWORD cch = static_cast<DWORD>(name.size()), cb = static_cast<DWORD>(data.size()), type = REG_NONE;
  rc = RegEnumValueW(key.get(), dwIndex, name.data(), &cch, nullptr, &type, data.data(), &cb);
  if (rc != ERROR_SUCCESS) return rc == ERROR_NO_MORE_ITEMS ? rc : ERROR_MORE_DATA;
  DWORD nameBytes = (cch + 1) * sizeof(WCHAR);
  *pcbValueName = nameBytes;
  *pcbData = cb;
  if (pType) *pType = type;
  if (!pValueName || cbValueName < nameBytes || (cb && (!pData || cbData < cb))) return ERROR_MORE_DATA;
  memcpy(pValueName, name.data(), nameBytes);
  if (cb) memcpy(pData, data.data(), cb);
  return ERROR_SUCCESS;
}
