// GDIINFO and DEVINFO of a render device (see device_caps.h).
#include "device/device_caps.h"

#include "device/binding_state.h"
#include "device/page_geometry.h"
#include "device/pending_workers.h"
#include "device/render_layout.h"
#include "model/text_routines.h"

namespace {

// The device's colours for GDI's colour management: chromaticities and gamma times 10000.
const COLORINFO kDeviceColors = {
    {6380, 3350, 0},  // red
    {2345, 6075, 0},  // green
    {1410, 932, 0},   // blue
    {2000, 2450, 0},  // cyan
    {5210, 2100, 0},  // magenta
    {4750, 5100, 0},  // yellow
    {3127, 3290, 0},  // alignment white
    12500, 12500, 12500,  // red, green and blue gamma
    585, 120,         // magenta and yellow in the cyan dye
    0, 0,             // cyan and yellow in the magenta dye
    0, 10000,         // cyan and magenta in the yellow dye
};

// Text capabilities of the vector device: the engine may leave character output, rotation in any
// direction, scaling and clipping to the device's fonts.
constexpr ULONG kVectorTextCaps = 0x1817;
// Graphics capabilities. The vector device draws Beziers, wide lines, both fill modes, halftones
// and opaque rectangles itself, at screen precision; 0x2000 asks GDI not to journal (EMF spool)
// the job where the layout allows direct output.
constexpr FLONG kVectorGraphicsCaps = 0x2000011F;
constexpr FLONG kVectorGraphicsCapsDirect = 0x2000211F;
constexpr FLONG kDontJournal = 0x2000;
constexpr FLONG kRasterGraphicsCaps = 0x200430;

// Pitch-and-family bytes of the default fonts.
constexpr BYTE kFixedRoman = 0x31;     // fixed pitch, roman family
constexpr BYTE kVariableSwiss = 0x22;  // variable pitch, swiss family

// The font character set of a code page, for the default device font.
BYTE CharsetOfCodePage(UINT codePage) {
  struct Pair {
    UINT codePage;
    BYTE charset;
  };
  static const Pair kCharsets[] = {
      {1252, ANSI_CHARSET},        {932, SHIFTJIS_CHARSET},     {936, GB2312_CHARSET},
      {949, HANGEUL_CHARSET},      {950, CHINESEBIG5_CHARSET},  {1250, 238},  // east Europe
      {1251, 204},  // Cyrillic
      {1253, 161},  // Greek
      {1254, 162},  // Turkish
      {1255, 177},  // Hebrew
      {1256, 178},  // Arabic
      {1257, 186},  // Baltic
      {874, 222},   // Thai
  };
  for (const Pair& pair : kCharsets) {
    if (pair.codePage == codePage) return pair.charset;
  }
  return ANSI_CHARSET;
}

LONG MulDivTrunc(LONG a, LONG b, LONG c) {
  if (c == 0) return 0;
  return static_cast<LONG>(static_cast<LONGLONG>(a) * b / c);
}

void CopyFace(WCHAR* face, LPCWSTR name) { CopyBoundedText(face, LF_FACESIZE, name, LF_FACESIZE, FALSE); }

// The default device font named by the printer data (DefaultFont), in the default character set.
void ApplyPrinterDefaultFont(const RenderDevice* device, LOGFONTW* font) {
  font->lfCharSet = DEFAULT_CHARSET;
  WCHAR face[kDefaultFontFaceCch];
  CopyBoundedText(face, kDefaultFontFaceCch, device->defaultFontFace, kDefaultFontFaceCch, FALSE);
  CopyFace(font->lfFaceName, face);
}

BOOL CreateDevicePalette(RenderDevice* device) {
  if (device->palette != NULL) {
    EngDeletePalette(device->palette);
    device->palette = NULL;
  }
  device->palette = EngCreatePalette(PAL_RGB, 0, NULL, 0, 0, 0);
  return device->palette != NULL;
}

// The device-mode scale in percent; a scale of 0 would divide by zero and counts as 100.
LONG DeviceScale(const RenderDevice* device) {
  LONG scale = device->devmode.Public.dmScale;
  return scale > 0 ? scale : 100;
}

LONG BoundedMin(LONG a, LONG b) { return a < b ? a : b; }

}  // namespace

