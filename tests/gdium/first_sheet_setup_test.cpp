// The PCL and HP-GL/2 set-up of a vector job's sheets, byte for byte: the combined orientation,
// page-size and text-geometry escape, the source with its feed edge, the envelope offsets, the
// picture frame, the cursor, the duplex side and the scaling, and the rotations, page rectangle
// and offsets the set-up leaves in the device for the rest of the page.
//
// The devices write into a real spooler job; the sample colour model's record is read by the
// renderer from the caches the printer-interface library wrote, so the short-menu tests, the long
// paper and the paper metrics come from the real model table. In the expected bytes '~' stands
// for the escape byte.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include "device/render_layout.h"
#include "device/render_model.h"
#include "job/first_sheet_setup.h"
#include "job/sheet_placement.h"
#include "model/devmode_defaults.h"
#include "model/model_info.h"
#include "model/paper_tables.h"
#include "record/page_text_state.h"
#include "record/render_device.h"
#include "render_device_fixture.h"
#include "renderer_machine.h"
#include "vector_device_fixture.h"

namespace {

using gdium_test::CountOf;
using gdium_test::TestDevice;
using renderer_test::kColourPrinter;
using testing_support::kSampleColourModel;

// The expected bytes with '~' for ESC.
std::string E(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '~') c = '\x1B';
  }
  return out;
}

// Bytes as text for failure messages, written like the expectations: ESC as '~'.
std::string Visible(const std::string& bytes) { return gdium_test::Visible(bytes, {.escAsTilde = true}); }

using DeviceEdit = std::function<void(RenderDevice*)>;

// Orientation code `code` for GetPageOrientationCode of a plain page: upright 0, or 2 with the
// portrait direction word; turned 3, or 1 with the landscape direction word.
void SetOrientationCode(RenderDevice* device, int code) {
  device->pageRotated = code & 1;
  device->devmode.Private.PortDirect = code == 2 ? 1 : 0;
  device->devmode.Private.LandDirect = code == 1 ? 1 : 0;
}

class FirstSheetSetup : public renderer_test::RendererMachine {
 protected:
  void SetUp() override {
    gdium_test::InstallOutputPrinter();  // before the renderer machine installs the real libraries
    if (HasFatalFailure()) return;
    RendererMachine::SetUp();
    if (HasFatalFailure()) return;
    LoadRenderModelData(kSampleColourModel);
    info_ = QueryModelInfo(kSampleColourModel);
    ASSERT_NE(info_, nullptr);
    original_ = *info_;
    HANDLE printer = OpenSamplePrinter(kColourPrinter);
    ASSERT_EQ(GetPrinterDefaultDevmode(&defaults_, kColourPrinter, printer), 1);
    ClosePrinter(printer);
  }

  // A vector device on Letter at 600 dpi from the automatic source, on a plain upright page,
  // inside a job whose header has gone out.
  void Prepare(TestDevice& device, const DeviceEdit& edit = nullptr) {
    *info_ = original_;  // a case may have changed the model's flags
    device->devmode = defaults_;
    DEVMODEW& pub = device->devmode.Public;
    PrivateDevmode& priv = device->devmode.Private;
    priv.RenderMode = 0;
    priv.DetailFlags = static_cast<WORD>(priv.DetailFlags & ~1u);  // no page zoom
    pub.dmFields |= DM_DEFAULTSOURCE;
    pub.dmPaperSize = 1;
    pub.dmDefaultSource = 7;
    pub.dmDuplex = 1;
    pub.dmOrientation = 1;
    pub.dmYResolution = 600;
    priv.MediaType = 0;
    priv.PaperCheckFlags = static_cast<WORD>(priv.PaperCheckFlags & ~2u);
    priv.PaperFeedFlags = static_cast<SHORT>(priv.PaperFeedFlags & ~2);
    device->modelInfo = info_;
    device->resolution = 600;
    device->logicalPageWidth = 4900;
    device->logicalPageHeight = 6400;
    device->printableWidthRaw = 4900;
    device->printableHeightRaw = 6400;
    device->paperGeometry.portrait.printableWidth = 2450;
    device->paperGeometry.portrait.printableHeight = 3200;
    device->jobFlags = kJobDocumentOpen | kJobHeaderSent;
    SetOrientationCode(device.get(), 0);
    if (edit) edit(device.get());
    device.Take();
  }

  // The set-up of one sheet and the page end around it, as VectorStartPage and VectorSendPage
  // run them; the set-up's own bytes.
  std::string Sheet(TestDevice& device) {
    device.Take();
    EXPECT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    device->forceResend = 0;
    device->commandState.pageParity ^= 1;
    EjectSheet(device.get());
    device->pageCount += 1;
    device->sheetCount += 1;
    device.Take();
    return out;
  }

  // Puts a paper row of the common table on the model's active list (the sample's inch list
  // lacks the envelopes).
  void ListPaper(SHORT paperId) {
    for (int i = 0; i < info_->PaperCount; ++i) {
      if (AllPaperTable[info_->PaperList[i]].paperId == paperId) return;
    }
    for (int row = 0; row < ALL_PAPER_ROWS; ++row) {
      if (AllPaperTable[row].paperId == paperId) {
        ASSERT_LT(info_->PaperCount, 64);
        info_->PaperList[info_->PaperCount++] = row;
        return;
      }
    }
    FAIL() << "no paper row for " << paperId;
  }

  AllPaperEntry* PaperRow(SHORT paperId) {
    for (AllPaperEntry& row : AllPaperTable) {
      if (row.paperId == paperId) return &row;
    }
    return nullptr;
  }

