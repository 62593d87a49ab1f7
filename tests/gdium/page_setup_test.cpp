// The page framing of vector jobs, byte for byte: the set-up of a further logical page on a sheet
// in progress, the form overlays of a page and the state set up again after them, the interleave
// sheet behind a transparency, the short header of a job continued with a new resolution, and the
// PCL job set-up sent again after a printer reset. The devices carry the sample colour model's
// default device mode; where the palettes are part of the output, the expected bytes are what the
// real encoders write for the same device mode on a fresh device.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "device/render_layout.h"
#include "device/render_model.h"
#include "job/page_setup.h"
#include "model/job_data.h"
#include "output/command_encoders.h"
#include "output/command_state.h"
#include "output/command_writers.h"
#include "record/page_text_state.h"
#include "record/render_device.h"
#include "render_device_fixture.h"
#include "text/soft_font_list.h"
#include "vector_device_fixture.h"

namespace {

using gdium_test::TestDevice;
using gdium_test::Visible;

const std::string kUel = "\x1B%-12345X";
constexpr SHORT kLongPaper = 278;  // a long paper of the sample colour model
constexpr SHORT kLetter = 1;

bool Contains(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

using DeviceEdit = std::function<void(RenderDevice*)>;

class PageSetupTest : public gdium_test::SampleModelDeviceTest {
 protected:
  void SetUp() override {
    SampleModelDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(IsRenderLongPaper(&model_, kLongPaper), 1) << "the sample model lists long paper";
    ASSERT_EQ(IsRenderLongPaper(&model_, kLetter), 0);
  }

  // A vector device of the default device mode at 600 dpi with a letter page of 4800 x 6400 dots,
  // one copy, simplex, changed by `edit`.
  void Prepare(TestDevice& device, const DeviceEdit& edit = nullptr) {
    device->devmode = defaults_;
    device->devmode.Private.RenderMode = 0;
    device->devmode.Private.ColorMode = 1;
    device->devmode.Private.Collate = 0;
    device->devmode.Private.JobType = 0;
    device->devmode.Public.dmPaperSize = kLetter;
    device->devmode.Public.dmOrientation = 1;
    device->devmode.Public.dmDuplex = 1;
    device->modelInfo = &model_;
    device->resolution = 600;
    device->devmode.Public.dmYResolution = 600;
    device->copyCount = 1;
    device->logicalPageWidth = 4800;
    device->logicalPageHeight = 6400;
    device->pageWidth = 4800;
    device->pageHeight = 6400;
    if (edit) edit(device.get());
  }

  // What the encoders write on a fresh device of the same device mode, model and resend state.
  static std::string Encoded(const RenderDevice* like, const DeviceEdit& steps) {
    TestDevice twin;
    twin->devmode = like->devmode;
    twin->modelInfo = like->modelInfo;
    twin->resolution = like->resolution;
    twin->forceResend = like->forceResend;
    ResetGraphicsState(twin.get());
    steps(twin.get());
    return twin.Output();
  }
};

// ---- further logical page ----

TEST_F(PageSetupTest, FurtherNupCellGetsItsFrameCursorAndScaling) {
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->devmode.Private.NupColumns = 2;
    d->devmode.Private.NupRows = 1;
    d->devmode.Private.NupOrder = 1;  // along rows from the top left
    d->nupFlags = kNupInForce;
    d->sheetOrientation = 1;
    d->sheetWidth = 9600;
    d->sheetHeight = 6400;
    d->nupCellIndex = 1;  // the second page of the sheet
    d->commandState.pclOrientation = 0;
    d->pageShiftX = 70;  // left over from the sheet's first page
    d->pageShiftY = -30;
  });
  ASSERT_TRUE(SetupNextLogicalPage(device.get()));
  // Frame (4800 + 1) x 6400 dots at 600 dpi; the cell in column 1 with the N-up margin of 8 dots.
  EXPECT_EQ(Visible(device.Take()),
            Visible("\x1B*c5761.2x7680.0Y"
                    "\x1B*p4808x8Y"
                    "\x1B*c0T"
                    "\x1B%0BIP0,0,1016,1016;SC0,600,0,600;"));
  EXPECT_EQ(device->pageOriginX, 4808);
  EXPECT_EQ(device->pageOriginY, 8);
  EXPECT_EQ(device->pageShiftX, 0);
  EXPECT_EQ(device->pageShiftY, 0);
  const RECTL expected{0, 0, 4800, 6400};
  EXPECT_EQ(memcmp(&device->pageRect, &expected, sizeof(RECTL)), 0);
}

