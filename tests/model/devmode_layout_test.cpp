// The device mode's byte layout: every value lands at its fixed offset, little-endian, and
// nowhere else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/devmode.h"

namespace {

static_assert(sizeof(DriverDevmode) == 4356);
static_assert(sizeof(DEVMODEW) + sizeof(PrivateDevmode) == 4356);

using Bytes = std::vector<uint8_t>;

Bytes Le(uint64_t value, int width) {
  Bytes b;
  for (int i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return b;
}

// UTF-16 little-endian bytes of a text, with its terminating zero.
Bytes Utf16(std::u16string_view text) {
  Bytes b;
  for (char16_t c : text) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

struct Expected {
  size_t offset;  // from the start of the DriverDevmode
  Bytes bytes;
  const char* what;
};

constexpr size_t P = kDevmodePublicSize;  // private offsets are counted from here

// Compares the whole record with a zero image carrying only the expected bytes, so that a value
// written at a wrong offset or spilling past its field is caught as well.
void ExpectImage(const DriverDevmode& dm, const std::vector<Expected>& expected) {
  Bytes image(sizeof(DriverDevmode), 0);
  for (const auto& e : expected) {
    ASSERT_LE(e.offset + e.bytes.size(), image.size()) << e.what;
    std::memcpy(image.data() + e.offset, e.bytes.data(), e.bytes.size());
  }
  const auto* raw = reinterpret_cast<const uint8_t*>(&dm);
  for (const auto& e : expected) {
    EXPECT_EQ(Bytes(raw + e.offset, raw + e.offset + e.bytes.size()), e.bytes)
        << e.what << " at offset " << e.offset;
  }
  for (size_t i = 0; i < image.size(); ++i) {
    if (raw[i] != image[i]) {
      ADD_FAILURE() << "byte " << i << " is 0x" << std::hex << int(raw[i]) << ", expected 0x"
                    << int(image[i]);
      break;
    }
  }
}

TEST(DevmodeLayout, IdentityOfAZeroedDevmode) {
  DriverDevmode dm;
  std::memset(&dm, 0, sizeof dm);
  InitDevmodeIdentity(&dm);
  // dmSpecVersion 0x401, dmDriverVersion 0x500, dmSize 220, dmDriverExtra 4136; nothing else.
  ExpectImage(dm, {{64, {0x01, 0x04, 0x00, 0x05, 0xDC, 0x00, 0x28, 0x10}, "identity"}});
  EXPECT_TRUE(HasDevmodeIdentity(&dm.Public));
  EXPECT_EQ(dm.Public.dmSize + dm.Public.dmDriverExtra, kDriverDevmodeSize);
  InitDevmodeIdentity(nullptr);  // tolerated
  EXPECT_FALSE(HasDevmodeIdentity(nullptr));

  // The older and foreign forms a conversion meets are not this driver's identity.
  struct Case { WORD specVersion, driver, size, extra; } foreign[] = {
      {0x0320, 0x0350, 188, 4136},  // the NT 3.51 form
      {0x0400, 0x0500, 212, 4136},
      {0x0401, 0x0500, 220, 660},   // a shorter private part
      {0x0401, 0x0400, 220, 4136},  // another driver version
      {0x0401, 0x0500, 220, 0},     // public part only
  };
  for (const auto& c : foreign) {
    DriverDevmode other = dm;
    other.Public.dmSpecVersion = c.specVersion;
    other.Public.dmDriverVersion = c.driver;
    other.Public.dmSize = c.size;
    other.Public.dmDriverExtra = c.extra;
    EXPECT_FALSE(HasDevmodeIdentity(&other.Public)) << c.size << "/" << c.extra;
  }
}

TEST(DevmodeLayout, PublicFieldsAtWindowsOffsets) {
  DriverDevmode dm;
  std::memset(&dm, 0, sizeof dm);
  InitDevmodeIdentity(&dm);
  DEVMODEW& p = dm.Public;
  std::memcpy(p.dmDeviceName, u"Kelv", 10);
  p.dmFields = 0x00040F03;
  p.dmOrientation = DMORIENT_LANDSCAPE;
  p.dmPaperSize = 278;
  p.dmPaperLength = 2970;
  p.dmPaperWidth = 2100;
  p.dmScale = 141;
  p.dmCopies = 999;
  p.dmDefaultSource = 0x0107;
  p.dmPrintQuality = DMRES_MEDIUM;
  p.dmColor = DMCOLOR_COLOR;
  p.dmDuplex = DMDUP_HORIZONTAL;
  p.dmYResolution = 1200;
  p.dmTTOption = DMTT_DOWNLOAD_OUTLINE;
  p.dmCollate = DMCOLLATE_TRUE;
  std::memcpy(p.dmFormName, u"A4", 6);
  p.dmLogPixels = 0x0102;
  p.dmBitsPerPel = 24;
  p.dmPelsWidth = 0x01020304;
  p.dmPelsHeight = 0x05060708;
  p.dmNup = DMNUP_ONEUP;
  p.dmDisplayFrequency = 0x0A0B0C0D;
  p.dmICMMethod = DMICMMETHOD_DRIVER;
  p.dmICMIntent = DMICM_ABS_COLORIMETRIC;
  p.dmMediaType = DMMEDIA_GLOSSY;
  p.dmDitherType = DMDITHER_GRAYSCALE;
  p.dmReserved1 = 0x11223344;
  p.dmReserved2 = 0x55667788;
  p.dmPanningWidth = 0x99AABBCC;
  p.dmPanningHeight = 0xDEADBEEF;

  ExpectImage(dm, {
      {0, Utf16(u"Kelv"), "dmDeviceName"},
      {64, {0x01, 0x04, 0x00, 0x05, 0xDC, 0x00, 0x28, 0x10}, "identity"},
      {72, Le(0x00040F03, 4), "dmFields"},
      {76, Le(2, 2), "dmOrientation"},
      {78, Le(278, 2), "dmPaperSize"},
      {80, Le(2970, 2), "dmPaperLength"},
      {82, Le(2100, 2), "dmPaperWidth"},
      {84, Le(141, 2), "dmScale"},
      {86, Le(999, 2), "dmCopies"},
      {88, Le(0x0107, 2), "dmDefaultSource"},
      {90, {0xFD, 0xFF}, "dmPrintQuality"},
      {92, Le(2, 2), "dmColor"},
      {94, Le(3, 2), "dmDuplex"},
      {96, Le(1200, 2), "dmYResolution"},
      {98, Le(4, 2), "dmTTOption"},
      {100, Le(1, 2), "dmCollate"},
      {102, Utf16(u"A4"), "dmFormName"},
      {166, Le(0x0102, 2), "dmLogPixels"},
      {168, Le(24, 4), "dmBitsPerPel"},
      {172, Le(0x01020304, 4), "dmPelsWidth"},
      {176, Le(0x05060708, 4), "dmPelsHeight"},
      {180, Le(2, 4), "dmNup"},
      {184, Le(0x0A0B0C0D, 4), "dmDisplayFrequency"},
      {188, Le(3, 4), "dmICMMethod"},
      {192, Le(4, 4), "dmICMIntent"},
      {196, Le(3, 4), "dmMediaType"},
      {200, Le(10, 4), "dmDitherType"},
      {204, Le(0x11223344, 4), "dmReserved1"},
      {208, Le(0x55667788, 4), "dmReserved2"},
      {212, Le(0x99AABBCC, 4), "dmPanningWidth"},
      {216, Le(0xDEADBEEF, 4), "dmPanningHeight"},
  });
  // The display members share the bytes of the printer members, as on Windows.
  EXPECT_EQ(p.dmPosition.x, LONG(0x01160002));
  EXPECT_EQ(p.dmPosition.y, LONG(0x08340B9A));
  EXPECT_EQ(p.dmDisplayOrientation, DWORD(0x03E7008D));
  EXPECT_EQ(p.dmDisplayFlags, DWORD(DMNUP_ONEUP));
}

TEST(DevmodeLayout, PrivateFieldsAtFixedOffsets) {
  DriverDevmode dm;
  std::memset(&dm, 0, sizeof dm);
  PrivateDevmode& v = dm.Private;
  v.FinishingMode = 2;
  v.NupOrder = 0x00020001;
  v.Signature = -1;
  v.FitOutputWidth = -2;
  v.PosterSheets = -1;
  v.JobInfoWatermarkFlags = 0x0001;
  v.ManualDuplexState = 0x01020304;
  v.Reserved228 = 1;
  v.DitherPattern = 0xFD01;
  v.Darkness = -50;
  v.WatermarkFlags = 0x8000;
  std::memcpy(v.WatermarkName, u"W0000001", 18);
  std::memcpy(v.WatermarkText, u"\u65E5 x", 8);
  v.WatermarkAngle = -180;
  v.WatermarkColor = 0x00FF8040;
  v.WatermarkItalic = 1;
  v.WatermarkWeight = 700;
  v.WatermarkCharSet = 128;
  v.RenderMode = 1;
  std::memcpy(v.ModelName, u"Model X", 16);
  v.ModelName[31] = u'Z';  // the last unit of the field
  v.MaxPageLength = 0x7FFFFFFF;
  v.BindingEdge = 0x0013;
  v.QualityCode = DMRES_HIGH;
  v.JobPin = 1234;
  std::memcpy(v.JobName, u"Job", 8);
  std::memcpy(v.JobNameSaved, u"Old", 8);
  v.JobTypeOption = 0x0A;
  v.OverlayIds[0] = 1;
  v.OverlayIds[3] = 0x80000000;
  v.DetailFlags = 0x8018;
  v.FinishingFlags = 0x00020011;
  for (int i = 0; i < kStampWordCount; ++i) v.DataFileVersionStamp[i] = WORD(0x1001 + i);
  v.InterleaveSource = -3;
  v.ColorMatchBlock1[0] = 0x11;
  v.ColorMatchLength1 = 1;
  v.ColorMatchBlock2[255] = 0xAB;
  v.ColorMatchLength2 = 254;
  v.NoticeFlags = 3;
  v.SLPStart = -31575;
  v.SLPMargin = 600;
  v.VexaColorMode = 3;
  v.PunchHoles = 0x7F;
  v.EfiCustom1[127] = u'E';
  std::memcpy(v.EfiDeptPassword, u"D1", 6);
  std::memcpy(v.ValCodePasswordScrambled, "ABCDEFGHIJKLMNOPQRST", 20);
  std::memcpy(v.ValCodePass, u"pw", 6);
  v.WatermarkItemFlags = 0x1000;
  v.Reserved2570 = 1;
  v.DisableFontAlias = 0x01000001;
  v.UAPassword[255] = u'p';
  std::memcpy(v.ApplicationName, u"App", 8);
  v.EffSLPStart = 33960;
  v.EffLengthThou = -4;
  v.FixWMK = 1;
  v.AccessControlFlag = 1;
  v.AccessControlText1[0] = 'a';
  v.AccessControlText2[70] = 'z';  // the last byte of the device mode

  ExpectImage(dm, {
      {P + 0, Le(2, 4), "FinishingMode i32"},
      {P + 16, Le(0x00020001, 4), "NupOrder u32"},
      {P + 32, {0xFF, 0xFF, 0xFF, 0xFF}, "Signature i32"},
      {P + 56, {0xFE, 0xFF}, "FitOutputWidth i16"},
      {P + 68, {0xFF, 0xFF, 0xFF, 0xFF}, "PosterSheets i32"},
      {P + 184, Le(1, 2), "JobInfoWatermarkFlags u16"},
      {P + 188, Le(0x01020304, 4), "ManualDuplexState i32"},
      {P + 200, {0x01, 0xFD}, "DitherPattern u16"},
      {P + 202, {0xCE, 0xFF}, "Darkness i16"},
      {P + 228, Le(1, 2), "reserved word 228"},
      {P + 252, {0x00, 0x80}, "WatermarkFlags u16"},
      {P + 254, Utf16(u"W0000001"), "WatermarkName wchar[20]"},
      {P + 294, {0xE5, 0x65, 0x20, 0x00, 0x78, 0x00, 0x00, 0x00}, "WatermarkText wchar[64]"},
      {P + 552, {0x4C, 0xFF}, "WatermarkAngle i16"},
      {P + 556, Le(0x00FF8040, 4), "WatermarkColor u32"},
      {P + 564, {0x01}, "WatermarkItalic byte"},
      {P + 568, Le(700, 4), "WatermarkWeight i32"},
      {P + 572, {0x80}, "WatermarkCharSet byte"},
      {P + 590, Le(1, 2), "RenderMode i16"},
      {P + 596, Utf16(u"Model X"), "ModelName wchar[32]"},
      {P + 658, {'Z', 0x00}, "ModelName last unit"},
      {P + 660, Le(0x7FFFFFFF, 4), "MaxPageLength i32"},
      {P + 666, Le(0x13, 2), "BindingEdge u16"},
      {P + 712, {0xFC, 0xFF}, "QualityCode i16"},
      {P + 720, Le(1234, 4), "JobPin u32"},
      {P + 724, Utf16(u"Job"), "JobName wchar[20]"},
      {P + 764, Utf16(u"Old"), "JobNameSaved wchar[20]"},
      {P + 804, Le(0x0A, 4), "JobTypeOption u32"},
      {P + 812, Le(1, 4), "OverlayIds[0]"},
      {P + 824, Le(0x80000000, 4), "OverlayIds[3]"},
      {P + 840, Le(0x8018, 2), "DetailFlags u16"},
      {P + 848, Le(0x00020011, 4), "FinishingFlags u32"},
      {P + 852, {0x01, 0x10, 0x02, 0x10, 0x03, 0x10, 0x04, 0x10, 0x05, 0x10, 0x06, 0x10},
       "DataFileVersionStamp u16[6]"},
      {P + 872, {0xFD, 0xFF}, "InterleaveSource i16"},
      {P + 964, {0x11}, "ColorMatchBlock1[0]"},
      {P + 1220, Le(1, 2), "ColorMatchLength1 u16"},
      {P + 1477, {0xAB}, "ColorMatchBlock2[255]"},
      {P + 1478, Le(254, 2), "ColorMatchLength2 u16"},
      {P + 1484, Le(3, 4), "NoticeFlags u32"},
      {P + 1512, {0xA9, 0x84, 0xFF, 0xFF}, "SLPStart i32"},
      {P + 1520, Le(600, 2), "SLPMargin u16"},
      {P + 1522, {0x03}, "VexaColorMode byte"},
      {P + 1533, {0x7F}, "PunchHoles byte"},
      {P + 1788, {'E', 0x00}, "EfiCustom1 last unit"},
      {P + 1854, Utf16(u"D1"), "EfiDeptPassword wchar[32]"},
      {P + 2194, Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                       'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'},
       "ValCodePasswordScrambled char[32]"},
      {P + 2236, Utf16(u"pw"), "ValCodePass wchar[16]"},
      {P + 2268, Le(0x1000, 2), "WatermarkItemFlags u16"},
      {P + 2570, Le(1, 2), "reserved word 2570"},
      {P + 2576, Le(0x01000001, 4), "DisableFontAlias u32"},
      {P + 3618, {'p', 0x00}, "UAPassword last unit"},
      {P + 3626, Utf16(u"App"), "ApplicationName wchar[64]"},
      {P + 3764, Le(33960, 4), "EffSLPStart i32"},
      {P + 3792, {0xFC, 0xFF}, "EffLengthThou i16"},
      {P + 3800, Le(1, 2), "FixWMK i16"},
      {P + 3804, Le(1, 4), "AccessControlFlag u32"},
      {P + 3808, {'a'}, "AccessControlText1 char[257]"},
      {P + 4135, {'z'}, "AccessControlText2 last byte"},
  });
}

// Signedness as the layout fixes it: all-ones bytes read back as -1 in a signed field and as the
// largest value in an unsigned one, whatever width another part of the driver might assume.
TEST(DevmodeLayout, FieldSignedness) {
  DriverDevmode dm;
  std::memset(&dm, 0xFF, sizeof dm);
  const PrivateDevmode& v = dm.Private;
  struct Case { const char* name; long long got; long long expected; } cases[] = {
      {"FinishingMode i32", v.FinishingMode, -1},
      {"NupOrder u32", v.NupOrder, 0xFFFFFFFFLL},
      {"BookletCapsFlag i32", v.BookletCapsFlag, -1},
      {"ManualDuplexState i32", v.ManualDuplexState, -1},
      {"JobInfoWatermarkFlags u16", v.JobInfoWatermarkFlags, 0xFFFF},
      {"DitherPattern u16", v.DitherPattern, 0xFFFF},
      {"Darkness i16", v.Darkness, -1},
      {"Enlarge i32", v.Enlarge, -1},
      {"WatermarkSize i16", v.WatermarkSize, -1},
      {"WatermarkItalic byte", v.WatermarkItalic, 0xFF},
      {"WatermarkWeight i32", v.WatermarkWeight, -1},
      {"PageSetupWord u16", v.PageSetupWord, 0xFFFF},
      {"ColorAdjustMode i16", v.ColorAdjustMode, -1},
      {"InstalledOptions u16", v.InstalledOptions, 0xFFFF},
      {"JobPin u32", v.JobPin, 0xFFFFFFFFLL},
      {"OverPrint u16", v.OverPrint, 0xFFFF},
      {"InterleaveSource i16", v.InterleaveSource, -1},
      {"NoticeFlags u32", v.NoticeFlags, 0xFFFFFFFFLL},
      {"SLPMargin u16", v.SLPMargin, 0xFFFF},
      {"SLPMarginThou i16", v.SLPMarginThou, -1},
      {"ValCodePasswordScrambled char", static_cast<unsigned char>(v.ValCodePasswordScrambled[0]),
       0xFF},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

}  // namespace
