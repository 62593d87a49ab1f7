// Printers: opening and closing them, adding and deleting them, and reading and changing their
// settings at the PRINTER_INFO levels the driver and the host use.
#include <stdio.h>

#include <random>

#include "kernel/machine.h"
#include "spooler/buffer.h"
#include "spooler/driver_events.h"
#include "winddiui.h"
#include "spooler/printer_handle.h"
#include "spooler/spooler.h"
#include "spooler/store.h"

namespace platform::spooler {

namespace {

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Only the local machine is known: a server name is NULL or empty.
bool IsLocalServer(LPCWSTR name) { return !name || !*name; }

constexpr DWORD kLastMinute = 24 * 60 - 1;

// Attributes the spooler decides itself: a printer here is local, published only through level 7,
// and the default printer is not an attribute that is stored.
constexpr DWORD kManagedAttributes =
    PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_PUBLISHED | PRINTER_ATTRIBUTE_DEFAULT;

// A printer's settings from PRINTER_INFO_2, as AddPrinterW and SetPrinterW level 2 take them.
// Status, cJobs and AveragePPM are the spooler's and are not taken.
DWORD RecordFromInfo2(const PRINTER_INFO_2W& info, PrinterRecord* r) {
  if (!info.pPrinterName || !ValidPrinterName(info.pPrinterName)) return ERROR_INVALID_PRINTER_NAME;
  if (!info.pDriverName || !*info.pDriverName) return ERROR_UNKNOWN_PRINTER_DRIVER;
  if (!info.pPortName || !*info.pPortName) return ERROR_UNKNOWN_PORT;
  if (!info.pPrintProcessor || !*info.pPrintProcessor) return ERROR_UNKNOWN_PRINTPROCESSOR;
  if (info.Priority > MAX_PRIORITY || info.DefaultPriority > MAX_PRIORITY) return ERROR_INVALID_PRIORITY;
  if (info.StartTime > kLastMinute || info.UntilTime > kLastMinute) return ERROR_INVALID_PARAMETER;
  if (info.pDevMode && !CopyDevMode(info.pDevMode, &r->devMode)) return ERROR_INVALID_PARAMETER;
  r->name = info.pPrinterName;
  r->shareName = Text(info.pShareName);
  r->port = info.pPortName;
  r->driver = info.pDriverName;
  r->comment = Text(info.pComment);
  r->location = Text(info.pLocation);
  r->sepFile = Text(info.pSepFile);
  r->printProcessor = info.pPrintProcessor;
  r->datatype = info.pDatatype && *info.pDatatype ? info.pDatatype : u"RAW";
  r->parameters = Text(info.pParameters);
  r->attributes = (info.Attributes & ~kManagedAttributes) | PRINTER_ATTRIBUTE_LOCAL;
  r->priority = info.Priority == NO_PRIORITY ? DEF_PRIORITY : info.Priority;
  r->defaultPriority = info.DefaultPriority == NO_PRIORITY ? DEF_PRIORITY : info.DefaultPriority;
  r->startTime = info.StartTime;
  r->untilTime = info.UntilTime;
  return ERROR_SUCCESS;
}

bool ValidGetLevel(DWORD level) {
  switch (level) {
    case 1: case 2: case 4: case 5: case 7: case 8: case 9:
      return true;
    default:
      return false;
  }
}

size_t RecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

// A printer as read for the PRINTER_INFO levels: its record and, for levels 2 and 9, the
// caller's own default device mode. Level 2 answers the user's own printing defaults where the
// user has saved some (SetPrinterW level 9), else the printer's (level 8), as Windows does; level
// 9 answers only the user's own.
struct PrinterView {
  PrinterRecord record;
  std::vector<BYTE> userDevMode;
};

void LayOut(Packer& p, DWORD level, size_t index, const PrinterView& v) {
  const PrinterRecord& r = v.record;
  switch (level) {
    case 1: {
      PRINTER_INFO_1W i{};
      i.Flags = PRINTER_ENUM_ICON8;
      i.pDescription = p.String(r.name + u"," + r.driver + u"," + r.location);
      i.pName = p.String(r.name);
      i.pComment = p.String(r.comment);
      p.Record(index, i);
      break;
    }
    case 2: {
      PRINTER_INFO_2W i{};
      i.pServerName = nullptr;  // a local printer
      i.pPrinterName = p.String(r.name);
      i.pShareName = p.String(r.shareName);
      i.pPortName = p.String(r.port);
      i.pDriverName = p.String(r.driver);
      i.pComment = p.String(r.comment);
      i.pLocation = p.String(r.location);
      i.pDevMode = p.DevMode(v.userDevMode.empty() ? r.devMode : v.userDevMode);
      i.pSepFile = p.String(r.sepFile);
      i.pPrintProcessor = p.String(r.printProcessor);
      i.pDatatype = p.String(r.datatype);
      i.pParameters = p.String(r.parameters);
      i.pSecurityDescriptor = nullptr;
      i.Attributes = r.attributes;
      i.Priority = r.priority;
      i.DefaultPriority = r.defaultPriority;
      i.StartTime = r.startTime;
      i.UntilTime = r.untilTime;
      i.Status = r.status;
      i.cJobs = 0;
      i.AveragePPM = 0;
      p.Record(index, i);
      break;
    }
    case 4: {
      PRINTER_INFO_4W i{};
      i.pPrinterName = p.String(r.name);
      i.pServerName = nullptr;
      i.Attributes = r.attributes;
      p.Record(index, i);
      break;
    }
    case 5: {
      PRINTER_INFO_5W i{};
      i.pPrinterName = p.String(r.name);
      i.pPortName = p.String(r.port);
      i.Attributes = r.attributes;
      i.DeviceNotSelectedTimeout = r.dnsTimeout;
      i.TransmissionRetryTimeout = r.txTimeout;
      p.Record(index, i);
      break;
    }
    case 7: {
      PRINTER_INFO_7W i{};
      bool published = (r.attributes & PRINTER_ATTRIBUTE_PUBLISHED) && !r.objectGuid.empty();
      i.pszObjectGUID = published ? p.String(r.objectGuid) : nullptr;
      i.dwAction = published ? DSPRINT_PUBLISH : DSPRINT_UNPUBLISH;
      p.Record(index, i);
      break;
    }
    case 8: {
      PRINTER_INFO_8W i{};
      i.pDevMode = p.DevMode(r.devMode);
      p.Record(index, i);
      break;
    }
    case 9: {
      PRINTER_INFO_9W i{};
      i.pDevMode = p.DevMode(v.userDevMode);
      p.Record(index, i);
      break;
    }
  }
}

BOOL PackPrinters(DWORD level, const std::vector<PrinterView>& views, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  return PackInto(buffer, cbBuf, pcbNeeded, RecordSize(level) * views.size(), [&](Packer& p) {
    for (size_t i = 0; i < views.size(); ++i) LayOut(p, level, i, views[i]);
  });
}

std::u16string NewObjectGuid() {
  std::random_device rd;
  uint8_t b[16];
  for (auto& x : b) x = static_cast<uint8_t>(rd());
  char text[40];
  snprintf(text, sizeof text, "{%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x}", b[0], b[1], b[2],
           b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return Utf8ToUtf16(text);
}

}  // namespace

}  // namespace platform::spooler

using namespace platform;
using namespace platform::spooler;

extern "C" BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  bool server = IsLocalServer(pPrinterName);
  std::u16string canonical;
  if (!server) {
    if (!ValidPrinterName(pPrinterName)) return Fail(ERROR_INVALID_PRINTER_NAME);
    SpoolerLock lock(false);
    if (!PrinterExists(pPrinterName, &canonical)) return Fail(ERROR_INVALID_PRINTER_NAME);
  }
  DWORD desired = pDefault ? pDefault->DesiredAccess : 0;
  if (desired == 0) desired = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  DWORD allowed = AllowedAccess(server);
  DWORD asked = MapPrinterAccess(desired, server);
  if (asked & ~allowed) return Fail(ERROR_ACCESS_DENIED);
  DWORD granted = (desired & MAXIMUM_ALLOWED) ? allowed : asked;