// The extra dot of the picture frame goes on the width, or on the height when the page lies
// across: a landscape long paper, or a short paper on a sheet turned at ResetPDEV.
TEST_F(PageSetupTest, PictureFrameOfAFurtherPage) {
  struct Case {
    const char* name;
    SHORT paper;
    SHORT orientation;
    DWORD jobFlags;
    LONG dpi, width, height;
    const char* frame;
  } const cases[] = {
      {"upright letter", kLetter, 1, 0, 600, 4800, 6400, "\x1B*c5761.2x7680.0Y"},
      {"landscape letter is still upright on its sheet", kLetter, 2, 0, 600, 6400, 4800, "\x1B*c7681.2x5760.0Y"},
      {"letter on a turned sheet", kLetter, 1, kJobSheetRotation, 600, 4800, 6400, "\x1B*c5760.0x7681.2Y"},
      {"landscape long paper", kLongPaper, 2, 0, 600, 4800, 6400, "\x1B*c5760.0x7681.2Y"},
      {"upright long paper ignores the sheet turn", kLongPaper, 1, kJobSheetRotation, 600, 4800, 6400,
       "\x1B*c5761.2x7680.0Y"},
      {"1200 dpi", kLetter, 1, 0, 1200, 9600, 12800, "\x1B*c5760.6x7680.0Y"},
      {"300 dpi, frame sizes truncated", kLetter, 1, 0, 300, 2399, 3199, "\x1B*c5760.0x7677.6Y"},
      {"no resolution gives an empty frame, not a trap", kLetter, 1, 0, 0, 4800, 6400, "\x1B*c0.0x0.0Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->devmode.Public.dmPaperSize = c.paper;
      d->devmode.Public.dmOrientation = c.orientation;
      d->devmode.Public.dmYResolution = static_cast<SHORT>(c.dpi);
      d->jobFlags |= c.jobFlags;
      d->logicalPageWidth = c.width;
      d->logicalPageHeight = c.height;
    });
    ASSERT_TRUE(SetupNextLogicalPage(device.get()));
    const std::string out = device.Take();
    EXPECT_EQ(Visible(out.substr(0, strlen(c.frame))), Visible(c.frame));
    // Every one of them goes on with the cursor and the scaling of the new page.
    EXPECT_TRUE(Contains(out, "\x1B*c0T\x1B%0BIP0,0,1016,1016;")) << Visible(out);
  }
}

// Pages stacked along a long paper: a portrait page moves its cursor one sheet length (and the
// margin) further down; a landscape page keeps the sheet's frame of reference and writes only
// its picture frame.
TEST_F(PageSetupTest, PagesStackedAlongLongPaper) {
  struct Case {
    const char* name;
    SHORT orientation;
    LONG originX, originY;
    const char* output;
  } const cases[] = {
      {"portrait: the third page two sheets and margins down", 1, 0, 2 * (7000 + 600),
       "\x1B*c5761.2x7680.0Y\x1B*p0x15200Y\x1B*c0T\x1B%0BIP0,0,1016,1016;SC0,600,0,600;"},
      {"landscape: the frame only", 2, 2 * (6000 + 600), 0, "\x1B*c5760.0x7681.2Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->devmode.Public.dmPaperSize = kLongPaper;
      d->devmode.Public.dmOrientation = c.orientation;
      d->devmode.Private.EffSLPMargin = 600;
      d->longPaperStacking = 1;
      d->stackedPageCount = 2;
      d->sheetWidth = 6000;
      d->sheetHeight = 7000;
    });
    ASSERT_TRUE(SetupNextLogicalPage(device.get()));
    EXPECT_EQ(Visible(device.Take()), Visible(c.output));
    EXPECT_EQ(device->pageOriginX, c.originX);
    EXPECT_EQ(device->pageOriginY, c.originY);
  }
}

