// The HP-GL/2 and PCL command primitives of the renderer. Each writes one HP-GL/2 instruction or
// one PCL escape for one state change and remembers the value in the device's command state
// (command_state.h), so that asking again for the value in force writes nothing. While the
// device's forceResend is set (the page set-up of a job continued after ResetPDEV), the caches
// that honour it write even unchanged values, because the new device context cannot know what
// the printer was left with.
//
// The output switches between the PCL and HP-GL/2 contexts on demand (SetHpglMode): every
// HP-GL/2 primitive enters HP-GL/2 and every PCL primitive returns to PCL first. A switch that
// is undone before anything else was written is taken back out of the output buffer, so a PCL
// command between two HP-GL/2 commands costs one pair of switches and a back-and-forth with
// nothing in between costs nothing.
//
// Points are device pixels of the logical page. HP-GL/2 points get the HP-GL/2 print-position
// shift, the page scaling (ScalePagePoint), the page shift and the side offsets, and are written
// with the Y axis pointing up from the bottom edge of the logical page; PCL cursor positions get
// the PCL shift, the page scaling and the page origin.
//
// Every primitive returns 1 (FlushDuplicateRows, SetFontId and LoadGrayRamp say otherwise); a
// failed write is carried by the device's sticky failure bit.
#pragma once

#include <windows.h>
#include <winddi.h>

struct RenderDevice;

constexpr DWORD kPclContext = 0;
constexpr DWORD kHpglContext = 1;

constexpr DWORD kColorWhite = 0x00FFFFFF;
constexpr DWORD kColorBlack = 0x00000000;

// ---- Output language ----
// Enters HP-GL/2 (language 1, ESC%0B) or returns to PCL (0, ESC%0A) unless the output is in that
// context already; a switch the encoders wrote last, with nothing behind it, is taken back
// instead of adding the opposite one.
int SetHpglMode(RenderDevice* device, DWORD language);

// ---- HP-GL/2 primitives (cache fields in brackets) ----
int InitHpgl(RenderDevice* device);          // IN and the default pens, then solid lines, back to PCL
int EnterPolygonMode(RenderDevice* device);  // PM0
int ExitPolygonMode(RenderDevice* device);   // PM2
int SetFillType(RenderDevice* device, LONG type, LONG param1, LONG param2);  // FT [fillType, fillParam1/2]
int FillPolygon(RenderDevice* device, DWORD rule);  // FP: rule 0 odd-even, 1 non-zero winding
int SetScreenedVectors(RenderDevice* device, LONG type, LONG value);  // SV [screenType, screenValue]
// LT, length in 24.8 fixed point [lineType, lineTypeLength, lineTypeMode]; enters HP-GL/2 even
// when the value is cached.
int SetLineType(RenderDevice* device, SHORT type, DWORD length, WORD mode);
int FillRectRelative(RenderDevice* device, LONG dx, LONG dy);  // RR
int FillDeviceRect(RenderDevice* device, const RECTL* rect);   // PU to the top left corner, then RR
int PenUpTo(RenderDevice* device, LONG x, LONG y);             // PU; penPosition = the point
int SetAnchorCorner(RenderDevice* device, LONG y);             // AC0,y
int SetRotation(RenderDevice* device, DWORD angle);   // RO, 360 and more less 360 [rotation, never re-sent]
// MC1,rop (168, or 160 for a frame, while a page watermark is merged) [mergeControl, never re-sent]
int SetMergeControl(RenderDevice* device, DWORD rop);
// Three Bezier points, with a leading comma unless they open their BZ run; penPosition = the last.
int WriteBezierPoints(RenderDevice* device, const POINTL points[3]);
// The move from penPosition to the point as two PE numbers; penPosition = the point.
int WriteEncodedPoint(RenderDevice* device, LONG x, LONG y);
int SetInputWindow(RenderDevice* device, const RECTL* rect);  // IW of the rectangle [inputWindowSet = 1]
// IW of a rectangle clip (always written); without one, the whole page once [inputWindowSet].
int SetInputWindowFromClip(RenderDevice* device, const CLIPOBJ* clip);
int SetScalingPoints(RenderDevice* device, LONG x1, LONG y1, LONG x2, LONG y2);  // IP
int SetScale(RenderDevice* device, LONG x, LONG y);  // SC0,x,0,y [scaleX, scaleY]
int SetPenColor(RenderDevice* device, DWORD color, BYTE pen);  // PC pen,r,g,b of 0x00BBGGRR [penColors]
int SetTransparencyMode(RenderDevice* device, BOOL on);        // TR or TR0