  ModelInfo* info_ = nullptr;
  ModelInfo original_{};
  DriverDevmode defaults_{};
};

// ---- offsets of the page side ----

TEST(SideOffsets, GutterLiesOnTheBindingEdgeOfOddSidesAndOppositeOnEvenSides) {
  constexpr LONG G = 236, c = 40;
  struct Case {
    LONG state;
    DWORD side;
    LONG bindingX, bindingY, sideX, sideY;  // before the print offset
  };
  const Case cases[] = {
      {kBindLeft, 1, G, c, G, c},   {kBindLeft, 2, 0, c, 0, c},   {kBindTop, 1, c, G, c, 0},
      {kBindTop, 2, c, 0, c, G},    {kBindRight, 1, 0, c, 0, c},  {kBindRight, 2, G, c, G, c},
      {kBindBottom, 3, c, 0, c, G}, {kBindBottom, 4, c, G, c, 0}, {kBindNone, 1, 0, 0, 0, 0},
      {7, 2, 0, 0, 0, 0},
  };
  for (LONG rotated : {0, 1}) {
    for (const Case& k : cases) {
      RenderDevice device{};
      device.bindingState = k.state;
      device.gutter = static_cast<SHORT>(G);
      device.centringOffset = c;
      device.printOffsetX = 7;
      device.printOffsetY = 11;
      device.pageRotated = rotated;
      EXPECT_EQ(ComputeSideOffsets(&device, k.side), 1);
      const LONG printOffset = rotated ? 11 : 7;  // the turned page takes the other paper offset
      EXPECT_EQ(device.bindingOffsetX, k.bindingX + printOffset) << k.state << "/" << k.side << " " << rotated;
      EXPECT_EQ(device.bindingOffsetY, k.bindingY) << k.state << "/" << k.side << " " << rotated;
      EXPECT_EQ(device.sideOffsetX, k.sideX) << k.state << "/" << k.side << " " << rotated;
      EXPECT_EQ(device.sideOffsetY, k.sideY) << k.state << "/" << k.side << " " << rotated;
    }
  }

  // The cases of a binding gutter of 236 dots without a centring or print offset.
  RenderDevice device{};
  device.gutter = 236;
  device.bindingState = kBindLeft;
  ComputeSideOffsets(&device, 1);
  EXPECT_EQ((std::vector<LONG>{device.bindingOffsetX, device.bindingOffsetY, device.sideOffsetX, device.sideOffsetY}),
            (std::vector<LONG>{236, 0, 236, 0}));
  ComputeSideOffsets(&device, 2);
  EXPECT_EQ((std::vector<LONG>{device.bindingOffsetX, device.bindingOffsetY, device.sideOffsetX, device.sideOffsetY}),
            (std::vector<LONG>{0, 0, 0, 0}));
  device.bindingState = kBindTop;
  ComputeSideOffsets(&device, 1);
  EXPECT_EQ((std::vector<LONG>{device.bindingOffsetX, device.bindingOffsetY, device.sideOffsetX, device.sideOffsetY}),
            (std::vector<LONG>{0, 236, 0, 0}));
  ComputeSideOffsets(&device, 2);
  EXPECT_EQ((std::vector<LONG>{device.bindingOffsetX, device.bindingOffsetY, device.sideOffsetX, device.sideOffsetY}),
            (std::vector<LONG>{0, 0, 0, 236}));
}

TEST(SideOffsets, BookletTakesGutterAndCentringOnlyAndKeepsTheSideOffsets) {
  for (LONG rotated : {0, 1}) {
    RenderDevice device{};
    device.devmode.Private.FinishingMode = kLayoutBooklet;
    device.bindingState = kBindLeft;
    device.gutter = 472;
    device.centringOffset = 30;
    device.printOffsetX = 7;
    device.printOffsetY = 11;
    device.pageRotated = rotated;
    device.sideOffsetX = -3;
    device.sideOffsetY = -4;
    EXPECT_EQ(ComputeSideOffsets(&device, 1), 1);
    EXPECT_EQ(device.bindingOffsetX, rotated ? 472 : 30);
    EXPECT_EQ(device.bindingOffsetY, rotated ? 30 : 472);
    EXPECT_EQ(device.sideOffsetX, -3);
    EXPECT_EQ(device.sideOffsetY, -4);
  }
}

// ---- a plain two-sided job ----

TEST_F(FirstSheetSetup, FirstSideOfADuplexJobWritesTheWholeSetUp) {
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->devmode.Public.dmDuplex = 2;
    d->jobFlags |= kJobPaperResend;  // the job's first page sends its paper
    TextCaches* text = GetTextCaches(d);
    text->textPathCache = text->textParsingCache = text->labelRise = text->labelRun = -1;
  });
  const std::string out = Sheet(device);
  EXPECT_EQ(out, E("~&l7H~*v1O~*v1N~&n1Wd~&c0T~&t0P~%0BDI;~%0A"
                   "~&l0o2a6d1e64F"                // orientation, Letter, 6 lpi, top margin, text length
                   "~*c5881.2x7680.0Y"             // picture frame of (4900 + 1) x 6400 dots
                   "~*p0x0Y~*c0T~%0BRO0~%0A"       // cursor at the corner, frame anchored, rotation
                   "~&a1G"                         // the job's first page on the front
                   "~%0BIP0,0,1016,1016;SC0,600,0,600;~%0A"))
      << Visible(out);
  EXPECT_EQ(device->commandState.pclPaperSource, 7u);
  EXPECT_EQ(device->commandState.pclOrientation, 128);
  EXPECT_EQ(device->firstSheetOrientation, 128);
  EXPECT_EQ(device->commandState.lastPageOrientation, 1);
  EXPECT_EQ(GetPageSetupWords(device.get())->orientationAngle, 0u);
  EXPECT_EQ(device->jobFlags & kJobPaperResend, 0u);
  EXPECT_EQ(device->pageRect.right, 4900);
  EXPECT_EQ(device->pageRect.bottom, 6400);
  const TextCaches* text = GetTextCaches(device.get());
  EXPECT_EQ(text->textPathCache, 0);
  EXPECT_EQ(text->textParsingCache, 0);
  EXPECT_EQ(text->labelRise, 0);
  EXPECT_EQ(text->labelRun, 0);
}

