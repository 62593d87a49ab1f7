// Realised brushes: the record's fields for every pattern format and magnification, the palette,
// dither bits and mask behind the pattern, brush serial numbers, the renderer's own solid brush,
// and patterns that cannot be realised. Patterns are real engine bitmaps and brushes real engine
// brush objects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "device/brush_memory.h"
#include "device/dither_matrix.h"
#include "engine/objects.h"
#include "raster/render_brush.h"
#include "record/render_device.h"

namespace {

using Bytes = std::vector<BYTE>;
using platform::engine::Brush;
using platform::engine::PaletteInfo;
using platform::engine::Xlate;

// An arbitrary handle value. BrushDevice stores it both as the device's mainSurface and as the
// target's hsurf, and RealizeBrush accepts the target's device only while the two agree;
// SerialNumbers breaks the match on purpose.
const HSURF kDeviceSurface = reinterpret_cast<HSURF>(0x5150);

// An engine bitmap with the given rows (top-down or bottom-up), locked.
class Bitmap {
 public:
  // Rows are given in picture order, top row first, for both orientations: pvScan0 is the top scan
  // line and lDelta is negative for a bottom-up bitmap, so the same address sum serves both. There
  // must be at least height rows, none longer than a scan line; a shorter one leaves the padding
  // as the engine made it. If creation or locking fails nothing is copied and get() returns null.
  Bitmap(LONG width, LONG height, ULONG format, const std::vector<Bytes>& rows, bool topDown = true) {
    bitmap_ = EngCreateBitmap(SIZEL{width, height}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
    surface_ = EngLockSurface(reinterpret_cast<HSURF>(bitmap_));
    for (LONG y = 0; y < height && surface_ != nullptr; ++y) {
      std::memcpy(static_cast<BYTE*>(surface_->pvScan0) + y * surface_->lDelta, rows[y].data(), rows[y].size());
    }
  }
  // The lock is released first, because the engine does not delete a surface that is still locked.
  ~Bitmap() {
    if (surface_ != nullptr) EngUnlockSurface(surface_);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap_));
  }
  SURFOBJ* get() { return surface_; }

 private:
  HBITMAP bitmap_;
  SURFOBJ* surface_;
};

// A raster device whose neutral dither matrix comes from a 4 x 4 cell, and its own surface.
class BrushDevice {
 public:
  // The order matters: the tone table is filled and attached before CreateDitherMatrix is called,
  // since the matrix is built from it.
  BrushDevice() {
    // GPTR zeroes the record, so each field not set below starts as 0 or null, including
    // solidBrush and PatternSize.
    device_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    device_->signature = device_->signature2 = kRenderSignature;
    device_->devmode.Private.RenderMode = 1;
    device_->resolution = 600;
    device_->mainSurface = kDeviceSurface;
    device_->brushCounter = kBrushSerialFirst;
    // For a grey of 100 the cells with thresholds above 100 print: the first row 0, 128, 32, 160
    // gives 0101. PaletteDitherBitsAndMask relies on these values, so changing one changes its
    // expected dither bytes.
    const BYTE thresholds[16] = {0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80};
    tone_.cellWidth = tone_.cellHeight = 4;
    // An identity curve, so the thresholds alone shape the matrix.
    for (int i = 0; i < 256; ++i) tone_.curve[i] = static_cast<BYTE>(i);
    std::memcpy(tone_.thresholds, thresholds, sizeof(thresholds));
    device_->toneTable = &tone_;
    EXPECT_TRUE(CreateDitherMatrix(device_));
    target_.dhpdev = reinterpret_cast<DHPDEV>(device_);
    target_.hsurf = kDeviceSurface;
    target_.iBitmapFormat = BMF_24BPP;
  }
  // The solid brush cache is found through the device record, so it goes first and the record
  // last. The matrix is freed from the field, not from a remembered pointer, because
  // DitherBitsOfOddCells puts its own GlobalAlloc block there.
  ~BrushDevice() {
    FreeSolidBrushCache(device_);
    if (device_->ditherMatrix != nullptr) GlobalFree(device_->ditherMatrix);
    GlobalFree(device_);
  }
  RenderDevice* operator->() { return device_; }
  RenderDevice* get() { return device_; }
  SURFOBJ* target() { return &target_; }

