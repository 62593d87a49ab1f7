// The colour library binding of raster jobs: ZURCOLOR.DLL loaded from the machine's driver folder
// by its full path, its four exports resolved, the dither buffer made, rows turned into the three
// planes of a CMY raster, and the library released. A library that is missing, lacks an export
// or lies anywhere but in the driver folder binds nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "addons/zurcolor/zurcolor.h"
#include "device/renderer_state.h"
#include "kernel/modules.h"
#include "raster/color_library.h"
#include "record/render_device.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

// The library's own declarations and the renderer's call types are the same calls.
static_assert(std::is_same_v<decltype(&InitDitherMode), InitDitherModeProc>);
static_assert(std::is_same_v<decltype(&MakeDitherPatternTable), MakeDitherPatternTableProc>);
static_assert(std::is_same_v<decltype(&MakeDDBitmap), MakeDDBitmapProc>);
static_assert(std::is_same_v<decltype(&ExtractBlackPlane), ExtractBlackPlaneProc>);

const char kDriverFolder[] = "Windows/System32/spool/drivers/x64/3";
const WCHAR kRendererPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KELV_UM.DLL";
const WCHAR kLibraryPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\ZURCOLOR.DLL";
constexpr LONG kBandAreaWidth = 4960;  // A4 at 600 dpi

std::string BuiltLibrary() { return testing_support::BinaryDir() + "/lib/ZURCOLOR.DLL"; }
std::string PartialLibrary() { return testing_support::BinaryDir() + "/fixtures/ZURCOLOR_WITHOUT_BLACK_PLANE.DLL"; }

void CopyInto(const TestMachine& machine, const std::string& from, const std::string& relative) {
  std::filesystem::create_directories(std::filesystem::path(machine.host(relative)).parent_path());
  std::filesystem::copy_file(from, machine.host(relative), std::filesystem::copy_options::overwrite_existing);
}

bool ColorLibraryLoaded() { return GetModuleHandleW(u"ZURCOLOR.DLL") != NULL; }

class ColorLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(BuiltLibrary())) << BuiltLibrary();
    device_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    ASSERT_NE(device_, nullptr);
    device_->signature = kRenderSignature;
    device_->signature2 = kRenderSignature;
    device_->bandAreaWidth = kBandAreaWidth;
    SetRendererDriverPath(kRendererPath);
    platform::ClearRecordedLoads();
  }
  void TearDown() override {
    FreeColorLibrary(device_);
    GlobalFree(device_);
    SetRendererDriverPath(NULL);
    EXPECT_FALSE(ColorLibraryLoaded());
  }

  void InstallLibrary() { CopyInto(machine_, BuiltLibrary(), std::string(kDriverFolder) + "/ZURCOLOR.DLL"); }

  // Nothing of a binding is left in the device.
  void ExpectNothingBound() {
    EXPECT_EQ(device_->colorLibrary, nullptr);
    for (FARPROC entry : device_->colorEntries) EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(device_->ditherBuffer, nullptr);
    EXPECT_EQ(device_->ditherBufferSize, 0u);
    EXPECT_FALSE(ColorLibraryLoaded());
  }

  // Converts a row through the binding; returns the three planes, plane 0 first.
  std::vector<std::vector<BYTE>> Convert(const std::vector<BYTE>& rgb) {
    const LONG width = static_cast<LONG>(rgb.size() / 3);
    std::vector<std::vector<BYTE>> planes(3, std::vector<BYTE>(width / 8, 0xA5));
    EXPECT_TRUE(ConvertRowToPlanes(device_, rgb.data(), width, 24, planes[0].data(), planes[1].data(),
                                   planes[2].data()));
    return planes;
  }

  TestMachine machine_;
  RenderDevice* device_ = nullptr;
};

struct Rgb {
  BYTE r, g, b;
};

// A row of 8-pixel groups of one colour each, as the band holds it (red, green, blue: the
// device's RGB palette).
std::vector<BYTE> GroupsRow(const std::vector<Rgb>& colors) {
  std::vector<BYTE> row;
  for (const Rgb& c : colors)
    for (int i = 0; i < 8; ++i) {
      row.push_back(c.r);
      row.push_back(c.g);
      row.push_back(c.b);
    }
  return row;
}

