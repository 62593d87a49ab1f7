// The HP-GL/2 and PCL command primitives, byte for byte: each command, its cache, the forced
// resend, and the switches between the two languages with their take-back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "output/command_encoders.h"
#include "output/command_writers.h"
#include "render_device_fixture.h"

namespace {

using gdium_test::TestDevice;

// The logical page of these tests: 4800 x 6600 dots, so that an HP-GL/2 Y is 6600 - y.
void SetPage(RenderDevice* d) {
  // Page and printable area differ on purpose (4800 x 6600 against 4700 x 6500), so the expected
  // bytes show which of the two a command used: the input window of a duplex job shows the
  // printable numbers, the others the page numbers.
  d->pageRect = RECTL{0, 0, 4800, 6600};
  d->logicalPageWidth = 4800;
  d->logicalPageHeight = 6600;
  d->printableWidthRaw = 4700;
  d->printableHeightRaw = 6500;
}

// One table row: `act` issues commands on a prepared device, `expected` holds the exact bytes of
// the whole sequence, and `name` labels a failure. A call that the cache swallows shows up only as
// bytes absent from `expected`.
struct Case {
  const char* name;
  std::function<void(RenderDevice*)> act;
  std::string expected;
};

// Runs each case on a fresh device that has just entered `language`, and compares the bytes it
// writes.
void RunCases(const std::vector<Case>& cases, DWORD language) {
  for (const Case& c : cases) {
    // A new device for each case keeps the command caches of one case from hiding or adding bytes
    // in the next.
    TestDevice device;
    SetPage(device.get());
    SetHpglMode(device.get(), language);
    // Drops whatever the language switch wrote, so that `expected` starts with the first byte of
    // the case's own commands.
    device.Take();
    c.act(device.get());
    EXPECT_EQ(device.Take(), c.expected) << c.name;
  }
}

// Builds a string from byte values. Appending one char at a time keeps embedded zero bytes, which
// a string literal converted to std::string would be cut at, and values above 127 such as 0xFE
// survive as the same bit pattern.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Most cases follow one scheme: send a value, repeat it to see the cache swallow it, then set
// forceResend to see it written again. Y values are flipped against the page height, so the
// rectangle 10,20,110,220 starts at 6600 - 20 = 6580 and is drawn with a height of -200.
TEST(HpglCommands, EachCommandAndItsCache) {
  const std::vector<Case> cases = {
      {"init", [](RenderDevice* d) { InitHpgl(d); },
       "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0\x1B%0A"},
      {"init forced", [](RenderDevice* d) { d->forceResend = 1; InitHpgl(d); },
       "INPC0,255,255,255PC1,0,0,0SP1PP1SB1LO21WU0PW0.05TR0LT;\x1B%0A"},
      {"polygon", [](RenderDevice* d) { EnterPolygonMode(d); ExitPolygonMode(d); FillPolygon(d, 1); },
       "PM0PM2FP1"},
      {"fill types",
       [](RenderDevice* d) {
         SetFillType(d, 0, 0, 0);  // the reset value: nothing
         SetFillType(d, 1, 5, 7);
         SetFillType(d, 1, 5, 7);
         // Each fill type writes only the options it uses: type 1 drops both, type 22 keeps the
         // first (256) and drops the 9, and types 3 and 4 keep both. Going back to type 0 writes
         // the bare "FT;".
         SetFillType(d, 22, 256, 9);
         SetFillType(d, 4, 2, 45);
         SetFillType(d, 3, 10, 0);
         SetFillType(d, 0, 0, 0);
       },
       "FT1FT22,256FT4,2,45FT3,10,0FT;"},
      {"fill type forced", [](RenderDevice* d) { SetFillType(d, 1, 0, 0); d->forceResend = 1; SetFillType(d, 1, 0, 0); },
       "FT1FT1"},
      {"screened vectors",
       [](RenderDevice* d) {
         SetScreenedVectors(d, 0, 0);
         SetScreenedVectors(d, 1, 50);
         SetScreenedVectors(d, 1, 50);
         // Unlike the first call, which matches the reset state and writes nothing, this one has a
         // screen to undo and writes the bare "SV;".
         SetScreenedVectors(d, 0, 0);
       },
       "SV1,50SV;"},
      {"line types",
       [](RenderDevice* d) {
         SetLineType(d, 0, 0, 0);
         // The pattern length is passed in 1/256 units and written with up to three decimals: 384
         // / 256 = 1.5, and 13 / 256 = 0.0508 comes out as 0.051.
         SetLineType(d, 2, 384, 1);
         SetLineType(d, 2, 384, 1);
         SetLineType(d, -8, 13, 0);
         SetLineType(d, 0, 0, 0);
       },
       "LT2,1.5,1;LT-8,0.051,0;LT;"},
      {"rectangles", [](RenderDevice* d) { FillRectRelative(d, 100, -200); const RECTL r{10, 20, 110, 220}; FillDeviceRect(d, &r); },
       "RR100,-200PU10,6580RR100,-200"},
      {"pen up and anchor", [](RenderDevice* d) { PenUpTo(d, 100, 200); SetAnchorCorner(d, 77); },
       "PU100,6400AC0,77"},
      {"rotation, never re-sent",
       [](RenderDevice* d) {
         // Angles are reduced to one turn before the cache is compared: 360 becomes 0 and is
         // written, because a fresh device has no rotation recorded; the following 0 is then a
         // repeat, and 450 becomes 90.
         SetRotation(d, 360);
         SetRotation(d, 0);
         SetRotation(d, 450);
         d->forceResend = 1;
         // The same angle stays silent even with forceResend set, unlike the PCL print direction,
         // which is repeated in that case.
         SetRotation(d, 90);
       },
       "RO0RO90"},
      {"merge control, never re-sent",
       [](RenderDevice* d) {
         // On a fresh device the value 0 writes nothing, so the first bytes come from 252.
         SetMergeControl(d, 0);
         SetMergeControl(d, 252);
         d->forceResend = 1;
         SetMergeControl(d, 252);
         // The job flag changes the operation that is sent: 252 now goes out as 168. As the bytes
         // differ from the last ones sent, the command is written although the caller passes the
         // same value.
         d->jobFlags |= kJobMergeDrawing;
         SetMergeControl(d, 252);
         // With frame drawing also on, 204 goes out as 160.
         d->mergeFrameDrawing = 1;
         SetMergeControl(d, 204);
       },
       "MC1,252MC1,168MC1,160"},
      {"bezier runs",
       [](RenderDevice* d) {
         const POINTL p[3] = {{10, 10}, {20, 20}, {30, 30}};
         // The flag marks the first run of a path, which is written without a leading comma. The
         // first call uses it up, so the second run begins with the comma that joins the two
         // lists.
         d->commandState.pathFlags = kPathFirstBezier;
         WriteBezierPoints(d, p);
         WriteBezierPoints(d, p);
         // The pen is left on the last of the three points, from which later relative moves are
         // measured.
         EXPECT_EQ(d->commandState.penPosition.x, 30);
       },
       "10,6590,20,6580,30,6570,10,6590,20,6580,30,6570"},
      {"encoded points",
       [](RenderDevice* d) {
         // Each delta is doubled, with 1 added for a negative one, and split into six-bit groups,
         // lowest first. Groups before the last are offset by 63, the last by 191. So 0 gives 191,
         // and -1 gives 3 and thus 194; +32 gives 64, that is 63 then 192.
         WriteEncodedPoint(d, 0, 0);    // no move
         WriteEncodedPoint(d, -1, 0);   // x -1
         WriteEncodedPoint(d, 31, 5);   // x +32, y down 5
         // Only Y moves: 5000 dots up the page is positive in HP-GL/2, giving 10000. Its groups
         // are 16, 28 and 2, hence the bytes 79, 91 and 193 after the 191 of the unchanged X.
         WriteEncodedPoint(d, 31, 5 - 5000);
       },
       Bytes({191, 191, 194, 191, 63, 192, 202, 191, 63 + (10000 & 63), 63 + ((10000 >> 6) & 63), 191 + (10000 >> 12)})},
      {"input window", [](RenderDevice* d) { const RECTL r{10, 20, 110, 220}; SetInputWindow(d, &r); },
       "IW10,6380,110,6580"},
      {"input window from clips",
       [](RenderDevice* d) {
         SetInputWindowFromClip(d, nullptr);  // widened to the page
         SetInputWindowFromClip(d, nullptr);  // already wide
         CLIPOBJ rect{};
         rect.iDComplexity = DC_RECT;
         rect.rclBounds = RECTL{10, 20, 110, 220};
         SetInputWindowFromClip(d, &rect);
         SetInputWindowFromClip(d, &rect);  // a rectangle clip is always written
         CLIPOBJ complex{};
         complex.iDComplexity = DC_COMPLEX;
         // A complex clip opens the window to the full page again; its own bounds, left at zero
         // here, do not reach the output.
         SetInputWindowFromClip(d, &complex);
       },
       "IW0,0,4800,6600IW10,6380,110,6580IW10,6380,110,6580IW0,0,4800,6600"},
      {"input window of a duplex job",
       [](RenderDevice* d) {
         // In a duplex job the window opened for a missing clip is the printable area, 4700 x
         // 6500, instead of the logical page. Orientation 2 swaps the two sides.
         d->devmode.Public.dmDuplex = 2;
         SetInputWindowFromClip(d, nullptr);
         // Marks a window as being in force. Without it the second call would find the window
         // already wide and write nothing.
         d->commandState.inputWindowSet = 1;
         d->devmode.Public.dmOrientation = 2;
         SetInputWindowFromClip(d, nullptr);
       },
       "IW0,0,4700,6500IW0,0,6500,4700"},
      {"input window ignores the page zoom",
       [](RenderDevice* d) {
         d->devmode.Private.DetailFlags = 1;
         // The zoom is in thousandths: the later pen move to 1000,2000 becomes 500,1000 and, after
         // the flip, Y is 6600 - 1000 = 5600. The window before it still shows the full, unscaled
         // page.
         d->zoom = 500;
         SetInputWindowFromClip(d, nullptr);
         // The flag must still be set after the window command, or the coordinates that follow
         // would lose their zoom.
         EXPECT_EQ(d->devmode.Private.DetailFlags, 1);
         PenUpTo(d, 1000, 2000);
       },
       "IW0,0,4800,6600PU500,5600"},
      {"scaling",
       [](RenderDevice* d) {
         SetScalingPoints(d, 0, 0, 4800, 6600);
         SetScale(d, 4800, 6600);
         SetScale(d, 4800, 6600);
         // The forced resend repeats the scale alone; the scaling points are not written along
         // with it.
         d->forceResend = 1;
         SetScale(d, 4800, 6600);
       },
       "IP0,0,4800,6600;SC0,4800,0,6600;SC0,4800,0,6600;"},
      {"pen colours",
       [](RenderDevice* d) {
         // The red component is in the low byte, so 0x00332211 is written as 17,34,51.
         SetPenColor(d, 0x00332211, 3);
         SetPenColor(d, 0x00332211, 3);
         // The same colour on another pen is no repeat: pen and colour both count.
         SetPenColor(d, 0x00332211, 4);
         d->forceResend = 1;
         SetPenColor(d, 0x00332211, 3);
       },
       "PC3,17,34,51PC4,17,34,51PC3,17,34,51"},
      {"white pen 0 of a gray page with an indexed palette",
       [](RenderDevice* d) {
         d->devmode.Private.ColorMode = 8;
         // With colour mode 8 and an indexed palette loaded, white on pen 0 is left out, while the
         // same white on pen 1 is still written.
         d->indexedPaletteLoaded = 1;
         SetPenColor(d, kColorWhite, 0);
         SetPenColor(d, kColorWhite, 1);
       },
       "PC1,255,255,255"},
      {"transparency", [](RenderDevice* d) { SetTransparencyMode(d, TRUE); SetTransparencyMode(d, FALSE); }, "TRTR0"},
  };
  RunCases(cases, kHpglContext);
}

// Follows one point through every offset that applies to it. Each offset has its own magnitude, so
// a missing or doubled one changes the result visibly. The device starts in PCL, which is why the
// first move carries a language switch and the second does not.
TEST(HpglCommands, PointConversion) {
  TestDevice device;
  RenderDevice* d = device.get();
  SetPage(d);
  d->shiftOffsets[kHpglShiftX] = 3;
  d->shiftOffsets[kHpglShiftY] = 4;
  d->pageShiftX = 100;
  d->pageShiftY = 200;
  d->sideOffsetX = 10;
  d->sideOffsetY = 20;
  PenUpTo(d, 1000, 2000);
  // X = 1003 + 100 + 10; Y = 20 - 200 + 6600 - 2004
  EXPECT_EQ(device.Take(), "\x1B%0BPU1113,4416");
  // A continued sheet turned by 90 degrees measures Y from the right edge.
  d->jobFlags |= kJobSheetRotation;
  // The angle takes effect here together with the sheet rotation flag set just before; the page
  // width then replaces the height in the Y flip.
  d->pageRotation = 90;
  PenUpTo(d, 1000, 2000);
  // scaled (2004, 4800 - 1003) = (2004, 3797); X = 2004 + 110; Y = 20 - 200 + 4800 - 3797
  EXPECT_EQ(device.Take(), "PU2114,823");
  // The remembered pen position is the caller's point, before shifts and rotation, so it is the
  // same after both moves.
  EXPECT_EQ(d->commandState.penPosition.x, 1000);
  EXPECT_EQ(d->commandState.penPosition.y, 2000);
}

// The PCL counterpart of the HP-GL/2 table. Here forceResend does not act alike on all commands:
// raster sizes and destination sizes stay cached, while selections such as pattern, font and
// palette are repeated. The media type's byte count covers its leading "d", so "Plain" is
// announced as 6 bytes and an empty name as 1.
TEST(PclCommands, EachCommandAndItsCache) {
  const std::vector<Case> cases = {
      {"cursor",
       [](RenderDevice* d) {
         d->pageOriginX = 50;
         d->pageOriginY = 60;
         SetCursorPosition(d, 100, 200);
         // The origin is added first, -500 + 50 = -450, and the negative result is then clamped to
         // 0; Y is 10 + 60 = 70.
         SetCursorPosition(d, -500, 10);
       },
       "\x1B*p150x260Y\x1B*p0x70Y"},
      {"cursor with shifts",
       [](RenderDevice* d) {
         d->shiftOffsets[kPclShiftX] = 5;
         d->shiftOffsets[kPclShiftY] = 7;
         d->pageShiftX = 1;
         d->pageShiftY = 2;
         // Shift and page shift add up: 100 + 5 + 1 = 106 and 200 + 7 + 2 = 209.
         SetCursorPosition(d, 100, 200);
       },
       "\x1B*p106x209Y"},
      {"oriented cursor",
       [](RenderDevice* d) {
         d->shiftOffsets[kPclShiftX] = 5;
         d->shiftOffsets[kPclShiftY] = 7;
         d->pageShiftX = 1000;  // not applied
         SetCursorPositionOriented(d, 100, 200);
         d->jobFlags |= kJobSheetRotation;
         // The shift pair (5, 7) turns with the sheet while the point stays: 90 adds (7, -5), 180
         // adds (-5, -7), 270 adds (-7, 5). An angle that is no quarter turn, such as 45, is
         // handled like 0.
         for (LONG angle : {90, 180, 270, 45}) {
           d->pageRotation = angle;
           SetCursorPositionOriented(d, 100, 200);
         }
       },
       "\x1B*p105x207Y\x1B*p107x195Y\x1B*p95x193Y\x1B*p93x205Y\x1B*p105x207Y"},
      {"print direction",
       [](RenderDevice* d) {
         SetPrintDirection(d, 0);
         SetPrintDirection(d, 90);
         // 450 is reduced to 90 and therefore counts as a repeat.
         SetPrintDirection(d, 450);
         d->forceResend = 1;
         SetPrintDirection(d, 90);
       },
       "\x1B&a90P\x1B&a90P"},
      {"raster image start",
       [](RenderDevice* d) {
         StartRasterImage(d, 10, 20, 1, 24);
         // Only sizes that changed are written, but the start command and the compression mode go
         // out for every image. The first size is the "t" value and the second the "s" value, so
         // 10,30 after 10,20 writes just "30s".
         StartRasterImage(d, 10, 20, 1, 24);
         StartRasterImage(d, 10, 30, 0, 24);
         StartRasterImage(d, 11, 30, 0, 24);
       },
       "\x1B*r10t20s1A\x1B*b5M\x1B*r1A\x1B*b5M\x1B*r30s0A\x1B*b5M\x1B*r11t0A\x1B*b5M"},
      {"raster image start, never re-sent sizes",
       [](RenderDevice* d) {
         StartRasterImage(d, 10, 20, 1, 24);
         d->forceResend = 1;
         // The start also sets the print direction. Forced, that direction is written again ahead
         // of the image even though it is 0, whereas the sizes stay cached.
         StartRasterImage(d, 10, 20, 1, 24);
       },
       "\x1B*r10t20s1A\x1B*b5M\x1B&a0P\x1B*r1A\x1B*b5M"},
      {"raster image of pixel rows on a turned page",
       [](RenderDevice* d) {
         // With this flag set, images of 24 and 32 bits take the "/b" form of the compression
         // command, and the 8-bit image between them keeps the "*b" form. The direction comes from
         // pageRotation and is written once.
         d->devmode.Private.DetailFlags = 0x80;
         d->pageRotation = 90;
         StartRasterImage(d, 10, 20, 1, 24);
         StartRasterImage(d, 10, 20, 1, 8);
         StartRasterImage(d, 10, 20, 1, 32);
       },
       "\x1B&a90P\x1B*r10t20s1A\x1B/b5M\x1B*r1A\x1B*b5M\x1B*r1A\x1B/b5M"},
      {"destination size",
       [](RenderDevice* d) {
         // Sizes are in tenths: -226 is written as -22.6 with its sign kept, and 7 as 0.7. Both
         // values share one sequence when both change; afterwards only the changed one is sent.
         SetDestinationSize(d, -226, 100);
         SetDestinationSize(d, -226, 50);
         SetDestinationSize(d, 7, 50);
         SetDestinationSize(d, 7, 50);
         d->forceResend = 1;
         // Nothing is written here: an unchanged destination size is not repeated, even with
         // forceResend set.
         SetDestinationSize(d, 7, 50);
       },
       "\x1B*t-22.6v10.0H\x1B*t5.0H\x1B*t0.7V"},
      {"pattern selection",
       [](RenderDevice* d) {
         SelectPattern(d, 3);
         SelectPattern(d, 3);
         d->forceResend = 1;
         SelectPattern(d, 3);
       },
       "\x1B*v3T\x1B*v3T"},
      {"opaque source and pattern",
       [](RenderDevice* d) {
         SetSourceOpaque(d);
         SetSourceOpaque(d);
         SetPatternOpaque(d);
         SetPatternOpaque(d);
         d->forceResend = 1;
         // Source and pattern modes are cached separately; the forced call repeats the source mode
         // only.
         SetSourceOpaque(d);
       },
       "\x1B*v1N\x1B*v1O\x1B*v1N"},
      {"pattern id, always written", [](RenderDevice* d) { SetPatternId(d, 300); SetPatternId(d, 300); },
       "\x1B*c300G\x1B*c300G"},
      {"font id",
       [](RenderDevice* d) {
         // The result tells whether the command was written: 1 when sent, 0 when the cache already
         // held this id.
         EXPECT_EQ(SetFontId(d, 5), 1);
         EXPECT_EQ(SetFontId(d, 5), 0);
         d->forceResend = 1;
         EXPECT_EQ(SetFontId(d, 5), 1);
       },
       "\x1B*c5D\x1B*c5D"},
      {"palette creation",
       [](RenderDevice* d) { CreatePalette(d, 2); },
       "\x1B&p2I\x1B&p6C\x1B&p2S\x1B*v255a255b255c0I\x1B*v0a0b0c1I"},
      {"palette selection",
       [](RenderDevice* d) {
         SelectPalette(d, 2);
         SelectPalette(d, 2);
         AssignColorIndex(d, kColorWhite, 0, TRUE);  // cached by the selection
         SelectPalette(d, 3);                        // the index set-up is written regardless
         d->forceResend = 1;
         SelectPalette(d, 3);
       },
       "\x1B&p2S\x1B*v255a255b255c0I\x1B*v0a0b0c1I"
       "\x1B&p3S\x1B*v255a255b255c0I\x1B*v0a0b0c1I"
       "\x1B&p3S\x1B*v255a255b255c0I\x1B*v0a0b0c1I"},
      {"colour index",
       [](RenderDevice* d) {
         AssignColorIndex(d, 0x00030201, 7, TRUE);
         AssignColorIndex(d, 0x00030201, 7, TRUE);
         // The last argument decides whether the cache is consulted. With FALSE the same colour is
         // written again, giving the second copy in the expected bytes.
         AssignColorIndex(d, 0x00030201, 7, FALSE);
         EXPECT_EQ(d->commandState.penColors[0][7], 0x00030201u) << "row 0 while no palette is selected";
       },
       "\x1B*v1a2b3c7I\x1B*v1a2b3c7I"},
      {"foreground colour",
       [](RenderDevice* d) {
         SelectForegroundColor(d);  // index 1 unknown and no foreground sent: equal
         SelectPalette(d, 1);       // index 1 becomes black
         SelectForegroundColor(d);
         SelectForegroundColor(d);
         d->forceResend = 1;
         SelectForegroundColor(d);
       },
       "\x1B&p1S\x1B*v255a255b255c0I\x1B*v0a0b0c1I\x1B*v1S\x1B*v1S"},
      {"media type by name", [](RenderDevice* d) { SelectMediaTypeByName(d, "Plain"); SelectMediaTypeByName(d, ""); },
       "\x1B&n6WdPlain\x1B&n1Wd"},
      {"empty raster transfer", [](RenderDevice* d) { FlushRasterBlock(d); }, "\x1B*b0W"},
  };
  RunCases(cases, kPclContext);
}

// The output language switches: a switch undone before anything else was written is taken back
// out of the buffer; bytes already sent, or bytes the encoders did not write as a switch, stay.
TEST(LanguageSwitch, TakeBackInsideTheBuffer) {
  {
    TestDevice device;
    SetHpglMode(device.get(), kHpglContext);
    SetHpglMode(device.get(), kHpglContext);
    EXPECT_EQ(device.Output(), "\x1B%0B");
    // The return to PCL removes the four buffered switch bytes instead of adding four more. The
    // recorded language has to follow, which the check below confirms.
    SetHpglMode(device.get(), kPclContext);
    EXPECT_EQ(device.Output(), "") << "there and back with nothing between costs nothing";
    EXPECT_EQ(device->commandState.outputLanguage, kPclContext);
  }
  {
    TestDevice device;
    HpglPrintf(device.get(), "PD");
    SetHpglMode(device.get(), kPclContext);
    EXPECT_EQ(device.Output(), "\x1B%0BPD\x1B%0A");
    // This time the switch to PCL is the one undone: its bytes vanish, the drawing command before
    // it stays, and more HP-GL/2 can follow directly.
    SetHpglMode(device.get(), kHpglContext);
    EXPECT_EQ(device.Output(), "\x1B%0BPD");
    EXPECT_EQ(device->commandState.outputLanguage, kHpglContext);
  }
  {
    // A PCL command between two HP-GL/2 commands costs one pair of switches.
    TestDevice device;
    HpglPrintf(device.get(), "PU0,0");
    SelectPattern(device.get(), 3);
    HpglPrintf(device.get(), "PD");
    EXPECT_EQ(device.Output(), "\x1B%0BPU0,0\x1B%0A\x1B*v3T\x1B%0BPD");
  }
  {
    // After a flush the switch has gone to the spooler and stays.
    TestDevice device;
    SetHpglMode(device.get(), kHpglContext);
    ASSERT_TRUE(FlushSpoolBuffer(device.get()));
    SetHpglMode(device.get(), kPclContext);
    // Sent() holds what has reached the spooler, while Output() also includes what still waits in
    // the buffer; the return switch is only in the latter.
    EXPECT_EQ(device.Sent(), "\x1B%0B");
    EXPECT_EQ(device.Output(), "\x1B%0B\x1B%0A");
  }
  {
    // A switch whose bytes straddle a full-buffer send cannot be taken back either.
    TestDevice device;
    // 4094 bytes leave room for two of the switch's four bytes in a 4096-byte buffer. The first
    // half is sent with the full buffer and the second half remains.
    std::string filler(4094, 'x');
    DWORD written = 0;
    WriteSpoolData(device.get(), filler.data(), 4094, &written);
    SetHpglMode(device.get(), kHpglContext);
    EXPECT_EQ(device.WriteSizes(), std::vector<DWORD>{4096});
    SetHpglMode(device.get(), kPclContext);
    EXPECT_EQ(device.Output(), filler + "\x1B%0B\x1B%0A");
  }
  {
    // Pass-through bytes that happen to end like a switch are the application's: kept.
    TestDevice device;
    DWORD written = 0;
    WriteSpoolData(device.get(), "\x1B%0A", 4, &written);
    SetHpglMode(device.get(), kHpglContext);
    EXPECT_EQ(device.Output(), "\x1B%0A\x1B%0B");
  }
}

TEST(PclCommands, GrayRamp) {
  // The whole ramp is one escape sequence: a lower-case "i" closes each entry and lets the next
  // follow without a new prefix, and the final upper-case "I" ends it.
  std::string ramp = "\x1B*v0a0b0c0";
  for (int i = 1; i < 256; ++i) ramp += "i" + std::to_string(i) + "a" + std::to_string(i) + "b" + std::to_string(i) + "c" + std::to_string(i);
  ramp += "I";
  TestDevice device;
  EXPECT_EQ(LoadGrayRamp(device.get()), 1);
  EXPECT_EQ(device.Take(), "\x1B&p4S" + ramp);
  EXPECT_EQ(device->commandState.currentPalette, 4);
  // Success is reported as 1 even when all entries are cached and no byte is written.
  EXPECT_EQ(LoadGrayRamp(device.get()), 1);
  EXPECT_EQ(device.Take(), "") << "a ramp right after a ramp writes nothing";
  // Spoils one cached entry of palette 4. The next ramp compares entry by entry and repairs index
  // 7 alone.
  device->commandState.penColors[4][7] = 0;
  LoadGrayRamp(device.get());
  EXPECT_EQ(device.Take(), "\x1B*v7a7b7c7I");
  // Forcing repeats the palette selection but not the 256 entries, which are still compared with
  // the cache.
  device->forceResend = 1;
  LoadGrayRamp(device.get());
  EXPECT_EQ(device.Take(), "\x1B&p4S");
}

TEST(PclCommands, PatternDownload) {
  // Enough for the largest case, 32 rows of 4 bytes. As all bits are set, a reduced hatch is made
  // of 0xFF bytes too.
  const std::string all1(32 * 4, '\xFF');
  // The count after "*c" is a 12-byte header plus the bitmap. A 16 x 16 hatch at 600 dpi shrinks
  // to 8 x 8: 12 + 8 = 20 bytes, labelled 300 dpi (0x012C). At 1200 dpi, 32 is halved twice to 8.
  // Unreduced, 16 rows of 2 bytes give 12 + 32 = 44. The second header byte is the continuation
  // value.
  const struct {
    const char* name;
    BOOL brush;
    DWORD hatch;
    LONG dpi;
    LONG size;  // width and height
    BYTE continuation;
    std::string expected;
  } cases[] = {
      {"hatch halved above 300 dpi", TRUE, 2, 600, 16, 0,
       std::string("\x1B*c20W") + Bytes({21, 0, 1, 0, 0, 8, 0, 8, 1, 0x2C, 1, 0x2C}) + std::string(8, '\xFF')},
      {"hatch halved twice at 1200 dpi", TRUE, 2, 1200, 32, 1,
       std::string("\x1B*c20W") + Bytes({21, 1, 1, 0, 0, 8, 0, 8, 1, 0x2C, 1, 0x2C}) + std::string(8, '\xFF')},
      {"hatch kept at 300 dpi", TRUE, 2, 300, 16, 0,
       std::string("\x1B*c44W") + Bytes({21, 0, 1, 0, 0, 16, 0, 16, 1, 0x2C, 1, 0x2C}) + std::string(32, '\xFF')},
      {"pattern brush kept", TRUE, 6, 600, 16, 0,
       std::string("\x1B*c44W") + Bytes({21, 0, 1, 0, 0, 16, 0, 16, 1, 0x2C, 1, 0x2C}) + std::string(32, '\xFF')},
      {"no brush: the device resolution", FALSE, 2, 600, 16, 0,
       std::string("\x1B*c44W") + Bytes({21, 0, 1, 0, 0, 16, 0, 16, 2, 0x58, 2, 0x58}) + std::string(32, '\xFF')},
  };
  for (const auto& c : cases) {
    TestDevice device;
    device->devmode.Public.dmYResolution = static_cast<SHORT>(c.dpi);
    std::string bits = all1.substr(0, static_cast<size_t>(c.size) * ((c.size + 7) / 8));
    DownloadPattern(device.get(), c.brush, c.hatch, reinterpret_cast<BYTE*>(bits.data()), c.size, c.size,
                    static_cast<DWORD>(bits.size()), c.continuation);
    EXPECT_EQ(device.Output(), c.expected) << c.name;
  }
  // The download makes the next fill type go out again.
  TestDevice device;
  SetFillType(device.get(), 1, 0, 0);
  BYTE bits[2] = {0xAA, 0x55};
  // Arguments run width then height, but the header stores height first: 0,2 then 0,8. The count
  // is 12 + 2 = 14.
  DownloadPattern(device.get(), FALSE, 0, bits, 8, 2, 2, 0);
  SetFillType(device.get(), 1, 0, 0);
  EXPECT_EQ(device.Output(), "\x1B%0BFT1\x1B%0A\x1B*c14W" + Bytes({21, 0, 1, 0, 0, 2, 0, 8, 2, 0x58, 2, 0x58, 0xAA, 0x55}) +
                                 "\x1B%0BFT1");
}

TEST(PclCommands, ImageDataConfiguration) {
  {
    TestDevice device;
    // Outside colour mode 8 the colour settings supply darkness and contrast. Contrast is sent as
    // a signed byte, so -2 becomes 0xFE.
    device->devmode.Private.ColorDarkness = 3;
    device->devmode.Private.ColorContrast = -2;
    ConfigureImageData(device.get(), kMonoPaletteDescriptor, 5, 1);
    EXPECT_EQ(device.Output(), "\x1B*v6W" + Bytes({0, 1, 1, 1, 1, 1}) + "\x1B*t5J\x1B*o3W" + Bytes({6, 0, 3}) +
                                   "\x1B*o3W" + Bytes({6, 1, 0xFE}));
    EXPECT_EQ(device->commandState.imageConfig, kMonoPaletteDescriptor);
    EXPECT_EQ(device->commandState.imageEncoding, 1u);
  }
  {
    TestDevice device;
    // Colour mode 8 takes the plain Darkness and Contrast fields instead; -50 is sent as 0xCE. The
    // low byte of the descriptor, 6, goes out as an extra item before the algorithm, and the next
    // byte, 8, is the bit depth.
    device->devmode.Private.ColorMode = 8;
    device->devmode.Private.Darkness = 10;
    device->devmode.Private.Contrast = -50;
    ConfigureImageData(device.get(), 0x806, 3, 3);
    EXPECT_EQ(device.Output(), "\x1B*v6W" + Bytes({2, 3, 8, 8, 8, 8}) + "\x1B*o3W" + Bytes({6, 4, 6}) +
                                   "\x1B*t3J\x1B*o3W" + Bytes({6, 0, 10}) + "\x1B*o3W" + Bytes({6, 1, 0xCE}));
  }
  {
    TestDevice device;
    // With ColorDensity set, the darkness sent is 20 and the contrast 0, whatever ColorDarkness
    // holds. A low descriptor byte of 0xFF means that the extra item is left out.
    device->devmode.Private.ColorDensity = 1;
    device->devmode.Private.ColorDarkness = 3;
    ConfigureImageData(device.get(), 0x108FF, 3, 1);
    EXPECT_EQ(device.Output(), "\x1B*v6W" + Bytes({0, 1, 8, 8, 8, 8}) + "\x1B*t3J\x1B*o3W" + Bytes({6, 0, 20}) +
                                   "\x1B*o3W" + Bytes({6, 1, 0}));
  }
}

TEST(ObjectPalettes, Descriptors) {
  // A descriptor holds the treatment in its low byte and the bit depth in the next: 0x406 is 4
  // bits with treatment 6. With ColorKind 1, smoothing on and the short menu, options 1, 2 and 3
  // give treatments 6, 2 and 7, and others such as 0 or 9 give 8. The 0x101FF and 0x108FF rows
  // carry no treatment.
  const struct {
    SHORT colorKind, adjustMode, smooth, adjustOpt;
    BOOL shortMenu;
    int palette;
    DWORD descriptor;
  } cases[] = {
      {0, 0, 0, 0, FALSE, 1, 0x806},   {0, 0, 0, 0, FALSE, 2, 0x106},   {0, 0, 0, 0, FALSE, 3, 0x406},
      {0, 0, 0, 0, FALSE, 4, 0x806},   {0, 0, 0, 0, FALSE, 5, 0x105},   {0, 0, 0, 0, FALSE, 6, 0x105},
      {0, 0, 0, 0, TRUE, 5, 0x106},    {0, 0, 0, 0, TRUE, 6, 0x106},    {0, 0, 0, 0, TRUE, 1, 0x806},
      {1, 2, 1, 1, FALSE, 2, 0x101FF}, {1, 0, 0, 1, TRUE, 4, 0x108FF},  {1, 0, 1, 1, TRUE, 5, 0x106},
      {1, 0, 1, 2, TRUE, 5, 0x102},    {1, 0, 1, 3, TRUE, 1, 0x807},    {1, 0, 1, 0, TRUE, 5, 0x108},
      {1, 0, 1, 9, TRUE, 3, 0x408},    {1, 0, 0, 0, FALSE, 5, 0x105},   {2, 0, 0, 0, TRUE, 5, 0x105},
  };
  for (const auto& c : cases) {
    TestDevice device;
    ModelInfo info{};
    // The short menu flag changes the default for palettes 5 and 6 from treatment 5 to 6.
    info.Flags = c.shortMenu ? MODEL_FLAG_SHORT_MENU : 0;
    device->modelInfo = &info;
    PrivateDevmode& dm = device->devmode.Private;
    dm.ColorKind = c.colorKind;
    dm.ColorAdjustMode = c.adjustMode;
    dm.ColorImageSmooth = c.smooth;
    dm.ColorAdjustOpt = c.adjustOpt;
    EXPECT_EQ(BuildObjectRenderDescriptor(device.get(), c.palette), c.descriptor)
        << c.colorKind << "/" << c.adjustMode << "/" << c.smooth << "/" << c.adjustOpt << " palette " << c.palette;
  }
}

TEST(ObjectPalettes, SetupWithTheDefaultAlgorithms) {
  auto index = [](int i, int rgb) {
    std::string v = std::to_string(rgb);
    return "\x1B*v" + v + "a" + v + "b" + v + "c" + std::to_string(i) + "I";
  };
  const std::string whiteBlack = index(0, 255) + index(1, 0);
  auto create = [&](int n) {
    std::string id = std::to_string(n);
    return "\x1B&p" + id + "I\x1B&p6C\x1B&p" + id + "S" + whiteBlack;
  };
  // Darkness and contrast are both 0, yet they are still written for every palette.
  const std::string lightness = "\x1B*o3W" + Bytes({6, 0, 0}) + "\x1B*o3W" + Bytes({6, 1, 0});
  auto configure = [&](std::initializer_list<int> config, int treatment, int algorithm) {
    std::string s = "\x1B*v6W" + Bytes(config);
    // 255 stands for no treatment, as for palette 0, and drops that item from the expected bytes.
    if (treatment != 255) s += "\x1B*o3W" + Bytes({6, 4, treatment});
    return s + "\x1B*t" + std::to_string(algorithm) + "J" + lightness;
  };
  // Palette order is part of the contract. Palettes 1 to 6 write white and black again after their
  // configuration; palette 0 does not. Palette 1 alone uses encoding 3 and also selects the
  // foreground colour.
  std::string expected = create(0) + configure({0, 1, 1, 1, 1, 1}, 255, 5);
  expected += create(1) + configure({2, 3, 8, 8, 8, 8}, 6, 3) + whiteBlack + "\x1B*v1S";
  expected += create(2) + configure({2, 1, 1, 8, 8, 8}, 6, 3) + whiteBlack;
  expected += create(3) + configure({2, 1, 4, 8, 8, 8}, 6, 3) + whiteBlack;
  expected += create(4) + configure({2, 1, 8, 8, 8, 8}, 6, 3) + whiteBlack;
  expected += create(5) + configure({2, 1, 1, 8, 8, 8}, 5, 3) + whiteBlack;
  // The pen width is set between palettes 5 and 6 and is an HP-GL/2 command, so it costs a switch
  // there and back.
  expected += "\x1B%0BPW0.05\x1B%0A";
  expected += create(6) + configure({2, 1, 1, 8, 8, 8}, 5, 3) + whiteBlack;

  TestDevice device;  // no model table: the default render algorithms
  EXPECT_EQ(SetupPalettes(device.get()), 1);
  EXPECT_EQ(device.Output(), expected);
  EXPECT_EQ(device->commandState.currentPalette, 6);
  EXPECT_EQ(device->commandState.outputLanguage, kPclContext);
}

// The commands are put straight into the buffer while it has room and go through the general
// write near its end: across buffer boundaries the bytes are the same, and the spooler still
// gets whole 4096-byte pieces.
TEST(CommandStream, SameBytesAcrossBufferBoundaries) {
  // The round number feeds most arguments, so that the caches swallow little and commands vary in
  // length. HP-GL/2 and PCL calls are mixed to make language switches fall on the buffer
  // boundaries as well.
  auto drawing = [](RenderDevice* d, int round) {
    const LONG r = round;
    PenUpTo(d, 100 + r, 200 + r);
    WriteEncodedPoint(d, 5000 * r, -3 * r);
    SetFillType(d, 3 + (r & 1), r, 45);
    SetCursorPosition(d, 10 * r, 20 * r);
    AssignColorIndex(d, 0x00102030 + static_cast<DWORD>(r), static_cast<BYTE>(r), TRUE);
    StartRasterImage(d, 10 + (r & 3), 20, 1, 24);
    SetLineType(d, static_cast<SHORT>(1 + (r & 1)), 384 + static_cast<DWORD>(r), 1);
    SetDestinationSize(d, -226 - r, 100);
    HpglPrintf(d, "LB%s\x03", "Text");
  };
  std::string reference;
  {
    TestDevice device;
    SetPage(device.get());
    for (int round = 0; round < 200; ++round) drawing(device.get(), round);
    reference = device.Output();
  }
  // Makes sure the reference itself spans more than three full buffers; otherwise the comparison
  // would hardly touch a boundary.
  ASSERT_GT(reference.size(), 3u * 4096);
  // Each filler moves the boundaries to other places in the same command stream. With 4095 a
  // single byte is free, so the very first command is split.
  for (size_t filler : {size_t{0}, size_t{3900}, size_t{4090}, size_t{4095}}) {
    TestDevice device;
    SetPage(device.get());
    std::string pad(filler, 'x');
    DWORD written = 0;
    WriteSpoolData(device.get(), pad.data(), static_cast<DWORD>(pad.size()), &written);
    for (int round = 0; round < 200; ++round) drawing(device.get(), round);
    EXPECT_EQ(device.Output(), pad + reference) << "filler " << filler;
    // No flush is requested, so the spooler may see full buffers only; the partial rest is still
    // counted by Output().
    for (DWORD size : device.WriteSizes()) EXPECT_EQ(size, 4096u);
  }
}

}  // namespace