TEST_F(PageSetupTest, NullDeviceAndFailedOutput) {
  EXPECT_FALSE(SetupNextLogicalPage(nullptr));
  EXPECT_FALSE(WriteTransparencyInterleave(nullptr));
  EXPECT_FALSE(WriteResolutionChange(nullptr));
  WritePageOverlays(nullptr);
  ReinitPclJob(nullptr);

  TestDevice device;
  Prepare(device);
  device->jobFlags |= kJobWriteFailed;
  EXPECT_FALSE(SetupNextLogicalPage(device.get()));
  EXPECT_FALSE(WriteResolutionChange(device.get()));  // nothing to write, but the job has failed
  device->jobFlags |= kJobResolutionChanged;
  EXPECT_FALSE(WriteResolutionChange(device.get()));
}

// ---- form overlays ----

OverlayJobEntry Overlay(SHORT mode, std::initializer_list<SHORT> forms) {
  OverlayJobEntry entry{};
  entry.definitionId = 1;
  for (SHORT& f : entry.formNumbers) f = kOverlayNoForm;
  int i = 0;
  for (SHORT f : forms) entry.formNumbers[i++] = f;
  entry.printMode = mode;
  return entry;
}

// Which pages an overlay prints on. Pages are counted from 1 (pageCount + 1); in a page list,
// page n is bit n mod 16 (the bit of value 1 << (n mod 16)) of word n / 16, so "bit 1 of word 0"
// is page 1 and bit 0 of word 0 stands for a page 0 that never comes.
TEST_F(PageSetupTest, OverlayPageConditions) {
  struct Case {
    const char* name;
    SHORT mode;
    int word;
    WORD bits;
    DWORD page;
    bool prints;
  } const cases[] = {
      {"every page, page 1", kOverlayEveryPage, 0, 0, 1, true},
      {"every page, page 2", kOverlayEveryPage, 0, 0, 2, true},
      {"first page, page 1", kOverlayFirstPage, 0, 0, 1, true},
      {"first page, page 2", kOverlayFirstPage, 0, 0, 2, false},
      {"odd pages, page 1", kOverlayOddPages, 0, 0, 1, true},
      {"odd pages, page 2", kOverlayOddPages, 0, 0, 2, false},
      {"odd pages, page 3", kOverlayOddPages, 0, 0, 3, true},
      {"even pages, page 1", kOverlayEvenPages, 0, 0, 1, false},
      {"even pages, page 2", kOverlayEvenPages, 0, 0, 2, true},
      {"bit 1 of word 0, page 1", kOverlayPageList, 0, 0x0002, 1, true},
      {"bit 1 of word 0, page 2", kOverlayPageList, 0, 0x0002, 2, false},
      {"bit 1 of word 0, page 17", kOverlayPageList, 0, 0x0002, 17, false},
      {"bit 0 of word 0 is no page", kOverlayPageList, 0, 0x0001, 1, false},
      {"bit 0 of word 1, page 16", kOverlayPageList, 1, 0x0001, 16, true},
      {"bit 0 of word 1, page 17", kOverlayPageList, 1, 0x0001, 17, false},
      {"bit 7 of word 62, page 999", kOverlayPageList, 62, 0x0080, 999, true},
      {"bit 15 of word 63, page 1023, the last of the words", kOverlayPageList, 63, 0x8000, 1023, true},
      {"an unknown condition", 5, 0, 0xFFFF, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    Prepare(device);
    device->overlayEntries[0] = Overlay(c.mode, {7});
    device->overlayEntries[0].pageBits[c.word] = c.bits;
    device->overlayCount = 1;
    device->pageCount = c.page - 1;
    WritePageOverlays(device.get());
    const std::string out = device.Take();
    EXPECT_EQ(Contains(out, "\x1B&f7y3X"), c.prints) << Visible(out);
  }
}

// Page 1024 and later lie past the 64 page words: they never match, whatever follows the words in
// memory (here the next entry, whose first word has every bit set).
TEST_F(PageSetupTest, PagesPastThePageWordsNeverMatch) {
  TestDevice device;
  Prepare(device);
  device->overlayEntries[0] = Overlay(kOverlayPageList, {7});
  for (WORD& word : device->overlayEntries[0].pageBits) word = 0xFFFF;
  device->overlayEntries[1] = Overlay(kOverlayPageList, {8});  // a page list of no pages
  device->overlayEntries[1].definitionId = 0xFFFFFFFF;
  device->overlayCount = 2;
  device->pageCount = 1023;  // page 1024: bit 0 of "word 64"
  WritePageOverlays(device.get());
  EXPECT_EQ(Visible(device.Take()), "");
  device->pageCount = 1022;  // page 1023, the last page the words hold
  WritePageOverlays(device.get());
  EXPECT_TRUE(Contains(device.Take(), "\x1B&f7y3X"));
}

// Each form of a matching entry is called as an overlay, up to -1; then everything a macro may have
// changed is set up again: soft fonts deleted, palettes rebuilt, text path and parsing, label
// direction; the caches of fonts, labels, pens and line attributes are forgotten.
TEST_F(PageSetupTest, OverlayFormsAndTheStateSetUpAgain) {
  TestDevice device;
  Prepare(device);
  device->overlayEntries[0] = Overlay(kOverlayEveryPage, {12, -1, 99});
  device->overlayEntries[1] = Overlay(kOverlayFirstPage, {1, 2, 3});
  device->overlayEntries[2] = Overlay(kOverlayEvenPages, {4});  // not on page 1
  device->overlayCount = 3;
  TextCaches* text = GetTextCaches(device.get());
  text->textPathCache = -1;
  text->textParsingCache = -1;
  text->labelRise = 5;
  text->labelRun = 3;
  text->labelDirectionState = 1;
  text->lastFontId = 77;
  text->symbolSetCache = 629;
  device->labelMode = 2;
  device->softFontIds = 0xF;
  CommandState& s = device->commandState;
  s.penColors[2][9] = 0x123456;
  s.lineJoin = 1;
  s.lineCap = 2;
  s.penWidth = 5;
  s.miterLimit = 3.0f;
  HpglPrintf(device.get(), "PU;");  // the page set-up left the output in HP-GL/2
  device.Take();

  WritePageOverlays(device.get());
  const std::string palettes = Encoded(device.get(), [](RenderDevice* d) { SetupPalettes(d); });
  EXPECT_EQ(Visible(device.Take()), Visible("\x1B%0A"
                                            "\x1B&f12y3X"
                                            "\x1B&f1y3X\x1B&f2y3X\x1B&f3y3X"
                                            "\x1B*c0F" +
                                            palettes +
                                            "\x1B&c0T\x1B&t0P"
                                            "\x1B%0BDI;\x1B%0A"));
  EXPECT_EQ(text->textPathCache, 0);
  EXPECT_EQ(text->textParsingCache, 0);
  EXPECT_EQ(text->labelRise, 0);
  EXPECT_EQ(text->labelRun, 0);
  EXPECT_EQ(text->labelDirectionState, -1);
  EXPECT_EQ(text->lastFontId, -1);
  EXPECT_EQ(text->symbolSetCache, -1);
  EXPECT_EQ(device->labelMode, kLabelModeNone);
  EXPECT_EQ(device->softFontIds, 0u);
  EXPECT_EQ(s.penColors[2][9], kColorInvalid);
  EXPECT_EQ(s.lineJoin, kLineJoinNone);
  EXPECT_EQ(s.lineCap, kLineCapNone);
  EXPECT_EQ(s.penWidth, 0u);
  EXPECT_EQ(s.miterLimit, 0.0f);
  EXPECT_EQ(s.currentPalette, 6);  // the text palette, as the palette set-up leaves it
  EXPECT_EQ(s.outputLanguage, kPclContext);
}

// Overlays that do not print leave the stream and every cache as they were: no entry matches the
// page, no entry is there, or a count beyond the four entries (the memory behind them reads as an
// entry for every page with form 0) is taken only as far as the entries go.
TEST_F(PageSetupTest, OverlaysThatDoNotPrintLeaveStreamAndCachesAlone) {
  struct Case {
    const char* name;
    DWORD count;
  } const cases[] = {{"no entry matches page 2", 4}, {"no entries", 0}, {"a count beyond the entries", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    Prepare(device);
    for (OverlayJobEntry& entry : device->overlayEntries) entry = Overlay(kOverlayFirstPage, {5});
    device->overlayCount = c.count;
    device->pageCount = 1;
    GetTextCaches(device.get())->textPathCache = -1;
    device->softFontIds = 0x3;
    WritePageOverlays(device.get());
    EXPECT_EQ(Visible(device.Take()), "");
    EXPECT_EQ(GetTextCaches(device.get())->textPathCache, -1);
    EXPECT_EQ(device->softFontIds, 0x3u);
  }
}

// ---- interleave sheet ----

TEST_F(PageSetupTest, InterleaveSheetFollowsATransparency) {
  struct Case {
    const char* name;
    DeviceEdit edit;
    std::string output;
    DWORD pclSource;  // the source in force afterwards (0: none selected)
  } const cases[] = {
      {"plain paper",
       [](RenderDevice* d) {
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 1;
       },
       "\f", 0},
      {"a transparency without the interleave switch",
       [](RenderDevice* d) {
         d->devmode.Private.InterleaveOn = 0;
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 6;
       },
       "\f", 0},
      {"from the multi-purpose tray, never taken as manual feed here",
       [](RenderDevice* d) {
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 6;
         d->devmode.Private.InterleaveSource = 4;
         d->devmode.Private.MPFisManual = 1;
       },
       "\f\x1B&l4H\x1B&n1Wd\f\f", 4},
      {"from a paper type, with its media name",
       [](RenderDevice* d) {
         d->devmode.Public.dmDefaultSource = 259;
         d->devmode.Private.MediaType = 6;
         d->devmode.Private.InterleaveSource = 513;
       },
       "\f\x1B&l7H\x1B&n11WdLetterhead\f\f", 7},
      {"a transparency chosen as a paper type",
       [](RenderDevice* d) {
         d->devmode.Public.dmDefaultSource = 514;
         d->devmode.Private.InterleaveSource = 1;
       },
       "\f\x1B&l1H\x1B&n1Wd\f\f", 1},
      {"envelope paper of an envelope-mode model: tray 1 and no media name",
       [](RenderDevice* d) {
         d->envModeFlag = 1;
         d->devmode.Public.dmPaperSize = 272;
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 6;
         d->devmode.Private.InterleaveSource = 512;
       },
       "\f\x1B&l4H\x1B&n1Wd\f\f", 4},
      {"the same paper on another model takes the interleave source",
       [](RenderDevice* d) {
         d->devmode.Public.dmPaperSize = 272;
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 6;
         d->devmode.Private.InterleaveSource = 512;
       },
       "\f\x1B&l7H\x1B&n6WdPlain\f\f", 7},
      {"a transparency cover",
       [](RenderDevice* d) {
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.CoverSource = 1;
         d->devmode.Private.CoverMedia = 6;
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 1;
         d->devmode.Private.InterleaveSource = 1;
       },
       "\f\x1B&l1H\x1B&n1Wd\f\f", 1},
      {"the plain body page after that cover",
       [](RenderDevice* d) {
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.CoverSource = 1;
         d->devmode.Private.CoverMedia = 6;
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 1;
         d->devmode.Private.InterleaveSource = 1;
         d->pageCount = 1;
       },
       "\f", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->devmode.Private.InterleaveOn = 1;
      d->devmode.Private.CoverPrint = 0;
      d->devmode.Private.MPFisManual = 0;
      c.edit(d);
    });
    EXPECT_TRUE(WriteTransparencyInterleave(device.get()));
    EXPECT_EQ(Visible(device.Take()), Visible(c.output));
    EXPECT_EQ(device->commandState.pclPaperSource, c.pclSource);
  }
}

// ---- resolution change ----

TEST_F(PageSetupTest, WithoutANewResolutionNothingIsWritten) {
  TestDevice device;
  Prepare(device);
  device->commandState.pclPaperSource = 5;
  device->commandState.pageParity = 1;
  EXPECT_TRUE(WriteResolutionChange(device.get()));
  EXPECT_EQ(device.Take(), "");
  EXPECT_EQ(device->commandState.pclPaperSource, 5u);
  EXPECT_EQ(device->commandState.pageParity, 1u);
}

// The whole short header: the new resolution, PCL, the printer reset and the PCL job set-up with
// the page's paper source (here the multi-purpose tray taken as manual feed) cached as in force.
TEST_F(PageSetupTest, ResolutionChangeWritesTheShortHeaderAndJobSetup) {
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->jobFlags |= kJobResolutionChanged;
    d->forceResend = 1;  // as the continued StartDoc sets it
    d->resolutionFlags = 0x1;
    d->devmode.Private.ColorMode = 8;
    d->devmode.Public.dmDefaultSource = 4;
    d->devmode.Private.MediaType = 1;
    d->devmode.Private.MPFisManual = 1;
    d->copyCount = 3;
    d->commandState.pageParity = 1;
  });
  ASSERT_TRUE(WriteResolutionChange(device.get()));
  const std::string setup = Encoded(device.get(), [](RenderDevice* d) {
    InitHpgl(d);
    SetupPalettes(d);
  });
  EXPECT_EQ(Visible(device.Take()), Visible(kUel +
                                            "@PJL SET ZURRESOLUTION=X600Y1200\n"
                                            "@PJL ENTER LANGUAGE=PCL\n"
                                            "\x1B" "E\x1B&b1M\x1B*r0F" +
                                            setup + "\x1B&l2H\x1B&u600D\x1B*t600R\x1B&l3x0S"));
  EXPECT_EQ(device->commandState.pclPaperSource, 2u);
  EXPECT_EQ(device->commandState.pageParity, 0u);
}

