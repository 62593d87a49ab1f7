// The engine's drawing objects: clip regions and their rectangle enumeration in every direction,
// colour translation between palettes, and brush realisation through the driver's DrvRealizeBrush.
#include <gtest/gtest.h>

#include <vector>

#include "engine/objects.h"
#include "winddi.h"

// Rectangles compare by their edges (found by argument lookup, so outside the unnamed namespace).
static bool operator==(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

using platform::engine::Brush;
using platform::engine::Clip;
using platform::engine::PaletteInfo;
using platform::engine::Xlate;

// Collects a whole enumeration in the order delivered, reading at most batch rectangles per call,
// so one expected list can be checked against any batch size. The start call passes a limit of 0
// and its returned count is ignored here; the tests check that count separately. The batch must be
// at least 1 for there to be room for a rectangle.
std::vector<RECTL> EnumerateAll(CLIPOBJ* pco, ULONG direction, ULONG batch) {
  std::vector<RECTL> out;
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, direction, 0);
  // The offset of arcl gives the header alone. sizeof(ENUMRECTS) already includes one rectangle,
  // so using it would make room for batch + 1.
  std::vector<BYTE> buffer(offsetof(ENUMRECTS, arcl) + batch * sizeof(RECTL));
  BOOL more;
  // Rectangles are appended before the result is tested, because the call that returns FALSE can
  // still deliver the last ones; a loop testing first would drop them.
  do {
    more = CLIPOBJ_bEnum(pco, static_cast<ULONG>(buffer.size()), reinterpret_cast<ULONG*>(buffer.data()));
    const ENUMRECTS* e = reinterpret_cast<const ENUMRECTS*>(buffer.data());
    // A non-fatal check, since the fatal ASSERT macros return without a value and cannot be used
    // in a function that returns a vector.
    EXPECT_LE(e->c, batch);
    for (ULONG i = 0; i < e->c; ++i) out.push_back(e->arcl[i]);
  } while (more);
  return out;
}