TEST_F(FirstSheetSetup, LaterSidesOnTheSamePaperWriteOnlyTheSideState) {
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->devmode.Public.dmDuplex = 2;
    d->jobFlags |= kJobPaperResend;
  });
  Sheet(device);
  // No source, orientation, page size, text geometry, picture frame or cursor; the cached print
  // direction, rotation and scale stay out too.
  const std::string sideState = E("~&n1Wd~&c0T~&t0P~%0BDI;~%0A~&a0G~%0BIP0,0,1016,1016;~%0A");
  for (int side = 2; side <= 4; ++side) {
    const std::string out = Sheet(device);
    EXPECT_EQ(out, sideState) << "side " << side << ": " << Visible(out);
    EXPECT_EQ(device->commandState.pageParity, side % 2 == 0 ? 0u : 1u);
  }
}

TEST_F(FirstSheetSetup, PageSideFollowsTheFirstPageAndTheDuplexMode) {
  struct Case {
    const char* name;
    SHORT duplex;
    bool fitToPage;  // hands the two-sided job to the general set-up
    WORD setupWord;
    DWORD pageCount;
    const char* side;  // "" when no page side is written
  };
  const Case cases[] = {
      {"duplex, front first", 2, false, 0, 0, "~&a1G"},
      {"duplex, back first", 3, false, 1, 0, "~&a2G"},
      {"duplex, later page", 2, false, 1, 3, "~&a0G"},
      {"fit to page, back first", 2, true, 1, 0, "~&a2G"},
      {"fit to page, later page", 3, true, 0, 5, "~&a0G"},
      {"simplex", 1, false, 1, 0, ""},
  };
  for (const Case& k : cases) {
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->devmode.Public.dmDuplex = k.duplex;
      if (k.fitToPage) d->devmode.Private.FitFlags |= 1;
      d->devmode.Private.PageSetupWord = k.setupWord;
      d->pageCount = k.pageCount;
    });
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    const std::string side = E(k.side);
    if (side.empty()) {
      EXPECT_EQ(out.find(E("G~%0BIP")), std::string::npos) << k.name << ": " << Visible(out);
    } else {
      EXPECT_EQ(CountOf(out, side), 1u) << k.name << ": " << Visible(out);
      EXPECT_NE(out.find(side + E("~%0BIP0,0,1016,1016;")), std::string::npos) << k.name << ": " << Visible(out);
    }
  }
}

// ---- source, media and feed edge ----

TEST_F(FirstSheetSetup, SourceAndMediaOfTheSheet) {
  struct Case {
    const char* name;
    DeviceEdit edit;
    const char* start;  // the output up to the text state
  };
  const Case cases[] = {
      {"automatic source", nullptr, "~&l7H~*v1O~*v1N~&n1Wd"},
      {"tray 2, plain", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 1; d->devmode.Private.MediaType = 3; },
       "~&l1H~*v1O~*v1N~&n6WdPlain"},
      {"multi-purpose tray as manual feed",
       [](RenderDevice* d) {
         d->devmode.Public.dmDefaultSource = 4;
         d->devmode.Private.MPFisManual = 1;
         d->devmode.Private.MediaType = 6;
       },
       "~&l2H~/l1O~*v1O~*v1N~&n13WdTransparency"},
      {"custom paper 257 from the multi-purpose tray",
       [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 257; d->devmode.Public.dmDefaultSource = 1; },
       "~&l4H~/l1O~*v1O~*v1N~&n1Wd"},
      {"cover page from tray 3",
       [](RenderDevice* d) {
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.CoverSource = 259;
         d->devmode.Private.CoverMedia = 11;
       },
       "~&l5H~*v1O~*v1N~&n7WdGlossy"},
      {"body page after the cover",
       [](RenderDevice* d) {
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.CoverSource = 259;
         d->pageCount = 1;
       },
       "~&l7H~*v1O~*v1N~&n1Wd"},
      {"paper type instead of a tray", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 513; },
       "~&l7H~*v1O~*v1N~&n11WdLetterhead"},
      {"front-fed envelope of the envelope mode",
       [](RenderDevice* d) {
         d->envModeFlag = 1;
         d->devmode.Public.dmPaperSize = 272;
         d->devmode.Public.dmDefaultSource = 1;
         d->devmode.Private.MediaType = 3;
       },
       "~&l4H~/l1O~*v1O~*v1N~&n1Wd"},
  };
  for (const Case& k : cases) {
    TestDevice device;
    Prepare(device, k.edit);
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    const std::string start = E(std::string(k.start) + "~&c0T~&t0P");
    EXPECT_EQ(out.substr(0, start.size()), start) << k.name << ": " << Visible(out);
  }

  // The opaque modes go out only when their caches do not hold them.
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->commandState.patternTransparency = 0;
    d->commandState.sourceTransparency = 0;
    d->commandState.pclPaperSource = 7;
  });
  ASSERT_TRUE(SetupDuplexPage(device.get()));
  const std::string out = device.Take();
  EXPECT_EQ(out.substr(0, 11), E("~&n1Wd~&c0T")) << Visible(out);
}