 private:
  RenderDevice* device_;
  // The device record points at this member, so it has to live as long as the record does.
  ToneTable tone_{};
  SURFOBJ target_{};
};

// Copies whole rows, stride times height, so comparisons also check that the padding at the end of
// each row is zero.
Bytes PatternBits(RenderBrush* b) {
  return Bytes(RenderBrushPatternBits(b), RenderBrushPatternBits(b) + b->patternStride * b->patternHeight);
}

TEST(RenderBrush, PatternFormatsAndMagnification) {
  // The masks are in red, green, blue order. The 16 bpp source pixel bytes 00 F8 are 0xF800, full
  // red, which the target palette keeps in the low byte: FF 00 00 once stored as 24 bpp.
  PaletteInfo bitfields565{PAL_BITFIELDS, {}, 0xF800, 0x07E0, 0x001F};
  PaletteInfo rgb{PAL_RGB, {}, 0xFF, 0xFF00, 0xFF0000};
  Xlate from565(bitfields565, rgb);
  Xlate same(rgb, rgb);
  const struct {
    const char* what;
    LONG width, height;
    ULONG format;
    std::vector<Bytes> rows;
    XLATEOBJ* xlate;
    // The magnification asked for in the device mode. The cases show 2 and 3 applied, 1 leaving
    // the pattern alone and 5 falling back to 1.
    SHORT patternSize;
    // 0xFFFFFFFF stands for no hatch style; a small number such as 3 is a style and switches
    // magnification off.
    ULONG hatch;
    // Bytes in a magnified row, rounded up to a multiple of four: three 8 bpp pixels tripled take
    // 9 bytes, stored in 12.
    ULONG stride;
    LONG magnifiedWidth, magnifiedHeight, storedFormat;
    // The stored rows after magnification. 0xA5 is 10100101; each bit doubled gives 11001100
    // 00110011, so CC 33 and two bytes of padding, and the row is then written twice.
    Bytes bits;
  } cases[] = {
      {"1 bpp, magnified twice", 8, 2, BMF_1BPP, {{0xA5}, {0x3C}}, nullptr, 2, 0xFFFFFFFF, 4, 16, 4, BMF_1BPP,
       {0xCC, 0x33, 0, 0, 0xCC, 0x33, 0, 0, 0x0F, 0xF0, 0, 0, 0x0F, 0xF0, 0, 0}},
      {"1 bpp, pattern size 1 keeps it", 8, 1, BMF_1BPP, {{0xA5}}, nullptr, 1, 0xFFFFFFFF, 4, 8, 1, BMF_1BPP,
       {0xA5, 0, 0, 0}},
      {"1 bpp, pattern size 5 is taken as 1", 8, 1, BMF_1BPP, {{0xA5}}, nullptr, 5, 0xFFFFFFFF, 4, 8, 1, BMF_1BPP,
       {0xA5, 0, 0, 0}},
      {"a hatch style is never magnified", 8, 1, BMF_1BPP, {{0xA5}}, nullptr, 4, 3, 4, 8, 1, BMF_1BPP, {0xA5, 0, 0, 0}},
      {"4 bpp, twice: nibbles kept in order", 3, 2, BMF_4BPP, {{0x12, 0x30}, {0xF0, 0xA0}}, nullptr, 2, 0xFFFFFFFF, 4,
       6, 4, BMF_4BPP, {0x11, 0x22, 0x33, 0, 0x11, 0x22, 0x33, 0, 0xFF, 0x00, 0xAA, 0, 0xFF, 0x00, 0xAA, 0}},
      {"8 bpp, three times", 3, 1, BMF_8BPP, {{7, 8, 9}}, nullptr, 3, 0xFFFFFFFF, 12, 9, 3, BMF_8BPP,
       {7, 7, 7, 8, 8, 8, 9, 9, 9, 0, 0, 0, 7, 7, 7, 8, 8, 8, 9, 9, 9, 0, 0, 0, 7, 7, 7, 8, 8, 8, 9, 9, 9, 0, 0, 0}},
      {"24 bpp, twice", 2, 1, BMF_24BPP, {{1, 2, 3, 4, 5, 6}}, nullptr, 2, 0xFFFFFFFF, 12, 4, 2, BMF_24BPP,
       {1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6, 1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}},
      {"16 bpp through the translation, stored as 24", 2, 1, BMF_16BPP, {{0x00, 0xF8, 0xE0, 0x07}}, from565.Object(), 1,
       0xFFFFFFFF, 8, 2, 1, BMF_24BPP, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0}},
      {"32 bpp through the translation, stored as 24", 2, 1, BMF_32BPP, {{0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0}},
       same.Object(), 2, 0xFFFFFFFF, 12, 4, 2, BMF_24BPP,
       {0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x66, 0x55, 0x44,
        0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x66, 0x55, 0x44}},
  };
  for (const auto& c : cases) {
    // A new device for each case, so the serial number starts at 256 again and no setting carries
    // over.
    BrushDevice d;
    d->devmode.Private.PatternSize = c.patternSize;
    Bitmap pattern(c.width, c.height, c.format, c.rows);
    ASSERT_NE(pattern.get(), nullptr) << c.what;
    std::unique_ptr<Brush> brush = Brush::Solid(0, 0);
    // The result lives in memory obtained through the BRUSHOBJ, so the test does not free it and
    // reads it only while brush exists.
    RenderBrush* b = RealizeBrush(brush->Object(), d.target(), pattern.get(), nullptr, c.xlate, c.hatch);
    ASSERT_NE(b, nullptr) << c.what;
    EXPECT_EQ(brush->Object()->pvRbrush, b) << c.what;
    EXPECT_EQ(b->brushObject, brush->Object()) << c.what;
    EXPECT_EQ(b->target, d.target()) << c.what;
    EXPECT_EQ(b->pattern, pattern.get()) << c.what;
    EXPECT_EQ(b->mask, nullptr) << c.what;
    EXPECT_EQ(b->hatch, c.hatch) << c.what;
    EXPECT_EQ(b->brushId, 256) << c.what;
    EXPECT_EQ(b->patternStride, c.stride) << c.what;
    EXPECT_EQ(b->patternWidth, c.magnifiedWidth) << c.what;
    EXPECT_EQ(b->patternHeight, c.magnifiedHeight) << c.what;
    EXPECT_EQ(b->patternFormat, c.storedFormat) << c.what;
    EXPECT_EQ(b->patternFlags, static_cast<ULONG>(BMF_TOPDOWN)) << c.what;
    EXPECT_EQ(b->maskStride, 0u) << c.what;
    // Zero even for the 16 and 32 bpp cases with a translation: it is applied to the pixels as
    // they are stored, and no colour table has to travel with the brush.
    EXPECT_EQ(b->paletteCount, 0u) << c.what;
    // An 80-byte header, the pattern bits, then 8 spare bytes. The first case has 4 x 4 = 16 bytes
    // of bits, so its palette offset is 104.
    EXPECT_EQ(b->paletteOffset, 80 + c.stride * c.magnifiedHeight + 8) << c.what;
    EXPECT_EQ(b->ditherOffset, b->paletteOffset) << c.what;
    EXPECT_EQ(b->maskOffset, b->ditherOffset + 4) << c.what << ": 2 x 4 x 4 dither bits";
    EXPECT_EQ(PatternBits(b), c.bits) << c.what;
  }
}