TEST(EngineClip, OverlappingRectanglesBecomeBandsOfTheirUnion) {
  // Two overlapping rectangles and one touching the second from the right.
  const RECTL rects[] = {{0, 0, 10, 10}, {5, 5, 15, 20}, {15, 5, 20, 20}};
  Clip clip(rects, 3);
  CLIPOBJ* pco = clip.Object();
  EXPECT_EQ(pco->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(pco->rclBounds, (RECTL{0, 0, 20, 20}));
  // Right and bottom edges are exclusive, and the bands are cut where the set of covering
  // rectangles changes. Rows 0 to 5 meet only the first rectangle, giving x 0 to 10. Rows 5 to 10
  // meet all three: 0-10, 5-15 and 15-20 join into 0 to 20. Rows 10 to 20 meet the last two,
  // giving 5 to 20.
  const std::vector<RECTL> expected = {{0, 0, 10, 5}, {0, 5, 20, 10}, {5, 10, 20, 20}};
  EXPECT_EQ(clip.Rects(), expected);

  // Duplicates collapse: the complexity follows from the resulting region, not from the two
  // rectangles passed in.
  const RECTL one[] = {{3, 4, 5, 6}, {3, 4, 5, 6}};
  Clip single(one, 2);
  EXPECT_EQ(single.Object()->iDComplexity, DC_RECT);
  EXPECT_EQ(single.Object()->rclBounds, (RECTL{3, 4, 5, 6}));
  Clip trivial;
  EXPECT_EQ(trivial.Object()->iDComplexity, DC_TRIVIAL);
  // An unclipped object has nothing to enumerate, so its count is 0 and not 1.
  EXPECT_EQ(CLIPOBJ_cEnumStart(trivial.Object(), TRUE, CT_RECTANGLES, CD_ANY, 0), 0u);
}

TEST(EngineClip, EnumerationFollowsTheAskedDirection) {
  // Two bands of two rectangles each: A B over C D.
  const RECTL A{0, 0, 2, 2}, B{4, 0, 6, 2}, C{0, 3, 2, 5}, D{4, 3, 6, 5};
  // Shuffled on purpose: none of the expected orders below equals this input order, so passing
  // them requires real sorting.
  const RECTL rects[] = {D, A, C, B};
  Clip clip(rects, 4);
  struct Case {
    ULONG direction;
    std::vector<RECTL> order;
  };
  // Left or right reverses the order inside a band, up or down reverses the order of the bands.
  // CD_LEFTDOWN therefore keeps A and B ahead of C and D but gives B first. CD_ANY is pinned to
  // the same order as CD_RIGHTDOWN.
  const Case cases[] = {
      {CD_RIGHTDOWN, {A, B, C, D}}, {CD_LEFTDOWN, {B, A, D, C}}, {CD_RIGHTUP, {C, D, A, B}},
      {CD_LEFTUP, {D, C, B, A}},    {CD_ANY, {A, B, C, D}},
  };
  for (const Case& c : cases) {
    // With four rectangles, 1 needs a call for each, 3 stops in the middle of the second band, and
    // 50 has room for all at once. The position must survive between calls in every direction.
    for (ULONG batch : {1u, 3u, 50u}) {
      SCOPED_TRACE(testing::Message() << "direction " << c.direction << " batch " << batch);
      EXPECT_EQ(EnumerateAll(clip.Object(), c.direction, batch), c.order);
    }
  }
  // The last argument limits the count: 0 means no limit, a limit below the true count of 4 gives
  // 0xFFFFFFFF, and a limit equal to it still gives the count.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.Object(), TRUE, CT_RECTANGLES, CD_ANY, 0), 4u);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.Object(), TRUE, CT_RECTANGLES, CD_ANY, 3), 0xFFFFFFFFu);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.Object(), TRUE, CT_RECTANGLES, CD_ANY, 4), 4u);
}

TEST(EngineClip, RectangleClipsEnumerateTheirBoundsAlsoWhenTheDriverMadeThem) {
  // The driver's own 24-byte block, as the renderer allocates for a blit without a clip.
  CLIPOBJ own{};
  own.iDComplexity = DC_RECT;
  own.rclBounds = RECTL{10, 20, 30, 40};
  EXPECT_EQ(CLIPOBJ_cEnumStart(&own, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 1u);
  EXPECT_EQ(EnumerateAll(&own, CD_RIGHTDOWN, 4), (std::vector<RECTL>{{10, 20, 30, 40}}));

  // An engine rectangle clip whose bounds the driver rewrote enumerates the rewritten bounds.
  const RECTL r{0, 0, 100, 100};
  Clip clip(&r, 1);
  // The bounds must be read from the public object when enumerating; a rectangle list saved at
  // construction would still give 0 to 100.
  clip.Object()->rclBounds = RECTL{5, 5, 50, 50};
  EXPECT_EQ(EnumerateAll(clip.Object(), CD_ANY, 2), (std::vector<RECTL>{{5, 5, 50, 50}}));
  // A buffer too small for a rectangle is refused.
  ULONG tiny[1];
  // Three bytes cannot hold even the leading count field.
  EXPECT_FALSE(CLIPOBJ_bEnum(clip.Object(), sizeof tiny - 1, tiny));
}

PaletteInfo Indexed(std::vector<ULONG> colors) {
  PaletteInfo p;
  p.mode = PAL_INDEXED;
  p.colors = std::move(colors);
  return p;
}

// The masks say where each channel sits in a pixel value; the colour table stays empty for these
// palettes.
PaletteInfo Masks(ULONG mode, ULONG r, ULONG g, ULONG b) {
  PaletteInfo p;
  p.mode = mode;
  p.red = r;
  p.green = g;
  p.blue = b;
  return p;
}

TEST(EngineXlate, TranslatesBetweenPaletteKinds) {
  const PaletteInfo bgr = Masks(PAL_BGR, 0xFF0000, 0xFF00, 0xFF);  // a 24-bit DIB: blue first in memory
  const PaletteInfo rgb = Masks(PAL_RGB, 0xFF, 0xFF00, 0xFF0000);
  const PaletteInfo rgb565 = Masks(PAL_BITFIELDS, 0xF800, 0x07E0, 0x001F);
  const PaletteInfo mono = Indexed({0x000000, 0xFFFFFF});
  // Table entries hold red in the low byte, so 0x0000FF is red. That is why index 1 becomes
  // 0xFF0000 in the BGR palette.
  const PaletteInfo four = Indexed({0x000000, 0x0000FF, 0x00FF00, 0xFFFFFF});  // black, red, green, white
  struct Case {
    const char* name;
    const PaletteInfo* from;
    const PaletteInfo* to;
    ULONG background;
    ULONG in, out;
    FLONG flags;
  };
  const ULONG none = Xlate::kNoBackground;
  // Narrow channels widen to the full range. In 0x0400 the six-bit green is 32, which becomes 0x82
  // (32 * 255 / 63 is about 129.5), where a plain shift would give 0x80. For the nearest index,
  // 0x10E020 read as RGB is red 0x20, green 0xE0, blue 0x10, closest to green at index 2. With a
  // background given, only that exact colour maps to 1, so even white becomes 0; without one,
  // 0xC0C0C0 goes to the nearer white.
  const Case cases[] = {
      {"BGR to RGB exchanges red and blue", &bgr, &rgb, none, 0x123456, 0x563412, 0},
      {"same palette is trivial", &bgr, &bgr, none, 0x123456, 0x123456, XO_TRIVIAL},
      {"565 white", &rgb565, &bgr, none, 0xFFFF, 0xFFFFFF, 0},
      {"565 pure red", &rgb565, &bgr, none, 0xF800, 0xFF0000, 0},
      {"565 mid green", &rgb565, &rgb, none, 0x0400, 0x008200, 0},
      {"BGR into 565", &bgr, &rgb565, none, 0x0000FF, 0x001F, 0},
      {"index to BGR colour", &four, &bgr, none, 1, 0xFF0000, XO_TABLE},
      {"index past the table", &four, &bgr, none, 9, 0, XO_TABLE},
      {"nearest index", &rgb, &four, none, 0x10E020, 2, 0},
      {"to mono: background is white", &bgr, &mono, 0x00FF00, 0x00FF00, 1, XO_TO_MONO},
      {"to mono: other colours black", &bgr, &mono, 0x00FF00, 0xFFFFFF, 0, XO_TO_MONO},
      {"to mono by nearest without background", &bgr, &mono, none, 0xC0C0C0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Xlate x(*c.from, *c.to, c.background);
    EXPECT_EQ(XLATEOBJ_iXlate(x.Object(), c.in), c.out);
    EXPECT_EQ(x.Object()->flXlate, c.flags);
  }
  // A null translation object means identity.
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 0x123456), 0x123456u);

  // Tables and palettes as the driver reads them.
  Xlate table(four, rgb);
  ASSERT_NE(XLATEOBJ_piVector(table.Object()), nullptr);
  EXPECT_EQ(table.Object()->cEntries, 4u);
  EXPECT_EQ(XLATEOBJ_piVector(table.Object())[3], 0xFFFFFFu);
  // With no buffer and a count of 0 the call reports the palette size instead of copying.
  EXPECT_EQ(XLATEOBJ_cGetPalette(table.Object(), XO_SRCPALETTE, 0, nullptr), 4u);
  ULONG entries[4] = {};
  EXPECT_EQ(XLATEOBJ_cGetPalette(table.Object(), XO_SRCPALETTE, 2, entries), 2u);
  EXPECT_EQ(entries[1], 0x0000FFu);
  // Palette entry 2 is 0x00FF00, so a zero here shows that only the two requested entries were
  // written.
  EXPECT_EQ(entries[2], 0u);
  Xlate fields(rgb565, bgr);
  ULONG masks[3] = {};
  EXPECT_EQ(XLATEOBJ_cGetPalette(fields.Object(), XO_SRCBITFIELDS, 3, masks), 3u);
  EXPECT_EQ(masks[0], 0xF800u);
  EXPECT_EQ(masks[1], 0x07E0u);
  EXPECT_EQ(masks[2], 0x001Fu);
  // A palette described by masks has no colour table to hand out, so the count is 0 and the masks
  // must be asked for by the bitfields codes.
  EXPECT_EQ(XLATEOBJ_cGetPalette(fields.Object(), XO_SRCPALETTE, 3, masks), 0u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(fields.Object(), XO_DESTBITFIELDS, 3, masks), 3u);
  EXPECT_EQ(masks[0], 0xFF0000u);
}

// ---- brush realisation through the driver ----

constexpr ULONG kHatchDiagonalCross = 5;  // HS_DIAGCROSS

// One recorded driver call. The pointers are borrowed, so they may be followed only while the
// test's brush, surfaces and translation are alive.
struct RealizeCall {
  BRUSHOBJ* pbo;
  SURFOBJ* target;
  SURFOBJ* pattern;
  SURFOBJ* mask;
  XLATEOBJ* xlo;
  ULONG hatch;
};
// Global because the driver entry point is a plain function with no context argument. SetUp resets
// both variables so that no test sees another's calls.
std::vector<RealizeCall> realizeCalls;
bool realizeSucceeds = true;

// Plays the driver. It records the call before deciding, so refused attempts are logged too, then
// allocates the realisation from within the callback and fills it. The marker in block[0] and the
// hatch value in block[1] let a test recognise this memory when BRUSHOBJ_pvGetRbrush returns it.
BOOL APIENTRY TestRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                               XLATEOBJ* pxlo, ULONG iHatch) {
  realizeCalls.push_back({pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch});
  if (!realizeSucceeds) return FALSE;
  ULONG* block = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 64));
  if (!block) return FALSE;
  block[0] = 0xB1B1B1B1;
  block[1] = iHatch;
  return TRUE;
}

