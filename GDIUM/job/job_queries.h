// What the job header and the page set-ups both ask about a job: the media vocabulary of a paper
// source, whether the page now started is a cover page, and the finisher edges the header kept.
#pragma once

#include <windows.h>

#include "record/render_device.h"

// The media vocabulary of a paper source and media number.
struct MediaKeywords {
  LONG kind;             // the source, or 7 for a paper type chosen instead of a tray
  LONG pclSource;        // ESC&l#H source number of the kind
  LPCSTR mediaKeyword;   // ZURMEDIATYPEINTRAY value ending in a line feed, or NULL
  LPCSTR weightKeyword;  // ZURMEDIAINTRAY (weight) value ending in a line feed, or NULL
  LPCSTR mediaName;      // the ESC&n media name without a line feed; "" when none
};

// Fills out for `source` (dmDefaultSource or a cover source), `media` (a media number) and
// manualFlag (MPFisManual: the multi-purpose tray counts as manual feed). The device supplies
// envModeFlag.
void GetMediaKeywords(LONG source, LONG media, LONG manualFlag, MediaKeywords* out, const RenderDevice* device);

// 1 when the page now being started (pageCount pages done) is a cover page, else 0.
int IsCoverPage(const RenderDevice* device);

// The finisher edge bits the header kept (bit 0 edge A, bit 1 edge B).
inline DWORD GetFinisherEdgeBits(const RenderDevice* device) { return device->headerState; }
