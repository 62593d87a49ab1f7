// Page and sheet geometry of a render device (see page_geometry.h).
#include "device/page_geometry.h"

#include "device/render_model.h"
#include "device/render_layout.h"

namespace {

// Papers whose size comes with the device mode when the job is fitted onto them.
constexpr SHORT kFitSizedPapers[] = {PAPER_ID_CUSTOM_FEED, PAPER_ID_CUSTOM_ENVELOPE, PAPER_ID_SIZED_CUSTOM1, PAPER_ID_SIZED_CUSTOM2, PAPER_ID_SIZED_CUSTOM3, PAPER_ID_SIZED_CUSTOM4};


// Row type-word bits as the paper geometry keeps them.
constexpr SHORT kGeometrySizeFromDevmode = 0x1;
constexpr SHORT kGeometryEnvelope = 0x2;

// The order code of the other orientation, by the code in force.
DWORD OtherOrientationOrder(DWORD code) {
  switch (code) {
    case 1: return 8;
    case 2: return 16;
    case 4: return 2;
    case 8: return 64;
    default: return 0;
  }
}

bool IsFitSizedPaper(LONG paperId) {
  for (SHORT id : kFitSizedPapers) {
    if (paperId == id) return true;
  }
  return false;
}

void SwapShorts(SHORT& a, SHORT& b) {
  SHORT t = a;
  a = b;
  b = t;
}

// One printable group of a paper row as the device record keeps it: extents, margins and the
// five further values of the row.
PaperGeometryBlock BlockFromGroup(const PaperGroup& group) {
  PaperGeometryBlock block;
  block.printableWidth = group.printableWidth;
  block.printableHeight = group.printableLength;
  block.marginLeft = group.marginX;
  block.marginTop = group.marginY;
  static_assert(sizeof(block.further) == sizeof(group.dataLength) + sizeof(group.data));
  CopyMemory(block.further, &group.dataLength, sizeof(block.further));
  return block;
}

// Poster tiling of the page set-up: the poster size and the printable extents the sheet takes.
struct PosterExtents {
  LONG width;      // poster, 1/300 inch
  LONG height;
  LONG printable1; // printable extents of the sheet, 1/300 inch
  LONG printable2;
};

PosterExtents ComputePosterExtents(const RenderDevice* device, const AllPaperEntry& paper, LONG overlap) {
  const DEVMODEW& pub = device->devmode.Public;
  const PrivateDevmode& priv = device->devmode.Private;
  const LONG pw = paper.portrait.printableWidth;
  const LONG ph = paper.portrait.printableLength;
  const LONG lw = paper.landscape.printableWidth;
  const LONG lh = paper.landscape.printableLength;
  const bool portrait = pub.dmOrientation == DMORIENT_PORTRAIT;
  const LONG d = overlap;
  PosterExtents e;
  switch (priv.PosterSheets) {
    case -1: {
      const bool portraitTiles = (priv.PosterFlags & kPosterPortrait) != 0;
      const LONG u = portraitTiles ? pw : ph;
      const LONG v = portraitTiles ? ph : pw;
      e.width = priv.PosterColumns * u - (priv.PosterColumns - 1) * d;
      e.height = priv.PosterRows * v - (priv.PosterRows - 1) * d;
      e.printable1 = portrait ? e.width : e.height;
      e.printable2 = portrait ? e.height : e.width;
      break;
    }
    case 2:
      if (portrait) {
        e.width = ph;
        e.height = 2 * pw - d;
      } else {
        e.width = 2 * lw - d;
        e.height = lh;
      }
      e.printable1 = ph;
      e.printable2 = 2 * pw - d;
      break;
    case 4:
    case 9: {
      const LONG k = priv.PosterSheets == 4 ? 2 : 3;
      if (portrait) {
        e.width = k * pw - (k - 1) * d;
        e.height = k * ph - (k - 1) * d;
      } else {
        e.width = k * lh - (k - 1) * d;
        e.height = k * lw - (k - 1) * d;
      }
      e.printable1 = k * pw - (k - 1) * d;
      e.printable2 = k * ph - (k - 1) * d;
      break;
    }
    default:
      e.width = portrait ? pw : lh;
      e.height = portrait ? ph : lw;
      e.printable1 = pw;
      e.printable2 = ph;
      break;
  }
  return e;
}

}  // namespace