TEST_F(PageSetupTest, ResolutionKeywords) {
  struct Case {
    SHORT dpi;
    SHORT flags;
    const char* keyword;  // nullptr: no resolution line
  } const cases[] = {
      {300, 0, "300"},
      {300, 0x10, "600"},
      {300, 0x20, "300"},
      {600, 0, "600"},
      {600, 0x10, "600"},
      {600, 0x20, "FAST1200"},
      {600, 0x60, "FAST1200"},
      {600, 0x40, "FAST1200X2400"},
      {600, 0x43, "FAST1200X2400"},
      {600, 0x3, "X600Y2400"},
      {600, 0x1, "X600Y1200"},
      {1200, 0, "1200"},
      {1200, 0x60, "1200"},
      {1200, 0x3, "X1200Y2400"},
      {1200, 0x1, "X600Y1200"},
      {400, 0x10, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " dpi, flags " + std::to_string(c.flags));
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->jobFlags |= kJobResolutionChanged;
      d->devmode.Public.dmYResolution = c.dpi;
      d->resolutionFlags = c.flags;
    });
    ASSERT_TRUE(WriteResolutionChange(device.get()));
    const std::string head = kUel + (c.keyword != nullptr ? "@PJL SET ZURRESOLUTION=" + std::string(c.keyword) + "\n" : "") +
                             "@PJL ENTER LANGUAGE=PCL\n\x1B" "E";
    const std::string out = device.Take();
    EXPECT_EQ(Visible(out.substr(0, head.size())), Visible(head));
  }
}

