// The renderer's model table: filled from the caches the printer-interface library wrote, never
// from the description files, and the renderer's own paper, offset and tone-table queries.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "kernel/memory.h"
#include "model/model_queries.h"
#include "renderer_machine.h"

namespace {

using renderer_test::RendererMachine;
using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;
using testing_support::TestMachine;

class RenderModel : public RendererMachine {
 protected:
  // The description files of the models themselves (KELV.DAT stays: it names the caches).
  void RemoveDescriptionFiles() {
    for (const char* file : {"KV5400.DAT", "KV5400C.DAT", "KV2200.DAT", "KV2200C.DAT", "KVPAPER.DAT", "KVPRESET.DAT"}) {
      std::filesystem::remove(std::filesystem::path(driverFolder_) / file);
    }
  }
};

TEST_F(RenderModel, RecordsAndCommonTablesComeFromTheCachesAlone) {
  RemoveDescriptionFiles();
  EXPECT_EQ(LoadRenderModelData(kSampleColourModel), 0);
  EXPECT_TRUE(IsRenderCommonDataLoaded());
  EXPECT_EQ(GetRenderModelCount(), 1);
  const ModelInfo* info = QueryModelInfo(kSampleColourModel);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->ModelName), kSampleColourModel);
  EXPECT_EQ(info->InfoType & 1, 0);
  EXPECT_EQ(memcmp(AllPaperTable, writtenPaperRows_, sizeof(AllPaperTable)), 0);
  EXPECT_EQ(memcmp(ToneTables, writtenToneTables_, sizeof(ToneTables)), 0);

  // The second model is appended; the first record does not move.
  EXPECT_EQ(LoadRenderModelData(kSampleSmallModel), 0);
  EXPECT_EQ(GetRenderModelCount(), 2);
  EXPECT_EQ(QueryModelInfo(kSampleColourModel), info);
  ASSERT_NE(QueryModelInfo(kSampleSmallModel), nullptr);

  // Names are found whatever the case of a-z; unknown and NULL names find nothing.
  EXPECT_EQ(QueryModelInfo(u"kelv colour 5400 pcl"), info);
  EXPECT_EQ(QueryModelInfo(u"KELV Colour 9999 PCL"), nullptr);
  EXPECT_EQ(QueryModelInfo(nullptr), nullptr);
  // The shared capability queries answer from the renderer's table.
  EXPECT_EQ(GetModelInfo(kSampleColourModel), info);
}

// The caches were written from files whose stamps the renderer can no longer read (they are
// gone): the records are taken all the same and keep the caches' stamps.
TEST_F(RenderModel, CachesWithOtherStampsAreStillLoaded) {
  RemoveDescriptionFiles();
  LoadRenderModelData(kSampleColourModel);
  const ModelRecord* record = FindRenderModelRecord(kSampleColourModel);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->valid, 1u);
  EXPECT_NE(record->stampDefaultFile, 0);  // the sample's Ver, as the cache holds it
  // Each load reads the cache again while the stamps differ: a cache rewritten meanwhile is seen.
  const std::string cache = CachePath("KV5400.cah");
  std::string bytes = TestMachine::ReadFile(cache);
  ASSERT_EQ(bytes.size(), 18396u);
  const size_t wppm = 4 + offsetof(ModelRecord, Info) + offsetof(ModelInfo, wPPM);
  bytes[wppm] = 77;
  bytes[wppm + 1] = 0;
  ASSERT_TRUE(TestMachine::WriteFile(cache, bytes));
  LoadRenderModelData(kSampleColourModel);
  EXPECT_EQ(record->Info.wPPM, 77);
  EXPECT_EQ(GetRenderModelCount(), 1);
}

struct BadCache {
  const char* name;
  size_t size;        // bytes kept of the good cache (0: unchanged)
  size_t offset;      // a byte to change, or npos
  char value;
};

// An unusable model cache leaves the model without a record; loading it again does not grow the
// table, and the common data still load.
TEST_F(RenderModel, UnusableModelCachesLeaveTheModelUnknown) {
  const std::string cache = CachePath("KV2200.cah");
  const std::string good = TestMachine::ReadFile(cache);
  ASSERT_EQ(good.size(), 18396u);
  const size_t nameEnd = 4 + offsetof(ModelRecord, Info) + offsetof(ModelInfo, ModelName);
  const BadCache cases[] = {
      {"one byte short", 18395, std::string::npos, 0},
      {"wrong size word", 0, 0, 0x7F},
      // A model name that does not end inside its field.
      {"unterminated name", 0, std::string::npos - 1, 0},
  };
  for (const BadCache& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    if (c.size != 0) bytes.resize(c.size);
    if (c.offset == std::string::npos - 1) {
      for (size_t i = 0; i < MODEL_NAME_CCH; ++i) {
        bytes[nameEnd + 2 * i] = 'A';
        bytes[nameEnd + 2 * i + 1] = 0;
      }
    } else if (c.offset != std::string::npos) {
      bytes[c.offset] = c.value;
    }
    ASSERT_TRUE(TestMachine::WriteFile(cache, bytes));
    for (int i = 0; i < 3; ++i) LoadRenderModelData(kSampleSmallModel);
    EXPECT_EQ(QueryModelInfo(kSampleSmallModel), nullptr);
    EXPECT_EQ(GetRenderModelCount(), 1);
    EXPECT_TRUE(IsRenderCommonDataLoaded());
  }
  // The good cache again: the same record is filled.
  ASSERT_TRUE(TestMachine::WriteFile(cache, good));
  LoadRenderModelData(kSampleSmallModel);
  EXPECT_NE(QueryModelInfo(kSampleSmallModel), nullptr);
  EXPECT_EQ(GetRenderModelCount(), 1);
}

