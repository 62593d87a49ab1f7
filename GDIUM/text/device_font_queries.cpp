// The device-font queries (device_font_queries.h).
#include "text/device_font_queries.h"

#include "device/renderer_state.h"
#include "record/render_device.h"
#include "record/text_string_state.h"
#include "text/device_font_tables.h"

namespace {

// Style bits of a directory entry that give a font a scaling kind, and the em each gives at a
// device resolution r (r * numerator / denominator), tested in this order.
struct ScalingKind {
  // One bit of the mask in common with the entry's style is enough: the row with 0x2 | 0x4 takes a
  // font that has either bit.
  DWORD styleBits;
  // Multiplied before the division, which truncates. At r = 600 the rows give an em of 258, 520,
  // 850, 100 and 70.
  LONG numerator;
  LONG denominator;
};
const ScalingKind kScalingKinds[] = {
    {0x800, 31, 72}, {0x100, 625, 720}, {0x400, 102, 72}, {0x2 | 0x4, 12, 72}, {0x8, 85, 720},
};
// Compared for equality with a row's styleBits, so it has to stay the same mask as that row in
// kScalingKinds.
const DWORD kLowPpemScaledStyle = 0x2 | 0x4;  // also scales fwdLowestPPEm by 12 / 72
// Style bits 0-3: widths in dots at the device resolution (width * r / 6000).
const DWORD kDotWidthStyle = 0xF;
// flInfo of a rescaled font: a bitmap font with integer widths. A font that has it is not
// rescaled again.
const ULONG kRescaledInfo = FM_INFO_INTEGER_WIDTH | FM_INFO_TECH_BITMAP;

// flFontType bits of fonts that may be asked for as glyph handles.
const FLONG kHandleFontTypes = 0xF;

// Size of FD_DEVICEMETRICS as QFD_MAXEXTENTS answers it.
const LONG kDeviceMetricsSize = sizeof(FD_DEVICEMETRICS);

// Leading in points of the families (jWinPitchAndFamily bits).
const BYTE kRomanFamilyBit = 0x10;
const BYTE kSwissFamilyBit = 0x20;
const BYTE kFixedPitchBit = 0x01;

bool IsValid(const RenderDevice* device) { return IsValidRenderDevice(device); }

// iFace counts from 1: face 1 is element 0 of the table. NULL also covers an invalid device, so a
// caller that got an entry may use the device without another check.
const DeviceFontEntry* MainEntry(const RenderDevice* device, ULONG iFace) {
  if (!IsValid(device) || iFace < 1 || iFace > device->mainFontCount || device->mainFontTable == NULL) return NULL;
  return &device->mainFontTable[iFace - 1];
}

LONG Resolution(const RenderDevice* device) { return device->devmode.Public.dmYResolution; }

// The font's transform, kept in the device's text state; FALSE without a transform object.
BOOL RefreshFontTransform(RenderDevice* device, FONTOBJ* pfo, XFORML* xform) {
  XFORMOBJ* pxo = pfo != NULL ? FONTOBJ_pxoGetXform(pfo) : NULL;
  if (pxo == NULL) return FALSE;
  // Starts as the identity so that m holds defined values whatever the call below returns.
  XFORML m = {1, 0, 0, 1, 0, 0};
  XFORMOBJ_iGetXform(pxo, &m);
  GetTextStringState(device)->fontTransform = m;
  *xform = m;
  return TRUE;
}

// Rounds halves away from zero, since the cast only truncates: 2.5 becomes 3 and -2.5 becomes -3.
LONG RoundToLong(double v) { return static_cast<LONG>(v < 0 ? v - 0.5 : v + 0.5); }

// The vector (x, y) through the transform, in 28.4 device units or in device units.
POINTL ToFix(const XFORML& m, LONG x, LONG y) {
  POINTL p;
  // Only the 2x2 part is applied: these are vectors, not places, so the translation stays out. The
  // factor 16 comes before the rounding and keeps four fraction bits.
  p.x = RoundToLong((x * static_cast<double>(m.eM11) + y * static_cast<double>(m.eM21)) * 16.0);
  p.y = RoundToLong((x * static_cast<double>(m.eM12) + y * static_cast<double>(m.eM22)) * 16.0);
  return p;
}
POINTL ToDevice(const XFORML& m, LONG x, LONG y) {
  POINTL p;
  p.x = RoundToLong(x * static_cast<double>(m.eM11) + y * static_cast<double>(m.eM21));
  p.y = RoundToLong(x * static_cast<double>(m.eM12) + y * static_cast<double>(m.eM22));
  return p;
}
// The length is in the unit of the vector: 28.4 after ToFix, whole pixels after ToDevice. It drops
// the direction, so a caller that needs a sign has to put it back.
ULONG Length(POINTL p) { return IntegerHypot(p.x, p.y); }

// v + 8 with the lowest four bits cleared: a whole number of pixels in 28.4.
LONG Snap(LONGLONG v) { return static_cast<LONG>((v + 8) & ~static_cast<LONGLONG>(15)); }

// The font's metrics copy and its IFIMETRICS; NULL when the entry has no metrics.
const void* EntryMetrics(const DeviceFontEntry* entry) { return entry != NULL ? entry->metrics : NULL; }

// Brings a value in 1000 units to the em by whole-number division: em 100 gives k = 10 and turns
// 900 into 90, while em 1200 gives k = 0 and turns 900 into 1080.
LONG ScaleBy(LONG value, LONG k, LONG em) {
  // k = 1000 / em is 0 when the em is larger than 1000 units: the value is scaled up instead.
  return k != 0 ? value / k : static_cast<LONG>(static_cast<LONGLONG>(value) * em / 1000);
}

// A glyph-set cache row: id, sub-id (GLYPH_SET_ANY_SUB_ID: any) and the converted set.
struct GlyphSetRow {
  WORD id;
  WORD subId;
  // Filled once by LoadGlyphSetResource through an interlocked exchange, then shared by all
  // devices. Nothing here frees a stored set.
  FD_GLYPHSET* volatile converted;
};
GlyphSetRow g_glyphSets[] = {
    {6, GLYPH_SET_ANY_SUB_ID, NULL},
    {9, GLYPH_SET_ANY_SUB_ID, NULL},
    {10, 13, NULL},
    {7, 14, NULL},
};

// Character sets that name a glyph set: id and sub-id (0xFFFF keeps the entry's sub-id).
struct CharsetGlyphSet {
  BYTE charset;
  WORD id;
  WORD subId;
};
const WORD kKeepSubId = 0xFFFF;
const CharsetGlyphSet kCharsetGlyphSets[] = {
    {SHIFTJIS_CHARSET, 6, 12}, {HANGEUL_CHARSET, 10, 13}, {GB2312_CHARSET, 7, 14}, {CHINESEBIG5_CHARSET, 9, kKeepSubId},
};

// The 32-bit glyph-set resource converted to the 64-bit FD_GLYPHSET: header, runs widened with a
// pointer to each run's handles, then the handles. Its cjThis is the size of the converted block.
// NULL when the resource does not hold what its header counts.
}  // namespace

