// The output stream: full 4096-byte spooler writes, flushes of the rest, the sticky failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/command_writers.h"
#include "render_device_fixture.h"

namespace {

using gdium_test::TestDevice;

std::string Pattern(size_t length, int seed) {
  std::string s(length, '\0');
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

BOOL Write(TestDevice& device, const std::string& bytes, DWORD* written = nullptr) {
  DWORD dummy = 0;
  return WriteSpoolData(device.get(), bytes.data(), static_cast<DWORD>(bytes.size()), written ? written : &dummy);
}

// Pieces of various sizes written and flushed: the spooler sees 4096-byte writes, and one shorter
// write per flush for the rest; the bytes arrive unchanged and in order.
TEST(SpoolBuffer, SendsFullBuffersAndTheRestAtEachFlush) {
  struct Case {
    std::vector<size_t> pieces;     // written in turn, then one flush
    std::vector<DWORD> writeSizes;  // what the spooler is handed
    DWORD keptBeforeFlush;
  };
  const Case cases[] = {
      {{4095}, {4095}, 4095},
      {{4095, 1}, {4096}, 0},
      {{4096}, {4096}, 0},
      {{10000}, {4096, 4096, 1808}, 1808},
      {{1, 8191}, {4096, 4096}, 0},
      {{3000, 3000, 3000}, {4096, 4096, 808}, 808},
      {{100, 12288, 5}, {4096, 4096, 4096, 105}, 105},
  };
  for (const Case& c : cases) {
    TestDevice device;
    std::string expected;
    int seed = 0;
    for (size_t piece : c.pieces) {
      std::string bytes = Pattern(piece, seed++);
      DWORD written = 0;
      ASSERT_TRUE(Write(device, bytes, &written));
      EXPECT_EQ(written, piece);
      expected += bytes;
    }
    EXPECT_EQ(device->spoolBuffer.count, c.keptBeforeFlush);
    EXPECT_EQ(device->spoolBuffer.cur, device->spoolBuffer.base + c.keptBeforeFlush);
    ASSERT_TRUE(FlushSpoolBuffer(device.get()));
    EXPECT_EQ(device.WriteSizes(), c.writeSizes) << "pieces " << c.pieces.size();
    EXPECT_EQ(device.Sent(), expected);
    EXPECT_EQ(device->spoolBuffer.count, 0u);
  }
}

TEST(SpoolBuffer, EmptyAndInvalidWrites) {
  TestDevice device;
  DWORD written = 77;
  EXPECT_TRUE(WriteSpoolData(device.get(), nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(WriteSpoolData(device.get(), nullptr, 5, &written));
  EXPECT_FALSE(WriteSpoolData(device.get(), "abc", 3, nullptr));
  EXPECT_FALSE(WriteSpoolData(nullptr, "abc", 3, &written));
  EXPECT_EQ(device->spoolBuffer.count, 0u);
  EXPECT_TRUE(FlushSpoolBuffer(device.get()));
  EXPECT_TRUE(device.WriteSizes().empty()) << "an empty buffer is not sent";
  EXPECT_FALSE(FlushSpoolBuffer(nullptr));

  // Before StartDoc there is no buffer: the bytes are refused, not written into nowhere.
  FreeOutputBuffers(device.get());
  EXPECT_FALSE(WriteSpoolData(device.get(), "abc", 3, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(FlushSpoolBuffer(device.get()));
}

// A failed WritePrinter sets the sticky failure bit; from then on nothing more reaches the
// spooler (the stream would have a hole) and every write and flush of data reports failure.
TEST(SpoolBuffer, FailedWriteIsStickyAndStopsTheStream) {
  using platform::spooler::WriteFault;
  struct Case {
    const char* what;
    WriteFault::Trigger trigger;
    ULONGLONG count;
    DWORD written;  // what the call reports as taken
  };
  const Case cases[] = {
      {"second call fails", WriteFault::Trigger::kAfterCalls, 1, 4096},
      {"second call takes part and fails", WriteFault::Trigger::kAfterBytes, 6000, 6000},
  };
  for (const Case& c : cases) {
    TestDevice device;
    ASSERT_TRUE(device.started());
    WriteFault fault;
    fault.trigger = c.trigger;
    fault.count = c.count;
    platform::spooler::SetWriteFault(fault);
    DWORD written = 0;
    std::string bytes = Pattern(10000, 3);
    EXPECT_FALSE(Write(device, bytes, &written)) << c.what;
    EXPECT_EQ(written, c.written) << c.what << ": only what the spooler took counts as written";
    EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
    EXPECT_EQ(device.WriteSizes(), (std::vector<DWORD>{4096, 4096}));
    EXPECT_EQ(device.Sent(), bytes.substr(0, c.written));

    // Later writes and flushes fail without calling the spooler again.
    platform::spooler::ClearWriteFault();
    EXPECT_FALSE(Write(device, "more", &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(device->spoolBuffer.count, 0u);
    EXPECT_TRUE(FlushSpoolBuffer(device.get())) << "nothing is held, so there is nothing to fail";
    // The command writers report TRUE by contract; the bit carries the failure.
    EXPECT_TRUE(WritePclCommand(device.get(), "\x1B*c", 't', "0", TRUE));
    EXPECT_TRUE(WriteSpoolStrings(device.get(), "a", "b", "c"));
    EXPECT_EQ(device.WriteSizes().size(), 2u);
    EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
  }
}

TEST(SpoolBuffer, FlushFailureOnAnEmptyBufferStillSucceedsButKeepsTheBit) {
  TestDevice device;
  gdium_test::Recorder().failCall = 0;
  ASSERT_TRUE(Write(device, "PU1,1"));
  EXPECT_FALSE(FlushSpoolBuffer(device.get()));
  EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
  EXPECT_FALSE(FlushSpoolBuffer(device.get())) << "held bytes are not sent again after a failure";
  EXPECT_EQ(device.WriteSizes().size(), 1u);
  device->spoolBuffer.count = 0;  // the page end empties its buffer by hand
  device->spoolBuffer.cur = device->spoolBuffer.base;
  EXPECT_TRUE(FlushSpoolBuffer(device.get()));
  EXPECT_NE(device->jobFlags & kJobWriteFailed, 0u);
}

TEST(CommandWriters, StringsAndPclGroups) {
  TestDevice device;
  WriteSpoolStrings(device.get(), "head", "tail", "middle");
  WriteSpoolStrings(device.get(), nullptr, "T", nullptr);
  EXPECT_EQ(device.Take(), "headmiddletailT");

  // Closed groups each write their prefix; an open group lets the next parameter with the same
  // prefix join it; another prefix starts its own group.
  const struct {
    const char* prefix;
    char terminator;
    const char* value;
    BOOL close;
    const char* bytes;
  } steps[] = {
      {"\x1B&l", 'o', "1", TRUE, "\x1B&l1O"},
      {"\x1B&l", 'a', "2", TRUE, "\x1B&l2A"},
      {"\x1B*v", 'n', "1", FALSE, "\x1B*v1n"},
      {"\x1B*v", 'n', "1", TRUE, "1N"},
      {"\x1B*c", 't', "0", FALSE, "\x1B*c0t"},
      {"\x1B*c", 't', "0", TRUE, "0T"},
      {"\x1B*r", 'c', nullptr, TRUE, "\x1B*rC"},
      {"\x1B*p", 'x', "10", FALSE, "\x1B*p10x"},
      {"\x1B&a", 'p', "90", TRUE, "\x1B&a90P"},
      {"\x1B*b", 0, "5", TRUE, "\x1B*b5"},
      {"\x1B*b", 'w', "", TRUE, "\x1B*bW"},
  };
  for (const auto& s : steps) {
    WritePclCommand(device.get(), s.prefix, s.terminator, s.value, s.close);
    EXPECT_EQ(device.Take(), s.bytes) << s.bytes;
  }
}

TEST(CommandWriters, PrefixesUpToSevenCharactersJoinTheirGroup) {
  TestDevice device;
  WritePclCommand(device.get(), "\x1B(s1234", 'a', "1", FALSE);  // seven characters
  WritePclCommand(device.get(), "\x1B(s1234", 'b', "2", TRUE);
  EXPECT_EQ(device.Take(), "\x1B(s12341a2B");
  WritePclCommand(device.get(), "\x1B(s12345", 'a', "1", FALSE);  // eight: cannot be kept
  WritePclCommand(device.get(), "\x1B(s12345", 'b', "2", TRUE);
  EXPECT_EQ(device.Take(), "\x1B(s123451a\x1B(s123452B");
  WritePclCommand(device.get(), "\x1B*c", 'a', "1", FALSE);
  WritePclCommand(device.get(), "\x1B*", 'b', "2", TRUE);  // a shorter prefix is another one
  EXPECT_EQ(device.Take(), "\x1B*c1a\x1B*2B");
}

TEST(CommandWriters, CombinedNumberCommands) {
  TestDevice device;
  const LONG values[4] = {255, -1, 0, 7};
  WritePclNumbers(device.get(), "\x1B*v", "abci", values, 4);
  EXPECT_EQ(device.Take(), "\x1B*v255a-1b0c7I");
  // A command that continues an open group with the same prefix leaves the prefix out.
  WritePclCommand(device.get(), "\x1B*r", 't', "10", FALSE);
  WritePclNumbers(device.get(), "\x1B*r", "sa", values, 2);
  WritePclNumbers(device.get(), "\x1B*r", "a", values, 1);
  EXPECT_EQ(device.Take(), "\x1B*r10t255s-1A\x1B*r255A");
  WritePclNumber(device.get(), "\x1B&a", 'p', -90, TRUE);
  WritePclUnsigned(device.get(), "\x1B*b", 'w', 4000000000u, TRUE);
  EXPECT_EQ(device.Take(), "\x1B&a-90P\x1B*b4000000000W");
}

TEST(CommandWriters, HpglCommandEntersHpglOnce) {
  TestDevice device;
  EXPECT_TRUE(HpglPrintf(device.get(), "PU%d,%d", 10, -20));
  EXPECT_TRUE(HpglPrintf(device.get(), "PD"));
  EXPECT_EQ(device.Output(), "\x1B%0BPU10,-20PD");
  EXPECT_EQ(device->commandState.outputLanguage, 1u);
}

TEST(OutputBuffers, AllocatedForTheVectorJobAndFreed) {
  TestDevice device;
  device->imageRowBytes = 3 * 7000;
  ASSERT_TRUE(AllocVectorBuffers(device.get()));
  EXPECT_NE(device->spoolBuffer.base, nullptr);
  EXPECT_EQ(device->spoolBuffer.count, 0u);
  EXPECT_EQ(device->rasterBlock.capacity, 3u * 7000 + 15360);
  EXPECT_EQ(device->rasterBlock.count, 0u);
  EXPECT_EQ(device->rasterBlock.cur, device->rasterBlock.base);
  EXPECT_EQ(GlobalSize(device->rowBuffers[0]), 3u * 7000 + 1);
  EXPECT_EQ(GlobalSize(device->rowBuffers[1]), 3u * 7000 + 1);
  EXPECT_EQ(GlobalSize(device->imageRowBuffer), 3u * 7000);
  EXPECT_EQ(GlobalSize(device->rasterBlock.base), 3u * 7000 + 15360);
  EXPECT_TRUE(FreeOutputBuffers(device.get()));
  EXPECT_EQ(device->spoolBuffer.base, nullptr);
  EXPECT_EQ(device->rasterBlock.base, nullptr);
  EXPECT_EQ(device->rowBuffers[0], nullptr);
  EXPECT_EQ(device->imageRowBuffer, nullptr);
}

}  // namespace
