// For the tests of the graphics library on its own: while a RendererOnly lives, printer DCs of
// this process and of the printhost runs it starts load no document events of the
// printer-interface library, so the test itself hands the renderer its job data (ExtEscape) and
// its device modes, and nothing the events would send or merge replaces them.
#pragma once

#include <stdlib.h>

#include "gdi/document_events.h"

namespace e2e_test {

class RendererOnly {
 public:
  RendererOnly() { setenv(platform::gdi::kNoDocumentEventsVariable, "1", 1); }
  ~RendererOnly() { unsetenv(platform::gdi::kNoDocumentEventsVariable); }
  RendererOnly(const RendererOnly&) = delete;
  RendererOnly& operator=(const RendererOnly&) = delete;
};

}  // namespace e2e_test
