// What printhost draws on a page: the test page (lines of several widths, styles, joins and caps;
// shapes and Béziers filled with solid, hatched and pattern brushes; a clip region; a colour
// image made in code and the photo of the sample printer folder; lines of text in printer fonts
// and a TrueType face, a turned line and a justified paragraph) and an image file fitted to the
// page. Each drawing call the driver and GDI cannot carry out is counted, not fatal: the job stays
// whole either way.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

namespace printhost {

// Bytes that resize() leaves as they are: a decoder that writes every pixel need not have tens
// of megabytes cleared first.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <class U>
  UnclearedAllocator(const UnclearedAllocator<U>&) {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
    else ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A decoded image: top-down rows of blue, green, red bytes, each row padded to 32 bits.
struct Image {
  LONG width = 0, height = 0;
  std::vector<BYTE, UnclearedAllocator<BYTE>> bgr;
};

// Reads a PNG or JPEG file (told apart by its first bytes); false with the reason in *error.
bool LoadImageFile(const std::string& path, Image* out, std::string* error);

// Draws the test page on the started page; `photo` is the host path of the PNG photo. The
// number of drawing calls that failed.
int DrawTestPage(HDC dc, const std::string& photo);

// The image as large as the page's printable area allows, centred, through StretchDIBits;
// false when the call failed.
bool DrawFittedImage(HDC dc, const Image& image);

}  // namespace printhost