void FillGdiInfo(RenderDevice* device, GDIINFO* g, BOOL fitByZoom) {
  const PrivateDevmode& priv = device->devmode.Private;
  const PaperGeometry& paper = device->paperGeometry;
  const LONG scale = DeviceScale(device);
  const LONG resolution = device->resolution;

  // Identity and the page in millimetres.
  g->ulVersion = 0x500;
  g->ulTechnology = DT_RASPRINTER;
  g->ulHorzSize = static_cast<ULONG>(device->printableSizeMm.width / scale);
  g->ulVertSize = static_cast<ULONG>(device->printableSizeMm.height / scale);

  // The document's printable page in dots, and in 1/300 inch.
  const LONG W = DotsFrom300(device, paper.landscape.printableWidth);
  const LONG H = DotsFrom300(device, paper.landscape.printableHeight);
  const LONG W300 = paper.landscape.printableWidth;
  const LONG H300 = paper.landscape.printableHeight;

  // The page GDI draws.
  LONG w;
  LONG h;
  if (fitByZoom) {
    device->pageWidth = W;
    device->pageHeight = H;
    w = W;
    h = H;
  } else if (HasNup(device)) {
    // Cells are separated by a gap of 8/300 inch, except in booklets, whose halves touch.
    const LONG t = IsBookletLayout(device) ? 0 : resolution * 8 / 300;
    const LONG columns = priv.NupColumns > 0 ? priv.NupColumns : 1;
    const LONG rows = priv.NupRows > 0 ? priv.NupRows : 1;
    if (device->pageRotated) {
      device->pageWidth = (device->printableHeight - t) / rows;
      device->pageHeight = (device->printableWidth - t) / columns;
    } else {
      device->pageWidth = (device->printableWidth - t) / columns;
      device->pageHeight = (device->printableHeight - t) / rows;
    }
    // The cell keeps the proportion of the document's page.
    const bool byHeight = W300 > 0 && H300 > 0 &&
                          static_cast<LONGLONG>(device->pageWidth) * 100 / W300 >
                              static_cast<LONGLONG>(device->pageHeight) * 100 / H300;
    if (W300 <= 0 || H300 <= 0) {
      w = device->pageWidth;
      h = device->pageHeight;
    } else if (byHeight) {
      w = MulDivTrunc(W300, device->pageHeight, H300);
      h = device->pageHeight;
    } else {
      w = device->pageWidth;
      h = MulDivTrunc(H300, device->pageWidth, W300);
    }
    if (IsBookletLayout(device) && (priv.BookletFlags & kBookletScaledSize) != 0 && W300 > 0 && H300 > 0) {
      // The booklet page is reduced to the cell: so are its millimetres.
      const LONG numerator = byHeight ? device->pageHeight * 300 : device->pageWidth * 300;
      const LONG denominator = (byHeight ? H300 : W300) * resolution;
      g->ulHorzSize = static_cast<ULONG>(MulDivTrunc(static_cast<LONG>(g->ulHorzSize), numerator, denominator));
      g->ulVertSize = static_cast<ULONG>(MulDivTrunc(static_cast<LONG>(g->ulVertSize), numerator, denominator));
    }
    if (IsBookletLayout(device) && w > W) {
      // A cell wider than the page itself: GDI draws the page at its own size, and the
      // millimetres are those of that page.
      w = W;
      h = H;
      if (resolution > 0) {
        g->ulHorzSize = static_cast<ULONG>(MulDivTrunc(W, 254, resolution * 10));
        g->ulVertSize = static_cast<ULONG>(MulDivTrunc(H, 254, resolution * 10));
      }
    }
  } else {
    // The printable extents in the device's axis order.
    const LONG a = device->pageRotated ? device->printableHeight : device->printableWidth;
    const LONG b = device->pageRotated ? device->printableWidth : device->printableHeight;
    if (IsPosterLayout(device)) {
      device->pageWidth = a;
      device->pageHeight = b;
    } else {
      // The largest page of the paper's proportion that fits.
      const LONG P = paper.portrait.printableWidth;
      const LONG Q = paper.portrait.printableHeight;
      if (P <= 0 || Q <= 0) {
        device->pageWidth = a;
        device->pageHeight = b;
      } else if (static_cast<LONGLONG>(a) * 100 / P < static_cast<LONGLONG>(b) * 100 / Q) {
        device->pageWidth = a;
        device->pageHeight = MulDivTrunc(Q, a, P);
      } else {
        device->pageHeight = b;
        device->pageWidth = MulDivTrunc(P, b, Q);
      }
      device->pageWidth = BoundedMin(device->pageWidth, a);
      device->pageHeight = BoundedMin(device->pageHeight, b);
    }
    w = device->pageWidth;
    h = device->pageHeight;
  }

  // Pixels, colours and aspect.
  g->ulHorzRes = static_cast<ULONG>(w);
  g->ulVertRes = static_cast<ULONG>(h);
  g->cBitsPixel = 24;
  g->cPlanes = 1;
  g->ulNumColors = 8;
  g->flRaster = 0;
  g->ulDACRed = 0;
  g->ulDACGreen = 0;
  g->ulDACBlue = 0;
  g->ulAspectX = 500;
  g->ulAspectY = 500;
  g->ulAspectXY = 707;
  g->xStyleStep = 1;
  g->yStyleStep = 1;
  g->denStyleStep = resolution / 25;

  // The unprintable margin and the whole paper, at the scale of the page's height.
  g->ptlPhysOffset.x = MulDivTrunc(paper.portrait.marginLeft, static_cast<LONG>(g->ulVertRes), H300);
  g->ptlPhysOffset.y = MulDivTrunc(paper.portrait.marginTop, static_cast<LONG>(g->ulVertRes), H300);
  g->szlPhysSize.cx = MulDivTrunc(paper.width, static_cast<LONG>(g->ulVertRes), H300);
  g->szlPhysSize.cy = MulDivTrunc(paper.length, static_cast<LONG>(g->ulVertRes), H300);

  // Logical inch.
  const LONG widthMm = device->printableSizeMm.width;
  const LONGLONG logPixels =
      widthMm != 0 ? static_cast<LONGLONG>(scale) * g->ulHorzRes * 254 / widthMm / 10 : 0;
  g->ulLogPixelsX = static_cast<ULONG>(logPixels);
  g->ulLogPixelsY = static_cast<ULONG>(logPixels);

  // Device colours; no dots per inch for the halftone.
  g->ciDevice = kDeviceColors;
  g->ulDevicePelsDPI = 0;
}

