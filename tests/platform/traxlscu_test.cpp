// The image-processing stand-in TRAXLSCU.DLL as the renderer calls it: loaded as a code library
// from the driver folder and called through its export. The part it cuts from bottom-up and
// top-down memory, the contrast correction of 24- and 32-bit images (bit-field channels too, the
// other bits untouched), images it leaves as they are, and the headers and rectangles it refuses.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "addons/traxlscu/traxlscu.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;
using Process = decltype(&QXR_img_proc_ex_2);

void PutU32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }
DWORD GetU32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

struct Header {
  BYTE bytes[TRAX_HEADER_BYTES] = {};
  Header(LONG width, LONG height, int bits, DWORD compression = TRAX_RGB, DWORD sizeImage = 0) {
    const DWORD stride = ((static_cast<DWORD>(width) * (bits / 8) + 3) / 4) * 4;
    PutU32(bytes + 0, 40);
    PutU32(bytes + 4, static_cast<DWORD>(width));
    PutU32(bytes + 8, static_cast<DWORD>(height));
    bytes[12] = 1;
    bytes[14] = static_cast<BYTE>(bits);
    PutU32(bytes + 16, compression);
    PutU32(bytes + 20, sizeImage != 0 ? sizeImage : stride * static_cast<DWORD>(height));
  }
};

class ImageLibraryStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string built = testing_support::BinaryDir() + "/lib/TRAXLSCU.DLL";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    std::filesystem::create_directories(machine_.host("Windows/System32/spool/drivers/x64/3"));
    std::filesystem::copy_file(built, machine_.host("Windows/System32/spool/drivers/x64/3/TRAXLSCU.DLL"));
    module_ = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TRAXLSCU.DLL");
    ASSERT_NE(module_, nullptr);
    process_ = reinterpret_cast<Process>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "QXR_img_proc_ex_2")));
    ASSERT_NE(process_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  TestMachine machine_;
  HMODULE module_ = nullptr;
  Process process_ = nullptr;
};

// A part is cut in memory order; a full-range image keeps every value, the padding of the
// output rows is zero and the header gives the part's size.
TEST_F(ImageLibraryStandIn, CutsThePartInMemoryOrder) {
  const LONG w = 5, h = 4;
  const DWORD stride = 16;  // 15 bytes of pixels, one of padding
  std::vector<BYTE> bits(stride * h, 0xEE);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w * 3; ++x) bits[y * stride + x] = static_cast<BYTE>((x * 19 + y * 64) & 0xFF);
  bits[stride + 3] = 0;  // the part holds the full range of tones: nothing to correct
  bits[stride + 4] = 255;
  Header in(w, h, 24);
  const RECTL part{1, 1, 4, 3};  // 3 x 2 pixels from memory row 1
  BYTE outHeader[TRAX_HEADER_BYTES] = {};
  std::vector<BYTE> out(12 * 2, 0xAA);
  ASSERT_NE(process_(in.bytes, bits.data(), &part, outHeader, out.data()), 0);
  EXPECT_EQ(GetU32(outHeader + 4), 3u);
  EXPECT_EQ(GetU32(outHeader + 8), 2u);
  EXPECT_EQ(GetU32(outHeader + 20), 24u);
  EXPECT_EQ(outHeader[14], 24);
  for (LONG y = 0; y < 2; ++y) {
    EXPECT_EQ(std::vector<BYTE>(out.begin() + y * 12, out.begin() + y * 12 + 9),
              std::vector<BYTE>(bits.begin() + (y + 1) * stride + 3, bits.begin() + (y + 1) * stride + 12))
        << "row " << y;
    EXPECT_EQ(std::vector<BYTE>(out.begin() + y * 12 + 9, out.begin() + y * 12 + 12), std::vector<BYTE>(3, 0));
  }
}