// The palette of the translation, the dither bits of the colour and the magnified mask, in their
// places behind the pattern; a bottom-up source is read top row first.
TEST(RenderBrush, PaletteDitherBitsAndMask) {
  BrushDevice d;
  d->devmode.Private.PatternSize = 2;
  ULONG table[3] = {0x10, 0x20, 0x30};
  // Filled by hand, because RealizeBrush has to see a translation with a colour table; the other
  // fields stay zero.
  XLATEOBJ xlate{};
  xlate.flXlate = XO_TABLE;
  xlate.cEntries = 3;
  xlate.pulXlate = table;
  Bitmap pattern(2, 2, BMF_8BPP, {{1, 2}, {0, 1}}, /*topDown=*/false);
  Bitmap mask(4, 1, BMF_1BPP, {{0x90}});
  std::unique_ptr<Brush> brush = Brush::Solid(0, 0);
  // Here the hatch argument carries a colour, which the dither bits are made from. It is not a
  // hatch style, so the pattern is still magnified.
  const ULONG hatch = 0x646464;  // grey 100
  RenderBrush* b = RealizeBrush(brush->Object(), d.target(), pattern.get(), mask.get(), &xlate, hatch);
  ASSERT_NE(b, nullptr);
  const BYTE* base = reinterpret_cast<const BYTE*>(b);
  EXPECT_EQ(b->patternStride, 4u);
  // Each index is doubled along the row and each row is written twice: 1, 2 becomes 1, 1, 2, 2 two
  // times, ahead of the row 0, 1.
  EXPECT_EQ(PatternBits(b), (Bytes{1, 1, 2, 2, 1, 1, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1}));
  EXPECT_EQ(b->patternFlags, static_cast<ULONG>(BMF_TOPDOWN));
  EXPECT_EQ(b->paletteCount, 3u);
  // This comes to 104. The three palette entries take 12 bytes, which puts the dither bits at 116
  // and, after 4 bytes of them, the mask at 120.
  EXPECT_EQ(b->paletteOffset, 80u + 16 + 8);
  EXPECT_EQ(Bytes(base + 80 + 16, base + 80 + 24), Bytes(8, 0)) << "the spare bytes";
  ULONG palette[3];
  std::memcpy(palette, base + b->paletteOffset, sizeof(palette));
  EXPECT_EQ(std::vector<ULONG>(palette, palette + 3), std::vector<ULONG>(table, table + 3));
  // Each matrix row twice (a 4-cell row fills half a byte): rows 0101, 1010, 0101, 1110 of grey 100.
  EXPECT_EQ(b->ditherOffset, b->paletteOffset + 12);
  // Last matrix row: thresholds 240, 112, 208, 80 against grey 100 give 1110, and twice that is
  // 0xEE.
  EXPECT_EQ(Bytes(base + b->ditherOffset, base + b->ditherOffset + 4), (Bytes{0x55, 0xAA, 0x55, 0xEE}));
  // The mask 1001 magnified twice: 11000011, two rows.
  EXPECT_EQ(b->maskOffset, b->ditherOffset + 4);
  EXPECT_EQ(b->maskStride, 4u);
  EXPECT_EQ(Bytes(base + b->maskOffset, base + b->maskOffset + 8), (Bytes{0xC3, 0, 0, 0, 0xC3, 0, 0, 0}));
}