// The paper source of the short header is the page's: the cover's on a cover page, tray 1 for the
// papers only tray 1 feeds and for the envelope papers of envelope-mode models.
TEST_F(PageSetupTest, ResolutionChangeSelectsThePagesSource) {
  struct Case {
    const char* name;
    DeviceEdit edit;
    DWORD pclSource;
  } const cases[] = {
      {"tray 2", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 1; }, 1},
      {"tray 3", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 259; }, 5},
      {"a paper only tray 1 feeds",
       [](RenderDevice* d) {
         d->devmode.Public.dmPaperSize = 257;
         d->devmode.Public.dmDefaultSource = 1;
       },
       4},
      {"an envelope of an envelope-mode model",
       [](RenderDevice* d) {
         d->envModeFlag = 1;
         d->devmode.Public.dmPaperSize = 273;
         d->devmode.Public.dmDefaultSource = 259;
       },
       4},
      {"the same envelope on another model",
       [](RenderDevice* d) {
         d->devmode.Public.dmPaperSize = 273;
         d->devmode.Public.dmDefaultSource = 259;
       },
       5},
      {"a cover page",
       [](RenderDevice* d) {
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.CoverSource = 260;
         d->devmode.Public.dmDefaultSource = 1;
       },
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->jobFlags |= kJobResolutionChanged;
      d->devmode.Private.CoverPrint = 0;
      d->devmode.Private.MPFisManual = 0;
      c.edit(d);
    });
    ASSERT_TRUE(WriteResolutionChange(device.get()));
    const std::string out = device.Take();
    EXPECT_TRUE(Contains(out, "\x1B&l" + std::to_string(c.pclSource) + "H\x1B&u600D")) << Visible(out);
    EXPECT_EQ(device->commandState.pclPaperSource, c.pclSource);
  }
}

