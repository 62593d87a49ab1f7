// The test page and image printing (test_page.h).
#include "test_page.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// The platform's windows.h defines INT32 already; jpeglib leaves its own out when XMD_H is set.
#define XMD_H
#include <jpeglib.h>
#include <png.h>

namespace printhost {

namespace {

// Images larger than this many pixels are refused rather than decoded into memory.
constexpr long long kMaxImagePixels = 64LL * 1024 * 1024;
// Image files larger than this are refused before they are read.
constexpr off_t kMaxImageFileBytes = off_t{1} << 30;
// Bytes read from an image file at a time.
constexpr size_t kImageReadBuffer = size_t{1} << 20;

LONG Stride(LONG width) { return ((width * 3 + 3) / 4) * 4; }

// The image file, opened for the decoders to read in pieces: a photo of tens of megabytes is
// never held whole beside its decoded pixels. Files larger than kMaxImageFileBytes are refused.
struct ImageFile {
  FILE* file = nullptr;
  ~ImageFile() {
    if (file) fclose(file);
  }
};

bool OpenImageFile(const std::string& path, ImageFile* out, std::string* error) {
  out->file = fopen(path.c_str(), "rb");
  struct stat info;
  if (!out->file || fstat(fileno(out->file), &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "cannot read " + path;
    return false;
  }
  if (info.st_size > kMaxImageFileBytes) {
    *error = path + " is too large for an image to print";
    return false;
  }
  // The decoders read a few kilobytes at a time: a large buffer keeps that to a few reads.
  setvbuf(out->file, nullptr, _IOFBF, kImageReadBuffer);
  return true;
}

// Zeroes the padding at the end of every row, which the decoders do not write.
void ClearRowPadding(Image* image) {
  const size_t used = static_cast<size_t>(image->width) * 3, stride = static_cast<size_t>(Stride(image->width));
  if (used == stride) return;
  for (LONG y = 0; y < image->height; ++y) std::memset(image->bgr.data() + y * stride + used, 0, stride - used);
}

bool LoadPng(FILE* file, Image* out, std::string* error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, file)) {
    *error = std::string("not a readable PNG image: ") + png.message;
    return false;
  }
  if (png.width == 0 || png.height == 0 || static_cast<long long>(png.width) * png.height > kMaxImagePixels) {
    png_image_free(&png);
    *error = "the PNG image is empty or too large";
    return false;
  }
  png.format = PNG_FORMAT_BGR;
  out->width = static_cast<LONG>(png.width);
  out->height = static_cast<LONG>(png.height);
  // Every pixel is written by the decoder: the rows are not cleared first.
  out->bgr.resize(static_cast<size_t>(Stride(out->width)) * static_cast<size_t>(out->height));
  ClearRowPadding(out);
  // Transparent parts are laid on white paper.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&png, &white, out->bgr.data(), Stride(out->width), nullptr)) {
    *error = std::string("the PNG image cannot be decoded: ") + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

bool LoadJpeg(FILE* file, Image* out, std::string* error) {
  jpeg_decompress_struct info{};
  JpegError e{};
  info.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = OnJpegError;
  if (setjmp(e.jump)) {
    *error = std::string("the JPEG image cannot be decoded: ") + e.message;
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_width == 0 || info.output_height == 0 || info.output_components != 3 ||
      static_cast<long long>(info.output_width) * info.output_height > kMaxImagePixels) {
    *error = "the JPEG image is empty, too large or not in colour";
    jpeg_destroy_decompress(&info);
    return false;
  }
  out->width = static_cast<LONG>(info.output_width);
  out->height = static_cast<LONG>(info.output_height);
  const LONG stride = Stride(out->width);
  out->bgr.assign(static_cast<size_t>(stride) * static_cast<size_t>(out->height), 0);
  std::vector<BYTE> row(static_cast<size_t>(out->width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const LONG y = static_cast<LONG>(info.output_scanline);
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    BYTE* dst = out->bgr.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (LONG x = 0; x < out->width; ++x) {
      dst[x * 3] = row[x * 3 + 2];
      dst[x * 3 + 1] = row[x * 3 + 1];
      dst[x * 3 + 2] = row[x * 3];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

BITMAPINFO InfoOf(const Image& image) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Counts the calls that fail.
struct Tally {
  int failed = 0;
  void operator()(BOOL ok) {
    if (!ok) ++failed;
  }
};

// A font of the test page: an em of `height` device units, turned by
// `escapement` tenths of a degree.
HFONT TestFont(const char16_t* face, int height, int escapement = 0, int weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfWeight = weight;
  lf.lfEscapement = lf.lfOrientation = escapement;
  for (int i = 0; face[i] != 0 && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// One line of text at (x, y), the top of its cell; with `width`, justified to it by widening its
// blanks (ExtTextOutW with the advance of every character).
BOOL TestText(HDC dc, HFONT font, POINT at, const std::u16string& text, int width = 0) {
  HGDIOBJ old = SelectObject(dc, font);
  SetTextAlign(dc, TA_TOP | TA_LEFT);
  SetBkMode(dc, TRANSPARENT);
  std::vector<INT> dx;
  if (width > 0) {
    int used = 0, blanks = 0;
    for (char16_t c : text) {
      INT w = 0;
      GetCharWidth32W(dc, c, c, &w);
      dx.push_back(w);
      used += w;
      if (c == u' ') ++blanks;
    }
    // The room left is shared by the blanks; the rounding rest goes to the last one.
    const int extra = std::max(0, width - used);
    int given = 0;
    for (size_t i = 0; i < text.size() && blanks > 0; ++i) {
      if (text[i] != u' ') continue;
      const int share = --blanks == 0 ? extra - given : extra / static_cast<int>(std::count(text.begin(), text.end(), u' '));
      dx[i] += share;
      given += share;
    }
  }
  const BOOL done = ExtTextOutW(dc, at.x, at.y, 0, nullptr, text.data(), static_cast<UINT>(text.size()),
                                dx.empty() ? nullptr : dx.data());
  SelectObject(dc, old);
  return done;
}

// A colour wheel made in code: hue around the centre, lighter towards it.
Image ColourWheel(LONG size) {
  Image image;
  image.width = image.height = size;
  const LONG stride = Stride(size);
  image.bgr.assign(static_cast<size_t>(stride) * static_cast<size_t>(size), 255);
  const double c = (size - 1) / 2.0;
  for (LONG y = 0; y < size; ++y)
    for (LONG x = 0; x < size; ++x) {
      const double dx = x - c, dy = y - c, r = std::hypot(dx, dy) / c;
      if (r > 1) continue;
      const double h = (std::atan2(dy, dx) / M_PI + 1) * 3;  // 0 .. 6
      auto channel = [&](double offset) {
        const double k = std::fmod(h + offset, 6.0);
        const double v = std::max(0.0, std::min({k, 4 - k, 1.0}));
        return static_cast<BYTE>(255 * (v * r + (1 - r)));
      };
      BYTE* p = image.bgr.data() + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 3;
      p[2] = channel(5), p[1] = channel(3), p[0] = channel(1);
    }
  return image;
}

}  // namespace

bool LoadImageFile(const std::string& path, Image* out, std::string* error) {
  ImageFile f;
  if (!OpenImageFile(path, &f, error)) return false;
  BYTE head[4] = {0, 0, 0, 0};
  const size_t got = fread(head, 1, sizeof head, f.file);
  if (fseek(f.file, 0, SEEK_SET) != 0) {
    *error = "cannot read " + path;
    return false;
  }
  static const BYTE kPng[] = {0x89, 'P', 'N', 'G'};
  if (got >= 4 && std::memcmp(head, kPng, 4) == 0) return LoadPng(f.file, out, error);
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return LoadJpeg(f.file, out, error);
  *error = path + " is neither a PNG nor a JPEG image";
  return false;
}

bool DrawFittedImage(HDC dc, const Image& image) {
  const int pageW = GetDeviceCaps(dc, HORZRES), pageH = GetDeviceCaps(dc, VERTRES);
  if (pageW <= 0 || pageH <= 0 || image.width <= 0 || image.height <= 0) return false;
  // The larger scale at which the whole image fits.
  const double scale = std::min(static_cast<double>(pageW) / image.width, static_cast<double>(pageH) / image.height);
  const int w = std::max(1, static_cast<int>(image.width * scale)), h = std::max(1, static_cast<int>(image.height * scale));
  BITMAPINFO info = InfoOf(image);
  SetStretchBltMode(dc, HALFTONE);
  return StretchDIBits(dc, (pageW - w) / 2, (pageH - h) / 2, w, h, 0, 0, image.width, image.height, image.bgr.data(), &info,
                       DIB_RGB_COLORS, SRCCOPY) > 0;
}

int DrawTestPage(HDC dc, const std::string& photo) {
  Tally ok;
  const int dpi = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
  SaveDC(dc);
  // Everything below in tenths of a millimetre from the top left corner of the printable area.
  SetMapMode(dc, MM_LOMETRIC);
  auto at = [](int x, int y) { return POINT{x, -y}; };

  // Lines: widths, styles, then caps and joins of wide geometric pens.
  const int widths[] = {1, 3, 8, 15};
  for (int i = 0; i < 4; ++i) {
    HPEN pen = CreatePen(PS_SOLID, widths[i], RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT a = at(100, 100 + i * 40), b = at(700, 100 + i * 40);
    ok(MoveToEx(dc, a.x, a.y, nullptr));
    ok(LineTo(dc, b.x, b.y));
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  const int styles[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  for (int i = 0; i < 4; ++i) {
    HPEN pen = CreatePen(styles[i], 0, RGB(0, 0, 160));
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT a = at(800, 100 + i * 40), b = at(1400, 100 + i * 40);
    ok(MoveToEx(dc, a.x, a.y, nullptr));
    ok(LineTo(dc, b.x, b.y));
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  const DWORD ends[] = {PS_ENDCAP_ROUND | PS_JOIN_ROUND, PS_ENDCAP_SQUARE | PS_JOIN_MITER, PS_ENDCAP_FLAT | PS_JOIN_BEVEL};
  for (int i = 0; i < 3; ++i) {
    LOGBRUSH lb{BS_SOLID, RGB(160, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | ends[i], 30, &lb, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT zig[] = {at(150 + i * 450, 400), at(300 + i * 450, 300), at(450 + i * 450, 400)};
    ok(Polyline(dc, zig, 3));
    SelectObject(dc, old);
    DeleteObject(pen);
  }

  // Shapes with solid, hatched and pattern brushes.
  HBRUSH solid = CreateSolidBrush(RGB(255, 200, 0));
  HBRUSH hatched = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 120, 0));
  const WORD checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  HBITMAP patternBits = CreateBitmap(8, 8, 1, 1, checker);
  HBRUSH pattern = CreatePatternBrush(patternBits);
  HBRUSH brushes[3] = {solid, hatched, pattern};
  for (int i = 0; i < 3; ++i) {
    HGDIOBJ old = SelectObject(dc, brushes[i]);
    const POINT a = at(100 + i * 450, 500), b = at(400 + i * 450, 700);
    ok(Rectangle(dc, a.x, a.y, b.x, b.y));
    const POINT c = at(100 + i * 450, 750), d = at(450 + i * 450, 950);
    ok(Ellipse(dc, c.x, c.y, d.x, d.y));
    const POINT star[] = {at(250 + i * 450, 1000), at(310 + i * 450, 1180), at(150 + i * 450, 1070),
                          at(350 + i * 450, 1070), at(190 + i * 450, 1180)};
    SetPolyFillMode(dc, i == 1 ? WINDING : ALTERNATE);
    ok(Polygon(dc, star, 5));
    SelectObject(dc, old);
  }
  // Béziers: an outline and a filled closed curve through a path.
  const POINT curve[] = {at(100, 1300), at(300, 1200), at(500, 1450), at(700, 1300)};
  ok(PolyBezier(dc, curve, 4));
  HGDIOBJ oldBrush = SelectObject(dc, solid);
  ok(BeginPath(dc));
  const POINT start = at(800, 1300);
  MoveToEx(dc, start.x, start.y, nullptr);
  const POINT loop[] = {at(900, 1150), at(1100, 1450), at(1200, 1300), at(1300, 1150), at(900, 1450), at(800, 1300)};
  ok(PolyBezierTo(dc, loop, 6));
  ok(CloseFigure(dc));
  ok(EndPath(dc));
  ok(StrokeAndFillPath(dc));
  SelectObject(dc, oldBrush);

  // A clip region: an elliptic window over stripes.
  const POINT ca = at(1500, 500), cb = at(1900, 900);
  const POINT da = ca, db = cb;
  POINT dev[2] = {da, db};
  LPtoDP(dc, dev, 2);
  HRGN clip = CreateEllipticRgn(dev[0].x, dev[0].y, dev[1].x, dev[1].y);
  SelectClipRgn(dc, clip);
  for (int i = 0; i < 8; ++i) {
    HBRUSH stripe = CreateSolidBrush(i % 2 ? RGB(0, 0, 200) : RGB(200, 0, 200));
    HGDIOBJ old = SelectObject(dc, stripe);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    const POINT a = at(1500, 500 + i * 50), b = at(1901, 551 + i * 50);
    ok(Rectangle(dc, a.x, a.y, b.x, b.y));
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteObject(stripe);
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);

  // A colour image made in code, and the photo.
  const Image wheel = ColourWheel(std::max(16, dpi));
  BITMAPINFO info = InfoOf(wheel);
  const POINT wa = at(100, 1550), wb = at(600, 2050);
  ok(StretchDIBits(dc, wa.x, wa.y, wb.x - wa.x, wb.y - wa.y, 0, 0, wheel.width, wheel.height, wheel.bgr.data(), &info,
                   DIB_RGB_COLORS, SRCCOPY) > 0);
  Image picture;
  std::string error;
  if (LoadImageFile(photo, &picture, &error)) {
    BITMAPINFO pinfo = InfoOf(picture);
    const POINT pa = at(700, 1550);
    const int w = 1100, h = static_cast<int>(1100.0 * picture.height / picture.width);
    ok(StretchDIBits(dc, pa.x, pa.y, w, -h, 0, 0, picture.width, picture.height, picture.bgr.data(), &pinfo, DIB_RGB_COLORS,
                     SRCCOPY) > 0);
  } else {
    fprintf(stderr, "printhost: the test photo is left out: %s\n", error.c_str());
  }
  RestoreDC(dc, -1);
  // Text: lines in resident fonts of the printer and in a TrueType face, a line turned by a
  // quarter turn, and a paragraph justified to the page's width by its blanks. Drawn in device
  // units (the page's tenths of a millimetre converted here), so that font heights and advances
  // do not depend on how the platform maps them.
  auto toDots = [dpi](int tenthsMm) { return MulDiv(tenthsMm, dpi, 254); };
  auto devAt = [&](int x, int y) { return POINT{toDots(x), toDots(y)}; };
  struct TextLine {
    const char16_t* face;
    int weight;
    const char16_t* text;
  };
  const TextLine lines[] = {
      {u"Courier", FW_NORMAL, u"Courier (printer font): 0123456789 ABC abc \u00e9\u00e0\u00fc \u20ac"},
      {u"CG Times", FW_NORMAL, u"CG Times (printer font): The quick brown fox jumps over the lazy dog."},
      {u"Univers", FW_BOLD, u"Univers Bold (printer font): Sphinx of black quartz, judge my vow."},
      {u"DejaVu Sans", FW_NORMAL, u"DejaVu Sans (TrueType): Pack my box with five dozen liquor jugs."},
  };
  for (int i = 0; i < 4; ++i) {
    HFONT font = TestFont(lines[i].face, toDots(42), 0, lines[i].weight);
    ok(TestText(dc, font, devAt(100, 2330 + i * 60), lines[i].text));
    DeleteObject(font);
  }
  HFONT turned = TestFont(u"Courier", toDots(35), 900);
  ok(TestText(dc, turned, devAt(1930, 1450), u"Turned by 90 degrees"));
  DeleteObject(turned);
  HFONT body = TestFont(u"CG Times", toDots(35));
  ok(TestText(dc, body, devAt(100, 2580), u"A paragraph set in a printer font and justified: each line is widened",
              toDots(1800)));
  ok(TestText(dc, body, devAt(100, 2625), u"by its blanks to the full width, as a word processor does."));
  DeleteObject(body);
  DeleteObject(solid);
  DeleteObject(hatched);
  DeleteObject(pattern);
  DeleteObject(patternBits);
  return ok.failed;
}

}  // namespace printhost