// Checks every count against `size` before it allocates, so the copy loops need no bounds tests of
// their own. The result is one block whose run pointers point into itself: a single GlobalFree
// releases it, and a byte copy of it would still point at the original.
FD_GLYPHSET* ConvertGlyphSetResource(const BYTE* data, DWORD size) {
  // The header is four DWORDs. A run takes 8 bytes, of which the first two WORDs, low character
  // and glyph count, are read and the last four bytes are skipped.
  const DWORD kHeader = 16, kRun32 = 8;
  if (data == NULL || size < kHeader) return NULL;
  DWORD header[4];
  CopyMemory(header, data, sizeof(header));
  const DWORD glyphs = header[2], runs = header[3];
  if (runs == 0 || runs > 0xFFFF || glyphs > 0x10000) return NULL;
  // Summed in 64 bits so that large counts cannot wrap. Two runs and 100 glyphs need 16 + 16 + 400
  // = 432 bytes; a longer resource is accepted.
  if (kHeader + static_cast<ULONG64>(runs) * kRun32 + static_cast<ULONG64>(glyphs) * sizeof(HGLYPH) > size)
    return NULL;
  const BYTE* runData = data + kHeader;
  ULONG64 counted = 0;
  for (DWORD r = 0; r < runs; ++r) {
    WORD cGlyphs = 0;
    CopyMemory(&cGlyphs, runData + r * kRun32 + 2, sizeof(cGlyphs));
    counted += cGlyphs;
  }
  // The runs share out the handle array by their own counts, so a sum other than the header's
  // would send the last run past the block or leave handles unused.
  if (counted != glyphs) return NULL;
  // offsetof leaves out the one run that FD_GLYPHSET already declares. With 16-byte runs, two runs
  // and 100 glyphs take 16 + 32 + 400 = 448 bytes.
  const ULONG64 bytes = offsetof(FD_GLYPHSET, awcrun) + static_cast<ULONG64>(runs) * sizeof(WCRUN) +
                        static_cast<ULONG64>(glyphs) * sizeof(HGLYPH);
  FD_GLYPHSET* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
  if (set == NULL) return NULL;
  set->cjThis = static_cast<ULONG>(bytes);
  set->flAccel = header[1];
  set->cGlyphsSupported = glyphs;
  set->cRuns = runs;
  HGLYPH* handles = reinterpret_cast<HGLYPH*>(&set->awcrun[runs]);
  CopyMemory(handles, runData + runs * kRun32, glyphs * sizeof(HGLYPH));
  // Index of the run's first handle: the runs take consecutive slices of the array, in resource
  // order.
  DWORD first = 0;
  for (DWORD r = 0; r < runs; ++r) {
    WORD low = 0, cGlyphs = 0;
    CopyMemory(&low, runData + r * kRun32, sizeof(low));
    CopyMemory(&cGlyphs, runData + r * kRun32 + 2, sizeof(cGlyphs));
    set->awcrun[r].wcLow = low;
    set->awcrun[r].cGlyphs = cGlyphs;
    set->awcrun[r].phg = handles + first;
    first += cGlyphs;
  }
  return set;
}