// A washed-out image (tones 64..191) is spread over 0..255 alike in every channel, so that a grey
// stays grey; the 32-bit pixel's fourth byte is no colour and stays.
TEST_F(ImageLibraryStandIn, SpreadsTheTonesOfAWashedOutImage) {
  for (int bits : {24, 32}) {
    const LONG w = 128, h = 2;
    const int bpp = bits / 8;
    const DWORD stride = ((w * bpp + 3) / 4) * 4;
    std::vector<BYTE> in(stride * h);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        BYTE* p = &in[y * stride + x * bpp];
        p[0] = p[1] = p[2] = static_cast<BYTE>(64 + x);  // grey ramp 64..191
        if (bpp == 4) p[3] = 0x5A;
      }
    Header header(w, h, bits);
    const RECTL all{0, 0, w, h};
    BYTE outHeader[TRAX_HEADER_BYTES] = {};
    std::vector<BYTE> out(stride * h);
    ASSERT_NE(process_(header.bytes, in.data(), &all, outHeader, out.data()), 0) << bits;
    for (LONG x = 0; x < w; ++x) {
      const BYTE* p = &out[stride + x * bpp];
      // Linear from 64 -> 0 to 191 -> 255, within the samples set aside at the ends.
      const int expected = (x * 255 + 63) / 127;
      EXPECT_NEAR(p[0], expected, 3) << bits << " bits, pixel " << x;
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
      if (bpp == 4) {
        EXPECT_EQ(p[3], 0x5A);
      }
    }
    EXPECT_EQ(out[stride], 0) << bits;
    EXPECT_EQ(out[stride + (w - 1) * bpp], 255) << bits;
  }
}

// Bit-field channels of 5 bits each (a 5-5-5 layout in a 32-bit pixel): they are corrected in
// their own width and the bits outside the masks pass unchanged.
TEST_F(ImageLibraryStandIn, CorrectsBitFieldChannels) {
  const LONG w = 16;
  std::vector<BYTE> in(w * 4);
  for (LONG x = 0; x < w; ++x) {
    const DWORD v = 8 + x;  // 8..23 of 31
    PutU32(&in[x * 4], (v << 10) | (v << 5) | v | 0xABCD0000u);
  }
  Header header(w, 1, 32, TRAX_BITFIELDS);
  PutU32(header.bytes + 40, 0x7C00);
  PutU32(header.bytes + 44, 0x03E0);
  PutU32(header.bytes + 48, 0x001F);
  const RECTL all{0, 0, w, 1};
  BYTE outHeader[TRAX_HEADER_BYTES] = {};
  std::vector<BYTE> out(w * 4);
  ASSERT_NE(process_(header.bytes, in.data(), &all, outHeader, out.data()), 0);
  EXPECT_EQ(GetU32(outHeader + 40), 0x7C00u);
  for (LONG x = 0; x < w; ++x) {
    const DWORD p = GetU32(&out[x * 4]);
    EXPECT_EQ(p & 0xFFFF8000u, 0xABCD0000u) << x;
    EXPECT_EQ((p >> 10) & 31, p & 31) << x;
    EXPECT_EQ((p >> 5) & 31, p & 31) << x;
  }
  EXPECT_EQ(GetU32(&out[0]) & 31, 0u);
  EXPECT_EQ(GetU32(&out[(w - 1) * 4]) & 31, 31u);
}

// A flat colour and an image whose tones span little are left as they are.
TEST_F(ImageLibraryStandIn, LeavesNarrowTonesAlone) {
  for (int spread : {0, TRAX_MIN_SPREAD - 1}) {
    const LONG w = 32;
    std::vector<BYTE> in(w * 3);
    for (LONG x = 0; x < w * 3; ++x) in[x] = static_cast<BYTE>(100 + (x % (spread + 1)));
    Header header(w, 1, 24, TRAX_RGB_EXCHANGED);
    const RECTL all{0, 0, w, 1};
    BYTE outHeader[TRAX_HEADER_BYTES] = {};
    std::vector<BYTE> out(w * 3);
    ASSERT_NE(process_(header.bytes, in.data(), &all, outHeader, out.data()), 0) << spread;
    EXPECT_EQ(out, in) << spread;
  }
}

