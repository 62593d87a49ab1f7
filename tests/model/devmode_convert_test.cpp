// Copy and conversion between the device-mode forms: what each form holds survives a round trip,
// the target's version words are written, the conversion requests answer their sizes, and no
// routine reads or writes past a stated size (every buffer is a heap block of exactly that size).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "model/devmode.h"
#include "model/devmode_convert.h"
#include "model/devmode_fixture.h"

namespace {

using devmode_testing::CallerDevmode;

// A device mode of this driver whose every byte after the identity words is a pattern.
DriverDevmode Patterned() {
  DriverDevmode d;
  BYTE* bytes = reinterpret_cast<BYTE*>(&d);
  for (size_t i = 0; i < sizeof(d); i++) bytes[i] = static_cast<BYTE>(i * 7 + 3);
  InitDevmodeIdentity(&d);
  return d;
}

// An empty target of a form: its public size, private size and versions set, the rest zero.
CallerDevmode Target(WORD size, WORD extra, WORD specVersion, WORD driverVersion) {
  CallerDevmode out(static_cast<size_t>(size) + extra);
  out.devmode()->dmSize = size;
  out.devmode()->dmDriverExtra = extra;
  out.devmode()->dmSpecVersion = specVersion;
  out.devmode()->dmDriverVersion = driverVersion;
  return out;
}

struct FormCase {
  const char* name;
  WORD size;
  WORD extra;
  WORD version;  // the dmSpecVersion ConvertDevmode writes into this form
};

const FormCase kForms[] = {
    {"Windows NT 3.51 form", 188, 4136, 0x0320},
    {"212-byte form", 212, 4136, 0x0400},
    {"220-byte form", 220, 4136, 0x0401},
    {"220-byte form with a shorter private part", 220, 700, 0x0401},
};

TEST(DevmodeConvert, EachFormHoldsWhatItHasRoomFor) {
  const DriverDevmode source = Patterned();
  for (const FormCase& form : kForms) {
    SCOPED_TRACE(form.name);
    CallerDevmode in(sizeof(source));
    std::memcpy(in.bytes(), &source, sizeof(source));
    CallerDevmode out = Target(form.size, form.extra, 0x1234, 0x0777);
    const int copied = ConvertDevmode(in.devmode(), out.devmode());
    ASSERT_EQ(copied, form.size + form.extra);
    // The version of the form; the target keeps its driver version and its sizes.
    EXPECT_EQ(out.devmode()->dmSpecVersion, form.version);
    EXPECT_EQ(out.devmode()->dmDriverVersion, 0x0777);
    EXPECT_EQ(out.devmode()->dmSize, form.size);
    EXPECT_EQ(out.devmode()->dmDriverExtra, form.extra);
    // Every public byte the form holds, outside the identity words, and the private block up to
    // the form's private size.
    const BYTE* src = reinterpret_cast<const BYTE*>(&source);
    EXPECT_EQ(std::memcmp(out.bytes(), src, 64), 0);
    EXPECT_EQ(std::memcmp(out.bytes() + 72, src + 72, form.size - 72), 0);
    EXPECT_EQ(std::memcmp(out.bytes() + form.size, &source.Private, form.extra), 0);

    // Back into a full device mode: what the form held comes back, the rest is the target's.
    CallerDevmode back = Target(220, 4136, 0, 0x0500);
    ASSERT_EQ(ConvertDevmode(out.devmode(), back.devmode()), form.size + form.extra);
    EXPECT_EQ(back.devmode()->dmSpecVersion, 0x0401);
    EXPECT_EQ(std::memcmp(back.bytes() + 72, src + 72, form.size - 72), 0);
    EXPECT_EQ(std::memcmp(back.bytes() + 220, &source.Private, form.extra), 0);
    for (size_t i = form.size; i < 220; i++) ASSERT_EQ(back.bytes()[i], 0) << "public byte " << i;
    for (size_t i = 220 + form.extra; i < back.size(); i++) ASSERT_EQ(back.bytes()[i], 0) << "byte " << i;
  }
}

TEST(DevmodeConvert, FormsWithoutAVersion) {
  DriverDevmode source = Patterned();
  CallerDevmode out = Target(220, 4136, 0, 0x0500);
  EXPECT_EQ(ConvertDevmode(nullptr, out.devmode()), -1);
  EXPECT_EQ(ConvertDevmode(&source.Public, nullptr), -1);

  // A source of another size is known only by its version.
  source.Public.dmSize = 156;
  source.Public.dmDriverExtra = 0;
  source.Public.dmSpecVersion = 0;
  EXPECT_EQ(ConvertDevmode(&source.Public, out.devmode()), -1);
  source.Public.dmSpecVersion = 0x0300;
  EXPECT_EQ(ConvertDevmode(&source.Public, out.devmode()), 156);

  // A target of another size keeps its own version, and needs one.
  CallerDevmode odd = Target(200, 0, 0, 0);
  EXPECT_EQ(ConvertDevmode(&source.Public, odd.devmode()), -1);
  CallerDevmode versioned = Target(200, 0, 0x0350, 0);
  EXPECT_EQ(ConvertDevmode(&source.Public, versioned.devmode()), 156);
  EXPECT_EQ(versioned.devmode()->dmSpecVersion, 0x0350);
}

TEST(DevmodeConvert, CopyTakesTheSmallerShapeOfSourceAndTemplate) {
  const DriverDevmode source = Patterned();
  CallerDevmode src(sizeof(source));
  std::memcpy(src.bytes(), &source, sizeof(source));

  // Without a template: the whole source.
  CallerDevmode plain(sizeof(source));
  EXPECT_EQ(CopyDevmode(src.devmode(), nullptr, plain.devmode()), 1);
  EXPECT_EQ(std::memcmp(plain.bytes(), &source, sizeof(source)), 0);
  EXPECT_EQ(CopyDevmode(nullptr, nullptr, plain.devmode()), 0);

  // A template of the NT 3.51 form with a short private part: 188 public bytes with version
  // 0x0320, and the template's private size and driver version.
  CallerDevmode templ = Target(188, 100, 0x0320, 0x0350);
  CallerDevmode out(188 + 100);
  EXPECT_EQ(CopyDevmode(src.devmode(), templ.devmode(), out.devmode()), 1);
  EXPECT_EQ(out.devmode()->dmSize, 188);
  EXPECT_EQ(out.devmode()->dmSpecVersion, 0x0320);
  EXPECT_EQ(out.devmode()->dmDriverExtra, 100);
  EXPECT_EQ(out.devmode()->dmDriverVersion, 0x0350);
  EXPECT_EQ(std::memcmp(out.bytes() + 188, &source.Private, 100), 0);

  // A larger template: the source's own shape.
  CallerDevmode big = Target(220, 5000, 0x0401, 0x0600);
  CallerDevmode same(sizeof(source));
  EXPECT_EQ(CopyDevmode(src.devmode(), big.devmode(), same.devmode()), 1);
  EXPECT_EQ(same.devmode()->dmDriverExtra, 4136);
  EXPECT_EQ(same.devmode()->dmDriverVersion, 0x0500);
  EXPECT_EQ(std::memcmp(same.bytes(), &source, sizeof(source)), 0);
}

TEST(DevmodeConvert, ConversionRequests) {
  const DriverDevmode source = Patterned();
  CallerDevmode in(sizeof(source));
  std::memcpy(in.bytes(), &source, sizeof(source));

  // CDM_CONVERT into a target that fits the count.
  CallerDevmode out = Target(212, 4136, 0, 0x0500);
  DWORD count = 212 + 4136;
  EXPECT_EQ(ConvertDriverDevmode(in.devmode(), out.devmode(), &count, CDM_CONVERT), 1);
  EXPECT_EQ(count, 212u + 4136u);
  EXPECT_EQ(out.devmode()->dmSpecVersion, 0x0400);
  // A count short of the target's size fails.
  count = 212 + 4135;
  SetLastError(0);
  EXPECT_EQ(ConvertDriverDevmode(in.devmode(), out.devmode(), &count, CDM_CONVERT), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ConvertDriverDevmode(in.devmode(), nullptr, &count, CDM_CONVERT), 0);

  // CDM_CONVERT351: the Windows NT 3.51 form of 4324 bytes.
  CallerDevmode nt351(4324);
  count = 4323;
  SetLastError(0);
  EXPECT_EQ(ConvertDriverDevmode(in.devmode(), nt351.devmode(), &count, CDM_CONVERT351), 0);
  EXPECT_EQ(count, 4324u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  count = 4324;
  EXPECT_EQ(ConvertDriverDevmode(in.devmode(), nt351.devmode(), &count, CDM_CONVERT351), 1);
  EXPECT_EQ(count, 4324u);
  EXPECT_EQ(nt351.devmode()->dmSpecVersion, 0x0320);
  EXPECT_EQ(nt351.devmode()->dmDriverVersion, 0x0350);
  EXPECT_EQ(nt351.devmode()->dmSize, 188);
  EXPECT_EQ(nt351.devmode()->dmDriverExtra, 4136);
  EXPECT_EQ(std::memcmp(nt351.bytes() + 188, &source.Private, 4136), 0);
  SetLastError(0);
  EXPECT_EQ(ConvertDriverDevmode(nullptr, nt351.devmode(), &count, CDM_CONVERT351), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // CDM_DRIVER_DEFAULT: the caller builds the default when there is room for it.
  count = 4355;
  SetLastError(0);
  EXPECT_EQ(ConvertDriverDevmode(nullptr, out.devmode(), &count, CDM_DRIVER_DEFAULT), 0);
  EXPECT_EQ(count, 4356u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  CallerDevmode full(4356);
  count = 4356;
  EXPECT_EQ(ConvertDriverDevmode(nullptr, full.devmode(), &count, CDM_DRIVER_DEFAULT), 2);
  EXPECT_EQ(count, 4356u);
  for (size_t i = 0; i < full.size(); i++) ASSERT_EQ(full.bytes()[i], 0);

  // Another request is not this routine's; a missing count is a bad parameter.
  count = 7;
  EXPECT_EQ(ConvertDriverDevmode(in.devmode(), out.devmode(), &count, 8), 2);
  EXPECT_EQ(count, 7u);
  SetLastError(0);
  EXPECT_EQ(ConvertDriverDevmode(in.devmode(), out.devmode(), nullptr, CDM_CONVERT), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(DevmodeConvert, DataFileStampsCompareSizeAndTheFirstFourWords) {
  DriverDevmode a = Patterned();
  DriverDevmode b = a;
  EXPECT_TRUE(HaveSameDataFileStamp(&a.Public, &b.Public));
  b.Private.DataFileVersionStamp[4] = 99;  // not compared
  EXPECT_TRUE(HaveSameDataFileStamp(&a.Public, &b.Public));
  b.Private.DataFileVersionStamp[2] += 1;  // the DefaultFile's Ver
  EXPECT_FALSE(HaveSameDataFileStamp(&a.Public, &b.Public));
  b = a;
  b.Public.dmDriverExtra = 4000;  // another size
  EXPECT_FALSE(HaveSameDataFileStamp(&a.Public, &b.Public));
  // Private parts that end before the stamp carry none.
  CallerDevmode shortA(220 + 700);
  CallerDevmode shortB(220 + 700);
  shortA.devmode()->dmSize = shortB.devmode()->dmSize = 220;
  shortA.devmode()->dmDriverExtra = shortB.devmode()->dmDriverExtra = 700;
  EXPECT_FALSE(HaveSameDataFileStamp(shortA.devmode(), shortB.devmode()));
  EXPECT_FALSE(HaveSameDataFileStamp(nullptr, &a.Public));
}

}  // namespace