// The renderer's own solid brush: no BRUSHOBJ, the device from the target, replaced each time.
TEST(RenderBrush, OwnSolidBrush) {
  BrushDevice d;
  // A recognisable id, so that the check at the end can tell that replacing the brush reset it.
  d->solidBrushId = 7;
  RenderBrush* first = RealizeBrush(nullptr, d.target(), nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0x000000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(d->solidBrush, first);
  EXPECT_EQ(first->brushObject, nullptr);
  EXPECT_EQ(first->brushId, 0) << "a solid colour has no pattern to number";
  EXPECT_EQ(first->patternWidth, 0);
  EXPECT_EQ(first->patternFormat, 0);
  // The 80-byte header and 8 spare bytes with no pattern between them; without a palette the
  // dither bits begin at the same offset.
  EXPECT_EQ(first->paletteOffset, 88u);
  EXPECT_EQ(first->ditherOffset, 88u);
  const BYTE* bits = reinterpret_cast<const BYTE*>(first) + first->ditherOffset;
  EXPECT_EQ(Bytes(bits, bits + 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF})) << "black sets every cell";
  // This call frees the first brush, so neither first nor bits may be read after it; bits is set
  // again from second below.
  RenderBrush* second = RealizeBrush(nullptr, d.target(), nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0xFFFFFF);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(d->solidBrush, second);
  bits = reinterpret_cast<const BYTE*>(second) + second->ditherOffset;
  EXPECT_EQ(Bytes(bits, bits + 4), Bytes(4, 0)) << "white sets none";
  EXPECT_EQ(d->solidBrushId, -1) << "the brush before was freed, and its id forgotten";
}