LONG ComputeZoom(RenderDevice* device, GDIINFO* gZoom, GDIINFO* gPlain, LONG printableHeight) {
  const PrivateDevmode& priv = device->devmode.Private;
  FillGdiInfo(device, gZoom, (priv.DetailFlags & kDetailPageZoom) != 0);
  FillGdiInfo(device, gPlain, FALSE);
  LONG zoom = 1000;
  if (gZoom->ulHorzRes != 0 && gZoom->ulVertRes != 0) {
    const LONG zx = static_cast<LONG>(static_cast<ULONGLONG>(gPlain->ulHorzRes) * 1000 / gZoom->ulHorzRes);
    const LONG zy = static_cast<LONG>(static_cast<ULONGLONG>(gPlain->ulVertRes) * 1000 / gZoom->ulVertRes);
    zoom = zx < zy ? zx : zy;
  }
  device->zoom = static_cast<SHORT>(zoom);
  if (!IsBookletLayout(device)) return 0;
  const bool twoUpHalves = (priv.BookletFlags & kBookletTwoPerHalf) != 0;
  const DWORD orientation = device->devmode.Public.dmOrientation;
  const LONG e = ((orientation == DMORIENT_PORTRAIT && twoUpHalves) || (orientation == DMORIENT_LANDSCAPE && !twoUpHalves))
                     ? static_cast<LONG>(gPlain->ulVertRes)
                     : static_cast<LONG>(gPlain->ulHorzRes);
  return (printableHeight - 2 * e) / 2;
}

