// Text drawn as bitmaps (see bitmap_text.h): the string's glyphs, one at a time, as PCL raster
// images of the string's box in the text colour.
#include "text/bitmap_text.h"

#include "device/render_layout.h"
#include "model/devmode.h"
#include "output/command_encoders.h"
#include "raster/blit_clip.h"
#include "raster/row_compression.h"
#include "record/page_text_state.h"
#include "record/render_device.h"
#include "record/text_string_state.h"
#include "text/soft_font_header.h"
#include "vector/blit_dispatch.h"
#include "vector/brush_fills.h"
#include "vector/path_writers.h"

namespace {

// What STROBJ_bEnum answers for a string it cannot enumerate.
constexpr BOOL kEnumError = static_cast<BOOL>(0xFFFFFFFF);
// Raster start modes: 1 at the cursor at the printer's own size, 3 at the cursor scaled to the
// destination size.
constexpr LONG kStartAtCursor = 1;
constexpr LONG kStartScaled = 3;
constexpr LONG kNoZoom = 1000;
// Clip rectangles taken from the clip at a time.
constexpr ULONG kTextClipBatch = 50;

LONG ClampToLong(LONGLONG v) {
  if (v > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFFLL - 1) return static_cast<LONG>(-0x7FFFFFFFLL - 1);
  return static_cast<LONG>(v);
}

bool IsTrivialClip(const CLIPOBJ* clip) { return clip == NULL || clip->iDComplexity == DC_TRIVIAL; }

ROP4 Rop4OfMix(MIX mix) { return static_cast<ROP4>((MixBackgroundRop(mix) << 8) | MixForegroundRop(mix)); }

// The glyph image of a glyph position: the position's own without a font, else the font's.
const GLYPHBITS* GlyphBitsOf(FONTOBJ* font, GLYPHPOS* glyph) {
  if (font == NULL) return glyph->pgdf != NULL ? glyph->pgdf->pgb : NULL;
  HGLYPH handle = glyph->hg;
  GLYPHDATA* data = NULL;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID*>(&data)) != 1 || data == NULL)
    return NULL;
  return data->gdf.pgb;
}

// Everything one clip rectangle's walk over the string needs.
struct BitmapTextWalk {
  RenderDevice* device;
  SURFOBJ* surface;
  SURFOBJ* textSurface;
  FONTOBJ* font;
  const BYTE* doneFlags;
  FLONG accel;
  ULONG charInc;
  RECTL box;         // the part of the text bitmap sent with each glyph
  RECTL clearRect;   // what is cleared after each image
  DWORD rop;
  BOOL lastSent;     // the result of the last image sent
};

// Draws the glyphs of one batch that meet `clipRect`; `first` is the string's number of the batch's
// first glyph. FALSE when a glyph image is missing or the output could not be written.
BOOL DrawBatch(BitmapTextWalk& walk, GLYPHPOS* glyphs, ULONG count, ULONG first, const RECTL& clipRect) {
  POINTL pen{0, 0};
  SIZEL previous{0, 0};
  // The pen: the batch's first glyph at its own position; after it each glyph at its own unless
  // the string advances by a fixed increment or by the glyph images' own sizes.
  const bool stepped = walk.charInc != 0 || (walk.accel & SO_CHAR_INC_EQUAL_BM_BASE) != 0;
  const bool imageSteps = walk.charInc == 0 && stepped;
  for (ULONG i = 0; i < count; ++i) {
    if (i == 0 || !stepped) {
      pen = glyphs[i].ptl;
    } else {
      LONGLONG dx = walk.charInc != 0 ? walk.charInc : previous.cx;
      LONGLONG dy = walk.charInc != 0 ? walk.charInc : previous.cy;
      if ((walk.accel & SO_REVERSED) != 0) dx = -dx, dy = -dy;
      if ((walk.accel & SO_HORIZONTAL) != 0) pen.x = ClampToLong(pen.x + dx);
      if ((walk.accel & SO_VERTICAL) != 0) pen.y = ClampToLong(pen.y + dy);
    }
    const bool done = walk.doneFlags != NULL && walk.doneFlags[first + i] != 0;  // printed by a font already
    if (done && !imageSteps) continue;
    const GLYPHBITS* bits = GlyphBitsOf(walk.font, &glyphs[i]);
    if (bits == NULL) return FALSE;
    previous = bits->sizlBitmap;
    if (done) continue;
    if (bits->sizlBitmap.cx <= 0 || bits->sizlBitmap.cy <= 0) continue;      // no ink (a blank)
    RECTL glyphRect;
    glyphRect.left = ClampToLong(static_cast<LONGLONG>(pen.x) + bits->ptlOrigin.x);
    glyphRect.top = ClampToLong(static_cast<LONGLONG>(pen.y) + bits->ptlOrigin.y);
    glyphRect.right = ClampToLong(static_cast<LONGLONG>(glyphRect.left) + bits->sizlBitmap.cx);
    glyphRect.bottom = ClampToLong(static_cast<LONGLONG>(glyphRect.top) + bits->sizlBitmap.cy);
    RECTL visible;
    if (!IntersectBlitRect(&visible, &glyphRect, &clipRect, NULL, NULL)) continue;
    OrGlyphIntoTextSurface(bits, &visible, walk.textSurface, &glyphRect);
    walk.lastSent = SendTextBitmap(walk.surface, walk.textSurface, &walk.box, walk.rop) ? TRUE : FALSE;
    ClearTextSurfaceRect(walk.textSurface, &walk.clearRect);
    // Output the spooler refused is lost: the string failed, and nothing more of it is sent.
    if ((walk.device->jobFlags & kJobWriteFailed) != 0) return FALSE;
  }
  return TRUE;
}

