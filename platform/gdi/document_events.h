// Internal to the platform: the document events of one printer device context. GDI loads the
// printer's printer-interface library (DRIVER_INFO_3 pConfigFile) for the DC and calls its
// DrvDocumentEvent at each stage of the DC's life. A library that does not export
// DrvDocumentEvent (or cannot be loaded) gets no events; the DC works without them.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

// For tests of a graphics library on its own: while this environment variable is set (to
// anything but "0"), printer DCs load no printer-interface library's document events, as for a
// driver without them, so that a test hands the graphics library its job data itself. Child
// processes (printhost) inherit it.
inline constexpr char kNoDocumentEventsVariable[] = "PLATFORM_NO_DOCUMENT_EVENTS";
bool DocumentEventsEnabled();

// For tests: a record of what printer DCs pass between the libraries of a driver, whose only
// effect is inside those libraries. While recording is on, every document event sent to a
// printer-interface library and every ExtEscape handed to a graphics library is kept, in order.
struct RecordedDocumentEvent {
  int event;
  bool withDc;  // the event named a DC (hdc not NULL)
  int answer;
};
struct RecordedEscape {
  int escape;
  std::string input;  // the cjInput bytes (empty without input)
  int inputSize;      // cjInput as given (the paper-unit escape carries its value there)
  int result;
};
void StartDriverCallRecording();
void StopDriverCallRecording();
std::vector<RecordedDocumentEvent> RecordedDocumentEvents();
std::vector<RecordedEscape> RecordedEscapes();
// Called by ExtEscape for each escape the graphics library answered.
void NoteEscape(int escape, int cjInput, const char* input, int result);

}  // namespace platform::gdi