// ---- PCL job set-up after a printer reset ----

TEST_F(PageSetupTest, ReinitPclJobSendsTheJobSetUpAgain) {
  struct Case {
    const char* name;
    DeviceEdit edit;
    std::string head;        // before the HP-GL/2 initialisation
    std::string resolution;  // after the palettes
    std::string tail;        // copies and duplex
  } const cases[] = {
      {"colour at 600 dpi", nullptr, "\x1B*r0F", "\x1B&u600D\x1B*t600R\x1B&u600D", "\x1B&l1x0S"},
      {"grey", [](RenderDevice* d) { d->devmode.Private.ColorMode = 8; }, "\x1B&b1M\x1B*r0F",
       "\x1B&u600D\x1B*t600R\x1B&u600D", "\x1B&l1x0S"},
      {"1200 dpi", [](RenderDevice* d) { d->devmode.Public.dmYResolution = 1200; }, "\x1B*r0F",
       "\x1B&u1200D\x1B/t1200R\x1B&u1200D", "\x1B&l1x0S"},
      {"a short-menu colour model adds the gamma",
       [](RenderDevice* d) {
         const_cast<ModelInfo*>(d->modelInfo)->Flags |= MODEL_FLAG_SHORT_MENU;
         d->devmode.Private.ColorKind = 1;
       },
       "\x1B*r0F", "\x1B&u600D\x1B*t600R\x1B*t1.000I\x1B&u600D", "\x1B&l1x0S"},
      {"a short-menu model without colour kind",
       [](RenderDevice* d) {
         const_cast<ModelInfo*>(d->modelInfo)->Flags |= MODEL_FLAG_SHORT_MENU;
         d->devmode.Private.ColorKind = 0;
       },
       "\x1B*r0F", "\x1B&u600D\x1B*t600R\x1B&u600D", "\x1B&l1x0S"},
      {"collated copies and long-edge duplex",
       [](RenderDevice* d) {
         d->devmode.Private.Collate = 1;
         d->devmode.Public.dmDuplex = 2;
         d->copyCount = 3;
       },
       "\x1B*r0F", "\x1B&u600D\x1B*t600R\x1B&u600D", "\x1B&l1S"},
  };
  const ModelInfo original = model_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_ = original;
    TestDevice device;
    Prepare(device, c.edit);
    ReinitPclJob(device.get());
    const std::string setup = Encoded(device.get(), [](RenderDevice* d) {
      InitHpgl(d);
      SelectForegroundColor(d);
      SetupPalettes(d);
    });
    EXPECT_EQ(Visible(device.Take()), Visible(c.head + setup + c.resolution + c.tail));
  }
  model_ = original;
}