// The length of (a, b) rounded up to a whole number: (3, 4) gives 5 and (1, 1) gives 2. The values
// are widened before they are negated, because the lowest LONG has no positive counterpart in 32
// bits.
ULONG IntegerHypot(LONG a, LONG b) {
  const ULONG64 ua = static_cast<ULONG64>(a < 0 ? -static_cast<LONGLONG>(a) : a);
  const ULONG64 ub = static_cast<ULONG64>(b < 0 ? -static_cast<LONGLONG>(b) : b);
  if (ua == 0) return static_cast<ULONG>(ub);
  if (ub == 0) return static_cast<ULONG>(ua);
  const ULONG64 target = ua * ua + ub * ub;
  // Newton's step from above, then the smallest n whose square reaches the target.
  ULONG64 n = ua + ub;
  // a + b is never below the root, so the steps fall until one no longer does. For (3, 4): 7, then
  // 5, then 5 again, which ends the loop. The two loops after it correct what the integer
  // divisions cut off.
  for (;;) {
    const ULONG64 next = (n + target / n) / 2;
    if (next >= n) break;
    n = next;
  }
  while (n * n < target) ++n;
  while (n > 0 && (n - 1) * (n - 1) >= target) --n;
  return static_cast<ULONG>(n);
}

// Changes the metrics in place and is not repeatable: a second run would scale scaled values.
// QueryDeviceFont prevents that by testing flInfo, which is set at the end.
void RescaleDeviceFontMetrics(IFIMETRICS* ifi, const RenderDevice* device, LONG em) {
  if (ifi == NULL || device == NULL || em <= 0) return;
  const LONG r = Resolution(device);
  const LONG k = 1000 / em;
  FWORD* divided[] = {&ifi->fwdWinAscender,   &ifi->fwdWinDescender,      &ifi->fwdMacAscender,
                      &ifi->fwdMacDescender,  &ifi->fwdTypoAscender,      &ifi->fwdTypoDescender,
                      &ifi->fwdUnderscorePosition, &ifi->fwdStrikeoutPosition};
  for (FWORD* field : divided) *field = static_cast<FWORD>(ScaleBy(*field, k, em));
  ifi->rclFontBox.left = ScaleBy(ifi->rclFontBox.left, k, em);
  ifi->rclFontBox.right = ScaleBy(ifi->rclFontBox.right, k, em);
  // Widths follow the resolution as well as the em: the factor r / 600 is 1 at 600 dpi and 2 at
  // 1200 dpi.
  ifi->fwdAveCharWidth = static_cast<FWORD>(ScaleBy(ifi->fwdAveCharWidth, k, em) * r / 600);
  ifi->fwdMaxCharInc = static_cast<FWORD>(ScaleBy(ifi->fwdMaxCharInc, k, em) * r / 600);
  ifi->fwdCapHeight = static_cast<FWORD>((ifi->fwdCapHeight / 600) * r / 600);
  ifi->fwdXHeight = static_cast<FWORD>((ifi->fwdXHeight / 600) * r / 600);
  ifi->rclFontBox.top /= 600;
  ifi->rclFontBox.bottom /= 600;
  // Assigned, not ORed: the font's other flags go, and the exact value is the mark that
  // QueryDeviceFont compares with.
  ifi->flInfo = kRescaledInfo;
}