// Walks the whole string for one clip rectangle: its glyph positions, or a complete enumeration.
// FALSE for a missing glyph image or a string that cannot be enumerated.
BOOL DrawString(BitmapTextWalk& walk, STROBJ* string, const RECTL& clipRect) {
  if (string->pgp != NULL) return DrawBatch(walk, string->pgp, string->cGlyphs, 0, clipRect);
  STROBJ_vEnumStart(string);
  ULONG first = 0;
  BOOL more = TRUE;
  while (more) {
    ULONG count = 0;
    GLYPHPOS* glyphs = NULL;
    more = STROBJ_bEnum(string, &count, &glyphs);
    if (more == kEnumError || (count != 0 && glyphs == NULL)) return FALSE;
    // Done flags are one per glyph of the string: a batch beyond the count the string announced
    // would index past them.
    if (walk.doneFlags != NULL && (count > string->cGlyphs || first > string->cGlyphs - count)) return FALSE;
    if (!DrawBatch(walk, glyphs, count, first, clipRect)) return FALSE;
    first += count;
  }
  return TRUE;
}

// Forgets the last resident-font selection sent, so that the next string in a resident font
// selects its font again after the bitmaps' palette and raster operation.
void ForgetFontSelection(RenderDevice* device) {
  GetTextCaches(device)->symbolSetCache = -1;
  FontSelectCache* cache = GetFontSelectCache(device);
  cache->spacing = cache->pitch = cache->height = kSelectOmitted;
  cache->style = cache->weight = cache->typeface = kSelectOmitted;
}

// The foreground's colour as a solid colour (a pattern brush takes the colour of its dither).
DWORD TextColorOf(BRUSHOBJ* brush) {
  if (brush->iSolidColor != 0xFFFFFFFF) return brush->iSolidColor & 0x00FFFFFF;
  return SolidColorOf(brush, RealizedBrushOf(brush));
}

