// Document events of a printer device context (document_events.h).
#include "gdi/document_events.h"

#include "gdi/ddi_driver.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::gdi {

namespace {

// The state behind the recording functions. lock guards the flag and both lists, as events and
// escapes may arrive from several threads.
struct DriverCallRecord {
  std::mutex lock;
  bool on = false;
  std::vector<RecordedDocumentEvent> events;
  std::vector<RecordedEscape> escapes;
};

// A function-local static: created on first use, with initialisation that is safe across threads,
// and shared by the whole process.
DriverCallRecord& TheRecord() {
  static DriverCallRecord record;
  return record;
}

}  // namespace

// Enabled when the variable is unset, empty or exactly "0"; other values, such as "1" or "00",
// switch the events off.
bool DocumentEventsEnabled() {
  const char* off = std::getenv(kNoDocumentEventsVariable);
  return off == nullptr || *off == '\0' || std::strcmp(off, "0") == 0;
}

void StartDriverCallRecording() {
  DriverCallRecord& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  // A new recording starts empty. Stopping clears nothing, so the lists can still be read
  // afterwards.
  r.events.clear();
  r.escapes.clear();
  r.on = true;
}

void StopDriverCallRecording() {
  DriverCallRecord& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  r.on = false;
}

std::vector<RecordedDocumentEvent> RecordedDocumentEvents() {
  DriverCallRecord& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  // Returns a copy made under the lock, so later events do not disturb the caller.
  return r.events;
}

std::vector<RecordedEscape> RecordedEscapes() {
  DriverCallRecord& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  return r.escapes;
}

void NoteEscape(int escape, int cjInput, const char* input, int result) {
  DriverCallRecord& r = TheRecord();
  std::lock_guard<std::mutex> g(r.lock);
  if (!r.on) return;
  // The bytes are copied, as the caller's buffer may not last. Without input the string is empty,
  // but cjInput is still stored as given.
  std::string bytes = input && cjInput > 0 ? std::string(input, static_cast<size_t>(cjInput)) : std::string();
  r.escapes.push_back(RecordedEscape{escape, std::move(bytes), cjInput, result});
}

std::unique_ptr<DocumentEvents> DocumentEvents::Load(const std::u16string& configFile, HANDLE printer) {
  std::unique_ptr<DocumentEvents> events(new DocumentEvents());
  events->printer_ = printer;
  // Everything is wanted until a valid filter says otherwise.
  for (bool& w : events->wanted_) w = true;
  if (configFile.empty() || !DocumentEventsEnabled()) return events;

  // Loading and probing can change the thread's last error; it is put back on each path below.
  const DWORD saved = GetLastError();
  events->module_ = LoadLibraryW(configFile.c_str());
  if (events->module_)
    events->event_ = FunctionCast<PFN_DrvDocumentEvent>(GetProcAddress(events->module_, "DrvDocumentEvent"));
  if (!events->event_) {
    // Nothing to call: the library need not stay loaded.
    if (events->module_) FreeLibrary(events->module_);
    // Cleared so that the destructor does not free the library a second time.
    events->module_ = nullptr;
    SetLastError(saved);
    return events;
  }

  // The filter: room for every event there is. GDI marks the counts as unanswered; a library that
  // leaves them so, or answers more than the room it was given, gets every event.
  constexpr UINT kRoom = DOCUMENTEVENT_LAST;
  // DOCEVENT_FILTER already contains one array element, hence kRoom - 1 more.
  std::vector<BYTE> block(sizeof(DOCEVENT_FILTER) + (kRoom - 1) * sizeof(DWORD), 0);
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
  filter->cbSize = static_cast<UINT>(block.size());
  filter->cElementsAllocated = kRoom;
  filter->cElementsNeeded = 0xFFFFFFFFu;
  filter->cElementsReturned = 0xFFFFFFFFu;
  const int answer = events->event_(printer, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                    static_cast<ULONG>(block.size()), filter);
  // A valid answer replaces the default entirely; a returned count of 0 therefore leaves no event
  // wanted.
  if (answer == DOCUMENTEVENT_SUCCESS && filter->cElementsReturned != 0xFFFFFFFFu &&
      filter->cElementsReturned <= kRoom) {
    for (bool& w : events->wanted_) w = false;
    for (UINT i = 0; i < filter->cElementsReturned; ++i) {
      const DWORD e = filter->aDocEventCall[i];
      // The numbers come from the library, so they are checked before being used as an index.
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
  // The range test must come before the lookup in wanted_.
  if (!event_ || event < 0 || event > DOCUMENTEVENT_LAST || !wanted_[event]) return DOCUMENTEVENT_UNSUPPORTED;
  const DWORD saved = GetLastError();
  const int result = event_(printer_, hdc, event, cbIn, pvIn, cbOut, pvOut);
  {
    // Recorded after the call, so the answer is known and the lock is not held while the library
    // runs.
    DriverCallRecord& r = TheRecord();
    std::lock_guard<std::mutex> g(r.lock);
    if (r.on) r.events.push_back(RecordedDocumentEvent{event, hdc != nullptr, result});
  }
  // A failing event may say why (a cancelled prompt, say); otherwise the call's own error stands.
  if (result != DOCUMENTEVENT_FAILURE) SetLastError(saved);
  return result;
}

}  // namespace platform::gdi