TEST_F(ColorLibraryTest, BindsTheLibraryOfTheDriverFolderByItsFullPath) {
  InstallLibrary();
  device_->colorParams[12] = 0;
  ASSERT_TRUE(LoadColorLibrary(device_));

  // One load, by the full path in the driver folder.
  const auto loads = platform::RecordedLoads();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].name, kLibraryPath);
  EXPECT_EQ(loads[0].resolved, kLibraryPath);

  ASSERT_NE(device_->colorLibrary, nullptr);
  const char* names[] = {"InitDitherMode", "MakeDitherPatternTable", "MakeDDBitmap", "ExtractBlackPlane"};
  for (int i = 0; i < kColorEntryCount; ++i) {
    EXPECT_NE(device_->colorEntries[i], nullptr) << names[i];
    EXPECT_EQ(device_->colorEntries[i], GetProcAddress(device_->colorLibrary, names[i])) << names[i];
  }

  const SHORT expected[kColorLibraryParams] = {3, 1, 1, 1, 300, 300, 1, 2, 0, 2, 0, kBandAreaWidth, 0, 3};
  for (int i = 0; i < kColorLibraryParams; ++i) EXPECT_EQ(device_->colorParams[i], expected[i]) << "slot " << i;

  // The buffer has the size the library asks for and has been initialised by it: the pattern
  // table call accepts it.
  auto init = ColorEntryAs<InitDitherModeProc>(device_->colorEntries[kColorInitDitherMode]);
  EXPECT_EQ(device_->ditherBufferSize, init(NULL, device_->colorParams));
  ASSERT_NE(device_->ditherBuffer, nullptr);
  EXPECT_EQ(GlobalSize(device_->ditherBuffer), device_->ditherBufferSize);
  auto pattern = ColorEntryAs<MakeDitherPatternTableProc>(device_->colorEntries[kColorMakeDitherPatternTable]);
  BYTE bits[ZC_PATTERN_BYTES];
  EXPECT_EQ(pattern(device_->ditherBuffer, ZC_PLANE_CYAN, 255, bits, sizeof(bits)), DWORD{ZC_PATTERN_BYTES});
  for (BYTE b : bits) EXPECT_EQ(b, 0xFF);
  EXPECT_EQ(device_->colorSpareBuffers[0], nullptr);
  EXPECT_EQ(device_->colorSpareBuffers[1], nullptr);
}

TEST_F(ColorLibraryTest, SlotTheRendererDoesNotSetKeepsItsValue) {
  InstallLibrary();
  device_->colorParams[12] = ZC_OPTION_GREY;
  ASSERT_TRUE(LoadColorLibrary(device_));
  EXPECT_EQ(device_->colorParams[12], ZC_OPTION_GREY);
  // The library took it: pure red prints as its grey, the same dots in all three planes.
  const auto planes = Convert(GroupsRow({Rgb{255, 0, 0}, Rgb{255, 0, 0}}));
  EXPECT_EQ(planes[0], planes[1]);
  EXPECT_EQ(planes[1], planes[2]);
}

TEST_F(ColorLibraryTest, ReleaseUnloadsTheLibraryAndFreesTheBuffer) {
  InstallLibrary();
  ASSERT_TRUE(LoadColorLibrary(device_));
  // A second StartDoc without an EndDoc between binds once, not twice.
  ASSERT_TRUE(LoadColorLibrary(device_));
  EXPECT_TRUE(ColorLibraryLoaded());
  FreeColorLibrary(device_);
  ExpectNothingBound();
  // Releasing again is harmless.
  FreeColorLibrary(device_);
  ExpectNothingBound();
}