BOOL FillVectorGdiInfo(RenderDevice* device, ULONG cjSize, GDIINFO* callerInfo) {
  if (device == nullptr || callerInfo == nullptr) return FALSE;
  const PrivateDevmode& priv = device->devmode.Private;
  const ULONG bytes = cjSize < kGdiInfoBytes ? cjSize : kGdiInfoBytes;

  // The caller's GDIINFO with the vector renderer's text and halftone capabilities.
  GDIINFO g;
  ZeroMemory(&g, sizeof(g));
  CopyMemory(&g, callerInfo, bytes);
  g.flTextCaps = kVectorTextCaps;
  g.ulPrimaryOrder = PRIMARY_ORDER_ABC;
  g.ulHTPatternSize = HT_PATSIZE_6x6_M;
  g.ulHTOutputFormat = HT_FORMAT_24BPP;
  g.flHTFlags = HT_FLAG_HAS_BLACK_DYE;

  // The zoom and the binding gutter. The scale the renderer took over from dmScale at creation applies on top of the fit.
  const LONG scaleZoom = device->zoom > 0 ? device->zoom : 1000;
  device->printableHeightRaw = device->printableHeight;
  device->printableWidthRaw = device->printableWidth;
  const LONG a = device->printableHeight;
  GDIINFO g2;
  ZeroMemory(&g2, sizeof(g2));
  LONG c = ComputeZoom(device, &g, &g2, a);
  device->gutter = ComputeBindingState(device);
  const LONG gutter = device->gutter;

  // Free length along the binding axis: the printable extent less what the page takes of it.
  const bool widthAxis = (priv.BindingEdge & kBindingAlongWidth) != 0;
  const bool bindingOn = (priv.BindingEdge & kBindingOn) != 0;
  LONG h;
  if (HasNup(device)) {
    // The sheet's cells along the axis, in the device's axis order.
    const LONG columns = priv.NupColumns > 0 ? priv.NupColumns : 1;
    const LONG rows = priv.NupRows > 0 ? priv.NupRows : 1;
    if (widthAxis)
      h = device->printableWidth - (device->pageRotated ? device->pageHeight * columns : device->pageWidth * columns);
    else
      h = device->printableHeight - (device->pageRotated ? device->pageWidth * rows : device->pageHeight * rows);
  } else if (widthAxis) {
    h = device->printableWidth - static_cast<LONG>(device->pageRotated ? g2.ulVertRes : g2.ulHorzRes);
  } else {
    h = device->printableHeight - static_cast<LONG>(device->pageRotated ? g2.ulHorzRes : g2.ulVertRes);
  }
  if (h < 0) h = 0;

  // Make room for the binding gutter when the page leaves too little.
  if (gutter > 2 * c || (!IsBookletLayout(device) && bindingOn && h < gutter)) {
    const LONG m = IsBookletLayout(device) ? gutter - 2 * c : gutter;
    if (m < h) h = m;
    LONG& along = widthAxis ? device->printableWidth : device->printableHeight;
    LONG& across = widthAxis ? device->printableHeight : device->printableWidth;
    const LONG o = along;
    LONG reduced;
    if (HasNup(device))
      reduced = o - m;
    else
      reduced = o - h != 0 ? MulDivTrunc(o - m, o, o - h) : o - m;
    if (o != 0) across = MulDivTrunc(across, reduced, o);
    along = reduced;
    c = ComputeZoom(device, &g, &g2, a);
  }
  if (scaleZoom != 1000) device->zoom = static_cast<SHORT>(device->zoom * scaleZoom / 1000);

  // Booklet halves.
  if (IsBookletLayout(device)) {
    if (gutter <= c) {
      device->bookletOffsetB = a / 2 + c / 2;
      device->bookletOffsetA = c / 2;
    } else {
      device->bookletOffsetB = a / 2 + gutter / 2;
      device->bookletOffsetA = c - gutter / 2;
    }
  }

  // The logical page without zoom.
  device->logicalPageWidth = static_cast<LONG>(g2.ulHorzRes);
  device->logicalPageHeight = static_cast<LONG>(g2.ulVertRes);
  if (device->envModeFlag) {
    device->physicalOffset = g2.ptlPhysOffset;
  } else {
    device->physicalOffset.x = 0;
    device->physicalOffset.y = 0;
  }

  // Centre the page across the binding axis.
  device->centringOffset = 0;
  if (IsBookletLayout(device) || (bindingOn && gutter != 0)) {
    LONG u;
    if (widthAxis) {
      u = HasNup(device) ? device->printableHeight
                         : static_cast<LONG>(device->pageRotated ? g2.ulHorzRes : g2.ulVertRes);
      device->centringOffset = (device->printableHeightRaw - u) / 2;
    } else {
      u = HasNup(device) ? device->printableWidth
                         : static_cast<LONG>(device->pageRotated ? g2.ulVertRes : g2.ulHorzRes);
      device->centringOffset = (device->printableWidthRaw - u) / 2;
    }
  }

  // The sheet side.
  const LONG columns = priv.NupColumns;
  const LONG rows = priv.NupRows;
  if (device->pageRotated) {
    device->sheetWidth = device->pageWidth * rows;
    device->sheetHeight = device->pageHeight * columns;
    device->unrotatedPageSize[0] = device->printableHeightRaw;
    device->unrotatedPageSize[1] = device->printableWidthRaw;
  } else {
    device->sheetWidth = device->pageWidth * columns;
    device->sheetHeight = device->pageHeight * rows;
    device->unrotatedPageSize[0] = device->printableWidthRaw;
    device->unrotatedPageSize[1] = device->printableHeightRaw;
  }

  // Back to the caller, as many bytes as it gave.
  CopyMemory(callerInfo, &g, bytes);
  return TRUE;
}