TEST_F(FirstSheetSetup, FeedEdgeOfANewlySelectedSource) {
  auto shortMenuClass1 = [this](RenderDevice*) {
    info_->Flags |= MODEL_FLAG_SHORT_MENU;
    info_->wModelID = 1;
  };
  struct Case {
    const char* name;
    std::function<void(RenderDevice*)> edit;
    const char* source;  // the source and feed-edge commands
    const char* code;    // the page-size code that follows the orientation, "" when none is sent
  };
  const Case cases[] = {
      {"finisher bin, A4, short menu class 1",
       [&](RenderDevice* d) { d->devmode.Private.OutputBin = 18; d->devmode.Public.dmPaperSize = 9; shortMenuClass1(d); },
       "~&l7H~/l2O", "26"},
      {"finisher bin, Letter, finishing on edge B",
       [](RenderDevice* d) { d->devmode.Private.OutputBin = 18; d->devmode.Private.FinishingFlags = 0x10; d->headerState = 2; },
       "~&l7H~/l2O", "2"},
      {"finisher bin, B5, finishing without edge B",
       [](RenderDevice* d) {
         d->devmode.Private.OutputBin = 18;
         d->devmode.Public.dmPaperSize = 13;
         d->devmode.Private.FinishingFlags = 0x100000;
         d->headerState = 1;
       },
       "~&l7H~/l1O", "100"},
      {"finisher bin, Letter, no finishing", [](RenderDevice* d) { d->devmode.Private.OutputBin = 18; }, "~&l7H", "2"},
      {"finisher bin, A3, short menu class 1",
       [&](RenderDevice* d) { d->devmode.Private.OutputBin = 18; d->devmode.Public.dmPaperSize = 8; shortMenuClass1(d); },
       "~&l7H~/l1O", "27"},
      {"finisher bin, A3", [](RenderDevice* d) { d->devmode.Private.OutputBin = 18; d->devmode.Public.dmPaperSize = 8; },
       "~&l7H", "27"},
      {"no source in the device mode",
       [](RenderDevice* d) { d->devmode.Public.dmFields &= ~DM_DEFAULTSOURCE; d->devmode.Public.dmDefaultSource = 4; },
       "~&l4H", "2"},
      {"model class without feed edges",
       [this](RenderDevice* d) { info_->wModelID = 2; d->devmode.Public.dmDefaultSource = 4; }, "~&l4H", "2"},
      {"body page of a poster with a cover",
       [](RenderDevice* d) {
         d->devmode.Private.FinishingMode = kLayoutPoster;
         d->devmode.Private.PosterSheets = 4;
         d->devmode.Private.CoverPrint = 1;
         d->devmode.Private.CoverSource = 1;
         d->pageCount = 1;
       },
       "~&l7H~/l0O", ""},
      {"body page of a booklet with a cover, short menu class 1",
       [&](RenderDevice* d) {
         d->devmode.Private.FinishingMode = kLayoutBooklet;
         d->devmode.Public.dmDuplex = 2;
         d->devmode.Private.BookletFlags = 0;  // covers are the first two pages
         d->devmode.Private.CoverPrint = 1;
         d->pageCount = 2;
         shortMenuClass1(d);
       },
       "~&l7H", ""},
      {"multi-purpose tray, envelope mode, short-edge feed",
       [](RenderDevice* d) { d->envModeFlag = 1; d->devmode.Public.dmDefaultSource = 4; d->devmode.Private.PaperFeedFlags = 2; },
       "~&l4H~/l2O", "2"},
      {"manual feed, envelope mode", [](RenderDevice* d) {
         d->envModeFlag = 1;
         d->devmode.Public.dmDefaultSource = 4;
         d->devmode.Private.MPFisManual = 1;
       },
       "~&l2H~/l1O", "2"},
      {"multi-purpose tray, A4 checked short edge",
       [](RenderDevice* d) {
         d->devmode.Public.dmDefaultSource = 4;
         d->devmode.Public.dmPaperSize = 9;
         d->devmode.Private.PaperCheckFlags = 2;
       },
       "~&l4H~/l2O", "26"},
      {"multi-purpose tray, A3 checked short edge",
       [](RenderDevice* d) {
         d->devmode.Public.dmDefaultSource = 4;
         d->devmode.Public.dmPaperSize = 8;
         d->devmode.Private.PaperCheckFlags = 2;
       },
       "~&l4H~/l1O", "27"},
      {"tray 2, A4, short menu class 1",
       [&](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 1; d->devmode.Public.dmPaperSize = 9; shortMenuClass1(d); },
       "~&l1H~/l2O", "26"},
      {"tray 2, A4 long edge, short menu class 1",
       [&](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 1; d->devmode.Public.dmPaperSize = 260; shortMenuClass1(d); },
       "~&l1H~/l1O", "26"},
      {"tray 2, Letter", [](RenderDevice* d) { d->devmode.Public.dmDefaultSource = 1; }, "~&l1H", "2"},
  };
  for (const Case& k : cases) {
    TestDevice device;
    Prepare(device, k.edit);
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    const std::string source = E(k.source);
    EXPECT_EQ(out.substr(0, source.size() + 5), source + E("~*v1O")) << k.name << ": " << Visible(out);
    // The orientation group follows the text state: its digit, then the page size when it is sent.
    const size_t group = out.find(E("~%0A~&l"));
    ASSERT_NE(group, std::string::npos) << k.name << ": " << Visible(out);
    const std::string code = k.code;
    const std::string expected = "o" + (code.empty() ? std::string("6d") : code + "a6d");
    EXPECT_EQ(out.substr(group + 8, expected.size()), expected) << k.name << ": " << Visible(out);
    EXPECT_EQ(device->jobFlags & kJobPaperResend, 0u) << k.name;
  }
}