// Each way of failing leaves nothing bound and nothing loaded.
TEST_F(ColorLibraryTest, FailuresBindNothing) {
  struct Case {
    const char* what;
    const char* placeAs;           // where a copy of the library goes (relative to the machine), or ""
    bool partial;                  // the copy lacking ExtractBlackPlane
    const char* bytes;             // or a file of these bytes instead of a library
    bool driverPathKnown;
  };
  const Case cases[] = {
      {"no library in the driver folder", "", false, nullptr, true},
      {"library without ExtractBlackPlane", "Windows/System32/spool/drivers/x64/3/ZURCOLOR.DLL", true, nullptr, true},
      {"not a library", "Windows/System32/spool/drivers/x64/3/ZURCOLOR.DLL", false,
       "not a library at all, just text of some length", true},
      // Only the driver folder counts: not the system folder, not a folder below the drive root.
      {"library only in the system folder", "Windows/System32/ZURCOLOR.DLL", false, nullptr, true},
      {"library only below the drive root", "SPOOL/DRIVERS/W32X86/1/ZURCOLOR.DLL", false, nullptr, true},
      {"driver folder not known", "Windows/System32/spool/drivers/x64/3/ZURCOLOR.DLL", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine machine;
    if (c.placeAs[0] != 0) {
      if (c.bytes != nullptr) TestMachine::WriteFile(machine.host(c.placeAs), c.bytes);
      else CopyInto(machine, c.partial ? PartialLibrary() : BuiltLibrary(), c.placeAs);
    }
    SetRendererDriverPath(c.driverPathKnown ? kRendererPath : NULL);
    platform::ClearRecordedLoads();
    EXPECT_FALSE(LoadColorLibrary(device_));
    ExpectNothingBound();
    // Never a search by the bare name.
    for (const auto& load : platform::RecordedLoads()) EXPECT_EQ(load.name, kLibraryPath);
    SetRendererDriverPath(kRendererPath);
  }
}

TEST_F(ColorLibraryTest, RefusesABadDeviceAndAnUnboundConversion) {
  InstallLibrary();
  device_->signature2 = 0;
  EXPECT_FALSE(LoadColorLibrary(device_));
  ExpectNothingBound();
  device_->signature2 = kRenderSignature;

  BYTE row[24] = {};
  BYTE planes[3] = {0x11, 0x22, 0x33};
  EXPECT_FALSE(ConvertRowToPlanes(device_, row, 8, 24, planes, planes + 1, planes + 2));
  EXPECT_EQ(planes[0], 0x11);
  EXPECT_FALSE(InitColorDither(device_));
}

TEST_F(ColorLibraryTest, TheRenderersModuleFolderComesFirst) {
  // A renderer module loaded from another folder: the library is looked for beside it.
  CopyInto(machine_, BuiltLibrary(), "Other/ZURCOLOR.DLL");
  CopyInto(machine_, BuiltLibrary(), "Other/KELV_UM.DLL");
  HMODULE renderer = LoadLibraryW(u"C:\\Other\\KELV_UM.DLL");
  ASSERT_NE(renderer, nullptr);
  AttachRenderer(renderer);
  WCHAR path[MAX_PATH];
  EXPECT_EQ(GetColorLibraryPath(path, MAX_PATH), 21u);
  EXPECT_EQ(std::u16string(path), u"C:\\Other\\ZURCOLOR.DLL");
  // Too small a buffer gives no path at all.
  EXPECT_EQ(GetColorLibraryPath(path, 21), 0u);
  EXPECT_EQ(path[0], 0);
  DetachRenderer();
  FreeLibrary(renderer);
  EXPECT_EQ(GetColorLibraryPath(path, MAX_PATH), static_cast<DWORD>(std::u16string(kLibraryPath).size()));
  EXPECT_EQ(std::u16string(path), kLibraryPath);
}

// Known colours become the expected dots: plane 0 (cyan, sent first), plane 1 (magenta) and plane
// 2 (yellow); black is composite, all three planes.
TEST_F(ColorLibraryTest, KnownColoursGiveTheirPlanes) {
  InstallLibrary();
  ASSERT_TRUE(LoadColorLibrary(device_));
  struct Case {
    const char* name;
    Rgb color;
    BYTE cyan, magenta, yellow;
  };
  const Case cases[] = {
      {"white", Rgb{255, 255, 255}, 0x00, 0x00, 0x00}, {"black", Rgb{0, 0, 0}, 0xFF, 0xFF, 0xFF},
      {"red", Rgb{255, 0, 0}, 0x00, 0xFF, 0xFF},       {"green", Rgb{0, 255, 0}, 0xFF, 0x00, 0xFF},
      {"blue", Rgb{0, 0, 255}, 0xFF, 0xFF, 0x00},      {"cyan", Rgb{0, 255, 255}, 0xFF, 0x00, 0x00},
      {"magenta", Rgb{255, 0, 255}, 0x00, 0xFF, 0x00}, {"yellow", Rgb{255, 255, 0}, 0x00, 0x00, 0xFF},
  };
  std::vector<Rgb> colors;
  for (const Case& c : cases) colors.push_back(c.color);
  // Every screen row gives the same answer for full and empty inks.
  for (int row = 0; row < 16; ++row) {
    const auto planes = Convert(GroupsRow(colors));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      EXPECT_EQ(planes[0][i], cases[i].cyan);
      EXPECT_EQ(planes[1][i], cases[i].magenta);
      EXPECT_EQ(planes[2][i], cases[i].yellow);
    }
  }
}