BOOL FillExtraRects(SURFOBJ* surface, CLIPOBJ* clip, RECTL* extra, BRUSHOBJ* brush, POINTL* origin, MIX mix) {
  for (RECTL* r = extra; r->left != 0 || r->top != 0 || r->right != 0 || r->bottom != 0; ++r) {
    RECTL rect = *r;
    // A rectangle fill in the brush's colour.
    if (!DoBitBlt(surface, NULL, NULL, clip, NULL, &rect, NULL, NULL, brush, origin, Rop4OfMix(mix))) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                     BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix, BYTE* doneFlags) {
  RenderDevice* device = NULL;
  const DrawingEntry entry = CheckDrawingEntry(pso, &device);
  if (entry != DrawingEntry::kDraw) return entry == DrawingEntry::kSkip;
  if (pstro == NULL) return FALSE;
  // Glyphs an earlier route printed: it filled the opaque rectangle before them, and a second fill
  // would cover them. A string printed whole by another route leaves nothing to do here.
  ULONG printed = 0;
  if (doneFlags != NULL)
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) printed += doneFlags[i] != 0 ? 1 : 0;
  if (printed != 0 && printed == pstro->cGlyphs) return TRUE;
  SetInputWindowFromClip(device, pco);  // the clip window, or the whole page again

  // The box: the string's background cut by the clip.
  RECTL box = pstro->rclBkGround;
  if (!IsTrivialClip(pco)) {
    const RECTL& b = pco->rclBounds;
    if (box.left < b.left) box.left = b.left;
    if (box.top < b.top) box.top = b.top;
    if (box.right > b.right) box.right = b.right;
    if (box.bottom > b.bottom) box.bottom = b.bottom;
  }
  // A string clipped away entirely has nothing to draw; that is no failure.
  if (box.left > box.right || box.top > box.bottom) return TRUE;
  // A zoomed poster page: what lies left of or above the tile's edge is not printed.
  const PrivateDevmode& priv = device->devmode.Private;
  if (IsPosterLayout(device) && device->zoom != kNoZoom && device->zoom > 0) {
    if (device->pageShiftX < 0) {
      const LONG edge = ClampToLong(static_cast<LONGLONG>(device->pageShiftX) * -kNoZoom / device->zoom);
      if (box.left < edge) box.left = edge;
    }
    if (device->pageShiftY < 0) {
      const LONG edge = ClampToLong(static_cast<LONGLONG>(device->pageShiftY) * -kNoZoom / device->zoom);
      if (box.top < edge) box.top = edge;
    }
    if (box.left > box.right || box.top > box.bottom) return TRUE;
  }

  BOOL result = TRUE;
  if (opaque != NULL && opaqueBrush != NULL && printed == 0) {
    if (fore != NULL && fore->iSolidColor == 0 &&
        ((priv.OverPrint & kOverPrintText) != 0 || device->devmode.Public.dmPrintQuality == kOverPrintTextQuality))
      device->jobFlags2 |= kJob2BlackOverprintPending;
    RECTL rect = *opaque;
    // The opaque rectangle: a fill in the opaque brush's colour.
    if (!DoBitBlt(pso, NULL, NULL, pco, NULL, &rect, NULL, NULL, opaqueBrush, origin, Rop4OfMix(mix))) return FALSE;
  }
  if (fore == NULL) return result;

  // The text bitmap, as large as the device surface.
  if (!CreateTextSurface(device, pso->sizlBitmap)) return FALSE;

  // The text colour: palette 6 with the colour as foreground and solid pattern, then the image's
  // index 0 white and index 1 black, so that under the text operation the inked pixels take the
  // foreground colour and the others leave the page as it is.
  SelectPalette(device, kTextPalette);                // select the text palette
  SetTwoColorPens(device, TextColorOf(fore), TRUE);   // pen 1 the text colour, made the foreground
  SelectPattern(device, 0);                           // solid foreground
  AssignColorIndex(device, kColorWhite, 0, TRUE);     // image index 0: white (no ink)
  AssignColorIndex(device, kColorBlack, 1, TRUE);     // image index 1: black (ink)

  BitmapTextWalk walk;
  walk.device = device;
  walk.surface = pso;
  walk.textSurface = device->textSurface;
  walk.font = pfo;
  walk.doneFlags = doneFlags;
  walk.accel = pstro->flAccel;
  walk.charInc = pstro->ulCharInc;
  walk.box = box;
  walk.clearRect = IsTrivialClip(pco) ? box : pco->rclBounds;
  walk.rop = (device->jobFlags & kJobMergeDrawing) != 0 ? kTextBitmapMergeRop : kTextBitmapRop;
  walk.lastSent = TRUE;

  BOOL drawn = TRUE;
  if (IsTrivialClip(pco)) {
    drawn = DrawString(walk, pstro, pstro->rclBkGround);
  } else if (pco->iDComplexity == DC_RECT) {
    drawn = DrawString(walk, pstro, pco->rclBounds);
  } else {
    struct {
      ULONG c;
      RECTL arcl[kTextClipBatch];
    } batch;
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
    BOOL more = TRUE;
    while (more && drawn) {
      batch.c = 0;
      more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch));
      const ULONG count = batch.c < kTextClipBatch ? batch.c : kTextClipBatch;
      for (ULONG i = 0; i < count && drawn; ++i) drawn = DrawString(walk, pstro, batch.arcl[i]);
    }
  }
  FreeTextSurface(device);
  ForgetFontSelection(device);
  if (!drawn) return FALSE;
  result = walk.lastSent;
  // Underlines and strike-outs in the text colour.
  if (extra != NULL && !FillExtraRects(pso, pco, extra, fore, origin, mix)) return FALSE;
  return result;
}

