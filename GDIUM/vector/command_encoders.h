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
int SetHpglMode(RenderDevice* device, DWORD language);

// ---- HP-GL/2 primitives ----
int InitHpgl(RenderDevice* device);
int EnterPolygonMode(RenderDevice* device);
int ExitPolygonMode(RenderDevice* device);
int SetFillType(RenderDevice* device, LONG type, LONG param1, LONG param2);
int FillPolygon(RenderDevice* device, DWORD rule);  // 0 odd-even, 1 non-zero winding
int SetScreenedVectors(RenderDevice* device, LONG type, LONG value);
int SetLineType(RenderDevice* device, SHORT type, DWORD length, WORD mode);  // length 24.8
int FillRectRelative(RenderDevice* device, LONG dx, LONG dy);
int FillDeviceRect(RenderDevice* device, const RECTL* rect);
int PenUpTo(RenderDevice* device, LONG x, LONG y);
int SetAnchorCorner(RenderDevice* device, LONG y);
int SetRotation(RenderDevice* device, DWORD angle);
int SetMergeControl(RenderDevice* device, DWORD rop);
int WriteBezierPoints(RenderDevice* device, const POINTL points[3]);
int WriteEncodedPoint(RenderDevice* device, LONG x, LONG y);
int SetInputWindow(RenderDevice* device, const RECTL* rect);
int SetInputWindowFromClip(RenderDevice* device, const CLIPOBJ* clip);
int SetScalingPoints(RenderDevice* device, LONG x1, LONG y1, LONG x2, LONG y2);
int SetScale(RenderDevice* device, LONG x, LONG y);
int SetPenColor(RenderDevice* device, DWORD color, BYTE pen);  // color 0x00BBGGRR
int SetTransparencyMode(RenderDevice* device, BOOL on);

// ---- PCL primitives ----
int SetCursorPosition(RenderDevice* device, LONG x, LONG y);
int SetCursorPositionOriented(RenderDevice* device, LONG x, LONG y);
int SetPrintDirection(RenderDevice* device, DWORD angle);
int StartRasterImage(RenderDevice* device, LONG height, LONG width, LONG startMode, LONG bitsPerPixel);
// Turns the pending repeated rows into method-5 records in the raster block; 1 when it added
// any, else 0. A count above 65535 is split over several records.
int FlushDuplicateRows(RenderDevice* device);
// Sends the raster block as one raster transfer (also when empty) and empties it.
int FlushRasterBlock(RenderDevice* device);
int EndRasterImage(RenderDevice* device);
int SetDestinationSize(RenderDevice* device, LONG height, LONG width);  // tenths of a decipoint
int SelectPattern(RenderDevice* device, LONG pattern);
int SetSourceOpaque(RenderDevice* device);
int SetPatternOpaque(RenderDevice* device);
int SetPatternId(RenderDevice* device, DWORD id);
// Downloads a user-defined pattern. haveBrush and hatchStyle describe the brush the pattern
// comes from (a hatch style below 6 is a hatch brush, which is halved above 300 dpi); `bits`
// holds height rows of one-bit pixels padded to whole bytes and may be reduced in place.
int DownloadPattern(RenderDevice* device, BOOL haveBrush, DWORD hatchStyle, BYTE* bits, LONG width, LONG height,
                    DWORD byteCount, BYTE continuation);
int SetFontId(RenderDevice* device, LONG id);  // 0 when nothing was written, else 1
int ConfigureImageData(RenderDevice* device, DWORD descriptor, LONG algorithm, BYTE encoding);
int CreatePalette(RenderDevice* device, LONG id);
int SelectPalette(RenderDevice* device, LONG id);
int AssignColorIndex(RenderDevice* device, DWORD color, BYTE index, BOOL useCache);
int SelectForegroundColor(RenderDevice* device);
int LoadGrayRamp(RenderDevice* device);  // 0 when its work buffer cannot be allocated
int SelectMediaTypeByName(RenderDevice* device, LPCSTR name);

// ---- Object palettes ----
// The image-data descriptor (space << 16) | (bits per index << 8) | treatment of object
// palette n (1 to 6); palette 0 uses kMonoPaletteDescriptor.
constexpr DWORD kMonoPaletteDescriptor = 0x201FF;
DWORD BuildObjectRenderDescriptor(const RenderDevice* device, int palette);
// Creates and configures the seven object palettes; palette 6 (text) is left selected.
int SetupPalettes(RenderDevice* device);