// A dither cell whose width leaves a partial byte: the last bits stay zero.
TEST(RenderBrush, DitherBitsOfOddCells) {
  const struct {
    // An even-width row is repeated until it fills whole bytes: 6 cells four times are 24 bits, so
    // two rows take 6 bytes. The 3 x 3 cell is not repeated: its 9 bits take 2 bytes.
    LONG width, height;
    ULONG repeats, bytes;
  } cases[] = {{4, 4, 2, 4}, {8, 2, 1, 2}, {6, 2, 4, 6}, {3, 3, 1, 2}, {16, 1, 1, 2}};
  for (const auto& c : cases) {
    BrushDevice d;
    // With the highest threshold in each cell and black as the colour, each cell prints, so a zero
    // bit can only come from the packing.
    std::vector<BYTE> matrix(c.width * c.height, 255);
    // The matrix made by BrushDevice is replaced, and its size fields with it; the new block is
    // freed by the BrushDevice destructor.
    GlobalFree(d->ditherMatrix);
    d->ditherMatrix = static_cast<BYTE*>(GlobalAlloc(GPTR, matrix.size()));
    std::memcpy(d->ditherMatrix, matrix.data(), matrix.size());
    d->ditherWidth = c.width;
    d->ditherHeight = c.height;
    RenderBrush* b = RealizeBrush(nullptr, d.target(), nullptr, nullptr, nullptr, RB_DITHERCOLOR);
    ASSERT_NE(b, nullptr);
    const ULONG cells = c.repeats * c.width * c.height;
    // There is no mask, but its offset still marks where the dither bits end, so the difference is
    // their length.
    EXPECT_EQ(b->maskOffset - b->ditherOffset, c.bytes) << c.width << "x" << c.height;
    const BYTE* bits = reinterpret_cast<const BYTE*>(b) + b->ditherOffset;
    for (ULONG k = 0; k < c.bytes; ++k) {
      // Only a byte filled completely by cells is expected to be set. For 3 x 3, byte 0 needs 8 of
      // the 9 cells and is 0xFF; byte 1 would need 16, so it is 0 although a ninth cell exists.
      const BYTE expected = (k + 1) * 8 <= cells ? 0xFF : 0x00;
      EXPECT_EQ(bits[k], expected) << c.width << "x" << c.height << " byte " << k;
    }
  }
}