// Models whose DefaultFile has the same name share the cache's name: a record written for another
// model is not taken for this one.
TEST_F(RenderModel, ARecordOfAnotherModelIsNotTaken) {
  ASSERT_TRUE(TestMachine::WriteFile(CachePath("KV2200.cah"), TestMachine::ReadFile(CachePath("KV5400.cah"))));
  LoadRenderModelData(kSampleSmallModel);
  EXPECT_EQ(QueryModelInfo(kSampleSmallModel), nullptr);
  EXPECT_EQ(QueryModelInfo(kSampleColourModel), nullptr);  // not loaded under the wrong name either
}

TEST_F(RenderModel, AnUnusableCommonCacheLeavesTheTablesEmpty) {
  const std::string cache = CachePath("KVTONE.cah");
  std::string bytes = TestMachine::ReadFile(cache);
  ASSERT_EQ(bytes.size(), 13332u);
  bytes.resize(13331);
  ASSERT_TRUE(TestMachine::WriteFile(cache, bytes));
  LoadRenderModelData(kSampleColourModel);
  EXPECT_FALSE(IsRenderCommonDataLoaded());
  EXPECT_EQ(AllPaperTable[0].paperId, 0);
  // The model itself still loads, but without paper rows its papers are unknown.
  const ModelInfo* info = QueryModelInfo(kSampleColourModel);
  ASSERT_NE(info, nullptr);
  AllPaperEntry metrics;
  PrintableSizeMm size;
  EXPECT_EQ(GetPaperMetrics(kSampleColourModel, info, 9, &metrics, &size), 0);
}

struct ToneCase {
  int dpi;
  WORD selector;
  bool line;
  int slot;
};

TEST_F(RenderModel, ToneTablesBySlot) {
  LoadRenderModelData(kSampleColourModel);
  const ModelInfo* info = QueryModelInfo(kSampleColourModel);
  ASSERT_NE(info, nullptr);
  const ToneCase cases[] = {
      {600, 0x0000, false, 7},  {1200, 0xFF00, false, 14}, {300, 0x0003, true, 3},  {300, 0xFD00, false, 0},
      {600, 0xFD03, true, 7},   {1200, 0xFE00, false, 11}, {300, 0xFE01, false, 3}, {600, 0xFF03, true, 13},
      {600, 0x0201, false, 4},  {1200, 0x0100, false, 2},
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, selector 0x" << std::hex << c.selector);
    const BYTE number = c.line ? info->LineToneTable[c.slot] : info->MeshToneTable[c.slot];
    ASSERT_GE(number, 1);
    ASSERT_LE(number, 3);
    EXPECT_EQ(GetToneTable(kSampleColourModel, c.dpi, c.selector), &ToneTables[number - 1]);
  }
  // The sample's photo screens: 8 x 8 up to 600 dpi, 12 x 12 at 1200 dpi.
  EXPECT_EQ(GetToneTable(kSampleColourModel, 600, 0)->cellWidth, 8);
  EXPECT_EQ(GetToneTable(kSampleColourModel, 1200, 0)->cellWidth, 12);
  // A screen group past the model's slots has no table (it would be read past the slots).
  EXPECT_EQ(GetToneTable(kSampleColourModel, 600, 0x4000), nullptr);
  EXPECT_EQ(GetToneTable(u"KELV Colour 9999 PCL", 600, 0), nullptr);
}