// ---- orientation digit, page size and envelope offsets ----

TEST_F(FirstSheetSetup, OrientationDigitAndEnvelopeOffset) {
  // The colour model is an A3 printer, which turns papers 272 and 273 over in its orientation
  // code; the cases give the code itself.
  info_->Flags &= ~MODEL_FLAG_A3_PRINTER;
  ListPaper(73);
  original_ = *info_;
  AllPaperEntry* chou3 = PaperRow(73);
  ASSERT_NE(chou3, nullptr);
  ASSERT_EQ(chou3->width, 1417);
  struct Case {
    const char* name;
    DeviceEdit edit;
    int code;
    const char* group;  // from the orientation to the picture frame
  };
  auto env = [](SHORT paper) {
    return [paper](RenderDevice* d) {
      d->envModeFlag = 1;
      d->devmode.Public.dmPaperSize = paper;
    };
  };
  auto customEnvelope = [](DWORD landscape, SHORT feedFlags, LONG offsetX, LONG offsetY) {
    return [=](RenderDevice* d) {
      d->envModeFlag = 1;
      d->devmode.Public.dmPaperSize = 263;
      d->envelopeLandscape = landscape;
      d->devmode.Private.PaperFeedFlags = feedFlags;
      d->physicalOffset = POINTL{offsetX, offsetY};
    };
  };
  auto finishingOnEdgeA = [](RenderDevice* d) {
    d->devmode.Private.FinishingFlags = 0x40;
    d->headerState = 1;
  };
  const Case cases[] = {
      {"plain page", nullptr, 1, "~&l1o6d1e64F"},
      {"envelope 274, code 2", env(274), 2, "~&l1o6d1e68F~&l-226Z"},
      {"envelope 274, code 0", env(274), 0, "~&l3o6d1e68F"},
      {"envelope 274 without the envelope mode", [](RenderDevice* d) { d->devmode.Public.dmPaperSize = 274; }, 2,
       "~&l2o6d1e68F"},
      {"envelope 73, code 3", env(73), 3, "~&l2o6d1e53F~&l-199Z"},  // (1500 - 1417) x 72 / 30
      {"envelope 73, 1200 wide, code 3",
       [&](RenderDevice* d) { env(73)(d); PaperRow(73)->width = 1200; }, 3, "~&l2o6d1e53F~&l-720Z"},
      {"envelope 73, code 1", env(73), 1, "~&l0o6d1e53F"},
      {"envelope 272, code 0", env(272), 0, "~&l2o6d1e68F"},
      {"envelope 273, code 3", env(273), 3, "~&l1o6d1e68F"},
      {"custom envelope fed short edge, code 2", customEnvelope(0, 2, 100, 0), 2, "~&l1o6d1e68F~&l-3480Z"},
      {"custom envelope fed short edge, code 3", customEnvelope(0, 2, 0, 2950), 3, "~&l2o6d1e68F~&l-60Z"},
      {"custom envelope wider than five inches", customEnvelope(0, 2, 3000, 0), 2, "~&l1o6d1e68F"},
      {"custom envelope fed long edge", customEnvelope(0, 0, 100, 0), 1, "~&l1o6d1e68F"},
      {"wide custom envelope fed short edge", customEnvelope(1, 2, 100, 0), 1, "~&l3o6d1e68F"},
      {"wide custom envelope fed long edge", customEnvelope(1, 0, 100, 0), 1, "~&l0o6d1e68F"},
      {"finishing on edge A turns the sheet", finishingOnEdgeA, 1, "~&l3o6d1e64F"},
      {"finished envelope 274 keeps its offset",
       [&](RenderDevice* d) { env(274)(d); finishingOnEdgeA(d); }, 2, "~&l3o6d1e68F~&l-226Z"},
      {"edge A without finishing", [](RenderDevice* d) { d->headerState = 1; }, 1, "~&l1o6d1e64F"},
      {"new paper 73 of the envelope mode",
       [&](RenderDevice* d) { env(73)(d); d->jobFlags |= kJobPaperResend; }, 0, "~&l3o101a6d1e53F"},
      {"new paper 274 of the envelope mode",
       [&](RenderDevice* d) { env(274)(d); d->jobFlags |= kJobPaperResend; }, 2, "~&l1o137a6d1e68F~&l-226Z"},
  };
  for (const Case& k : cases) {
    chou3->width = 1417;
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->commandState.pclPaperSource = 4;  // the source is the one in force: only the sheet is set up
      d->devmode.Public.dmDefaultSource = 4;
      SetOrientationCode(d, k.code);
      if (k.edit) k.edit(d);
    });
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    const size_t from = out.find(E("~&l"));
    const size_t to = out.find(E("~*c"), from);
    ASSERT_NE(from, std::string::npos) << k.name << ": " << Visible(out);
    ASSERT_NE(to, std::string::npos) << k.name << ": " << Visible(out);
    EXPECT_EQ(out.substr(from, to - from), E(k.group)) << k.name << ": " << Visible(out);
    EXPECT_EQ(device->commandState.pclOrientation, k.code) << k.name;  // the code, not the digit
  }
  chou3->width = 1417;
}

// ---- the orientation kept over a ResetPDEV and over a sheet ----