// Serial numbers of pattern brushes start at 256 and start again at 0x80000000, which forgets the
// pattern the printer holds; a brush of an unknown device gets none, and no dither bits.
TEST(RenderBrush, SerialNumbers) {
  BrushDevice d;
  Bitmap pattern(8, 1, BMF_1BPP, {{0xF0}});
  std::unique_ptr<Brush> a = Brush::Solid(0, 0), b = Brush::Solid(0, 0), c = Brush::Solid(0, 0);
  EXPECT_EQ(RealizeBrush(a->Object(), d.target(), pattern.get(), nullptr, nullptr, 0xFFFFFFFF)->brushId, 256);
  // The last number before the restart: the next brush still gets it, and the one after that
  // starts again at 256.
  d->brushCounter = 0x7FFFFFFF;
  EXPECT_EQ(RealizeBrush(b->Object(), d.target(), pattern.get(), nullptr, nullptr, 0xFFFFFFFF)->brushId, 0x7FFFFFFF);
  // Pretends the printer holds the pattern with the last number. After the restart numbers are
  // used again, so a remembered id could match a different pattern; it has to be cleared.
  d->commandState.patternBrushId = 0x7FFFFFFF;
  EXPECT_EQ(RealizeBrush(c->Object(), d.target(), pattern.get(), nullptr, nullptr, 0xFFFFFFFF)->brushId, 256);
  EXPECT_EQ(d->brushIdWrapped, 1u);
  EXPECT_EQ(d->commandState.patternBrushId, 0u);
  EXPECT_EQ(d->brushCounter, 257u);

  // Another surface than the device's own: no device, so no number, dither bits or magnification.
  d->devmode.Private.PatternSize = 3;
  // The copy keeps dhpdev, so only the changed surface handle tells RealizeBrush that this is not
  // the device's own surface.
  SURFOBJ other = *d.target();
  other.hsurf = reinterpret_cast<HSURF>(0x9999);
  std::unique_ptr<Brush> e = Brush::Solid(0, 0);
  RenderBrush* foreign = RealizeBrush(e->Object(), &other, pattern.get(), nullptr, nullptr, 0xFFFFFFFF);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(foreign->brushId, 0);
  // With the device recognised, a pattern size of 3 would have made this 24.
  EXPECT_EQ(foreign->patternWidth, 8);
  EXPECT_EQ(foreign->maskOffset, foreign->ditherOffset);
  // Magnification switched off by the job-information watermark flag.
  d->devmode.Private.JobInfoWatermarkFlags = kJobInfoNoPatternMagnify;
  std::unique_ptr<Brush> f = Brush::Solid(0, 0);
  EXPECT_EQ(RealizeBrush(f->Object(), d.target(), pattern.get(), nullptr, nullptr, 0xFFFFFFFF)->patternWidth, 8);
}

TEST(RenderBrush, PatternsThatCannotBeRealised) {
  BrushDevice d;
  Bitmap pattern(8, 1, BMF_1BPP, {{0xF0}});
  std::unique_ptr<Brush> brush = Brush::Solid(0, 0);
  // A copied SURFOBJ shares the pixels of the locked bitmap, so one field can be spoiled at a time
  // without touching the original.
  SURFOBJ rle = *pattern.get();
  rle.iBitmapFormat = BMF_8RLE;
  EXPECT_EQ(RealizeBrush(brush->Object(), d.target(), &rle, nullptr, nullptr, 0xFFFFFFFF), nullptr);
  SURFOBJ shortRows = *pattern.get();
  shortRows.sizlBitmap.cx = 64;
  shortRows.lDelta = 4;  // 64 pixels need 8 bytes a row
  EXPECT_EQ(RealizeBrush(brush->Object(), d.target(), &shortRows, nullptr, nullptr, 0xFFFFFFFF), nullptr);
  SURFOBJ huge = *pattern.get();
  huge.sizlBitmap = SIZEL{1 << 20, 1 << 20};
  // 1 << 17 bytes are exactly enough for a row of 1 << 20 one-bit pixels, so the row length is
  // acceptable and the total of 1 << 37 bytes, beyond 32 bits, has to be what is refused.
  huge.lDelta = 1 << 17;
  EXPECT_EQ(RealizeBrush(brush->Object(), d.target(), &huge, nullptr, nullptr, 0xFFFFFFFF), nullptr);
  Bitmap wideMask(8, 1, BMF_8BPP, {{0, 0, 0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(RealizeBrush(brush->Object(), d.target(), pattern.get(), wideMask.get(), nullptr, 0xFFFFFFFF), nullptr)
      << "a mask has one bit a pixel";
  // A BRUSHOBJ the engine does not know cannot give memory.
  BRUSHOBJ stray{};
  EXPECT_EQ(RealizeBrush(&stray, d.target(), pattern.get(), nullptr, nullptr, 0xFFFFFFFF), nullptr);
}

}  // namespace
