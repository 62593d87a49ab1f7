// The DDI entry points and the table of them (see ddi_entries.h). Each entry here does only what
// belongs to the shell: its guard, the choice of worker by render mode, and the cases it answers
// itself (a surface that is not the driver's in vector mode, a fill GDI must break down). The
// workers live with their own code.
#include "ddi/ddi_entries.h"

#include "ddi/exception_report.h"
#include "device/pdev_lifecycle.h"
#include "device/render_layout.h"
#include "job/band_pipeline.h"
#include "job/job_control.h"
#include "job/job_data_escape.h"
#include "job/pdev_reset.h"
#include "raster/blit_clip.h"
#include "raster/render_brush.h"
#include "raster/tiled_stretch.h"
#include "record/render_device.h"
#include "text/device_font_queries.h"
#include "text/text_output.h"
#include "vector/blit_dispatch.h"
#include "vector/vector_blits.h"
#include "vector/vector_paths.h"

namespace {

// The event category of an entry: its DDI index plus 1.
constexpr WORD CategoryOf(ULONG index) { return static_cast<WORD>(index + 1); }

RenderDevice* AsDevice(DHPDEV dhpdev) { return reinterpret_cast<RenderDevice*>(dhpdev); }

// The device a surface belongs to: GDI associates every surface of ours with the device, and the
// raster bitmap carries it too.
RenderDevice* DeviceOfSurface(const SURFOBJ* pso) { return reinterpret_cast<RenderDevice*>(pso->dhpdev); }

// In vector mode a surface without a device handle is not the driver's own: the page and job
// entries leave it alone.
bool IsForeignVectorSurface(const SURFOBJ* pso, const RenderDevice* device) {
  return IsVectorMode(device) && pso->dhsurf == NULL;
}

// The copy and stretch entries on the device surface: the blit's clip is scaled to the page around
// the worker and restored after it. A blit of which nothing is visible is TRUE while a print-position
// shift is in force (the user moved it off the page) and FALSE otherwise.
template <class Worker>
BOOL WithScaledClip(RenderDevice* device, RECTL* destination, CLIPOBJ* clip, Worker worker) {
  if (!IsValidRenderDevice(device) || destination == nullptr) return FALSE;
  RECTL saved = {0, 0, 0, 0};
  CLIPOBJ* scaled = CreateScaledClip(device, destination, clip, nullptr, &saved);
  if (scaled == nullptr) return HasPrintShift(device) ? TRUE : FALSE;
  const BOOL result = worker(scaled);
  CreateScaledClip(device, destination, clip, scaled, &saved);
  return result;
}



}  // namespace

// ---- device life cycle ----

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                              LPWSTR pwszDeviceName, HANDLE hDriver) {
  return RunGuarded<DHPDEV>(CategoryOf(INDEX_DrvEnablePDEV), kGuardEnablePdev, NULL, [&]() -> DHPDEV {
    return reinterpret_cast<DHPDEV>(CreatePdev(pdm, cPat, phsurfPatterns, cjCaps,
                                               reinterpret_cast<GDIINFO*>(pdevcaps), cjDevInfo, pdi, hdev,
                                               pwszDeviceName, hDriver));
  });
}

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvResetPDEV), kGuardResetPdev, FALSE, [&]() -> BOOL {
    RenderDevice* oldDevice = AsDevice(dhpdevOld);
    RenderDevice* newDevice = AsDevice(dhpdevNew);
    if (!IsValidRenderDevice(oldDevice)) return FALSE;
    return IsVectorMode(oldDevice) ? VectorResetPDEV(oldDevice, newDevice) : RasterResetPDEV(oldDevice, newDevice);
  });
}

VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) { CompletePdev(AsDevice(dhpdev), hdev); }

VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
  RunGuardedVoid(CategoryOf(INDEX_DrvDisablePDEV), kGuardDisablePdev, [&] { DisablePdev(AsDevice(dhpdev)); });
}

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
  return RunGuarded<HSURF>(CategoryOf(INDEX_DrvEnableSurface), kGuardEnableSurface, NULL, [&]() -> HSURF {
    RenderDevice* device = AsDevice(dhpdev);
    if (!IsValidRenderDevice(device)) return NULL;
    return IsVectorMode(device) ? VectorEnableSurface(device) : RasterEnableSurface(device);
  });
}

VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
  RunGuardedVoid(CategoryOf(INDEX_DrvDisableSurface), kGuardDisableSurface, [&] {
    RenderDevice* device = AsDevice(dhpdev);
    if (!IsValidRenderDevice(device)) return;
    if (IsVectorMode(device))
      VectorDisableSurface(device);
    else
      RasterDisableSurface(device);
  });
}

