// The bitmap picture and button control (window class ZURBITMAP_CTL): a static picture, a
// picture push button, a checked picture that looks pressed, or the recoloured preview of the
// colour dialogs. It draws off-screen over a copy of what lies beneath it, so magenta (0xFF00FF)
// pixels of its picture show the background. Its caller sends it a bitmap id and state flags with
// the BBM_ messages and hears a click as WM_COMMAND (wParam the control id, lParam 2).
#pragma once

#include <windows.h>

// ---- messages (all return 0 unless said otherwise) ----
#define BBM_SETBITMAP       (WM_USER + 1)  // wParam module (0: LOWORD(lParam) is a bitmap handle),
                                           // LOWORD(lParam) bitmap resource id
#define BBM_GETBITMAP       (WM_USER + 2)  // returns the low 16 bits of the picture field
#define BBM_SETCHECK        (WM_USER + 3)  // wParam checked; repaints only when lParam is non-zero
#define BBM_GETCHECK        (WM_USER + 4)  // returns the checked state
#define BBM_QUERY           (WM_USER + 5)  // returns 1, no effect
#define BBM_SETDISABLED     (WM_USER + 7)  // wParam disabled; repaints only when lParam is non-zero
#define BBM_SETCOLORADJUST  (WM_USER + 8)  // lParam points to a ColorAdjust; takes effect at the next
                                           // BBM_SETBITMAP, so senders send it first

// The lParam of the click WM_COMMAND the button sends its parent.
#define BITMAP_BUTTON_CLICK 2

// ---- style bits of the control (set in the dialog templates) ----
#define BBS_VPLACE_MASK     0x0003  // picture vertically: 0 fill, 1 top, 2 centre, 3 bottom
#define BBS_VPLACE_TOP      0x0001
#define BBS_VPLACE_CENTER   0x0002
#define BBS_VPLACE_BOTTOM   0x0003
#define BBS_HPLACE_MASK     0x000C  // horizontally: 0 fill, 4 left, 8 centre, 12 right
#define BBS_HPLACE_LEFT     0x0004
#define BBS_HPLACE_CENTER   0x0008
#define BBS_HPLACE_RIGHT    0x000C
#define BBS_CAPTION_V_MASK  0x0030  // caption: 0 none, 0x10 above, 0x20 centred on, 0x30 below
#define BBS_CAPTION_ABOVE   0x0010
#define BBS_CAPTION_VCENTER 0x0020
#define BBS_CAPTION_BELOW   0x0030
#define BBS_CAPTION_H_MASK  0x00C0  // caption: 0 none, 0x40 left of, 0x80 centred on, 0xC0 right of
#define BBS_CAPTION_LEFT    0x0040
#define BBS_CAPTION_HCENTER 0x0080
#define BBS_CAPTION_RIGHT   0x00C0
#define BBS_PUSHBUTTON      0x0100  // takes focus, tracks the mouse, reports clicks and the space key
#define BBS_3DFRAME         0x0200  // three-dimensional (or themed) frame; margin 2
#define BBS_FLATFRAME       0x0400  // one-pixel frame; margin 1 (3 with BBS_3DFRAME)
#define BBS_FOCUSRECT       0x0800  // focus rectangle inside the picture while focused
#define BBS_INVERTCHECKED   0x2000  // a checked control shows the opaque part of its picture inverted
#define BBS_RECOLOR         0x4000  // recolour the palette with the stored ColorAdjust
#define BBS_OPAQUE          0x8000  // draw the picture without the magenta transparency

// The transparent colour of the pictures.
#define BITMAP_TRANSPARENT_COLOR RGB(0xFF, 0x00, 0xFF)

// The colour adjustment the colour dialogs send (14 bytes): values outside the ranges are
// clamped when used.
typedef struct ColorAdjust {
  SHORT brightnessRed;    // -255..255
  SHORT brightnessGreen;
  SHORT brightnessBlue;
  SHORT contrastRed;      // -128..128
  SHORT contrastGreen;
  SHORT contrastBlue;
  SHORT saturationShift;  // percentage points, 0 none
} ColorAdjust;

// The working form of a ColorAdjust: a channel value v becomes (gain * v + offset) / 100.
typedef struct ColorTransform {
  SHORT gainRed;
  SHORT offsetRed;
  SHORT gainGreen;
  SHORT offsetGreen;
  SHORT gainBlue;
  SHORT offsetBlue;
  SHORT saturationShift;
} ColorTransform;

#ifdef __cplusplus
static_assert(sizeof(ColorAdjust) == 14, "ColorAdjust is seven 16-bit values");
static_assert(sizeof(ColorTransform) == 14, "ColorTransform is seven 16-bit values");
#endif

// The state of one control; its movable block's handle lives in window word 0.
typedef struct BitmapButtonState {
  HANDLE picture;          // loaded bitmap resource (module set) or bitmap handle; NULL for none
  DWORD style;             // copy of the window style, refreshed before every paint
  DWORD checked;           // BBM_SETCHECK
  DWORD disabled;          // BBM_SETDISABLED
  DWORD focused;           // a button-style control has the keyboard focus
  DWORD pressed;           // the left button is held inside the picture
  DWORD tracking;          // from a button-down inside the picture until button-up or focus loss
  RECT pictureRect;        // where the picture is drawn, after clipping; the hit-test area
  LONG sourceX;            // offset into the bitmap of the first visible pixel
  LONG sourceY;
  LONG pictureLeft;        // the picture rectangle as origin and size
  LONG pictureTop;
  LONG pictureHeight;
  LONG pictureWidth;
  RECT frameRect;          // BBS_3DFRAME frame
  RECT flatFrameRect;      // BBS_FLATFRAME frame
  RECT captionClipRect;    // caption rectangle cut to the inner area
  RECT focusRect;          // BBS_FOCUSRECT
  LONG captionX;
  LONG captionY;
  HMODULE module;          // module of the bitmap resource; NULL when the picture is a handle
  LPARAM bitmapParam;      // the whole lParam of the last BBM_SETBITMAP
  HPALETTE palette;        // built from the bitmap's colour table, or NULL
  ColorAdjust adjustment;  // last BBM_SETCOLORADJUST
  HANDLE theme;            // visual-style handle of class "Button", or NULL
  DWORD hot;               // the mouse is over a button-style control, a leave notice pending
} BitmapButtonState;

#ifdef __cplusplus
extern "C" {
#endif

// The window procedure of the class.
LRESULT CALLBACK MemBmpWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// The colour work of BBS_RECOLOR, kept apart so that it can be checked value by value.
void BuildColorTransform(const ColorAdjust* adjust, ColorTransform* transform);
void AdjustColorTable(const ColorTransform* transform, const RGBQUAD* source, RGBQUAD* target, int count);
void RgbToHsv(int red, int green, int blue, int* hue, int* saturation, int* value);
void HsvToRgb(int hue, int saturation, int value, int* red, int* green, int* blue);

#ifdef __cplusplus
}
#endif
