// Document events of a printer device context (document_events.h).
#include "gdi/document_events.h"

#include "gdi/ddi_driver.h"

#include <cstring>
#include <vector>

namespace platform::gdi {

std::unique_ptr<DocumentEvents> DocumentEvents::Load(const std::u16string& configFile, HANDLE printer) {
  std::unique_ptr<DocumentEvents> events(new DocumentEvents());
  events->printer_ = printer;
  for (bool& w : events->wanted_) w = true;
  if (configFile.empty()) return events;

  const DWORD saved = GetLastError();
  events->module_ = LoadLibraryW(configFile.c_str());
  if (events->module_)
    events->event_ = FunctionCast<PFN_DrvDocumentEvent>(GetProcAddress(events->module_, "DrvDocumentEvent"));
  if (!events->event_) {
    // Nothing to call: the library need not stay loaded.
    if (events->module_) FreeLibrary(events->module_);
    events->module_ = nullptr;
    SetLastError(saved);
    return events;
  }

  // The filter: room for every event there is. GDI marks the counts as unanswered; a library that
  // leaves them so, or answers more than the room it was given, gets every event.
  constexpr UINT kRoom = DOCUMENTEVENT_LAST;
  std::vector<BYTE> block(sizeof(DOCEVENT_FILTER) + (kRoom - 1) * sizeof(DWORD), 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
  filter->cbSize = static_cast<UINT>(block.size());
  filter->cElementsAllocated = kRoom;
  filter->cElementsNeeded = 0xFFFFFFFFu;
  filter->cElementsReturned = 0xFFFFFFFFu;
  const int answer = events->event_(printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                    static_cast<ULONG>(block.size()), filter);
  if (answer == DOCUMENTEVENT_SUCCESS && filter->cElementsReturned != 0xFFFFFFFFu &&
      filter->cElementsReturned <= kRoom) {
    for (bool& w : events->wanted_) w = false;
    for (UINT i = 0; i < filter->cElementsReturned; ++i) {
      const DWORD e = filter->aDocEventCall[i];
      if (e <= DOCUMENTEVENT_LAST) events->wanted_[e] = true;
    }
  }
  SetLastError(saved);
  return events;
}

DocumentEvents::~DocumentEvents() {
  if (module_) {
    const DWORD saved = GetLastError();
    FreeLibrary(module_);
    SetLastError(saved);
  }
}

int DocumentEvents::Send(HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  if (!event_ || event < 0 || event > DOCUMENTEVENT_LAST || !wanted_[event]) return DOCUMENTEVENT_UNSUPPORTED;
  const DWORD saved = GetLastError();
  const int result = event_(printer_, hdc, event, cbIn, pvIn, cbOut, pvOut);
  // A failing event may say why (a cancelled prompt, say); otherwise the call's own error stands.
  if (result != DOCUMENTEVENT_FAILURE) SetLastError(saved);
  return result;
}

}  // namespace platform::gdi