// Pixels past the last whole byte are not converted, and nothing is written past width / 8.
TEST_F(ColorLibraryTest, WritesWidthOverEightBytesPerPlane) {
  InstallLibrary();
  ASSERT_TRUE(LoadColorLibrary(device_));
  std::vector<BYTE> rgb(13 * 3, 0);  // 13 black pixels
  std::vector<BYTE> planes(3 * 2, 0xA5);
  ASSERT_TRUE(ConvertRowToPlanes(device_, rgb.data(), 13, 24, &planes[0], &planes[2], &planes[4]));
  EXPECT_EQ(planes, (std::vector<BYTE>{0xFF, 0xA5, 0xFF, 0xA5, 0xFF, 0xA5}));
}

// Greys: the three planes carry the same dots (a neutral grey of composite black), a darker grey
// keeps every dot of a lighter one, and over the 16 rows of the screen a flat grey gives exactly
// the pattern the library reports for its level.
TEST_F(ColorLibraryTest, GreysAreNeutralNestedAndFollowTheScreen) {
  InstallLibrary();
  ASSERT_TRUE(LoadColorLibrary(device_));
  auto patternTable = ColorEntryAs<MakeDitherPatternTableProc>(device_->colorEntries[kColorMakeDitherPatternTable]);
  constexpr int kWidth = 32;
  std::vector<std::vector<BYTE>> lighter;  // the rows of the previous (lighter) grey
  size_t previousDots = 0;
  for (int grey = 255; grey >= 0; grey -= 17) {
    SCOPED_TRACE(grey);
    std::vector<std::vector<BYTE>> rows;
    size_t dots = 0;
    for (int row = 0; row < 16; ++row) {
      const auto planes = Convert(std::vector<BYTE>(kWidth * 3, static_cast<BYTE>(grey)));
      EXPECT_EQ(planes[0], planes[1]);
      EXPECT_EQ(planes[0], planes[2]);
      for (BYTE b : planes[0]) dots += __builtin_popcount(b);
      rows.push_back(planes[0]);
    }
    if (!lighter.empty()) {
      for (int row = 0; row < 16; ++row)
        for (int i = 0; i < kWidth / 8; ++i) EXPECT_EQ(lighter[row][i] & ~rows[row][i], 0);
      EXPECT_GT(dots, previousDots);
    }
    // The 16 x 16 pattern of the level, repeated across the row.
    BYTE pattern[ZC_PATTERN_BYTES];
    ASSERT_EQ(patternTable(device_->ditherBuffer, ZC_PLANE_CYAN, 255 - grey, pattern, sizeof(pattern)),
              DWORD{ZC_PATTERN_BYTES});
    for (int row = 0; row < 16; ++row)
      for (int i = 0; i < kWidth / 8; ++i) EXPECT_EQ(rows[row][i], pattern[2 * row + (i & 1)]) << row << "," << i;
    lighter = rows;
    previousDots = dots;
  }
  // Mid grey covers a middle share of the cells (the tone curve lightens it a little).
  std::vector<BYTE> mid(256 * 3, 128);
  size_t dots = 0;
  for (int row = 0; row < 16; ++row) {
    const auto planes = Convert(mid);
    for (BYTE b : planes[0]) dots += __builtin_popcount(b);
  }
  EXPECT_GT(dots, 256 * 16 * 35 / 100);
  EXPECT_LT(dots, 256 * 16 * 55 / 100);
}

}  // namespace