BOOL FillRasterGdiInfo(RenderDevice* device, ULONG cjSize, GDIINFO* callerInfo) {
  if (device == nullptr || callerInfo == nullptr) return FALSE;
  const ULONG bytes = cjSize < kGdiInfoBytes ? cjSize : kGdiInfoBytes;
  GDIINFO g;
  ZeroMemory(&g, sizeof(g));
  CopyMemory(&g, callerInfo, bytes);
  if (IsPosterLayout(device)) {
    // A poster tile shows the document's page zoomed onto the poster: GDI draws the page at the
    // size the vector route gives it, and the zoom that takes it onto the poster is the vector
    // route's too, so that both routes put the same picture on each tile.
    GDIINFO plain;
    ZeroMemory(&plain, sizeof(plain));
    CopyMemory(&plain, callerInfo, bytes);
    ComputeZoom(device, &g, &plain, device->printableHeight);
  } else {
    FillGdiInfo(device, &g, FALSE);
  }
  // The halftone cell GDI uses matches the dither cell of the device.
  switch (device->ditherWidth) {
    case 8: g.ulHTPatternSize = HT_PATSIZE_8x8_M; break;
    case 12: g.ulHTPatternSize = HT_PATSIZE_12x12_M; break;
    case 16: g.ulHTPatternSize = HT_PATSIZE_16x16_M; break;
    case 24:
    case 32: g.ulHTPatternSize = HT_PATSIZE_USER; break;
    default: g.ulHTPatternSize = HT_PATSIZE_SUPERCELL_M; break;
  }
  g.ulHTOutputFormat = HT_FORMAT_24BPP;
  g.flHTFlags = 0;
  g.ulPrimaryOrder = PRIMARY_ORDER_CBA;
  CopyMemory(callerInfo, &g, bytes);
  return TRUE;
}