void SetLongPaperGeometry(RenderDevice* device, AllPaperEntry* geometry, PrintableSizeMm* size) {
  const DEVMODEW& pub = device->devmode.Public;
  const SHORT rowWidth = geometry->portrait.printableWidth;
  const SHORT rowLength = geometry->portrait.printableLength;
  const LONG width = static_cast<LONG>(pub.dmPaperWidth) * 300 / 254;
  const LONG length = static_cast<LONG>(pub.dmPaperLength) * 300 / 254;
  geometry->width = static_cast<SHORT>(width);
  geometry->length = static_cast<SHORT>(length);
  geometry->portrait.printableWidth = static_cast<SHORT>(width - 2 * geometry->portrait.marginX);
  geometry->portrait.printableLength = static_cast<SHORT>(length - 2 * geometry->portrait.marginY);
  geometry->landscape = geometry->portrait;
  size->width = static_cast<LONG>(geometry->portrait.printableWidth) * 254 / 30;
  size->height = static_cast<LONG>(geometry->portrait.printableLength) * 254 / 30;
  device->longPaperAdjust[0] = rowWidth - geometry->portrait.printableWidth;
  device->longPaperAdjust[1] = rowLength - geometry->portrait.printableLength;
}

void SetCustomPaperGeometry(RenderDevice* device, AllPaperEntry* geometry, PrintableSizeMm* size) {
  if (device->modelInfo != nullptr && (device->modelInfo->Flags & MODEL_FLAG_ENV_MODE) != 0) {
    device->envelopeLandscape =
        device->devmode.Public.dmPaperLength < device->devmode.Public.dmPaperWidth ? 1 : 0;
  }
  SetLongPaperGeometry(device, geometry, size);
}

void SetupNupOrder(RenderDevice* device) {
  if (IsBookletLayout(device) || (device->nupFlags & kNupInForce) == 0) return;
  DEVMODEW& pub = device->devmode.Public;
  PrivateDevmode& priv = device->devmode.Private;
  DWORD p = priv.NupOrder & 0xFFFF;
  DWORD q = priv.NupOrder >> 16;
  // Two cells have only two orders: a landscape order of one row becomes the one of one column.
  if (priv.NupColumns * priv.NupRows == 2) {
    if (q == 1) q = 2;
    else if (q == 4) q = 8;
  }
  if (pub.dmOrientation == DMORIENT_PORTRAIT) {
    device->nupOrderCode = static_cast<LONG>(p);
    device->nupOrderSource = 1;
    q = OtherOrientationOrder(p);
  } else {
    device->nupOrderCode = static_cast<LONG>(q);
    device->nupOrderSource = 2;
    p = OtherOrientationOrder(q);
  }
  const bool crossCode = device->nupOrderCode == 2 || device->nupOrderCode == 4;
  if (device->pageRotated) {
    priv.PortDirect = static_cast<SHORT>(crossCode ? 1 - priv.LandDirect : priv.LandDirect);
  } else {
    priv.LandDirect = static_cast<SHORT>(crossCode ? priv.PortDirect : 1 - priv.PortDirect);
  }
  priv.NupOrder = q * 65536 + p;
}

void SwapPageAxes(RenderDevice* device) {
  DEVMODEW& pub = device->devmode.Public;
  PaperGeometry& paper = device->paperGeometry;
  // An envelope printed upright goes through the raster path fed the other way: the bands go out
  // in reverse order in both directions.
  if (!IsVectorMode(device) && (paper.flags & kGeometryEnvelope) != 0 && device->pageRotated == 0) {
    device->devmode.Private.RenderFlags ^= kRenderBottomUp | kRenderRightToLeft;
  }
  const PaperGeometryBlock portrait = paper.portrait;
  if (device->pageRotated) paper.portrait = paper.landscape;
  if ((pub.dmFields & DM_ORIENTATION) != 0) {
    if (pub.dmOrientation == DMORIENT_LANDSCAPE) {
      SwapShorts(paper.width, paper.length);
      SwapShorts(pub.dmPaperWidth, pub.dmPaperLength);
      LONG t = device->printableSizeMm.width;
      device->printableSizeMm.width = device->printableSizeMm.height;
      device->printableSizeMm.height = t;
    } else {
      paper.landscape = portrait;
    }
  }
}