// ---- PCL primitives ----
// ESC*p<x>x<y>Y of the converted point, negative values as 0; penPosition = the point.
int SetCursorPosition(RenderDevice* device, LONG x, LONG y);
// The same with the PCL shift turned by the page rotation instead of the page scaling.
int SetCursorPositionOriented(RenderDevice* device, LONG x, LONG y);
int SetPrintDirection(RenderDevice* device, DWORD angle);  // ESC&a<angle>P [printDirection]
// The print direction of the page, ESC*r<h>t<w>s<mode>A (height and width only when they changed
// [rasterHeight, rasterWidth, never re-sent]), then ESC*b5M, or ESC/b5M for pixel rows of 16 to
// 32 bits when the device mode asks for them.
int StartRasterImage(RenderDevice* device, LONG height, LONG width, LONG startMode, LONG bitsPerPixel);
// Turns the pending repeated rows into method-5 records in the raster block; 1 when it added
// any, else 0. A count above 65535 is split over several records.
int FlushDuplicateRows(RenderDevice* device);
// Sends the raster block as one raster transfer, ESC*b<n>W and the bytes (also when empty), and
// empties it.
int FlushRasterBlock(RenderDevice* device);
// Pending rows, the last transfer, ESC*rC, and the print direction of the page back.
int EndRasterImage(RenderDevice* device);
// ESC*t<h>v<w>H in tenths of a decipoint, each part only when it changed [destinationHeight,
// destinationWidth, never re-sent].
int SetDestinationSize(RenderDevice* device, LONG height, LONG width);
int SelectPattern(RenderDevice* device, LONG pattern);  // ESC*v<n>T [patternSelect]
int SetSourceOpaque(RenderDevice* device);              // ESC*v1N [sourceTransparency]
int SetPatternOpaque(RenderDevice* device);             // ESC*v1O [patternTransparency]
int SetPatternId(RenderDevice* device, DWORD id);       // ESC*c<id>G, always [patternId]
// Downloads a user-defined pattern: ESC*c<n>W, the 12-byte header and the rows. haveBrush and
// hatchStyle describe the brush the pattern comes from (a hatch style below 6 is a hatch brush,
// which is halved above 300 dpi, twice at 1200); `bits` holds height rows of one-bit pixels
// padded to whole bytes and may be reduced in place. The next fill type is sent again.
int DownloadPattern(RenderDevice* device, BOOL haveBrush, DWORD hatchStyle, BYTE* bits, LONG width, LONG height,
                    DWORD byteCount, BYTE continuation);
// ESC*c<id>D [fontId]; enters PCL even when cached. 0 when nothing was written, else 1.
int SetFontId(RenderDevice* device, LONG id);
// ESC*v6W with the image-data configuration of the descriptor, the colour treatment, the render
// algorithm ESC*t<n>J and the lightness and contrast of the job [imageConfig, imageEncoding].
int ConfigureImageData(RenderDevice* device, DWORD descriptor, LONG algorithm, BYTE encoding);
int CreatePalette(RenderDevice* device, LONG id);  // ESC&p<id>I, ESC&p6C, then SelectPalette
// ESC&p<id>S and indexes 0 white and 1 black, written again [currentPalette].
int SelectPalette(RenderDevice* device, LONG id);
// ESC*v<r>a<g>b<b>c<index>I; the cache of the current palette is consulted only with useCache,
// and always updated [penColors].
int AssignColorIndex(RenderDevice* device, DWORD color, BYTE index, BOOL useCache);
int SelectForegroundColor(RenderDevice* device);  // ESC*v1S when index 1 changed [foregroundColor]
// Palette 4 and, in one command, the gray i of every index i not cached as that gray; 0 when its
// work buffer cannot be allocated.
int LoadGrayRamp(RenderDevice* device);
int SelectMediaTypeByName(RenderDevice* device, LPCSTR name);  // ESC&n<n>Wd<name>

// ---- Object palettes ----
// The image-data descriptor (space << 16) | (bits per index << 8) | treatment of object
// palette n (1 to 6); palette 0 uses kMonoPaletteDescriptor.
constexpr DWORD kMonoPaletteDescriptor = 0x201FF;
DWORD BuildObjectRenderDescriptor(const RenderDevice* device, int palette);
// Creates and configures the seven object palettes; palette 6 (text) is left selected.
int SetupPalettes(RenderDevice* device);