// ---- job and page ----

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvStartDoc), kGuardStartDoc, FALSE, [&]() -> BOOL {
    RenderDevice* device = DeviceOfSurface(pso);
    if (!IsValidRenderDevice(device)) return FALSE;
    if (IsForeignVectorSurface(pso, device)) return TRUE;
    return StartDocWorker(pso, pwszDocName, dwJobId);
  });
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvEndDoc), kGuardEndDoc, FALSE, [&]() -> BOOL {
    RenderDevice* device = DeviceOfSurface(pso);
    if (!IsValidRenderDevice(device)) return FALSE;
    if (IsForeignVectorSurface(pso, device)) return TRUE;
    // The image-processing library a colour job with image processing loaded at StartDoc is let
    // go before the job ends, with the last image it processed.
    const PrivateDevmode& priv = device->devmode.Private;
    if (priv.ColorMode == 1 && priv.ZazezIzova != 0 && device->imageLibrary != NULL) {
      FreeLibrary(device->imageLibrary);
      device->imageLibrary = NULL;
      device->imageProcessProc = NULL;
      if (device->processedImage != nullptr) GlobalFree(device->processedImage);
      device->processedImage = nullptr;
    }
    return IsVectorMode(device) ? VectorEndDoc(pso, fl) : RasterEndDoc(pso, fl);
  });
}

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvStartPage), kGuardStartPage, FALSE, [&]() -> BOOL {
    RenderDevice* device = DeviceOfSurface(pso);
    if (!IsValidRenderDevice(device)) return FALSE;
    if (IsForeignVectorSurface(pso, device)) return TRUE;
    return IsVectorMode(device) ? VectorStartPage(pso) : RasterStartPage(device);
  });
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvSendPage), kGuardSendPage, FALSE, [&]() -> BOOL {
    RenderDevice* device = DeviceOfSurface(pso);
    if (!IsValidRenderDevice(device)) return FALSE;
    if (IsForeignVectorSurface(pso, device)) return TRUE;
    return IsVectorMode(device) ? VectorSendPage(pso) : RasterSendPage(pso);
  });
}

BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  RenderDevice* device = DeviceOfSurface(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  if (IsVectorMode(device)) return TRUE;
  return StartBandingWorker(device, pptl);
}

BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  RenderDevice* device = DeviceOfSurface(pso);
  if (!IsValidRenderDevice(device)) return FALSE;
  if (IsVectorMode(device)) return TRUE;
  return NextBandWorker(pso, pptl);
}

// ---- drawing ----

ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
  return DitherColorPattern(AsDevice(dhpdev), iMode, rgb, pul);
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                              XLATEOBJ* pxlo, ULONG iHatch) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvRealizeBrush), kGuardRealizeBrush, FALSE, [&]() -> BOOL {
    return RealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch) != nullptr;
  });
}

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvBitBlt), kGuardBitBlt, FALSE, [&]() -> BOOL {
    return DoBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  });
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            tagCOLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                            POINTL* pptlMask, ULONG iMode) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvStretchBlt), kGuardStretchBlt, FALSE, [&]() -> BOOL {
    if (!IsDriverDeviceSurface(psoDest))
      return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    RenderDevice* device = DeviceOfSurface(psoDest);
    return WithScaledClip(device, prclDest, pco, [&](CLIPOBJ* scaled) -> BOOL {
      if (IsVectorMode(device))
        return VectorStretchBlt(psoDest, psoSrc, psoMask, scaled, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                pptlMask, iMode);
      return RasterStretchBlt(psoDest, psoSrc, psoMask, scaled, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                              pptlMask, iMode);
    });
  });
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               tagCOLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                               POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvStretchBltROP), kGuardStretchBltRop, FALSE, [&]() -> BOOL {
    if (!IsDriverDeviceSurface(psoDest))
      return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                              iMode, pbo, rop4);
    RenderDevice* device = DeviceOfSurface(psoDest);
    return WithScaledClip(device, prclDest, pco, [&](CLIPOBJ* scaled) -> BOOL {
      if (IsVectorMode(device))
        return VectorStretchBltROP(psoDest, psoSrc, psoMask, scaled, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                   pptlMask, iMode, pbo, rop4);
      return RasterStretchBltROP(psoDest, psoSrc, psoMask, scaled, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                 pptlMask, iMode, pbo, rop4);
    });
  });
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvCopyBits), kGuardCopyBits, FALSE, [&]() -> BOOL {
    // The device from the destination when it is the device surface, else from a device-surface source.
    RenderDevice* device = nullptr;
    if (IsDriverDeviceSurface(psoDest))
      device = DeviceOfSurface(psoDest);
    else if (IsDriverDeviceSurface(psoSrc))
      device = reinterpret_cast<RenderDevice*>(psoSrc->dhsurf);
    if (device == nullptr) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    return WithScaledClip(device, prclDest, pco, [&](CLIPOBJ* scaled) -> BOOL {
      return VectorCopyBits(psoDest, psoSrc, scaled, pco, pxlo, prclDest, pptlSrc);
    });
  });
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                           POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvStrokePath), kGuardStrokePath, FALSE, [&]() -> BOOL {
    RenderDevice* device = DeviceOfSurface(pso);
    if (!IsValidRenderDevice(device)) return FALSE;
    if (IsVectorMode(device)) return VectorStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
  });
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                         FLONG flOptions) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvFillPath), kGuardFillPath, FALSE, [&]() -> BOOL {
    // A winding fill through a complex clip is left to GDI to break down, in either mode.
    if (pco != nullptr && pco->iFComplexity == FC_COMPLEX && (flOptions & FP_WINDINGMODE) != 0) return FALSE;
    RenderDevice* device = DeviceOfSurface(pso);
    if (!IsValidRenderDevice(device)) return FALSE;
    if (IsVectorMode(device)) return VectorFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
  });
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvStrokeAndFillPath), kGuardStrokeAndFillPath, FALSE, [&]() -> BOOL {
    RenderDevice* device = DeviceOfSurface(pso);
    if (!IsValidRenderDevice(device)) return FALSE;
    if (IsVectorMode(device))
      return VectorStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                     flOptions);
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                flOptions);
  });
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvPaint), kGuardPaint, FALSE, [&]() -> BOOL {
    RenderDevice* device = DeviceOfSurface(pso);
    if (!IsValidRenderDevice(device)) return FALSE;
    if (IsVectorMode(device)) return VectorPaint(pso, pco, pbo, pptlBrushOrg, mix);
    return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
  });
}

