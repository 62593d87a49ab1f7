// Raster row compression: the byte forms of PackBits and delta rows, the choice between the
// methods and duplicate rows, the block flush with its seed reset, and round trips through the
// test decoder of the printer's row formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "output/command_encoders.h"
#include "output/raster_block.h"
#include "output/spool_buffer.h"
#include "raster/row_compression.h"
#include "render_device_fixture.h"
#include "support/pcl_stream.h"
#include "support/raster_rows.h"

namespace {

using gdium_test::TestDevice;
using Bytes = std::vector<BYTE>;
using testing_support::AdaptiveRowDecoder;
using testing_support::DecodeRasterStream;
using testing_support::RasterRow;

Bytes Repeat(BYTE value, size_t n) { return Bytes(n, value); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes Counting(BYTE from, BYTE to) {
  Bytes b;
  for (int v = from; v <= to; ++v) b.push_back(static_cast<BYTE>(v));
  return b;
}

// ---- The rules as they read, one byte (or pixel) at a time: the model the encoders must match.

bool ReferencePackBits(const Bytes& row, size_t unit, Bytes* out) {
  out->clear();
  const size_t units = row.size() / unit;
  if (units == 0) return false;
  auto same = [&](size_t a, size_t b) { return std::equal(&row[a * unit], &row[a * unit] + unit, &row[b * unit]); };
  auto put = [&](size_t u) { out->insert(out->end(), &row[u * unit], &row[u * unit] + unit); };
  size_t literal = 0, control = 0, run = 1, current = 0;
  auto closeLiteral = [&] {
    if (literal != 0) (*out)[control] = static_cast<BYTE>(literal - 1);
    literal = 0;
  };
  auto join = [&](size_t count) {
    for (size_t k = 0; k < count; ++k) {
      if (literal == 0) {
        control = out->size();
        out->push_back(0);
      }
      put(current);
      ++literal;
    }
  };
  auto repeat = [&](size_t count) {
    out->push_back(static_cast<BYTE>(1 - static_cast<int>(count)));
    put(current);
  };
  for (size_t i = 1; i < units; ++i) {
    if (same(i, current)) {
      ++run;
    } else {
      if (run >= 3 || (run == 2 && literal == 0)) {
        closeLiteral();
        repeat(run);
      } else {
        join(run);
      }
      current = i;
      run = 1;
    }
    if (literal + run > 128) {
      if (literal != 0) {
        closeLiteral();
      } else {
        out->push_back(0x81);
        put(current);
        current = i;
        run = 1;
      }
    }
  }
  if (run >= 2) {
    closeLiteral();
    repeat(run);
  } else {
    join(1);
    closeLiteral();
    out->push_back(0xFF);
    out->push_back(0x00);
  }
  return out->size() < row.size();
}

bool ReferenceDelta(const Bytes& row, const Bytes& seed, Bytes* out) {
  out->clear();
  size_t previousEnd = 0, i = 0;
  const size_t n = row.size();
  while (i < n) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    size_t group = 0;
    while (i + group < n && group < 8 && row[i + group] != seed[i + group]) ++group;
    const size_t offset = i - previousEnd;
    if (i + group == n && offset >= 1024) return false;
    out->push_back(static_cast<BYTE>(((group - 1) << 5) | std::min<size_t>(offset, 31)));
    if (offset >= 31) {
      size_t rest = offset - 31;
      for (; rest >= 255; rest -= 255) out->push_back(255);
      out->push_back(static_cast<BYTE>(rest));
    }
    out->insert(out->end(), row.begin() + i, row.begin() + i + group);
    i += group;
    previousEnd = i;
    if (out->size() >= n - 1) return false;
  }
  return true;
}

// ---- Encoders called directly.

Bytes PackBits(const Bytes& row, bool pixels = false) {
  Bytes out(row.size() + 16, 0xEE);
  const DWORD n = pixels ? PackBitsEncodePixels(static_cast<DWORD>(row.size()), row.data(), out.data())
                         : PackBitsEncodeRow(static_cast<DWORD>(row.size()), row.data(), out.data());
  if (n == kRowEncodeFailed) return {0xDE, 0xAD};
  // The encoder stays inside length - 1 bytes of its output.
  for (size_t k = row.size() > 0 ? row.size() - 1 : 0; k < out.size(); ++k) EXPECT_EQ(out[k], 0xEE);
  out.resize(n);
  return out;
}

Bytes Delta(const Bytes& row, const Bytes& seed) {
  Bytes out(row.size() + 16, 0xEE);
  const DWORD n = DeltaRowEncode(static_cast<DWORD>(row.size()), row.data(), seed.data(), out.data());
  if (n == kRowEncodeFailed) return {0xDE, 0xAD};
  for (size_t k = row.size() > 0 ? row.size() - 1 : 0; k < out.size(); ++k) EXPECT_EQ(out[k], 0xEE);
  out.resize(n);
  return out;
}

const Bytes kFailed = {0xDE, 0xAD};

TEST(RowCompression, PackBitsBytes) {
  const struct {
    const char* what;
    Bytes row;
    Bytes encoded;
  } cases[] = {
      {"20 zeros", Repeat(0, 20), {0xED, 0x00}},
      {"1..10 then ten zeros", Cat({Counting(1, 10), Repeat(0, 10)}), Cat({{0x09}, Counting(1, 10), {0xF7, 0x00}})},
      {"ten zeros then 5", Cat({Repeat(0, 10), {5}}), {0xF7, 0x00, 0x00, 0x05, 0xFF, 0x00}},
      {"pair at the start", Cat({{7, 7}, Counting(1, 6), Repeat(9, 8)}),
       Cat({{0xFF, 7, 0x05}, Counting(1, 6), {0xF9, 9}})},
      {"pair inside a literal", Cat({{1, 2, 3, 3, 4, 5}, Repeat(0, 12)}), {0x05, 1, 2, 3, 3, 4, 5, 0xF5, 0}},
      {"200 zeros", Repeat(0, 200), {0x81, 0x00, 0xB9, 0x00}},
      {"129 zeros", Repeat(0, 129), {0x81, 0x00, 0x00, 0x00, 0xFF, 0x00}},
      {"one byte", {5}, kFailed},
      {"no runs", Counting(1, 40), kFailed},
      {"pair at the end closes the literal", Cat({Repeat(0, 9), {1, 2, 3, 3}}), {0xF8, 0, 0x01, 1, 2, 0xFF, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(PackBits(c.row), c.encoded) << c.what;

  // A literal holds at most 128 bytes; 129 literal bytes and a run split 128 + 1.
  Bytes lits;
  for (int k = 0; k < 129; ++k) lits.push_back(static_cast<BYTE>(k * 2 + 1));
  const Bytes row = Cat({lits, Repeat(0, 20)});
  const Bytes expected = Cat({{0x7F}, Bytes(lits.begin(), lits.begin() + 128), {0x00, lits[128]}, {0xED, 0x00}});
  EXPECT_EQ(PackBits(row), expected);
}

TEST(RowCompression, PackBitsPixels) {
  const Bytes red = {0xFF, 0, 0}, blue = {0, 0, 0xFF};
  Bytes fiveRed;
  for (int k = 0; k < 5; ++k) fiveRed = Cat({fiveRed, red});
  EXPECT_EQ(PackBits(fiveRed, true), Cat({{0xFC}, red}));
  Bytes row = Cat({fiveRed, blue});
  EXPECT_EQ(PackBits(row, true), Cat({{0xFC}, red, {0x00}, blue, {0xFF, 0x00}}));
  // A row that is not whole pixels, and a single pixel, cannot use the pixel form.
  EXPECT_EQ(PackBits(Cat({fiveRed, {1}}), true), kFailed);
  EXPECT_EQ(PackBits(red, true), kFailed);
}

TEST(RowCompression, DeltaRowBytes) {
  Bytes seed(600, 0);
  Bytes row = seed;
  row[500] = 0x42;
  EXPECT_EQ(Delta(row, seed), (Bytes{0x1F, 0xFF, 0xD6, 0x42})) << "offset 500 = 31 + 255 + 214";
  row = seed;
  row[31] = 1;
  EXPECT_EQ(Delta(row, seed), (Bytes{0x1F, 0x00, 0x01})) << "an offset of exactly 31 carries a 0";
  row = seed;
  for (int k = 3; k < 13; ++k) row[k] = static_cast<BYTE>(k);
  row[20] = 9;
  EXPECT_EQ(Delta(row, seed), Cat({{0xE3}, Counting(3, 10), {0x20, 11, 12}, {0x07, 9}}))
      << "groups of 8 at most; offsets count from the end of the previous group";
  EXPECT_EQ(Delta(seed, seed), Bytes()) << "an unchanged row is empty";

  // The result must be at least 2 bytes shorter than the row.
  const Bytes zeros = {0, 0, 0, 0};
  EXPECT_EQ(Delta({1, 0, 0, 0}, zeros), (Bytes{0x00, 0x01}));
  EXPECT_EQ(Delta({1, 1, 0, 0}, zeros), kFailed);
  EXPECT_EQ(Delta({1}, {0}), kFailed);
}

// A group that ends the row must start less than 1024 bytes behind the previous group (or the
// row start); groups followed by an unchanged byte have no such limit.
TEST(RowCompression, DeltaLastGroupOffsetLimit) {
  const struct {
    size_t length;
    std::vector<size_t> changed;
    bool ok;
  } cases[] = {
      {1024, {1023}, true},         {1025, {1024}, false},       {1100, {1099}, false},
      {1100, {1030, 1099}, true},   {1100, {1050}, true},        {3000, {2000, 2999}, true},
      {3000, {1500, 2998, 2999}, false},
  };
  for (const auto& c : cases) {
    Bytes seed(c.length, 0);
    Bytes row = seed;
    for (size_t at : c.changed) row[at] = 1;
    EXPECT_EQ(Delta(row, seed) != kFailed, c.ok) << c.length << " last change " << c.changed.back();
  }
}

// Random rows of many lengths and shapes: the encoders give what the byte-by-byte rules give.
TEST(RowCompression, EncodersFollowTheByteRules) {
  std::mt19937 random(13);
  auto row = [&](size_t n, int shape) {
    Bytes r(n);
    BYTE v = 0;
    for (size_t k = 0; k < n; ++k) {
      switch (shape) {
        case 0: r[k] = static_cast<BYTE>(random()); break;                       // noise
        case 1: if (random() % 7 == 0) v = random() % 3; r[k] = v; break;        // short runs
        case 2: if (random() % 90 == 0) v = random() % 256; r[k] = v; break;     // long runs
        default: r[k] = random() % 2 == 0 ? 0 : static_cast<BYTE>(random() % 4); break;  // pairs
      }
    }
    return r;
  };
  std::vector<size_t> lengths;
  for (size_t n = 1; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {620u, 1023u, 1024u, 1025u, 1240u, 4099u, 14880u}) lengths.push_back(n);
  for (size_t n : lengths) {
    for (int shape = 0; shape < 4; ++shape) {
      const Bytes r = row(n, shape);
      Bytes expected;
      EXPECT_EQ(PackBits(r), ReferencePackBits(r, 1, &expected) ? expected : kFailed) << n << " shape " << shape;
      if (n % 3 == 0) {
        EXPECT_EQ(PackBits(r, true), ReferencePackBits(r, 3, &expected) ? expected : kFailed) << n << " pixels";
      }
      // Seeds: the row with a few changes, a shifted copy, another random row.
      Bytes near = r;
      for (int k = 0; k < 1 + static_cast<int>(n / 50); ++k) near[random() % n] ^= static_cast<BYTE>(1 + random() % 255);
      for (const Bytes& seed : {near, row(n, shape), Bytes(n, 0)}) {
        EXPECT_EQ(Delta(r, seed), ReferenceDelta(r, seed, &expected) ? expected : kFailed) << n << " delta";
      }
    }
  }
}


// Rows whose encoding ends right at the output's limit: pairs (which PackBits cannot shorten), a
// few triples (one byte saved each) and literal stretches (one control byte each), so that the
// result lands just under, at or just over length - 1. The helpers check that nothing is written
// past length - 1 bytes, also when the encoder gives up in its last step.
TEST(RowCompression, RowsEndingAtTheOutputLimit) {
  std::mt19937 random(29);
  for (int round = 0; round < 4000; ++round) {
    const size_t n = 16 + random() % 400;
    Bytes r;
    BYTE v = 0;
    const int triples = 1 + round % 4;  // of 16 stretches; 3 literal stretches, the rest pairs
    while (r.size() < n) {
      v = static_cast<BYTE>(v + 1 + random() % 200);
      const int kind = random() % 16;
      const bool literal = kind >= 13;
      const int count = literal ? 1 + random() % 20 : kind < triples ? 3 : 2;
      for (int k = 0; k < count && r.size() < n; ++k) r.push_back(literal ? static_cast<BYTE>(v + k * 7) : v);
    }
    Bytes expected;
    ASSERT_EQ(PackBits(r), ReferencePackBits(r, 1, &expected) ? expected : kFailed) << n << " round " << round;
    if (n % 3 == 0) {
      ASSERT_EQ(PackBits(r, true), ReferencePackBits(r, 3, &expected) ? expected : kFailed) << n << " pixels";
    }
  }
}

// ---- The adaptive row encoder on a device.

// A device with the work row and row buffers of rows of rowBytes bytes and a raster block of
// `capacity` bytes (0: the vector-mode block for such rows, rowBytes + 15360).
class RowDevice {
 public:
  explicit RowDevice(DWORD rowBytes, DWORD capacity = 0, WORD detailFlags = 0) {
    device_->imageRowBytes = rowBytes;
    device_->devmode.Private.DetailFlags = detailFlags;
    EXPECT_TRUE(AllocVectorBuffers(device_.get()));
    if (capacity != 0) {
      EXPECT_TRUE(AllocRasterBlock(device_.get(), capacity));
    }
  }
  RenderDevice* get() { return device_.get(); }
  RenderDevice* operator->() { return device_.get(); }
  std::string Held() {
    const RasterBlock& b = device_->rasterBlock;
    return std::string(reinterpret_cast<const char*>(b.base), b.count);
  }
  BOOL Encode(const Bytes& row, Bytes& seed, LONG bitsPerPixel = 1) {
    return EncodeAdaptiveRow(row.data(), static_cast<DWORD>(row.size()), seed.data(), device_.get(), TRUE,
                             bitsPerPixel);
  }
  // Everything written, with the pending repeats and the block sent as a last transfer.
  std::string Finish() {
    FlushDuplicateRows(device_.get());
    FlushRasterBlock(device_.get());
    return device_.Output();
  }

 private:
  TestDevice device_;
};

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
std::string Record(BYTE method, const Bytes& data) {
  return Str(Cat({{method, static_cast<BYTE>(data.size() >> 8), static_cast<BYTE>(data.size() & 0xFF)}, data}));
}
std::string Repeats(int n) { return Str({kRowMethodDuplicate, static_cast<BYTE>(n >> 8), static_cast<BYTE>(n & 0xFF)}); }

// The shortest method wins: unencoded when neither PackBits nor delta is shorter than the row,
// PackBits on a tie with delta.
TEST(RowCompression, AdaptiveChoice) {
  const Bytes ramp = Counting(1, 24);
  Bytes oneChanged = Repeat(0, 24);
  oneChanged[5] = 9;
  Bytes farChanged(1200, 0);
  farChanged.back() = 7;  // only the last byte, 1199 behind the row start: no delta
  Bytes tieRow = Cat({{1, 2, 3, 4, 5, 6, 7, 8}, Repeat(0, 8)});  // PackBits 9 + 2 = 11, delta vs 0: 9
  Bytes tieSeed = Repeat(0, 16);
  Bytes tie2 = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2};               // PackBits 4, delta vs seed 4
  Bytes tie2Seed = {1, 1, 0, 1, 1, 1, 1, 1, 2, 0, 2, 2};
  // 1199 zeros: nine 128-fold repeats and one of 47; the last byte as a literal with its trailer.
  Bytes farPackBits;
  for (int k = 0; k < 9; ++k) farPackBits = Cat({farPackBits, {0x81, 0}});
  farPackBits = Cat({farPackBits, {0xD2, 0, 0x00, 7, 0xFF, 0x00}});
  const struct {
    const char* what;
    Bytes row, seed;
    std::string record;
  } cases[] = {
      {"a ramp: nothing is shorter", ramp, Repeat(0, 24), Record(kRowMethodUnencoded, ramp)},
      {"one changed byte: delta", oneChanged, Repeat(0, 24), Record(kRowMethodDeltaRow, {0x05, 9})},
      {"a long run: PackBits", Repeat(3, 24), Repeat(0, 24), Record(kRowMethodPackBits, {0xE9, 3})},
      {"one byte that changed: unencoded", {4}, {0}, Record(kRowMethodUnencoded, {4})},
      {"last byte 1199 behind: PackBits", farChanged, Repeat(0, 1200), Record(kRowMethodPackBits, farPackBits)},
      {"delta shorter than PackBits", tieRow, tieSeed, Record(kRowMethodDeltaRow, Cat({{0xE0}, Counting(1, 8)}))},
      {"a tie goes to PackBits", tie2, tie2Seed, Record(kRowMethodPackBits, {0xF9, 1, 0xFD, 2})},
  };
  for (const auto& c : cases) {
    RowDevice d(static_cast<DWORD>(c.row.size()), kRasterBlockRasterSize);
    Bytes seed = c.seed;
    ASSERT_TRUE(d.Encode(c.row, seed)) << c.what;
    EXPECT_EQ(testing_support::ShowBytes(d.Held()), testing_support::ShowBytes(c.record)) << c.what;
    EXPECT_EQ(d->rasterBlock.cur, d->rasterBlock.base + d->rasterBlock.count);
  }
}

// Rows equal to their seed add nothing; the next differing row first writes their count.
TEST(RowCompression, DuplicateRows) {
  RowDevice d(8, kRasterBlockRasterSize);
  Bytes seed(8, 0);
  const Bytes row = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(d.Encode(row, seed));
  EXPECT_EQ(d.Held(), "");
  EXPECT_EQ(d->pendingDuplicateRows, 3u);
  const Bytes next = {0, 0, 0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(d.Encode(next, seed));
  EXPECT_EQ(d.Held(), Repeats(3) + Record(kRowMethodDeltaRow, {0x03, 1}));
  EXPECT_EQ(d->pendingDuplicateRows, 0u);
}

// A block holding more than 15360 bytes is sent as one transfer before the next row, which is then
// taken against a cleared seed (the printer starts the new transfer from zeros).
TEST(RowCompression, FullBlockIsSentAndTheSeedCleared) {
  constexpr DWORD kRow = 1000;
  RowDevice d(kRow, kRasterBlockRasterSize);
  std::mt19937 random(5);
  Bytes seed(kRow, 0);
  Bytes noise(kRow);
  int rows = 0;
  while (d->rasterBlock.count <= kRasterBlockRowLimit) {
    for (BYTE& b : noise) b = static_cast<BYTE>(random());
    ASSERT_TRUE(d.Encode(noise, seed));
    ++rows;
  }
  EXPECT_EQ(rows, 16);
  const std::string held = d.Held();
  seed = noise;
  Bytes next = noise;
  next[0] ^= 1;  // one byte from the seed, but the seed goes with the block
  ASSERT_TRUE(d.Encode(next, seed));
  EXPECT_EQ(seed, Bytes(kRow, 0));
  EXPECT_EQ(d.Finish(), "\x1B*b" + std::to_string(held.size()) + "W" + held + "\x1B*b1003W" +
                            Record(kRowMethodUnencoded, next));
}

// A row whose record, with room for one duplicate record behind it, would not fit behind what
// the block holds sends the block first; nothing is ever written past the block.
TEST(RowCompression, BlockNeverOverflows) {
  RowDevice d(20, 50);
  Bytes seed(20, 0);
  const Bytes r1 = Counting(1, 20), r2 = Counting(31, 50), r3 = Counting(61, 80);
  ASSERT_TRUE(d.Encode(r1, seed));
  seed = r1;
  ASSERT_TRUE(d.Encode(r2, seed));
  seed = r2;
  EXPECT_EQ(d->rasterBlock.count, 46u);
  ASSERT_TRUE(d.Encode(r2, seed));  // a repeat: its record fits in the 4 bytes left
  ASSERT_TRUE(d.Encode(r3, seed));
  EXPECT_EQ(seed, Bytes(20, 0)) << "r3 went into a new transfer";
  EXPECT_LE(d->rasterBlock.count, d->rasterBlock.capacity);
  std::string error;
  const auto rows = DecodeRasterStream("\x1B*b5M" + d.Finish(), 20, 1, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(rows, (std::vector<RasterRow>{r1, r2, r2, r3}));
}

// More repeats than one record holds, when the block has room for one record only: the repeated
// row opens the next transfer again, followed by the rest of its repeats.
TEST(RowCompression, RepeatsBeyondOneRecord) {
  RowDevice d(20, 50);
  Bytes seed(20, 0);
  const Bytes r1 = Counting(1, 20), r2 = Counting(31, 50), r3 = Counting(61, 80);
  ASSERT_TRUE(d.Encode(r1, seed));
  seed = r1;
  ASSERT_TRUE(d.Encode(r2, seed));
  seed = r2;
  constexpr int kRepeats = 70000;
  for (int k = 0; k < kRepeats; ++k) ASSERT_TRUE(d.Encode(r2, seed));
  ASSERT_TRUE(d.Encode(r3, seed));
  EXPECT_LE(d->rasterBlock.count, d->rasterBlock.capacity);
  std::string error;
  const auto rows = DecodeRasterStream("\x1B*b5M" + d.Finish(), 20, 1, &error);
  ASSERT_EQ(error, "");
  std::vector<RasterRow> expected = {r1, r2};
  expected.insert(expected.end(), kRepeats, r2);
  expected.push_back(r3);
  EXPECT_EQ(rows, expected);
}

// Rows the record count cannot carry, and missing parts, are refused with nothing appended.
TEST(RowCompression, RowsThatCannotBeCarried) {
  RowDevice d(70000);
  std::mt19937 random(3);
  Bytes noise(70000), seed(70000, 0);
  for (BYTE& b : noise) b = static_cast<BYTE>(random());
  EXPECT_FALSE(d.Encode(noise, seed));
  EXPECT_EQ(d->rasterBlock.count, 0u);
  Bytes zeros(70000, 0);
  EXPECT_TRUE(d.Encode(zeros, seed)) << "a long row that repeats its seed is only counted";
  EXPECT_FALSE(EncodeAdaptiveRow(nullptr, 4, seed.data(), d.get(), TRUE, 1));
  EXPECT_FALSE(EncodeAdaptiveRow(noise.data(), 4, nullptr, d.get(), TRUE, 1));
  EXPECT_FALSE(EncodeAdaptiveRow(noise.data(), 4, seed.data(), nullptr, TRUE, 1));
}

// ---- Round trips: rows of many lengths and kinds, encoded as the band pipeline and the image
// writer do, come back from the decoder unchanged.

struct RowSource {
  std::mt19937 random;
  explicit RowSource(unsigned s) : random(s) {}
  // The next row after `previous`: a repeat, a few changes, runs, or noise.
  Bytes Next(const Bytes& previous) {
    Bytes r = previous;
    const size_t n = r.size();
    switch (random() % 6) {
      case 0: break;  // a repeat
      case 1:
        for (size_t k = 0, m = 1 + random() % 6; k < m; ++k) r[random() % n] = static_cast<BYTE>(random());
        break;
      case 2: {
        BYTE v = 0;
        for (size_t k = 0; k < n; ++k) {
          if (random() % 40 == 0) v = static_cast<BYTE>(random() % 3 == 0 ? random() : 0);
          r[k] = v;
        }
        break;
      }
      case 3:
        for (BYTE& b : r) b = static_cast<BYTE>(random());
        break;
      case 4:
        std::fill(r.begin(), r.end(), 0);
        break;
      default:
        if (n > 1) std::fill(r.begin() + random() % n, r.end(), static_cast<BYTE>(random()));
        break;
    }
    return r;
  }
};

TEST(RowCompression, RoundTripsOfOnePlane) {
  for (DWORD length : {1u, 2u, 3u, 7u, 8u, 9u, 17u, 64u, 255u, 620u, 1030u, 1240u, 4960u, 14880u}) {
    for (const auto& [capacity, pixels] : {std::pair{kRasterBlockRasterSize, false}, {0u, false}, {0u, true}}) {
      RowDevice d(length, capacity, pixels ? kDetailPixelRunLength : 0);
      RowSource source(length * 7 + capacity);
      std::vector<RasterRow> sent;
      Bytes previous(length, 0);
      const int rowCount = length > 4000 ? 40 : 300;
      for (int r = 0; r < rowCount; ++r) {
        const Bytes row = source.Next(previous);
        // The row buffers of the device, used alternately: the previous row is the seed.
        BYTE* current = d->rowBuffers[r % 2];
        BYTE* seed = d->rowBuffers[(r + 1) % 2];
        std::copy(row.begin(), row.end(), current);
        ASSERT_TRUE(EncodeAdaptiveRow(current, length, seed, d.get(), TRUE, 24));
        EXPECT_LE(d->rasterBlock.count, d->rasterBlock.capacity);
        sent.push_back(row);
        previous = row;
      }
      std::string error;
      const std::string prefix = pixels ? "\x1B/b5M" : "\x1B*b5M";
      const auto rows = DecodeRasterStream(prefix + d.Finish(), length, 1, &error);
      ASSERT_EQ(error, "") << "length " << length << " capacity " << capacity << " pixels " << pixels;
      EXPECT_EQ(rows, sent) << "length " << length << " capacity " << capacity << " pixels " << pixels;
    }
  }
}

// Three colour planes per pixel row, in one row buffer as the band pipeline keeps them, each plane
// with the same plane of the previous row as its seed; transfers fall between any two planes.
TEST(RowCompression, RoundTripsOfThreePlanes) {
  for (DWORD plane : {1u, 5u, 77u, 620u, 1240u}) {
    RowDevice d(plane * 3, kRasterBlockRasterSize);
    RowSource source(plane);
    std::vector<RasterRow> sent;
    std::vector<Bytes> previous(3, Bytes(plane, 0));
    for (int r = 0; r < 200; ++r) {
      BYTE* current = d->rowBuffers[r % 2];
      BYTE* seed = d->rowBuffers[(r + 1) % 2];
      for (int p = 0; p < 3; ++p) {
        const Bytes row = source.Next(previous[p]);
        std::copy(row.begin(), row.end(), current + p * plane);
        previous[p] = row;
        sent.push_back(row);
      }
      for (int p = 0; p < 3; ++p) {
        ASSERT_TRUE(EncodeAdaptiveRow(current + p * plane, plane, seed + p * plane, d.get(), p == 2, 24));
      }
    }
    std::string error;
    const auto rows = DecodeRasterStream("\x1B*b5M" + d.Finish(), plane, 3, &error);
    ASSERT_EQ(error, "") << plane;
    EXPECT_EQ(rows, sent) << "plane " << plane;
  }
}

// The decoder itself refuses what a printer could not read as meant.
TEST(RowDecoder, MalformedRecords) {
  const struct {
    const char* what;
    Bytes records;
  } cases[] = {
      {"header cut off", {3, 0}},
      {"record past its transfer", {0, 0, 9, 1, 2}},
      {"delta past the row end", {3, 0, 2, 0x1F, 0x00}},
      {"PackBits past the row with data", {2, 0, 2, 0xF9, 1}},
      {"unused method", {1, 0, 0}},
      {"unencoded row too long", {0, 0, 5, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    AdaptiveRowDecoder decoder(4);
    EXPECT_FALSE(decoder.DecodeTransfer(Str(c.records))) << c.what;
    EXPECT_NE(decoder.error(), "") << c.what;
  }
  AdaptiveRowDecoder decoder(4, 2);
  ASSERT_TRUE(decoder.DecodeTransfer(Str({0, 0, 2, 7, 7, 0, 0, 1, 9, 5, 0, 3, 2, 0, 4, 0xFD, 1, 0xFF, 0})));
  EXPECT_EQ(decoder.rows(), (std::vector<RasterRow>{{7, 7, 0, 0}, {9, 0, 0, 0}, {7, 7, 0, 0}, {9, 0, 0, 0},
                                                     {7, 7, 0, 0}, {1, 1, 1, 1}}));
}

}  // namespace
