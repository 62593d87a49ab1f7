// Internal to the platform: the document events of one printer device context. GDI loads the
// printer's printer-interface library (DRIVER_INFO_3 pConfigFile) for the DC and calls its
// DrvDocumentEvent at each stage of the DC's life. A library that does not export
// DrvDocumentEvent (or cannot be loaded) gets no events; the DC works without them.
#pragma once

#include <memory>
#include <string>

#include "windows.h"
#include "winddiui.h"

namespace platform::gdi {

class DocumentEvents {
 public:
  // Loads the library and asks it which events it wants (DOCUMENTEVENT_QUERYFILTER). Never null.
  static std::unique_ptr<DocumentEvents> Load(const std::u16string& configFile, HANDLE printer);
  ~DocumentEvents();
  DocumentEvents(const DocumentEvents&) = delete;
  DocumentEvents& operator=(const DocumentEvents&) = delete;

  // True when the library exports DrvDocumentEvent.
  bool Active() const { return event_ != nullptr; }

  // Calls DrvDocumentEvent; DOCUMENTEVENT_UNSUPPORTED without it or for an event the library's
  // filter leaves out. The caller's last error is kept: an event is not part of the call's result.
  int Send(HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

 private:
  DocumentEvents() = default;

  HMODULE module_ = nullptr;
  PFN_DrvDocumentEvent event_ = nullptr;
  HANDLE printer_ = nullptr;
  // Events wanted, by number; all of them when the library gives no filter.
  bool wanted_[DOCUMENTEVENT_LAST + 1] = {};
};

}  // namespace platform::gdi