TEST_F(FirstSheetSetup, ContinuedBackSideAfterAResetWritesNoOrientation) {
  struct Case {
    DWORD angle;         // 90 x the code the last set-up wrote
    int code;            // the code of this side
    SHORT lastOrientation, orientation;
    LONG base;           // the resulting base rotation
    LONG originX, originY;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 0, 0, 0},          // the same orientation and code
      {0, 0, 1, 2, 180, 100, 10},     // another orientation: turned round, origin moved
      {90, 1, 2, 2, 0, 0, 0},
      {0, 1, 1, 2, 90, 110, 10},      // landscape turned by a quarter moves further across
      {0, 1, 2, 2, 270, 100, 10},
      {270, 3, 1, 1, 0, 0, 0},
  };
  for (const Case& k : cases) {
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->devmode.Public.dmDuplex = 2;
      d->devmode.Public.dmOrientation = k.orientation;
      SetOrientationCode(d, k.code);
      d->pageCount = 1;
      d->commandState.pclPaperSource = 7;
      d->commandState.pclOrientation = 128;
      d->commandState.lastPageOrientation = k.lastOrientation;
      d->commandState.pageParity = 1;
      d->forceResend = 1;
      d->sheetRotation = 90;
      GetPageSetupWords(d)->orientationAngle = k.angle;
    });
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    const std::string label = std::to_string(k.angle) + "/" + std::to_string(k.code) + "/" +
                              std::to_string(k.lastOrientation) + std::to_string(k.orientation);
    EXPECT_EQ(out.find(E("~&l")), std::string::npos) << label << ": " << Visible(out);
    EXPECT_EQ(out.find(E("~*c")), std::string::npos) << label << ": " << Visible(out);
    EXPECT_EQ(device->baseRotation, k.base) << label;
    EXPECT_EQ(device->pageRotation, (90 + k.base) % 360) << label;
    EXPECT_EQ(device->pageOriginX, k.originX) << label;
    EXPECT_EQ(device->pageOriginY, k.originY) << label;
    EXPECT_EQ(device->commandState.pclOrientation, 128) << label;
    EXPECT_EQ(device->commandState.lastPageOrientation, k.orientation) << label;
    // The cached primitives are sent again for the new device context, the direction last.
    const std::string direction = E("~&a" + std::to_string(k.base) + "P~%0BRO" + std::to_string(k.base));
    EXPECT_NE(out.find(direction), std::string::npos) << label << ": " << Visible(out);
    EXPECT_NE(out.find(E("~*v1O~*v1N")), std::string::npos) << label << ": " << Visible(out);
    EXPECT_NE(out.find(E("~&a0G~%0BIP0,0,1016,1016;SC0,600,0,600;~%0A")), std::string::npos)
        << label << ": " << Visible(out);
  }
}

TEST_F(FirstSheetSetup, OrientationInForceClosesANewPageSizeOnItsOwn) {
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->devmode.Public.dmDuplex = 2;
    d->jobFlags |= kJobPaperResend;
  });
  Sheet(device);
  Sheet(device);
  // A ResetPDEV to another paper on the same source: the paper goes out again, the orientation
  // stays in force.
  device->devmode.Public.dmPaperSize = 9;
  device->jobFlags |= kJobPaperResend;
  const std::string out = Sheet(device);
  EXPECT_EQ(out, E("~&n1Wd~&c0T~&t0P~%0BDI;~%0A~&l26A~&a0G~%0BIP0,0,1016,1016;~%0A")) << Visible(out);
  EXPECT_EQ(device->jobFlags & kJobPaperResend, 0u);
  EXPECT_EQ(device->baseRotation, 0);
}

TEST_F(FirstSheetSetup, NewSourceOnABackSideStartsAFrontSide) {
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->devmode.Public.dmDuplex = 2;
    d->jobFlags |= kJobPaperResend;
  });
  Sheet(device);
  ASSERT_EQ(device->commandState.pageParity, 1u);  // the next side would be a back side
  device->forceResend = 1;                           // even after a reset
  device->devmode.Public.dmDefaultSource = 1;
  SetOrientationCode(device.get(), 2);
  device.Take();
  ASSERT_TRUE(SetupDuplexPage(device.get()));
  const std::string out = device.Take();
  EXPECT_EQ(out.substr(0, 5), E("~&l1H")) << Visible(out);
  EXPECT_NE(out.find(E("~%0A~&l2o2a6d1e64F~*c5881.2x7680.0Y~*p0x0Y~*c0T")), std::string::npos) << Visible(out);
  EXPECT_NE(out.find(E("~&a0G")), std::string::npos) << Visible(out);
  EXPECT_EQ(device->commandState.pageParity, 0u);
  EXPECT_EQ(device->commandState.pclOrientation, 130);
  EXPECT_EQ(device->firstSheetOrientation, 128);  // kept from the job's first sheet, not this one
}

TEST_F(FirstSheetSetup, KeptOrientationCodesOfBothSetUps) {
  struct Case {
    SHORT duplex;
    int code;
    BYTE kept;
  };
  // The duplex set-up keeps 128 + code, the general one the bare code; the first sheet's is kept
  // for the print-position shift.
  for (const Case& k : {Case{2, 3, 131}, Case{2, 2, 130}, Case{1, 3, 3}, Case{1, 1, 1}}) {
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->devmode.Public.dmDuplex = k.duplex;
      SetOrientationCode(d, k.code);
    });
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    EXPECT_EQ(device->commandState.pclOrientation, k.kept) << k.duplex << "/" << k.code;
    EXPECT_EQ(device->firstSheetOrientation, k.kept) << k.duplex << "/" << k.code;
    if (k.duplex == 2) {
      EXPECT_EQ(GetPageSetupWords(device.get())->orientationAngle, 90u * k.code);
    }
  }
}

// ---- cursor, picture frame and rotation ----