TEST_F(RenderModel, PaperMetrics) {
  LoadRenderModelData(kSampleColourModel);
  const ModelInfo* info = QueryModelInfo(kSampleColourModel);
  ASSERT_NE(info, nullptr);
  AllPaperEntry metrics;
  PrintableSizeMm size;

  // A4 as its row holds it; the size for GDI from the portrait group, 0.01 mm.
  ASSERT_EQ(GetPaperMetrics(kSampleColourModel, info, 9, &metrics, &size), 1);
  EXPECT_EQ(metrics.paperId, 9);
  EXPECT_EQ(metrics.width, 2480);
  EXPECT_EQ(metrics.length, 3507);
  EXPECT_EQ(metrics.portrait.printableWidth, 2380);
  EXPECT_EQ(metrics.portrait.printableLength, 3407);
  EXPECT_EQ(metrics.name[0], 0);
  EXPECT_EQ(size.paperId, 9);
  EXPECT_EQ(size.width, 2380 * 254 / 30);
  EXPECT_EQ(size.height, 3407 * 254 / 30);

  // The custom size as an envelope (264) and as a sheet (263): as large as the free-size limits
  // allow (3874 x 14173), less the row's margins.
  const PaperSizeLimits* limits = GetCustomPaperLimits(info);
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(limits->maxWidthDots, 3874);
  EXPECT_EQ(limits->maxLengthDots, 14173);
  struct {
    SHORT asked;
    SHORT id;
    SHORT typeWord;
  } custom[] = {{264, 264, 7}, {263, 263, 1}, {256, 264, 7}};
  for (const auto& c : custom) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(GetPaperMetrics(kSampleColourModel, info, c.asked, &metrics, &size), 1);
    EXPECT_EQ(metrics.paperId, c.id);
    EXPECT_EQ(metrics.typeWord, c.typeWord);
    EXPECT_EQ(metrics.width, 3874);
    EXPECT_EQ(metrics.length, 14173);
    EXPECT_EQ(metrics.portrait.printableWidth, 3874 - 2 * metrics.portrait.marginX);
    EXPECT_EQ(metrics.portrait.printableLength, 14173 - 2 * metrics.portrait.marginY);
    EXPECT_EQ(memcmp(&metrics.landscape, &metrics.portrait, sizeof(PaperGroup)), 0);
    // The size for GDI is the stored row's.
    EXPECT_EQ(size.paperId, 256);
  }
  // A paper the model does not list.
  EXPECT_EQ(GetPaperMetrics(kSampleColourModel, info, 999, &metrics, &size), 0);
}

TEST_F(RenderModel, PaperOffsetsAgainstTheRowBases) {
  LoadRenderModelData(kSampleColourModel);
  struct {
    int orientation;
    SHORT paperId;
    LONG x;
    LONG y;
  } cases[] = {
      {1, 9, 0, 0},      // A4: margins 50, 50 on a base of 50, 50
      {2, 9, 0, 0},
      {1, 30, 0, 0},     // C4 of its second row: margins 128, 50 on its own base
      {1, 278, 0, 0},    // long paper: margins 37, 0 on a base of 37, 0
      {2, 278, -37, 37}, // turned, its margins are 0, 37
      {1, 999, 0, 0},    // no row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paperId << " orientation " << c.orientation);
    const ULONGLONG offsets = GetPaperOffsets(kSampleColourModel, c.orientation, c.paperId);
    EXPECT_EQ(PaperOffsetX(offsets), c.x);
    EXPECT_EQ(PaperOffsetY(offsets), c.y);
  }
}

TEST_F(RenderModel, RowsAndSourcesWithoutUserPaperLists) {
  LoadRenderModelData(kSampleColourModel);
  const ModelInfo* info = QueryModelInfo(kSampleColourModel);
  ASSERT_NE(info, nullptr);
  // The renderer knows no user papers: every other id is "not listed".
  EXPECT_EQ(FindRenderPaperIndex(info, 0), -1);
  EXPECT_EQ(FindRenderPaperIndex(info, 400), -2);
  EXPECT_EQ(FindRenderPaperIndex(info, 620), -2);
  const SHORT a4 = FindRenderPaperIndex(info, 9);
  ASSERT_GE(a4, 0);
  EXPECT_EQ(AllPaperTable[info->PaperList[a4]].paperId, 9);
  EXPECT_EQ(IsRenderLongPaper(info, 278), 1);
  EXPECT_EQ(IsRenderLongPaper(info, 620), 0);
  EXPECT_EQ(IsRenderLongPaper(info, 9), 0);
  // The default source: row SourceOrder of the model's sources.
  EXPECT_EQ(GetDefaultSourceValue(info), PaperSourceTable[info->SourceList[info->SourceOrder]].sourceValue);
  EXPECT_EQ(GetRenderSourceValue(info, 1), PaperSourceTable[info->SourceList[1]].sourceValue);
}

TEST_F(RenderModel, FreeingTheTableReleasesEverything) {
  platform::MemoryMark mark = platform::TakeMemoryMark();
  LoadRenderModelData(kSampleColourModel);
  LoadRenderModelData(kSampleSmallModel);
  EXPECT_FALSE(platform::BlocksAllocatedSince(mark).empty());
  FreeRenderModelTable();
  EXPECT_TRUE(platform::BlocksAllocatedSince(mark).empty());
  EXPECT_EQ(GetRenderModelCount(), 0);
  EXPECT_EQ(QueryModelInfo(kSampleColourModel), nullptr);
  // The next load reads the caches again.
  LoadRenderModelData(kSampleColourModel);
  EXPECT_NE(QueryModelInfo(kSampleColourModel), nullptr);
}

}  // namespace