  auto handle = std::make_shared<PrinterHandle>(server, canonical, granted);
  if (pDefault) {
    handle->datatype = Text(pDefault->pDatatype);
    if (pDefault->pDevMode && !CopyDevMode(pDefault->pDevMode, &handle->devMode)) return Fail(ERROR_INVALID_PARAMETER);
  }
  *phPrinter = AllocateHandle(handle);
  return TRUE;
}

extern "C" BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  return CloseHandleOfKind(hPrinter, HandleKind::kPrinter);
}

extern "C" HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  if (!IsLocalServer(pName)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (Level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (!pPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!CallerIsAdministrator()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  PRINTER_INFO_2W info;
  memcpy(&info, pPrinter, sizeof info);
  PrinterRecord r;
  DWORD rc = RecordFromInfo2(info, &r);
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return nullptr;
  }
  {
    SpoolerLock lock(true);
    if (PrinterExists(r.name)) {
      SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
      return nullptr;
    }
    DriverRecord driver;
    if (!ReadDriver(r.driver, &driver)) {
      SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
      return nullptr;
    }
    r.driver = driver.name;
    rc = WritePrinter(r);
    if (rc != ERROR_SUCCESS) {
      RemovePrinter(r.name);
      SetLastError(rc);
      return nullptr;
    }
  }
  // The driver prepares the new printer; a driver that refuses it leaves no printer behind.
  SetLastError(ERROR_SUCCESS);
  if (!SendPrinterEvent(r.driver, r.name, PRINTER_EVENT_INITIALIZE, 0, 0)) {
    DWORD error = GetLastError();
    {
      SpoolerLock lock(true);
      RemovePrinter(r.name);
    }
    SetLastError(error != ERROR_SUCCESS ? error : ERROR_CAN_NOT_COMPLETE);
    return nullptr;
  }
  return AllocateHandle(std::make_shared<PrinterHandle>(false, r.name, PRINTER_ALL_ACCESS));
}

extern "C" BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  if (!h->Allows(DELETE)) return Fail(ERROR_ACCESS_DENIED);
  // The driver hears of the deletion first, while the printer and its data still exist.
  {
    PrinterRecord before;
    bool found;
    {
      SpoolerLock lock(false);
      found = ReadPrinter(h->printer(), &before);
    }
    if (found) SendPrinterEvent(before.driver, before.name, PRINTER_EVENT_DELETE, 0, 0);
  }
  SpoolerLock lock(true);
  std::u16string name = h->printer();
  if (!PrinterExists(name)) return Fail(ERROR_PRINTER_DELETED);
  DWORD rc = RemovePrinter(name);
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

extern "C" BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (!ValidGetLevel(Level)) return Fail(ERROR_INVALID_LEVEL);
  if (!MayRead(*h)) return Fail(ERROR_ACCESS_DENIED);
  std::vector<PrinterView> view(1);
  {
    SpoolerLock lock(false);
    if (!ReadPrinter(h->printer(), &view[0].record)) return Fail(ERROR_PRINTER_DELETED);
    if (Level == 2 || Level == 9) ReadUserDevMode(view[0].record.name, &view[0].userDevMode);
  }
  return PackPrinters(Level, view, pPrinter, cbBuf, pcbNeeded);
}

