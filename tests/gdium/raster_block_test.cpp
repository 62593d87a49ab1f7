// The raster block: framing text and row records assembled before they go into the stream, and
// the flush that keeps every append inside the block.
#include <gtest/gtest.h>

#include <string>

#include "output/command_encoders.h"
#include "output/raster_block.h"
#include "render_device_fixture.h"

namespace {

using gdium_test::TestDevice;

std::string Held(RenderDevice* d) {
  return std::string(reinterpret_cast<const char*>(d->rasterBlock.base), d->rasterBlock.count);
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

TEST(RasterBlock, PclParameters) {
  TestDevice device;
  ASSERT_TRUE(AllocRasterBlock(device.get(), kRasterBlockRasterSize));
  const struct {
    const char* prefix;
    WORD value;
    char terminator;
    BOOL close;
    int result;
  } steps[] = {
      {"\x1B*r", 0, 'y', TRUE, 5},  {"\x1B&l", 26, 'a', FALSE, 6}, {nullptr, 4, 'd', FALSE, 2},
      {nullptr, 1, 'e', FALSE, 2},  {nullptr, 68, 'f', TRUE, 3},   {"\x1B*p", 65535, 'x', FALSE, 9},
      {nullptr, 7, 'A', TRUE, -1},  {nullptr, 7, '@', FALSE, -1},  {nullptr, 7, '{', TRUE, -1},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(AppendPclCommand(device.get(), s.prefix, s.value, s.terminator, s.close), s.result) << s.value;
  }
  EXPECT_EQ(Held(device.get()), "\x1B*r0Y\x1B&l26a4d1e68F\x1B*p65535x");
  EXPECT_EQ(device->rasterBlock.cur, device->rasterBlock.base + device->rasterBlock.count);

  ASSERT_TRUE(WriteRasterBlock(device.get()));
  EXPECT_EQ(device.Output(), "\x1B*r0Y\x1B&l26a4d1e68F\x1B*p65535x");
  EXPECT_EQ(device->rasterBlock.count, 0u);
  EXPECT_EQ(device->rasterBlock.base[0], 0) << "the block is zero-filled after its write";
}

// An append that would not fit sends what the block holds first; nothing is written past the
// block's capacity.
TEST(RasterBlock, AppendThatWouldNotFitWritesTheBlockFirst) {
  TestDevice device;
  ASSERT_TRUE(AllocRasterBlock(device.get(), 16));
  ASSERT_TRUE(AppendRasterText(device.get(), "@PJL ENTER X\n", 13));
  EXPECT_EQ(AppendPclCommand(device.get(), "\x1B*t", 600, 'r', TRUE), 7);
  EXPECT_EQ(device.Output(), "@PJL ENTER X\n");
  EXPECT_EQ(Held(device.get()), "\x1B*t600R");
  EXPECT_EQ(device->rasterBlock.base[7], 0);

  // Text larger than the whole block follows what the block held, straight into the stream.
  std::string big(40, 'b');
  ASSERT_TRUE(AppendRasterText(device.get(), big.data(), 40));
  EXPECT_EQ(device.Output(), "@PJL ENTER X\n\x1B*t600R" + big);
  EXPECT_EQ(device->rasterBlock.count, 0u);

  // With a failed stream the block cannot be written out: the append is refused and the held
  // text stays.
  ASSERT_TRUE(AppendRasterText(device.get(), "0123456789", 10));
  device->jobFlags |= kJobWriteFailed;
  EXPECT_EQ(AppendPclCommand(device.get(), "\x1B*t", 600, 'r', TRUE), -1);
  EXPECT_FALSE(AppendRasterText(device.get(), "0123456789", 10));
  EXPECT_EQ(Held(device.get()), "0123456789");
}

TEST(RasterBlock, NoBlock) {
  TestDevice device;
  EXPECT_EQ(AppendPclCommand(device.get(), "\x1B*t", 600, 'r', TRUE), -1);
  EXPECT_FALSE(AppendRasterText(device.get(), "x", 1));
  EXPECT_FALSE(ReserveRasterRows(device.get(), 3));
  EXPECT_TRUE(WriteRasterBlock(device.get()));
  EXPECT_EQ(FlushDuplicateRows(device.get()), 0);
  device->pendingDuplicateRows = 4;
  EXPECT_EQ(FlushDuplicateRows(device.get()), 0);
}

TEST(RasterRows, DuplicateRowRecords) {
  const struct {
    DWORD pending;
    int result;
    std::string records;
  } cases[] = {
      {0, 0, ""},
      {1, 1, Bytes({5, 0, 1})},
      {300, 1, Bytes({5, 1, 44})},
      {65535, 1, Bytes({5, 0xFF, 0xFF})},
      {70000, 1, Bytes({5, 0xFF, 0xFF, 5, 0x11, 0x71})},  // split: 65535 + 4465
  };
  for (const auto& c : cases) {
    TestDevice device;
    ASSERT_TRUE(AllocRasterBlock(device.get(), kRasterBlockRasterSize));
    device->pendingDuplicateRows = c.pending;
    EXPECT_EQ(FlushDuplicateRows(device.get()), c.result) << c.pending;
    EXPECT_EQ(Held(device.get()), c.records) << c.pending;
    EXPECT_EQ(device->pendingDuplicateRows, 0u);
  }
}

TEST(RasterRows, TransfersAndImageEnd) {
  TestDevice device;
  ASSERT_TRUE(AllocRasterBlock(device.get(), 10));
  ASSERT_TRUE(ReserveRasterRows(device.get(), 9));
  CopyMemory(device->rasterBlock.cur, "\x00\x00\x04" "ABCD" "xy", 9);
  device->rasterBlock.cur += 9;
  device->rasterBlock.count = 9;

  // Three more bytes do not fit: the nine go out as one transfer first.
  device->pendingDuplicateRows = 2;
  EXPECT_EQ(FlushDuplicateRows(device.get()), 1);
  EXPECT_EQ(device.Take(), std::string("\x1B*b9W") + std::string("\x00\x00\x04" "ABCDxy", 9));
  EXPECT_EQ(Held(device.get()), Bytes({5, 0, 2}));

  device->pendingDuplicateRows = 1;
  device->baseRotation = 90;
  EndRasterImage(device.get());
  EXPECT_EQ(device.Take(), "\x1B*b6W" + Bytes({5, 0, 2, 5, 0, 1}) + "\x1B*rC\x1B&a90P");
  EXPECT_EQ(device->rasterBlock.count, 0u);

  EXPECT_FALSE(ReserveRasterRows(device.get(), 11)) << "longer than the whole block";
}

}  // namespace