BOOL ComputePageGeometry(RenderDevice* device) {
  if (device == nullptr || device->modelInfo == nullptr) return FALSE;
  DEVMODEW& pub = device->devmode.Public;
  PrivateDevmode& priv = device->devmode.Private;
  const ModelInfo* info = device->modelInfo;
  LPCWSTR model = info->ModelName;

  // Envelope modes start upright.
  if ((info->Flags & MODEL_FLAG_ENV_MODE) != 0) device->envelopeLandscape = 0;

  // The paper printed on: the fit-to-page paper, or the document's own.
  const bool fit = (priv.FitFlags & kFitToPage) != 0;
  const LONG output = fit ? priv.FitOutputPaper : pub.dmPaperSize;
  if (fit && IsFitSizedPaper(output)) {
    pub.dmPaperWidth = priv.FitOutputWidth;
    pub.dmPaperLength = priv.FitOutputLength;
  }

  // Its row.
  AllPaperEntry out;
  PrintableSizeMm outSize;
  if (!GetPaperMetrics(model, info, static_cast<SHORT>(output), &out, &outSize)) return FALSE;
  if (output == PAPER_ID_LONG) {
    SetLongPaperGeometry(device, &out, &outSize);
    device->longPaperStacking = 1;
  }
  if ((out.typeWord & kGeometrySizeFromDevmode) != 0) SetCustomPaperGeometry(device, &out, &outSize);

  // Poster tiling; without it the sheet is the paper's printable area.
  LONG extent1 = out.portrait.printableWidth;
  LONG extent2 = out.portrait.printableLength;
  if (IsPosterLayout(device)) {
    LONG overlap = 1;
    if ((priv.PosterFlags & kPosterOverlap) != 0) overlap = priv.OverlapWidth * 300 / 254;
    if (overlap < 1) overlap = 1;
    device->posterGeometry[2] = DotsFrom300(device, overlap);
    const PosterExtents e = ComputePosterExtents(device, out, overlap);
    device->posterGeometry[0] = DotsFrom300(device, e.width);
    device->posterGeometry[1] = DotsFrom300(device, e.height);
    extent1 = e.printable1;
    extent2 = e.printable2;
  }

  // The document's paper: the page GDI draws.
  AllPaperEntry page;
  if (!GetPaperMetrics(model, info, static_cast<SHORT>(pub.dmPaperSize), &page, &device->printableSizeMm))
    return FALSE;
  if (output == PAPER_ID_LONG) {
    SetLongPaperGeometry(device, &page, &device->printableSizeMm);
    device->longPaperStacking = 1;
  }
  if ((page.typeWord & kGeometrySizeFromDevmode) != 0)
    SetCustomPaperGeometry(device, &page, &device->printableSizeMm);

  // From here on the device prints on the output paper.
  pub.dmPaperSize = static_cast<SHORT>(output);
  device->pageRotated =
      ((pub.dmFields & DM_ORIENTATION) != 0 && pub.dmOrientation == DMORIENT_LANDSCAPE) ? 1 : 0;

  // Poster direction, or the N-up grid (whose cells turn the page when they are not square).
  if (IsPosterLayout(device)) {
    const bool portraitTiles = (priv.PosterFlags & kPosterPortrait) != 0;
    if (priv.PosterSheets == 2 ||
        (priv.PosterSheets == -1 && ((pub.dmOrientation == DMORIENT_PORTRAIT && !portraitTiles) ||
                                     (pub.dmOrientation == DMORIENT_LANDSCAPE && portraitTiles))))
      device->posterFlags |= 0x1;
  } else if (priv.NupColumns != 1 || priv.NupRows != 1) {
    device->nupFlags = priv.NupColumns != priv.NupRows ? (kNupInForce | kNupUnevenGrid) : kNupInForce;
  }
  if ((device->nupFlags & kNupUnevenGrid) != 0) device->pageRotated ^= 1;

  // The N-up order code and its page directions.
  SetupNupOrder(device);

  // Offsets of the printable area on the paper, in dots.
  const ULONGLONG offsets = GetPaperOffsets(model, pub.dmOrientation, pub.dmPaperSize);
  device->printOffsetX = static_cast<LONG>(static_cast<LONGLONG>(PaperOffsetX(offsets)) * pub.dmYResolution / 300);
  device->printOffsetY = static_cast<LONG>(static_cast<LONGLONG>(PaperOffsetY(offsets)) * pub.dmYResolution / 300);

  // The page's geometry; its landscape group is the portrait group turned.
  PaperGeometry& geometry = device->paperGeometry;
  geometry.paperId = page.paperId;
  geometry.secondId = page.shortNameId;
  geometry.flags = page.typeWord;
  geometry.width = page.width;
  geometry.length = page.length;
  geometry.portrait = BlockFromGroup(page.portrait);
  geometry.landscape = BlockFromGroup(page.landscape);
  geometry.landscape.printableWidth = page.portrait.printableLength;
  geometry.landscape.printableHeight = page.portrait.printableWidth;
  geometry.landscape.marginLeft = page.portrait.marginY;
  geometry.landscape.marginTop = page.portrait.marginX;

  // The printable area of the sheet in dots.
  device->printableWidth = DotsFrom300(device, extent1);
  device->printableHeight = DotsFrom300(device, extent2);

  // The geometry turned for the page's orientation on the device.
  SwapPageAxes(device);
  return TRUE;
}