class EngineBrush : public testing::Test {
 protected:
  void SetUp() override {
    realizeCalls.clear();
    realizeSucceeds = true;
    hdev_ = platform::engine::CreateDevice(reinterpret_cast<DHPDEV>(0xD0));
    // The table is indexed by function number, so it must reach INDEX_DrvRealizeBrush; all other
    // slots stay null.
    PFN table[INDEX_DrvRealizeBrush + 1] = {};
    table[INDEX_DrvRealizeBrush] = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&TestRealizeBrush));
    ASSERT_TRUE(platform::engine::SetDeviceDriverFunctions(hdev_, table, INDEX_DrvRealizeBrush + 1));
    target_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{16, 16}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    pattern_ = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    // This ties the target to the device, and so to the function table above. A brush finds its
    // driver through the target surface, not through the pattern.
    ASSERT_TRUE(EngAssociateSurface(target_, hdev_, 0));
    targetSo_ = EngLockSurface(target_);
  }
  void TearDown() override {
    EngUnlockSurface(targetSo_);
    EngDeleteSurface(target_);
    EngDeleteSurface(pattern_);
    platform::engine::DeleteDevice(hdev_);
  }
  HDEV hdev_;
  HSURF target_, pattern_;
  SURFOBJ* targetSo_;
};