TEST_F(FirstSheetSetup, CursorGoesToThePageOrigin) {
  auto shifted = [](RenderDevice* d) {
    d->printShift[0] = -50;
    d->printShift[1] = 30;
    d->printOffsetX = 20;
  };
  // The general set-up: the PCL shift and the page origin, a negative value written as 0.
  {
    TestDevice device;
    Prepare(device, shifted);
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    EXPECT_NE(out.find(E("~*c5881.2x7680.0Y~*p0x30Y~*c0T")), std::string::npos) << Visible(out);
    EXPECT_EQ(device->pageOriginX, 20);
    EXPECT_EQ(device->shiftOffsets[kPclShiftX], -50);
  }
  // The duplex set-up: the bare page corner, the shift and origin kept for the drawing, and the
  // HP-GL/2 shift taken from the PCL shift.
  {
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      shifted(d);
      d->devmode.Public.dmDuplex = 2;
    });
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    EXPECT_NE(out.find(E("~*c5881.2x7680.0Y~*p0x0Y~*c0T")), std::string::npos) << Visible(out);
    EXPECT_EQ(device->pageOriginX, 20);
    EXPECT_EQ(device->pageOriginY, 0);
    EXPECT_EQ(device->shiftOffsets[kPclShiftX], -50);
    EXPECT_EQ(device->shiftOffsets[kPclShiftY], 30);
    EXPECT_EQ(device->shiftOffsets[kHpglShiftX], -50);
    EXPECT_EQ(device->shiftOffsets[kHpglShiftY], 30);
    EXPECT_EQ(device->commandState.penPosition.x, 0);
    EXPECT_EQ(device->commandState.penPosition.y, 0);
  }
  // A sheet turned by a quarter: the page corner lies where the page rotation puts (0, 0); the
  // landscape picture frame takes the printable extents the other way round.
  {
    TestDevice device;
    Prepare(device, [](RenderDevice* d) {
      d->devmode.Public.dmDuplex = 2;
      d->devmode.Public.dmOrientation = 2;
      d->sheetRotation = 90;
      d->jobFlags |= kJobSheetRotation;
    });
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    EXPECT_NE(out.find(E("~*c7681.2x5880.0Y~*p0x4900Y~*c0T")), std::string::npos) << Visible(out);
    EXPECT_EQ(device->pageRotation, 90);
    EXPECT_EQ(device->baseRotation, 0);
  }
}

TEST_F(FirstSheetSetup, ZeroResolutionGivesAnEmptyPictureFrame) {
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->devmode.Public.dmYResolution = 0;
    d->resolution = 0;
    d->envModeFlag = 1;
    d->devmode.Public.dmPaperSize = 263;
    d->devmode.Private.PaperFeedFlags = 2;
    d->physicalOffset = POINTL{-5, 0};  // inside five inches of 0 dots: the offset would divide by 0
    d->commandState.pclPaperSource = 7;
    SetOrientationCode(d, 2);
  });
  ASSERT_TRUE(SetupDuplexPage(device.get()));
  const std::string out = device.Take();
  EXPECT_NE(out.find(E("~&l1o6d1e68F~*c0.0x0.0Y")), std::string::npos) << Visible(out);
}

TEST_F(FirstSheetSetup, LongPaperInLandscapeIsDrawnTurnedOnAnUprightSheet) {
  ASSERT_EQ(IsRenderLongPaper(info_, 278), 1);
  TestDevice device;
  Prepare(device, [](RenderDevice* d) {
    d->devmode.Public.dmPaperSize = 278;
    d->devmode.Public.dmOrientation = 2;
    d->devmode.Public.dmDuplex = 2;  // long paper goes through the general set-up
    SetOrientationCode(d, 1);
    d->logicalPageWidth = 4000;
    d->logicalPageHeight = 2900;
    d->commandState.pclPaperSource = 7;
  });
  ASSERT_TRUE(SetupDuplexPage(device.get()));
  const std::string out = device.Take();
  EXPECT_NE(out.find(E("~%0A~&l0o6d0e66F"                 // upright, no top margin
                       "~*c3481.2x4800.0Y"                // (2900 + 1) x 4000 dots
                       "~*p0x0Y~*c0T~&a270P~%0BRO270~%0A"  // then the page turned
                       "~&a1G~%0BIP0,0,1016,1016;SC0,600,0,600;~%0A")),
            std::string::npos)
      << Visible(out);
  EXPECT_EQ(device->sheetRotation, 270);
  EXPECT_EQ(device->baseRotation, 270);
  EXPECT_EQ(device->pageRotation, 270);
  EXPECT_EQ(device->commandState.pclOrientation, 1);

  // Upright, the long paper keeps its orientation and the sheet stays unturned.
  TestDevice upright;
  Prepare(upright, [](RenderDevice* d) {
    d->devmode.Public.dmPaperSize = 278;
    d->commandState.pclPaperSource = 7;
  });
  ASSERT_TRUE(SetupDuplexPage(upright.get()));
  const std::string up = upright.Take();
  EXPECT_NE(up.find(E("~&l0o6d0e66F~*c5881.2x7680.0Y")), std::string::npos) << Visible(up);
  EXPECT_EQ(upright->sheetRotation, 0);
}

// ---- poster tiles ----