TEST_F(ImageLibraryStandIn, RefusesWhatItCannotTake) {
  std::vector<BYTE> bits(64 * 64 * 4, 0x80);
  struct Case {
    const char* name;
    Header header;
    RECTL rect;
  };
  auto with = [](Header h, int offset, DWORD value) {
    PutU32(h.bytes + offset, value);
    return h;
  };
  Header masks(8, 8, 32, TRAX_BITFIELDS);
  PutU32(masks.bytes + 40, 0xFF0000);
  PutU32(masks.bytes + 44, 0x00FF00);
  const Case cases[] = {
      {"other header size", with(Header(8, 8, 24), 0, 108), {0, 0, 8, 8}},
      {"zero width", Header(0, 8, 24), {0, 0, 1, 1}},
      {"negative height", Header(8, -8, 24), {0, 0, 8, 8}},
      {"16 bits", Header(8, 8, 16), {0, 0, 8, 8}},
      {"24 bits with bit fields", Header(8, 8, 24, TRAX_BITFIELDS), {0, 0, 8, 8}},
      {"32 bits compressed", Header(8, 8, 32, 1), {0, 0, 8, 8}},
      {"an empty mask", masks, {0, 0, 8, 8}},
      {"byte count short of the rows", Header(8, 8, 24, TRAX_RGB, 24 * 8 - 1), {0, 0, 8, 8}},
      {"rectangle past the right edge", Header(8, 8, 24), {4, 0, 9, 8}},
      {"rectangle past the last row", Header(8, 8, 24), {0, 0, 8, 9}},
      {"negative left", Header(8, 8, 24), {-1, 0, 8, 8}},
      {"empty rectangle", Header(8, 8, 24), {3, 3, 3, 5}},
      {"turned rectangle", Header(8, 8, 24), {5, 5, 3, 3}},
      {"huge image", Header(0x7FFFFFFF, 0x7FFFFFFF, 32), {0, 0, 1, 1}},
  };
  Header overlapping(8, 8, 32, TRAX_BITFIELDS);
  PutU32(overlapping.bytes + 40, 0xFF0000);
  PutU32(overlapping.bytes + 44, 0x01FF00);
  PutU32(overlapping.bytes + 48, 0x0000FF);
  Header holes(8, 8, 32, TRAX_BITFIELDS);
  PutU32(holes.bytes + 40, 0xF0F000);
  PutU32(holes.bytes + 44, 0x000F00);
  PutU32(holes.bytes + 48, 0x0000FF);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"overlapping masks", overlapping, {0, 0, 8, 8}});
  all.push_back({"a mask with holes", holes, {0, 0, 8, 8}});
  for (const Case& c : all) {
    BYTE outHeader[TRAX_HEADER_BYTES];
    std::memset(outHeader, 0xCC, sizeof(outHeader));
    std::vector<BYTE> out(64 * 64 * 4, 0xCC);
    EXPECT_EQ(process_(c.header.bytes, bits.data(), &c.rect, outHeader, out.data()), 0) << c.name;
    EXPECT_EQ(out, std::vector<BYTE>(64 * 64 * 4, 0xCC)) << c.name;
    EXPECT_EQ(outHeader[0], 0xCC) << c.name;
  }
  Header fine(8, 8, 24);
  const RECTL rect{0, 0, 8, 8};
  BYTE outHeader[TRAX_HEADER_BYTES];
  std::vector<BYTE> out(8 * 24);
  EXPECT_EQ(process_(nullptr, bits.data(), &rect, outHeader, out.data()), 0);
  EXPECT_EQ(process_(fine.bytes, nullptr, &rect, outHeader, out.data()), 0);
  EXPECT_EQ(process_(fine.bytes, bits.data(), nullptr, outHeader, out.data()), 0);
  EXPECT_EQ(process_(fine.bytes, bits.data(), &rect, nullptr, out.data()), 0);
  EXPECT_EQ(process_(fine.bytes, bits.data(), &rect, outHeader, nullptr), 0);
}

}  // namespace
