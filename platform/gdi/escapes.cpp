// Printer escapes: ExtEscape hands every escape to the driver's DrvEscape (after the document
// event), QUERYESCSUPPORT and the driver's private escapes included; Escape, the older call,
// answers the page-geometry escapes from the device capabilities itself and passes the others on.
#include <cstring>

#include "gdi/printer_dc.h"
#include "winddiui.h"

extern "C" int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  using namespace platform::gdi;
  auto dc = ReferenceDc(hdc);
  if (!dc) return -1;
  std::lock_guard<std::recursive_mutex> g(dc->lock);
  if (cjInput < 0 || cjOutput < 0 || (cjInput > 0 && !lpInData) || (cjOutput > 0 && !lpOutData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  PVOID in = cjInput > 0 ? const_cast<char*>(lpInData) : nullptr;
  PVOID out = cjOutput > 0 ? lpOutData : nullptr;
  DOCEVENT_ESCAPE event{iEscape, cjInput, in};
  if (dc->Event(DOCUMENTEVENT_ESCAPE, sizeof event, &event, static_cast<ULONG>(cjOutput), out) ==
      DOCUMENTEVENT_FAILURE)
    return -1;
  auto escape = dc->driver ? dc->driver->Get<DrvEscapeFn>(INDEX_DrvEscape) : nullptr;
  if (!escape || !dc->pdev.surface) return 0;  // not supported
  const int result = static_cast<int>(escape(dc->pdev.surface, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                                             in, static_cast<ULONG>(cjOutput), out));
  NoteEscape(iEscape, cjInput, lpInData, result);
  return result;
}

extern "C" int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  auto point = [&](int xIndex, int yIndex) {
    if (!pvOut) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    if (!platform::gdi::ReferenceDc(hdc)) return -1;
    POINT p{GetDeviceCaps(hdc, xIndex), GetDeviceCaps(hdc, yIndex)};
    std::memcpy(pvOut, &p, sizeof p);
    return 1;
  };
  switch (iEscape) {
    case QUERYESCSUPPORT:
      if (cjIn >= static_cast<int>(sizeof(WORD)) && pvIn) {
        WORD asked;
        std::memcpy(&asked, pvIn, sizeof asked);
        if (asked == GETPHYSPAGESIZE || asked == GETPRINTINGOFFSET || asked == GETSCALINGFACTOR)
          return platform::gdi::ReferenceDc(hdc) ? 1 : -1;
      }
      return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, nullptr);
    case GETPHYSPAGESIZE: return point(PHYSICALWIDTH, PHYSICALHEIGHT);
    case GETPRINTINGOFFSET: return point(PHYSICALOFFSETX, PHYSICALOFFSETY);
    case GETSCALINGFACTOR: return point(SCALINGFACTORX, SCALINGFACTORY);
    case SETCOPYCOUNT:
      // The one standard escape with an output of known size: the copy count in effect.
      return ExtEscape(hdc, iEscape, cjIn, pvIn, pvOut ? static_cast<int>(sizeof(DWORD)) : 0,
                       static_cast<LPSTR>(pvOut));
    default:
      // Escape does not say how large pvOut is, so the driver is given no output buffer rather
      // than one it could overrun.
      return ExtEscape(hdc, iEscape, cjIn, pvIn, 0, nullptr);
  }
}