TEST_F(FirstSheetSetup, PosterTileShowsItsPartOfTheCentredPicture) {
  // A picture zoomed to 9800 x 12800 dots on a poster of W x 13000 dots with an overlap of 300;
  // each tile is the Letter page of 4900 x 6400 dots.
  struct Case {
    LONG sheets, rows, columns;  // PosterSheets, PosterRows, PosterColumns
    LONG rotated;
    DWORD sheetCount;
    LONG posterWidth;
    LONG shiftX, shiftY;
  };
  const Case cases[] = {
      {4, 0, 0, 0, 0, 10000, 100, 100},
      {4, 0, 0, 0, 1, 10000, 100 + 300 - 4900, 100},
      {4, 0, 0, 0, 2, 10000, 100, 100 + 300 - 6400},
      {4, 0, 0, 0, 3, 10000, 100 + 300 - 4900, 100 + 300 - 6400},
      {4, 0, 0, 0, 7, 10000, 100 + 300 - 4900, 100 + 300 - 6400},
      {2, 0, 0, 0, 1, 10000, 100, 100 + 300 - 6400},  // two tiles one above the other
      {2, 0, 0, 1, 1, 10000, 100 + 300 - 4900, 100},  // side by side on a turned page
      {9, 0, 0, 0, 5, 10000, 100 + 2 * (300 - 4900), 100 + 300 - 6400},
      {-1, 2, 3, 0, 4, 10000, 100 + (300 - 4900), 100 + 300 - 6400},
      {-1, 0, 3, 0, 5, 10000, 100 + 2 * (300 - 4900), 100},  // a custom poster without rows has one row
      // A picture wider than the poster is centred by a negative shift.
      {4, 0, 0, 0, 0, 9700, -50, 100},
  };
  for (const Case& k : cases) {
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->devmode.Private.FinishingMode = kLayoutPoster;
      d->devmode.Private.PosterSheets = k.sheets;
      d->devmode.Private.PosterRows = k.rows;
      d->devmode.Private.PosterColumns = k.columns;
      d->pageRotated = k.rotated;
      d->sheetCount = k.sheetCount;
      d->zoom = 2000;
      d->posterGeometry[0] = k.posterWidth;
      d->posterGeometry[1] = 13000;
      d->posterGeometry[2] = 300;
      d->commandState.pclPaperSource = 7;
    });
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    const std::string label = std::to_string(k.sheets) + " sheets, sheet " + std::to_string(k.sheetCount);
    EXPECT_EQ(device->pageShiftX, k.shiftX) << label;
    EXPECT_EQ(device->pageShiftY, k.shiftY) << label;
    // The tile is the paper's printable area; the cursor does not take the shift.
    EXPECT_EQ(device->pageRect.right, 4900) << label;
    EXPECT_EQ(device->pageRect.bottom, 6400) << label;
    EXPECT_NE(out.find(E("~*c5881.2x7680.0Y~*p0x0Y~*c0T")), std::string::npos) << label << ": " << Visible(out);
  }
}

// ---- the second pass of a manual duplex ----

TEST_F(FirstSheetSetup, ManualDuplexSecondPassNotifiesThePaperSide) {
  auto notice = [](const char* value) {
    return E("~%-12345X@PJL SET ZURNOTIFYPAPERSIDE=") + value + "\n@PJL ENTER LANGUAGE=PCL\n" + E("~E");
  };
  struct Case {
    SHORT source;
    SHORT duplex;
    DWORD pageCount;
    const char* value;  // nullptr: no notice
    const char* pclSource;
  };
  const Case cases[] = {
      // Tray 2, five pages in the pass: the notice at the middle only.
      {1, 3, 0, nullptr, "~&l1H"}, {1, 3, 1, nullptr, "~&l1H"}, {1, 3, 2, nullptr, "~&l1H"},
      {1, 3, 3, "ON", "~&l1H"},    {1, 3, 4, nullptr, "~&l1H"}, {1, 3, 5, nullptr, "~&l1H"},
      // Tray 3 counts as tray 2.
      {259, 3, 3, "ON", "~&l5H"},
      // The multi-purpose tray: every side after the first.
      {4, 2, 0, nullptr, "~&l4H"}, {4, 2, 1, "ON", "~&l4H"}, {4, 2, 2, "OFF", "~&l4H"}, {4, 2, 3, "ON", "~&l4H"},
      // Any other source: no notice.
      {7, 2, 3, nullptr, "~&l7H"},
  };
  for (const Case& k : cases) {
    TestDevice device;
    Prepare(device, [&](RenderDevice* d) {
      d->devmode.Private.ManualDuplex = 1;
      d->devmode.Private.ManualDuplexState = 5;
      d->devmode.Public.dmDefaultSource = k.source;
      d->devmode.Public.dmDuplex = k.duplex;
      d->pageCount = k.pageCount;
      d->commandState.pclPaperSource = 7;  // in force before the pass; sent again all the same
    });
    ASSERT_TRUE(SetupDuplexPage(device.get()));
    const std::string out = device.Take();
    const std::string label = std::to_string(k.source) + ", page " + std::to_string(k.pageCount);
    if (k.value != nullptr) {
      EXPECT_EQ(out.substr(0, notice(k.value).size()), notice(k.value)) << label << ": " << Visible(out);
    } else {
      EXPECT_EQ(out.find("ZURNOTIFYPAPERSIDE"), std::string::npos) << label << ": " << Visible(out);
    }
    // The PCL job set-up is sent again at every sheet, and the paper source with it.
    EXPECT_EQ(CountOf(out, E("~*r0F")), 1u) << label << ": " << Visible(out);
    EXPECT_EQ(CountOf(out, E(k.pclSource)), 1u) << label << ": " << Visible(out);
    EXPECT_LT(out.find(E("~*r0F")), out.find(E(k.pclSource))) << label;
    // The passes themselves decide the side: no duplex side command.
    EXPECT_EQ(out.find(E("G~%0BIP")), std::string::npos) << label << ": " << Visible(out);
  }
}

}  // namespace
