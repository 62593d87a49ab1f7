// Documents and pages on a printer DC: StartDocW, StartPage, EndPage (with the banding loop),
// EndDoc and AbortDoc, each with its document events and spooler calls in the order Windows uses.
#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "gdi/printer_dc.h"
#include "gdi/printer_draw.h"
#include "winddiui.h"
#include "winspool.h"

namespace platform::gdi {

namespace {

// The page's bands: DrvStartBanding gives the first band's origin, each DrvNextBand sends the band
// just drawn and gives the next origin, until it answers x = -1; the page's drawing is played into
// each band first. A driver that never ends the page is stopped after more bands than its
// page can hold (each band at least the surface's smaller extent, every band possibly twice when
// the driver takes the bands from the far end).
bool RunBands(PrinterDc& dc) {
  auto start = dc.driver->Get<DrvStartBandingFn>(INDEX_DrvStartBanding);
  auto next = dc.driver->Get<DrvNextBandFn>(INDEX_DrvNextBand);
  if (!start || !next) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  const GDIINFO& gi = dc.pdev.gdiInfo;
  const long long page = std::max<long long>(
      {1, gi.szlPhysSize.cx, gi.szlPhysSize.cy, static_cast<long long>(gi.ulHorzRes),
       static_cast<long long>(gi.ulVertRes)});
  const SIZEL band = dc.pdev.surface->sizlBitmap;
  const long long step = std::max<long long>(1, std::min<long long>(band.cx, band.cy));
  const long long limit = 2 * (page / step + 2);

  POINTL origin{0, 0};
  SetLastError(ERROR_SUCCESS);
  if (!start(dc.pdev.surface, &origin)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  // The page's recorded drawing is played into each band before the band goes to the driver.
  struct DropRecord {
    PrinterDc& dc;
    ~DropRecord() { DropPageRecord(dc); }
  } dropRecord{dc};
  for (long long bands = 1;; ++bands) {
    ReplayBand(dc, origin);
    if (!next(dc.pdev.surface, &origin)) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    if (origin.x == -1) return true;
    if (bands >= limit) {
      SetLastError(ERROR_INVALID_FUNCTION);
      return false;
    }
  }
}

// The spooler job was cancelled (from the queue): the driver learns it through EngCheckAbort.
void NoteCancelledWrite(PrinterDc& dc) {
  if (GetLastError() == ERROR_PRINT_CANCELLED) engine::SetJobAborted(dc.pdev.hdev, true);
}

// Asks the spooler whether the document's job is being deleted (cancelled from the queue), so
// that EngCheckAbort answers for it while the driver ends the page. A job the spooler no longer
// knows counts as deleted. The caller's last error is kept.
void RefreshJobAbort(PrinterDc& dc) {
  if (!dc.jobId) return;
  const DWORD saved = GetLastError();
  DWORD needed = 0;
  bool deleted = false;
  if (!GetJobW(dc.printer, dc.jobId, 1, nullptr, 0, &needed)) {
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed >= sizeof(JOB_INFO_1W)) {
      std::vector<BYTE> block(needed);
      if (GetJobW(dc.printer, dc.jobId, 1, block.data(), needed, &needed))
        deleted = (reinterpret_cast<const JOB_INFO_1W*>(block.data())->Status &
                   (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0;
    } else if (GetLastError() == ERROR_INVALID_PARAMETER) {
      deleted = true;
    }
  }
  if (deleted) engine::SetJobAborted(dc.pdev.hdev, true);
  SetLastError(saved);
}

}  // namespace

int AbortDocument(PrinterDc& dc) {
  if (!dc.inDocument) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The document counts as ended from here on, so that an AbortDoc from inside the event finds
  // nothing to abort.
  dc.inDocument = false;
  dc.inPage = false;
  dc.Event(DOCUMENTEVENT_ABORTDOC);
  if (auto end = dc.driver->Get<DrvEndDocFn>(INDEX_DrvEndDoc)) end(dc.pdev.surface, ED_ABORTDOC);
  AbortPrinter(dc.printer);
  engine::SetJobAborted(dc.pdev.hdev, false);
  dc.jobId = 0;
  dc.documentName.clear();
  return 1;
}

bool RestartDocumentOnDevice(PrinterDc& dc) {
  auto start = dc.driver->Get<DrvStartDocFn>(INDEX_DrvStartDoc);
  if (!start) return true;
  SetLastError(ERROR_SUCCESS);
  if (start(dc.pdev.surface, dc.documentName.empty() ? nullptr : dc.documentName.data(), dc.jobId)) return true;
  if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  return false;
}

}  // namespace platform::gdi

using platform::gdi::PrinterDc;

extern "C" int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  using namespace platform::gdi;
  auto dc = ReferenceDc(hdc);
  if (!dc) return SP_ERROR;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  if (!lpdi || lpdi->cbSize < static_cast<int>(offsetof(DOCINFOW, lpszOutput)) || dc->inDocument || dc->busy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The event receives the application's own DOCINFOW pointer and may point its document name
  // elsewhere until STARTDOCPOST; the spooler job takes the name as it stands after the event.
  DOCINFOW* info = const_cast<DOCINFOW*>(lpdi);
  if (dc->Event(DOCUMENTEVENT_STARTDOCPRE, sizeof info, &info) == DOCUMENTEVENT_FAILURE) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  auto text = [](LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); };
  const bool hasOutput = lpdi->cbSize >= static_cast<int>(offsetof(DOCINFOW, lpszDatatype)) && lpdi->lpszOutput;
  const bool hasDatatype = lpdi->cbSize >= static_cast<int>(offsetof(DOCINFOW, fwType)) && lpdi->lpszDatatype;
  std::u16string name = text(lpdi->lpszDocName);
  std::u16string output = hasOutput ? text(lpdi->lpszOutput) : std::u16string();
  std::u16string datatype = hasDatatype ? text(lpdi->lpszDatatype) : std::u16string();