BOOL FillVectorDevInfo(RenderDevice* device, ULONG cjSize, DEVINFO* callerInfo) {
  if (device == nullptr || callerInfo == nullptr) return FALSE;
  const PrivateDevmode& priv = device->devmode.Private;
  const ULONG bytes = cjSize < kDevInfoBytes ? cjSize : kDevInfoBytes;
  DEVINFO d;
  ZeroMemory(&d, sizeof(d));

  // Direct output unless the layout or a feature needs the spooled metafile.
  d.flGraphicsCaps = kVectorGraphicsCaps;
  if (!IsBookletLayout(device) && !IsPosterLayout(device) && (priv.LongPaperFlags & kLongPaperSelected) == 0 &&
      priv.ReducedCaps == 0 && (priv.WatermarkFlags & kWatermarkOn) == 0 && priv.ManualDuplex == 0 &&
      (priv.DetailFlags & kDetailEmfSpool) == 0)
    d.flGraphicsCaps = kVectorGraphicsCapsDirect;
  if (IsBookletLayout(device) && priv.BookletCapsFlag != 0) d.flGraphicsCaps |= kDontJournal;

  // Default fonts of a printer with resident fonts: 10 points.
  const DWORD residentFonts = device->mainFontCount;
  if (residentFonts != 0) {
    LOGFONTW& font = d.lfDefaultFont;
    font.lfHeight = -((10 * device->resolution + 36) / 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = CharsetOfCodePage(GetACP());
    font.lfPitchAndFamily = kFixedRoman;
    d.lfAnsiVarFont = font;
    CopyFace(d.lfAnsiVarFont.lfFaceName, TEXT("Helvetica"));
    d.lfAnsiVarFont.lfCharSet = ANSI_CHARSET;
    d.lfAnsiVarFont.lfPitchAndFamily = kVariableSwiss;
    d.lfAnsiFixFont = font;
    CopyFace(d.lfAnsiFixFont.lfFaceName, TEXT("Courier"));
    d.lfAnsiFixFont.lfCharSet = ANSI_CHARSET;
    d.lfAnsiFixFont.lfPitchAndFamily = kFixedRoman;
  }
  // The default font the printer data names, whatever the printer has.
  ApplyPrinterDefaultFont(device, &d.lfDefaultFont);

  // Fonts GDI may enumerate: those that do not stand for Windows TrueType fonts.
  const DWORD standIns = CountTrueTypeStandInFonts(device);
  d.cFonts = residentFonts > standIns ? residentFonts - standIns : 0;

  // The device palette, with 24-bit dithering done by the device.
  if (!CreateDevicePalette(device)) return FALSE;
  d.iDitherFormat = BMF_24BPP;
  d.cxDither = 0;
  d.cyDither = 0;
  d.hpalDefault = device->palette;

  // Back to the caller, as many bytes as it gave.
  CopyMemory(callerInfo, &d, bytes);
  return TRUE;
}

BOOL FillRasterDevInfo(RenderDevice* device, ULONG cjSize, DEVINFO* callerInfo) {
  if (device == nullptr || callerInfo == nullptr) return FALSE;
  const ULONG bytes = cjSize < kDevInfoBytes ? cjSize : kDevInfoBytes;
  DEVINFO d;
  ZeroMemory(&d, sizeof(d));
  d.flGraphicsCaps = kRasterGraphicsCaps;
  if (device->defaultFontFace[0] != 0) ApplyPrinterDefaultFont(device, &d.lfDefaultFont);
  if (!CreateDevicePalette(device)) return FALSE;
  d.iDitherFormat = BMF_24BPP;
  d.cxDither = static_cast<USHORT>(device->ditherWidth);
  d.cyDither = static_cast<USHORT>(device->ditherHeight);
  d.hpalDefault = device->palette;
  CopyMemory(callerInfo, &d, bytes);
  return TRUE;
}