extern "C" BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                     LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (Level != 1 && Level != 2 && Level != 4 && Level != 5) return Fail(ERROR_INVALID_LEVEL);
  if (!IsLocalServer(Name)) return Fail(ERROR_INVALID_NAME);
  std::vector<PrinterView> views;
  // The machine has local printers only: no connections, no remote or network printers.
  if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) {
    SpoolerLock lock(false);
    for (const auto& name : PrinterNames()) {
      PrinterView v;
      if (!ReadPrinter(name, &v.record)) continue;
      if ((Flags & PRINTER_ENUM_SHARED) && !(v.record.attributes & PRINTER_ATTRIBUTE_SHARED)) continue;
      if (Level == 2) ReadUserDevMode(v.record.name, &v.userDevMode);
      views.push_back(std::move(v));
    }
  }
  if (views.empty()) {
    *pcbNeeded = 0;
    return TRUE;
  }
  if (!PackPrinters(Level, views, pPrinterEnum, cbBuf, pcbNeeded)) return FALSE;
  *pcReturned = static_cast<DWORD>(views.size());
  return TRUE;
}

namespace {

// What a changed printer tells its driver once the spooler's lock is left.
struct AttributeChange {
  bool changed = false;
  std::u16string driver;
  std::u16string printer;
  PRINTER_EVENT_ATTRIBUTES_INFO info{};
};

BOOL SetPrinterLocked(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command, AttributeChange* change);

}  // namespace

extern "C" BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  AttributeChange change;
  BOOL ok = SetPrinterLocked(hPrinter, Level, pPrinter, Command, &change);
  if (ok && change.changed) {
    const DWORD saved = GetLastError();
    SendPrinterEvent(change.driver, change.printer, PRINTER_EVENT_ATTRIBUTES_CHANGED, 0,
                     reinterpret_cast<LPARAM>(&change.info));
    SetLastError(saved);
  }
  return ok;
}