int SendTextBitmap(SURFOBJ* surface, SURFOBJ* textSurface, const RECTL* box, DWORD rop) {
  if (surface == NULL || textSurface == NULL || box == NULL || textSurface->pvScan0 == NULL) return 0;
  RenderDevice* device = reinterpret_cast<RenderDevice*>(surface->dhpdev);
  if (!IsValidRenderDevice(device)) return 0;
  // Only the part of the box that lies in the text bitmap has pixels to send.
  RECTL part = *box;
  if (part.left < 0) part.left = 0;
  if (part.top < 0) part.top = 0;
  if (part.right > textSurface->sizlBitmap.cx) part.right = textSurface->sizlBitmap.cx;
  if (part.bottom > textSurface->sizlBitmap.cy) part.bottom = textSurface->sizlBitmap.cy;
  const LONG w = part.right - part.left, h = part.bottom - part.top;
  if (w <= 0 || h <= 0) return 1;  // an image without rows or pixels is no image
  const DWORD rowBytes = static_cast<DWORD>((w + 7) / 8);
  if (device->rowBuffers[0] == NULL || device->rowBuffers[1] == NULL || rowBytes > device->imageRowBytes) return 0;

  SetMergeControl(device, rop);  // the raster operation of the image
  ZeroMemory(device->rowBuffers[0], device->imageRowBytes);
  ZeroMemory(device->rowBuffers[1], device->imageRowBytes);
  SetCursorPosition(device, part.left, part.top);  // the image's top left corner
  // Scaling: the zoomed page, or the 600-dpi glyphs of a 1200-dpi job, get a destination size in
  // tenths of a decipoint; otherwise the image prints at the printer's resolution.
  LONG mode = kStartAtCursor;
  const PrivateDevmode& priv = device->devmode.Private;
  const LONGLONG resolution = device->resolution;
  if ((priv.DetailFlags & kDetailPageZoom) != 0 && device->zoom != kNoZoom && resolution > 0) {
    const LONGLONG z = device->zoom;
    const LONGLONG height = z * h * 72 / (resolution * 10), width = z * w * 72 / (resolution * 10);
    if (height <= 0 || width <= 0) return 1;  // nothing of the box is left at this zoom
    SetDestinationSize(device, ClampToLong(height), ClampToLong(width));  // the zoomed size
    mode = kStartScaled;
  } else if (SoftFontHalfSizeGlyphs(device)) {
    // The size of the image at 1200 dpi.
    SetDestinationSize(device, ClampToLong(static_cast<LONGLONG>(h) * 7200 / 1200),
                       ClampToLong(static_cast<LONGLONG>(w) * 7200 / 1200));
    mode = kStartScaled;
  }
  StartRasterImage(device, h, w, mode, 1);  // raster size and start, adaptive compression
  const BYTE lastMask = static_cast<BYTE>(0xFF << ((8 - (w & 7)) & 7));
  const LONG firstByte = part.left >> 3, offset = part.left & 7;
  const LONG sourceBytes = TextBitmapRowBytes(textSurface->sizlBitmap.cx);
  int result = 1;
  for (LONG y = 0; y < h; ++y) {
    BYTE* out = device->rowBuffers[y & 1];
    BYTE* seed = device->rowBuffers[(y + 1) & 1];
    const BYTE* row =
        static_cast<const BYTE*>(textSurface->pvScan0) + static_cast<LONGLONG>(part.top + y) * textSurface->lDelta;
    // The w pixels from the box's left edge, most significant bit first.
    for (DWORD k = 0; k < rowBytes; ++k) {
      const LONG at = firstByte + static_cast<LONG>(k);
      BYTE value = static_cast<BYTE>(row[at] << offset);
      if (offset != 0 && at + 1 < sourceBytes) value |= static_cast<BYTE>(row[at + 1] >> (8 - offset));
      out[k] = value;
    }
    out[rowBytes - 1] &= lastMask;
    if (!EncodeAdaptiveRow(out, rowBytes, seed, device, TRUE, 1)) {  // the row's record
      result = 0;
      break;
    }
  }
  // The last transfer and the end of raster graphics, also after a failed row, so that the
  // stream stays well formed.
  EndRasterImage(device);
  return result;
}