  // A document that could not start is given up as an aborted one, so that the printer-interface
  // library's per-document state does not stay open.
  auto fail = [&]() {
    const DWORD error = GetLastError();
    dc->Event(DOCUMENTEVENT_ABORTDOC);
    SetLastError(error);
    return SP_ERROR;
  };

  DOC_INFO_1W job{name.empty() ? nullptr : name.data(), output.empty() ? nullptr : output.data(),
                  datatype.empty() ? nullptr : datatype.data()};
  const DWORD jobId = StartDocPrinterW(dc->printer, 1, reinterpret_cast<LPBYTE>(&job));
  if (jobId == 0) return fail();

  dc->jobId = jobId;
  dc->documentName = name;
  platform::engine::SetJobAborted(dc->pdev.hdev, false);
  if (auto start = dc->driver->Get<DrvStartDocFn>(INDEX_DrvStartDoc)) {
    SetLastError(ERROR_SUCCESS);
    if (!start(dc->pdev.surface, dc->documentName.empty() ? nullptr : dc->documentName.data(), jobId)) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
      const DWORD error = GetLastError();
      AbortPrinter(dc->printer);
      dc->jobId = 0;
      dc->documentName.clear();
      SetLastError(error);
      return fail();
    }
  }
  dc->inDocument = true;
  DWORD id = jobId;
  dc->Event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id);
  // The event may have given the document up already.
  if (!dc->inDocument) {
    SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  return static_cast<int>(jobId);
}

extern "C" int WINAPI StartPage(HDC hdc) {
  using namespace platform::gdi;
  auto dc = ReferenceDc(hdc);
  if (!dc) return SP_ERROR;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  if (!dc->inDocument || dc->inPage || dc->busy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const int answer = dc->Event(DOCUMENTEVENT_STARTPAGE);
  // The event may have aborted the document (a cancelled prompt) whatever it answers.
  if (answer == DOCUMENTEVENT_FAILURE || !dc->inDocument) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  if (!StartPagePrinter(dc->printer)) {
    NoteCancelledWrite(*dc);
    return SP_ERROR;
  }
  if (auto start = dc->driver->Get<DrvStartPageFn>(INDEX_DrvStartPage)) {
    SetLastError(ERROR_SUCCESS);
    if (!start(dc->pdev.surface)) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
      return SP_ERROR;
    }
  }
  dc->inPage = true;
  return 1;
}

// The page is ended in the driver, then in the spooler. A page the driver could not send leaves
// the document open: the application decides whether to go on or to abort.
static int EndPageOf(PrinterDc& dc) {
  using namespace platform::gdi;
  if (!dc.inDocument || !dc.inPage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The printer-interface library draws on the page (watermarks) before it is sent.
  dc.Event(DOCUMENTEVENT_ENDPAGE);
  if (!dc.inDocument || !dc.inPage) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  dc.inPage = false;
  RefreshJobAbort(dc);
  bool sent = true;
  if (dc.pdev.banding) {
    sent = RunBands(dc);
  } else if (auto send = dc.driver->Get<DrvSendPageFn>(INDEX_DrvSendPage)) {
    SetLastError(ERROR_SUCCESS);
    sent = send(dc.pdev.surface) != FALSE;
    if (!sent && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
  }
  const DWORD error = GetLastError();
  const bool ended = EndPagePrinter(dc.printer) != FALSE;
  if (!ended) NoteCancelledWrite(dc);
  if (!sent) SetLastError(error);
  return sent && ended ? 1 : SP_ERROR;
}

extern "C" int WINAPI EndPage(HDC hdc) {
  using namespace platform::gdi;
  auto dc = ReferenceDc(hdc);
  if (!dc) return SP_ERROR;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  return EndPageOf(*dc);
}

extern "C" int WINAPI EndDoc(HDC hdc) {
  using namespace platform::gdi;
  auto dc = ReferenceDc(hdc);
  if (!dc) return SP_ERROR;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  if (!dc->inDocument || dc->busy) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // A page still open is ended first, as if the application had called EndPage.
  bool ok = true;
  DWORD error = ERROR_SUCCESS;
  if (dc->inPage && EndPageOf(*dc) <= 0) {
    ok = false;
    error = GetLastError();
  }
  if (!dc->inDocument) return SP_ERROR;
  dc->Event(DOCUMENTEVENT_ENDDOCPRE);
  if (!dc->inDocument) return SP_ERROR;
  dc->inDocument = false;
  dc->inPage = false;
  if (auto end = dc->driver->Get<DrvEndDocFn>(INDEX_DrvEndDoc)) {
    SetLastError(ERROR_SUCCESS);
    if (!end(dc->pdev.surface, 0)) {
      if (ok) error = GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : GetLastError();
      ok = false;
    }
  }
  // The job is closed in any case; a job whose end failed is reported as failed, never as printed.
  if (!EndDocPrinter(dc->printer) && ok) {
    ok = false;
    error = GetLastError();
  }
  dc->jobId = 0;
  dc->documentName.clear();
  dc->Event(DOCUMENTEVENT_ENDDOCPOST);
  if (!ok) {
    SetLastError(error);
    return SP_ERROR;
  }
  return 1;
}

extern "C" int WINAPI AbortDoc(HDC hdc) {
  using namespace platform::gdi;
  auto dc = ReferenceDc(hdc);
  if (!dc) return SP_ERROR;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  return AbortDocument(*dc);
}