namespace {

BOOL SetPrinterLocked(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command, AttributeChange* change) {
  auto h = PrinterOf(hPrinter);
  if (!h) return FALSE;
  switch (Level) {
    case 0:
      if (Command == 0) return Fail(ERROR_INVALID_PRINTER_COMMAND);
      break;
    case 2: case 7: case 8: case 9:
      if (!pPrinter) return Fail(ERROR_INVALID_PARAMETER);
      break;
    case 3: case 4: case 5: case 6:
      return Fail(ERROR_NOT_SUPPORTED);
    default:
      return Fail(ERROR_INVALID_LEVEL);
  }
  if (Command > PRINTER_CONTROL_SET_STATUS) return Fail(ERROR_INVALID_PRINTER_COMMAND);
  // The status to set comes as a DWORD in place of a record.
  if (Command == PRINTER_CONTROL_SET_STATUS && (Level != 0 || !pPrinter)) return Fail(ERROR_INVALID_PARAMETER);
  // Everyone may keep a default device mode of their own; the rest changes the printer for all.
  bool needsAdmin = Command != 0 || (Level != 0 && Level != 9);
  if (needsAdmin ? !h->Allows(PRINTER_ACCESS_ADMINISTER) : !MayRead(*h)) return Fail(ERROR_ACCESS_DENIED);

  SpoolerLock lock(true);
  PrinterRecord r;
  if (!ReadPrinter(h->printer(), &r)) return Fail(ERROR_PRINTER_DELETED);
  DWORD rc = ERROR_SUCCESS;
  switch (Level) {
    case 2: {
      PRINTER_INFO_2W info;
      memcpy(&info, pPrinter, sizeof info);
      PrinterRecord next;
      if ((rc = RecordFromInfo2(info, &next)) != ERROR_SUCCESS) return Fail(rc);
      DriverRecord driver;
      if (!ReadDriver(next.driver, &driver)) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
      next.driver = driver.name;
      if (!info.pDevMode) next.devMode = r.devMode;  // no device mode given: the stored one stays
      next.status = r.status;
      next.objectGuid = r.objectGuid;
      next.attributes |= r.attributes & PRINTER_ATTRIBUTE_PUBLISHED;
      next.dnsTimeout = r.dnsTimeout;
      next.txTimeout = r.txTimeout;
      if (EqualsNoCase(next.name, r.name)) {
        next.name = r.name;
      } else {
        if (PrinterExists(next.name)) return Fail(ERROR_PRINTER_ALREADY_EXISTS);
        if ((rc = RenamePrinter(r.name, next.name)) != ERROR_SUCCESS) return Fail(rc);
        h->set_printer(next.name);
      }
      if (next.attributes != r.attributes) {
        change->changed = true;
        change->driver = next.driver;
        change->printer = next.name;
        change->info.cbSize = sizeof(change->info);
        change->info.dwOldAttributes = r.attributes;
        change->info.dwNewAttributes = next.attributes;
      }
      r = std::move(next);
      break;
    }
    case 7: {
      PRINTER_INFO_7W info;
      memcpy(&info, pPrinter, sizeof info);
      switch (info.dwAction & ~DSPRINT_PENDING) {
        case DSPRINT_PUBLISH:
        case DSPRINT_REPUBLISH:
          if (r.objectGuid.empty()) r.objectGuid = NewObjectGuid();
          r.attributes |= PRINTER_ATTRIBUTE_PUBLISHED;
          break;
        case DSPRINT_UPDATE:
          break;  // a published printer is kept up to date; an unpublished one stays so
        case DSPRINT_UNPUBLISH:
          r.objectGuid.clear();
          r.attributes &= ~PRINTER_ATTRIBUTE_PUBLISHED;
          break;
        default:
          return Fail(ERROR_INVALID_PARAMETER);
      }
      break;
    }
    case 8: {
      PRINTER_INFO_8W info;
      memcpy(&info, pPrinter, sizeof info);
      if (!CopyDevMode(info.pDevMode, &r.devMode)) return Fail(ERROR_INVALID_PARAMETER);
      break;
    }
    case 9: {
      PRINTER_INFO_9W info;
      memcpy(&info, pPrinter, sizeof info);
      // NULL removes the user's own default, so that the printer's applies again.
      std::vector<BYTE> mine;
      if (info.pDevMode && !CopyDevMode(info.pDevMode, &mine)) return Fail(ERROR_INVALID_PARAMETER);
      if ((rc = WriteUserDevMode(r.name, mine)) != ERROR_SUCCESS) return Fail(rc);
      if (Command == 0) return TRUE;
      break;
    }
  }
  switch (Command) {
    case PRINTER_CONTROL_PAUSE:
      r.status |= PRINTER_STATUS_PAUSED;
      break;
    case PRINTER_CONTROL_RESUME:
      r.status &= ~PRINTER_STATUS_PAUSED;
      break;
    case PRINTER_CONTROL_PURGE:
      break;  // the printer holds no jobs yet
    case PRINTER_CONTROL_SET_STATUS:
      memcpy(&r.status, pPrinter, sizeof(DWORD));
      break;
  }
  rc = WritePrinter(r);
  if (rc != ERROR_SUCCESS) change->changed = false;
  return rc == ERROR_SUCCESS ? TRUE : Fail(rc);
}

}  // namespace