TEST_F(EngineBrush, PatternBrushIsRealisedOnceByTheTargetsDriver) {
  const PaletteInfo mono = Indexed({0x000000, 0xFFFFFF});
  const PaletteInfo bgr = Masks(PAL_BGR, 0xFF0000, 0xFF00, 0xFF);
  Xlate xlate(mono, bgr);
  auto brush = Brush::Pattern(pattern_, nullptr, xlate.Object(), kHatchDiagonalCross);
  ASSERT_NE(brush, nullptr);
  BRUSHOBJ* pbo = brush->Object();
  // 0xFFFFFFFF marks a brush that has no single solid colour.
  EXPECT_EQ(pbo->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(pbo), 0xFFFFFFFFu);
  // Without a target there is no driver to ask.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), nullptr);
  EXPECT_TRUE(realizeCalls.empty());

  brush->SetTarget(targetSo_);
  ULONG* realized = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(pbo));
  ASSERT_NE(realized, nullptr);
  // The returned pointer is also stored in the brush object, where later requests find it.
  EXPECT_EQ(realized, pbo->pvRbrush);
  EXPECT_EQ(realized[0], 0xB1B1B1B1u);
  ASSERT_EQ(realizeCalls.size(), 1u);
  EXPECT_EQ(realizeCalls[0].pbo, pbo);
  EXPECT_EQ(realizeCalls[0].target, targetSo_);
  EXPECT_EQ(realizeCalls[0].pattern, brush->PatternObject());
  EXPECT_EQ(realizeCalls[0].pattern->iBitmapFormat, BMF_1BPP);
  EXPECT_EQ(realizeCalls[0].mask, nullptr);
  EXPECT_EQ(realizeCalls[0].xlo, xlate.Object());
  EXPECT_EQ(realizeCalls[0].hatch, static_cast<ULONG>(kHatchDiagonalCross));
  // The realisation is kept: the driver is not asked again.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pbo), realized);
  EXPECT_EQ(realizeCalls.size(), 1u);
}

