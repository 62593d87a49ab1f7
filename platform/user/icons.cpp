// Drawing icons (DrawIconEx, DrawIcon): the icon's image (a device-independent bitmap with its
// AND mask, or 32-bit colour with alpha) is drawn the way Windows draws icons: the destination
// is ANDed with the mask, then XORed with the colour, so transparent pixels leave it as it was.
// Icons stored as PNG and the built-in system icons are not drawn (FALSE).
#include <algorithm>
#include <vector>

#include "kernel/resources.h"
#include "windows.h"

namespace {

// Walks the image in its stored order: header, colour table, colour rows, mask rows. Each output
// gets one DWORD per pixel, top row first. On false the outputs are untouched, since every check
// comes before the first write.
bool Decode(const platform::ResourceIcon& icon, int* width, int* height, std::vector<DWORD>* mask,
            std::vector<DWORD>* color) {
  const std::vector<BYTE>& d = icon.image;
  if (d.size() < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  memcpy(&h, d.data(), sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > d.size() || h.biWidth <= 0 || h.biWidth > 256 ||
      h.biHeight <= 0 || h.biHeight > 512 || h.biCompression != 0)
    return false;
  // The stored height counts the colour rows and the mask rows together, so an icon 32 pixels high
  // has 64 here.
  const int w = h.biWidth, ht = h.biHeight / 2, bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  size_t colors = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
  if (colors > 256) return false;
  const size_t table = h.biSize, bits = table + colors * 4;
  // Rows are padded to 32 bits: 20 pixels at 4 bits make 80 bits, so 12 bytes, and their mask row
  // takes 4.
  const size_t xorStride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4, andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  const size_t andOffset = bits + xorStride * ht;
  // The table lies before andOffset, so this one test covers the table and the colour rows. A mask
  // that does not fit is no error; hasMask is then false.
  if (andOffset > d.size()) return false;
  const bool hasMask = andOffset + andStride * ht <= d.size();
  // A 32-bit image whose alpha bytes are all 0 is taken as having no alpha, and the mask decides
  // instead; otherwise every pixel would come out transparent.
  bool anyAlpha = false;
  if (bpp == 32)
    for (int y = 0; y < ht && !anyAlpha; ++y)
      for (int x = 0; x < w; ++x)
        if (d[bits + y * xorStride + x * 4 + 3]) anyAlpha = true;
  *width = w;
  *height = ht;
  mask->assign(static_cast<size_t>(w) * ht, 0);
  color->assign(static_cast<size_t>(w) * ht, 0);
  for (int y = 0; y < ht; ++y) {
    const BYTE* row = d.data() + bits + static_cast<size_t>(y) * xorStride;  // bottom-up rows
    // The first stored row is the bottom one: with 32 rows, y 0 goes to row 31.
    const int out = (ht - 1 - y) * w;
    for (int x = 0; x < w; ++x) {
      DWORD bgr = 0;
      bool transparent = false;
      if (bpp <= 8) {
        // The leftmost pixel sits in the highest bits: at 4 bits a byte 0xA3 gives index 10, then
        // 3.
        unsigned index = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> ((1 - x % 2) * 4)) & 0xF : (row[x / 8] >> (7 - x % 8)) & 1;
        if (index < colors) memcpy(&bgr, d.data() + table + index * 4, 3);
      } else {
        bgr = row[x * (bpp / 8)] | (row[x * (bpp / 8) + 1] << 8) | (row[x * (bpp / 8) + 2] << 16);
        // Alpha is cut at the middle, not blended: 127 is transparent, 128 opaque.
        if (bpp == 32 && anyAlpha) transparent = row[x * 4 + 3] < 128;
      }
      if (!(bpp == 32 && anyAlpha) && hasMask) {
        const BYTE* m = d.data() + andOffset + static_cast<size_t>(y) * andStride;
        transparent = (m[x / 8] >> (7 - x % 8)) & 1;
      }
      (*mask)[out + x] = transparent ? 0xFFFFFF : 0;
      (*color)[out + x] = transparent ? 0 : (bgr & 0xFFFFFF);
    }
  }
  return true;
}

// The negative height matches the top-down order Decode produces. The vector must hold w * h
// entries; 32-bit rows need no padding. The caller deletes the bitmap.
HBITMAP Section(int w, int h, const std::vector<DWORD>& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (b && bits) memcpy(bits, pixels.data(), pixels.size() * 4);
  return b;
}

}  // namespace

extern "C" {

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
  const platform::ResourceIcon* r = platform::ResourceIconFromHandle(icon);
  if (!hdc || !r) return FALSE;
  int w, h;
  std::vector<DWORD> mask, color;
  if (!Decode(*r, &w, &h, &mask, &color)) return FALSE;
  if (cx <= 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : w;
  if (cy <= 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : h;
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  HBITMAP maskBits = Section(w, h, mask), colorBits = Section(w, h, color);
  HDC mem = CreateCompatibleDC(hdc);
  BOOL ok = maskBits && colorBits && mem;
  if (ok) {
    HGDIOBJ old = SelectObject(mem, maskBits);
    // The AND has to come first: it turns the icon's opaque area black, and XOR on black gives the
    // colour itself. With just one of the two flags the bitmap is copied plainly.
    if (flags & DI_MASK) ok = StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, w, h, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
    SelectObject(mem, colorBits);
    if (ok && (flags & DI_IMAGE)) ok = StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, w, h, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
    // The old bitmap goes back before the clean-up, because GDI does not delete a bitmap that is
    // still selected into a DC.
    SelectObject(mem, old);
  }
  if (mem) DeleteDC(mem);
  if (maskBits) DeleteObject(maskBits);
  if (colorBits) DeleteObject(colorBits);
  return ok;
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

}  // extern "C"