// Hands out the font's stored metrics record rather than a new one, so changes made here last.
// *pid is 0 because nothing was allocated for the call.
IFIMETRICS* QueryDeviceFont(RenderDevice* device, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  if (pid != NULL) *pid = 0;
  const DeviceFontEntry* entry = MainEntry(device, iFace);
  const void* metrics = EntryMetrics(entry);
  if (metrics == NULL) return NULL;
  IFIMETRICS* ifi = MetricsIfi(metrics);
  for (const ScalingKind& kind : kScalingKinds) {
    if ((entry->style & kind.styleBits) == 0) continue;
    // Scaled once: the copy keeps its rescaled values for later queries.
    if (ifi->flInfo != kRescaledInfo) {
      const LONG em = Resolution(device) * kind.numerator / kind.denominator;
      // A device without a positive resolution gives no em; the metrics then stay unscaled and
      // unmarked, and a later query can still scale them.
      if (em > 0) {
        ifi->fwdUnitsPerEm = static_cast<FWORD>(em);
        if (kind.styleBits == kLowPpemScaledStyle) ifi->fwdLowestPPEm = static_cast<FWORD>(ifi->fwdLowestPPEm * 12 / 72);
        RescaleDeviceFontMetrics(ifi, device, em);
      }
    }
    // Only the first matching kind counts, so the order of the table decides for a font with
    // several style bits.
    break;
  }
  // The bit is not part of kRescaledInfo, so clearing it leaves the mark of a rescaled font
  // intact.
  if (device->devmode.Private.DisableFontAlias != 0) ifi->flInfo &= ~static_cast<ULONG>(FM_INFO_FAMILY_EQUIV);
  return ifi;
}

