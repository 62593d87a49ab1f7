// Internal to the platform: the drawing the window layer (platform/user) needs from GDI.
//
// A window tree is painted into one pixel surface, a top-down 32-bit bitmap of the tree's size.
// Each window paints through a surface DC: a DC whose logical (0, 0) lies at the window's
// origin on that surface and whose drawing stays inside the window's visible rectangle (both in
// surface pixels). The DC behaves like any memory DC to the window procedure (SelectObject,
// text, shapes, BitBlt to and from memory DCs, clip regions on top of the bounds, SaveDC).
//
//   HBITMAP surface = platform::gdi::CreateWindowSurface(width, height, GetSysColor(COLOR_BTNFACE));
//   HDC dc = platform::gdi::CreateSurfaceDc(surface, POINT{x, y}, RECT{x, y, x + w, y + h});
//   ... send WM_ERASEBKGND / WM_PAINT with dc ...
//   DeleteDC(dc);
//   platform::gdi::WriteBitmapPng(surface, "/tmp/page.png");
//   DeleteObject(surface);
//
// All calls return NULL / false on failure.
#pragma once

#include <string>

#include "windows.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::gdi {

// A top-down 32-bit surface bitmap (also an ordinary HBITMAP: SelectObject, GetObjectW, BitBlt
// from a memory DC holding it), filled with `fill`.
HBITMAP CreateWindowSurface(int width, int height, COLORREF fill);

// A DC on `surface` (a bitmap of CreateWindowSurface or any 32-bit bitmap) with its (0, 0) at
// `origin` and its drawing limited to `bounds` (surface pixels). DeleteDC frees it. The surface
// must stay alive while the DC is used; the DC keeps it referenced.
HDC CreateSurfaceDc(HBITMAP surface, POINT origin, const RECT& bounds);
// Moves an existing surface DC to another window (origin and bounds), dropping its clip region.
bool MoveSurfaceDc(HDC hdc, POINT origin, const RECT& bounds);

// A DC on a cairo image surface (CAIRO_FORMAT_RGB24 or ARGB32) that the caller owns; the DC
// draws into the surface's pixels and marks them dirty on DeleteDC.
HDC CreateCairoSurfaceDc(cairo_surface_t* surface, POINT origin, const RECT& bounds);

// Writes any GDI bitmap (every depth) as an 8-bit RGB PNG file; the path is a host path.
bool WriteBitmapPng(HBITMAP bitmap, const std::string& path);
// Writes the pixels of a DC (a memory DC's bitmap or a surface DC's whole surface).
bool WriteDcPng(HDC hdc, const std::string& path);

}  // namespace platform::gdi