// ---- text and fonts ----

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return RunGuarded<BOOL>(CategoryOf(INDEX_DrvTextOut), kGuardTextOut, FALSE, [&]() -> BOOL {
    return RenderTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  });
}

// The font queries are called directly, without the exception guard.
_IFIMETRICS* APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  return QueryDeviceFont(AsDevice(dhpdev), iFile, iFace, pid);
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  return QueryDeviceFontTree(AsDevice(dhpdev), iFile, iFace, iMode, pid);
}

LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, _GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize) {
  return QueryDeviceFontData(AsDevice(dhpdev), pfo, iMode, hg, pgd, pv, cjSize);
}

ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) { return GetDeviceGlyphMode(AsDevice(dhpdev), pfo); }

BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                    ULONG cGlyphs) {
  return QueryDeviceAdvanceWidths(AsDevice(dhpdev), pfo, iMode, phg, pvWidths, cGlyphs);
}

// ---- escapes ----

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  return RunGuarded<ULONG>(CategoryOf(INDEX_DrvEscape), kGuardEscape, 0, [&]() -> ULONG {
    return HandleEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
  });
}

ULONG APIENTRY DrvDrawEscape(SURFOBJ*, ULONG iEsc, CLIPOBJ*, RECTL*, ULONG cjIn, PVOID pvIn) {
  return HandleDrawEscape(iEsc, cjIn, pvIn);
}

// ---- the table, in the order GDI receives it ----

// The table holds every function as a plain PFN, as GDI declares it; the cast goes through the
// generic function type void (*)(void), which stands for any function.
#define DDI_ENTRY(name) {INDEX_##name, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&name))}

const DRVFN DriverFunctionTable[kDriverFunctionCount] = {
    DDI_ENTRY(DrvEnablePDEV),      DDI_ENTRY(DrvResetPDEV),      DDI_ENTRY(DrvCompletePDEV),
    DDI_ENTRY(DrvDisablePDEV),     DDI_ENTRY(DrvEnableSurface),  DDI_ENTRY(DrvDisableSurface),
    DDI_ENTRY(DrvDitherColor),     DDI_ENTRY(DrvStartPage),      DDI_ENTRY(DrvStartDoc),
    DDI_ENTRY(DrvSendPage),        DDI_ENTRY(DrvEndDoc),         DDI_ENTRY(DrvStartBanding),
    DDI_ENTRY(DrvNextBand),        DDI_ENTRY(DrvBitBlt),         DDI_ENTRY(DrvStretchBlt),
    DDI_ENTRY(DrvStretchBltROP),   DDI_ENTRY(DrvRealizeBrush),   DDI_ENTRY(DrvCopyBits),
    DDI_ENTRY(DrvStrokePath),      DDI_ENTRY(DrvFillPath),       DDI_ENTRY(DrvStrokeAndFillPath),
    DDI_ENTRY(DrvTextOut),         DDI_ENTRY(DrvQueryFont),      DDI_ENTRY(DrvQueryFontTree),
    DDI_ENTRY(DrvQueryFontData),   DDI_ENTRY(DrvEscape),         DDI_ENTRY(DrvDrawEscape),
    DDI_ENTRY(DrvPaint),           DDI_ENTRY(DrvGetGlyphMode),   DDI_ENTRY(DrvQueryAdvanceWidths),
};

#undef DDI_ENTRY