// The handle is taken as a character code: one byte up to 0xFF, above that the lead byte in bits
// 8-15 and the trail byte in bits 0-7. An unknown width is 0.
LONG GlyphWidth(const RenderDevice* device, ULONG iFace, const void* metrics, HGLYPH hg) {
  if (device == NULL || metrics == NULL) return 0;
  const DeviceFontMetricsHeader* header = MetricsHeader(metrics);
  LONG width = 0;
  if (hg <= 0xFF) {
    width = header->singleByteWidths[hg];
  } else if ((MetricsIfi(metrics)->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0) {
    // Returned as it stands, without the dot-width conversion at the end.
    return MetricsIfi(metrics)->fwdMaxCharInc;
  } else {
    const ULONG lead = (hg >> 8) & 0xFF, trail = hg & 0xFF;
    // A code outside the double-byte ranges keeps index 0 and so gets the width of the first cell,
    // that of 0x8140.
    ULONG index = 0;
    const bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (hg <= 0xFCFC && leadOk && trail >= 0x40 && trail <= 0xFC) {
      // Closes the gap between the two lead ranges: 0x9F is row 30 and 0xE0 is row 31.
      const ULONG row = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
      index = row * DOUBLE_BYTE_WIDTH_COLUMNS + trail - 0x40;
    }
    // The double-byte widths are read only as far as the copy holds them.
    const ULONG64 at = DOUBLE_BYTE_WIDTHS_OFFSET + static_cast<ULONG64>(index) * sizeof(WORD);
    if (at + sizeof(WORD) <= header->totalSize) {
      WORD w = 0;
      CopyMemory(&w, static_cast<const BYTE*>(metrics) + at, sizeof(w));
      width = w;
    }
  }
  const DeviceFontEntry* entry = MainEntry(device, iFace);
  // A table width of 500 at 600 dpi becomes 50 dots.
  if (entry != NULL && (entry->style & kDotWidthStyle) != 0) width = width * Resolution(device) / 6000;
  return width;
}

// Writes one 28.4 advance per handle, rounded to whole pixels. The checks all come before the
// first write, so on FALSE the buffer is untouched.
BOOL QueryDeviceAdvanceWidths(RenderDevice* device, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                              ULONG cGlyphs) {
  // 1.
  if (iMode > 1) return FALSE;
  if (cGlyphs == 0) return TRUE;
  if (pfo == NULL || phg == NULL || pvWidths == NULL || !IsValid(device)) return FALSE;
  // 2.
  ULONG iFace = pfo->iFace;
  // A TrueType font is measured with the widths of the printer font that replaces it, but still
  // under its own transform.
  if ((pfo->flFontType & FO_TYPE_TRUETYPE) != 0 && device->mainFontCount != 0 &&
      device->devmode.Private.UsePrinterFont != 0) {
    const LONG substitute = FindSubstituteFontIndex(device, pfo);
    if (substitute < 1) return FALSE;
    iFace = static_cast<ULONG>(substitute);
  }
  const DeviceFontEntry* entry = MainEntry(device, iFace);
  if (entry == NULL || entry->metrics == NULL) return FALSE;
  // 3.
  XFORML m;
  if (!RefreshFontTransform(device, pfo, &m)) return FALSE;
  // 4096 font units through the transform: the 28.4 length of one unit with 12 extra fraction
  // bits, which the shift by 12 below removes. Taking the length makes it work for rotated text
  // too.
  const ULONG64 L = Length(ToFix(m, 4096, 0));
  // 4.
  USHORT* widths = static_cast<USHORT*>(pvWidths);
  for (ULONG i = 0; i < cGlyphs; ++i) {
    const LONGLONG w = GlyphWidth(device, iFace, entry->metrics, phg[i]);
    // At a scale of 0.1, L is 6554; a width of 500 gives 800 after the shift, 808 with the 8 added
    // and 800 once the low four bits are cleared: 50 pixels.
    const LONGLONG advance = ((static_cast<LONGLONG>(L) * w) >> 12) + 8;
    widths[i] = static_cast<USHORT>(advance & 0xFFF0);
  }
  return TRUE;
}

// Answers two modes: glyph metrics, with 0 as the result, and the font's extents, with the
// record's size as the result. Other modes and failed checks give FD_ERROR. No glyph image is
// produced.
LONG QueryDeviceFontData(RenderDevice* device, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                         ULONG cjSize) {
  const LONG kError = static_cast<LONG>(FD_ERROR);
  if (pfo == NULL || !IsValid(device)) return kError;
  const DeviceFontEntry* entry = MainEntry(device, pfo->iFace);
  if (entry == NULL || entry->metrics == NULL) return kError;
  XFORML m;
  if (!RefreshFontTransform(device, pfo, &m)) return kError;
  const IFIMETRICS* ifi = MetricsIfi(entry->metrics);
  const RECTL& box = ifi->rclFontBox;

  if (iMode == QFD_GLYPHANDBITMAP) {
    if (pgd == NULL) return 0;
    const LONGLONG w = GlyphWidth(device, pfo->iFace, entry->metrics, hg);
    ZeroMemory(pgd, sizeof(*pgd));
    const LONG bottom = static_cast<LONG>(Length(ToFix(m, 0, box.bottom)));
    const LONG top = static_cast<LONG>(Length(ToFix(m, 0, box.top)));
    // Length is never negative, so the sign of the font box edge is put back here: a bottom of
    // -200 at a scale of 0.1 gives -320, 20 pixels below the baseline.
    pgd->fxInkBottom = Snap(box.bottom < 0 ? -static_cast<LONGLONG>(bottom) : bottom);
    pgd->fxInkTop = Snap(box.top < 0 ? -static_cast<LONGLONG>(top) : top);
    const POINTL base = ToFix(m, 4096, 0);
    const LONGLONG L = Length(base);
    pgd->hg = hg;
    // The ink is reported as filling the whole advance: it starts at 0 and ends where the next
    // glyph begins.
    pgd->fxA = 0;
    pgd->fxD = pgd->fxAB = Snap((w * L) >> 12);
    // The advance vector in the high parts, the low parts 0.
    pgd->ptqD.x.QuadPart = static_cast<LONGLONG>(Snap((w * base.x) >> 12)) * 0x100000000LL;
    pgd->ptqD.y.QuadPart = static_cast<LONGLONG>(Snap((w * base.y) >> 12)) * 0x100000000LL;
    return 0;
  }
  if (iMode != QFD_MAXEXTENTS) return kError;
  // Without a buffer the caller is asking how large one has to be.
  if (pv == NULL) return kDeviceMetricsSize;
  // The caller's buffer must hold the whole record.
  if (cjSize < static_cast<ULONG>(kDeviceMetricsSize)) return kError;
  FD_DEVICEMETRICS d;
  ZeroMemory(&d, sizeof(d));
  d.flRealizedType = 0;
  // Both vectors span 1000 font units. Divided by their lengths they become unit vectors; a length
  // of 0 leaves the zeroes set above. The side length also serves below as the em's height.
  const POINTL base = ToFix(m, 1000, 0), side = ToFix(m, 0, -1000);
  const ULONG baseLength = Length(base), sideLength = Length(side);
  if (baseLength != 0) {
    d.pteBase.x = static_cast<FLOATL>(base.x) / static_cast<FLOATL>(baseLength);
    d.pteBase.y = static_cast<FLOATL>(base.y) / static_cast<FLOATL>(baseLength);
  }
  if (sideLength != 0) {
    d.pteSide.x = static_cast<FLOATL>(side.x) / static_cast<FLOATL>(sideLength);
    d.pteSide.y = static_cast<FLOATL>(side.y) / static_cast<FLOATL>(sideLength);
  }
  const LONG resolution = Resolution(device);
  // From 28.4 to whole pixels: 1600 is 100 pixels, which is 12 points at 600 dpi.
  const LONG pixels = static_cast<LONG>(sideLength / 16);
  const LONG points = resolution > 0 ? MulDiv(pixels, 72, resolution) : 0;
  LONG leading;
  // The bits are tested one by one, so a family value of 0x30, which has both, takes this branch.
  if ((ifi->jWinPitchAndFamily & kRomanFamilyBit) != 0) {
    leading = 2;
  } else if ((ifi->jWinPitchAndFamily & kSwissFamilyBit) != 0) {
    leading = points <= 12 ? 2 : (points == 13 ? 3 : 4);
  } else {
    leading = MulDiv(points, 196, 1000);
  }
  // The height of the font box beyond 1000 units, in pixels, already separates the lines and is
  // taken off the leading. A box from -250 to 900 at 100 pixels has an excess of 15; two points at
  // 600 dpi are 17 pixels, so 2 remain, or 32 in 28.4.
  LONG excess = MulDiv(box.top - box.bottom - 1000, pixels, 1000);
  if (excess < 0) excess = 0;
  const bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
  const bool fixedPitch = (ifi->jWinPitchAndFamily & kFixedPitchBit) != 0;
  d.lNonLinearExtLeading = (MulDiv(leading, resolution, 72) - excess) * 16;
  // Only fixed-pitch fonts are held at 0; for the others a tall font box can make the leading
  // negative.
  if ((fixedPitch || dbcsFixed) && d.lNonLinearExtLeading < 0) d.lNonLinearExtLeading = 0;
  d.lNonLinearIntLeading = 0;
  d.cxMax = Length(ToDevice(m, ifi->fwdMaxCharInc, 0));
  d.lD = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ? static_cast<LONG>(d.cxMax) : 0;
  d.fxMaxAscender = Snap(Length(ToFix(m, 0, box.top)));
  LONG descent = box.bottom < 0 ? -box.bottom : box.bottom;
  if (fixedPitch && !dbcsFixed) {
    // With a negative bottom this comes to 1000 - top, so that ascent and descent add up to the
    // em: a box from -200 to 850 gives 150 instead of 200.
    descent = descent + box.bottom - box.top + 1000;
    if (descent < 0) descent = 0;
  }
  d.fxMaxDescender = Snap(Length(ToFix(m, 0, descent)));
  d.ptlUnderline1 = ToDevice(m, 0, -ifi->fwdUnderscorePosition);
  d.ptlStrikeout = ToDevice(m, 0, -ifi->fwdStrikeoutPosition);
  d.ptlULThickness = ToDevice(m, 0, ifi->fwdUnderscoreSize);
  d.ptlSOThickness = d.ptlULThickness;
  CopyMemory(pv, &d, sizeof(d));
  return kDeviceMetricsSize;
}

// The entry's ids, or else its character set, choose a row of g_glyphSets, whose set is converted
// at first use. The converted set stays in the table and belongs to it, so callers must not free
// it. NULL means a bad face or a resource that could not be loaded or converted.
FD_GLYPHSET* LoadGlyphSetResource(RenderDevice* device, ULONG iFace) {
  // 1.
  const DeviceFontEntry* entry = MainEntry(device, iFace);
  if (entry == NULL) return NULL;
  WORD id = entry->glyphSetId, subId = entry->glyphSetSubId;
  // 2.
  if (id == 7 && subId == 15) {
    id = 10;
    subId = 13;
  } else if (id != 6 && id != 9 && id != 10) {
    // For other ids the character set decides. An entry without metrics counts as ANSI, which the
    // table does not list, and so gets the default set.
    const BYTE charset = entry->metrics != NULL ? MetricsIfi(entry->metrics)->jWinCharSet : ANSI_CHARSET;
    id = 0;
    for (const CharsetGlyphSet& c : kCharsetGlyphSets) {
      if (c.charset != charset) continue;
      id = c.id;
      if (c.subId != kKeepSubId) subId = c.subId;
      break;
    }
    if (id == 0) return GetDefaultGlyphSet();
  }
  // 3.
  GlyphSetRow* row = NULL;
  for (GlyphSetRow& r : g_glyphSets) {
    if (r.id == id && (r.subId == GLYPH_SET_ANY_SUB_ID || r.subId == subId)) {
      row = &r;
      break;
    }
  }
  // Reached when the id is known but its sub-id has no row, such as 10 with a sub-id other than
  // 13.
  if (row == NULL) return GetDefaultGlyphSet();
  // The pointer is stored only after the set is complete, so it can be used here without a lock.
  if (row->converted != NULL) return row->converted;
  // 4.
  DWORD size = 0;
  const BYTE* data = static_cast<const BYTE*>(LoadResourceData(device->driverModule, id, GLYPH_SET_RESOURCE_TYPE, &size));
  if (data == NULL) return NULL;
  FD_GLYPHSET* converted = ConvertGlyphSetResource(data, size);
  // A failure is not recorded in the row, so the next query tries again.
  if (converted == NULL) return NULL;
  // Two devices converting at once: the first set stored stays, the other is freed.
  PVOID stored = InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&row->converted), converted, NULL);
  if (stored != NULL) {
    GlobalFree(converted);
    return static_cast<FD_GLYPHSET*>(stored);
  }
  return converted;
}