// After the reset the caches know nothing of the printer: the source, orientation, rotation and
// pens are sent again, the font and label state is forgotten and no soft font counts as loaded.
// The reset dropped the printer's soft fonts, so the list of them goes (fonts are downloaded
// again as strings need them); the brush block is kept.
TEST_F(PageSetupTest, ReinitPclJobForgetsThePrintersStateButKeepsTheDevicesMemory) {
  TestDevice device;
  Prepare(device);
  CommandState& s = device->commandState;
  s.pclPaperSource = 5;
  s.pclOrientation = 1;
  s.pageParity = 1;
  s.rotation = 90;
  s.penColors[3][7] = 0x0000FF;
  TextCaches* text = GetTextCaches(device.get());
  text->lastFontId = 9;
  text->labelRise = 4;
  text->labelDirectionState = 1;
  device->labelMode = 3;
  device->softFontIds = 0xFF;
  auto* fonts = static_cast<DownloadedFont*>(GlobalAlloc(GPTR, sizeof(DownloadedFont)));
  auto* brushes = static_cast<RenderBrush*>(GlobalAlloc(GPTR, 64));
  s.downloadedFonts = fonts;
  s.brushBlock = brushes;

  ReinitPclJob(device.get());
  EXPECT_EQ(s.pclPaperSource, 0u);
  EXPECT_EQ(s.pclOrientation, kPclOrientationNone);
  EXPECT_EQ(s.pageParity, 0u);
  EXPECT_EQ(s.rotation, -1);
  EXPECT_EQ(s.penColors[3][7], kColorInvalid);
  EXPECT_EQ(s.currentPalette, 6);
  EXPECT_EQ(text->lastFontId, -1);
  EXPECT_EQ(text->labelRise, 0);
  EXPECT_EQ(text->labelDirectionState, -1);
  EXPECT_EQ(device->labelMode, kLabelModeNone);
  EXPECT_EQ(device->softFontIds, 0u);
  EXPECT_EQ(s.downloadedFonts, nullptr);
  EXPECT_EQ(s.brushBlock, brushes);
  GlobalFree(brushes);
  s.downloadedFonts = nullptr;
  s.brushBlock = nullptr;
}

}  // namespace