TEST_F(EngineBrush, SolidBrushesAreRealisedOnlyForDithering) {
  auto plain = Brush::Solid(0x00FF00, 0x0000FF);
  plain->SetTarget(targetSo_);
  // A plain solid brush yields null even with a target set, and the driver is not called; its
  // colour, the second argument to Solid, is all there is to draw with.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(plain->Object()), nullptr);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(plain->Object()), 0x0000FFu);
  EXPECT_TRUE(realizeCalls.empty());

  auto dithered = Brush::Solid(0x808080, 0x808080, true);
  dithered->SetTarget(targetSo_);
  ULONG* realized = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(dithered->Object()));
  ASSERT_NE(realized, nullptr);
  ASSERT_EQ(realizeCalls.size(), 1u);
  EXPECT_EQ(realizeCalls[0].pattern, nullptr);
  // For dithering the hatch argument carries the colour below the RB_DITHERCOLOR flag: 0x80000000
  // | 0x808080 is 0x80808080. There is no pattern surface.
  EXPECT_EQ(realizeCalls[0].hatch, static_cast<ULONG>(RB_DITHERCOLOR) | 0x808080u);
  EXPECT_EQ(realized[1], static_cast<ULONG>(RB_DITHERCOLOR) | 0x808080u);
}

TEST_F(EngineBrush, RefusedRealisationAndForeignBrushesGiveNull) {
  realizeSucceeds = false;
  auto brush = Brush::Pattern(pattern_, nullptr, nullptr);
  brush->SetTarget(targetSo_);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush->Object()), nullptr);
  // A refusal leaves no realisation behind in the brush.
  EXPECT_EQ(brush->Object()->pvRbrush, nullptr);
  // A brush the engine did not make gets no memory.
  BRUSHOBJ own{};
  own.iSolidColor = 0x123456;
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&own, 16), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&own), nullptr);
  // The colour is still readable, since it comes from the public iSolidColor field.
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(&own), 0x123456u);
  // Nor a realisation of an absurd size.
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(brush->Object(), 0), nullptr);
  // The largest ULONG, so adding any header size to it in 32 bits would wrap round to a small
  // number.
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(brush->Object(), 0xFFFFFFFF), nullptr);
  // A mask must be a 1-bpp bitmap.
  EXPECT_EQ(Brush::Pattern(pattern_, target_, nullptr), nullptr);
}

}  // namespace