// Kerning pairs are returned as a pointer into the font's metrics, valid only as long as those
// are; glyph sets come from the shared table or the default. Other modes give NULL, as does a font
// without pairs.
PVOID QueryDeviceFontTree(RenderDevice* device, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  if (pid != NULL) *pid = 0;
  const DeviceFontEntry* entry = MainEntry(device, iFace);
  if (entry == NULL) return NULL;
  if (iMode == QFT_KERNPAIRS) {
    if (entry->metrics == NULL) return NULL;
    const DeviceFontMetricsHeader* header = MetricsHeader(entry->metrics);
    if (header->kerningPairCount == 0) return NULL;
    return const_cast<BYTE*>(static_cast<const BYTE*>(entry->metrics)) + header->kerningPairsOffset;
  }
  if (iMode == QFT_GLYPHSET) return LoadGlyphSetResource(device, iFace);
  return NULL;
}

ULONG GetDeviceGlyphMode(RenderDevice* device, FONTOBJ* pfo) {
  if (!IsValid(device)) return FO_GLYPHBITS;
  // Black text overprinted asks for glyph handles.
  const bool handles = (device->devmode.Private.OverPrint & kOverPrintText) != 0 ||
                       device->devmode.Public.dmPrintQuality == kOverPrintTextQuality;
  // Any one of the low four type bits is enough. Without a font object the answer stays glyph
  // bitmaps.
  if (handles && pfo != NULL && (pfo->flFontType & kHandleFontTypes) != 0) return FO_HGLYPHS;
  return FO_GLYPHBITS;
}
