// The model table: a model loaded from the description files and from the caches, the version
// stamps that decide between them, caches that are stale, short, damaged or hostile, forced
// rebuilds, the lookups by name and records that stay where they are while the table grows.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "model/model_queries.h"
#include "model/paper_tables.h"
#include "model/model_table_fixture.h"

namespace {

using namespace model_table_fixture;
using sample_models::Narrow;

std::string Bytes(const void* data, size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

void SetWord(std::string& bytes, size_t offset, unsigned value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void SetDword(std::string& bytes, size_t offset, unsigned value) {
  SetWord(bytes, offset, value & 0xFFFF);
  SetWord(bytes, offset + 2, value >> 16);
}

// Fills a text field of cch units with letters and no end.
void FillText(std::string& bytes, size_t offset, int cch) {
  for (int i = 0; i < cch; i++) SetWord(bytes, offset + 2 * i, u'A' + i % 26);
}

void SetText(std::string& bytes, size_t offset, const std::u16string& text) {
  for (size_t i = 0; i <= text.size(); i++)
    SetWord(bytes, offset + 2 * i, i < text.size() ? text[i] : 0);
}

// File offset of a field of the record in the model cache.
constexpr size_t InRecord(size_t recordOffset) {
  return offsetof(ModelCacheFile, record) + recordOffset;
}
constexpr size_t InInfo(size_t infoOffset) {
  return InRecord(offsetof(ModelRecord, Info)) + infoOffset;
}
constexpr size_t InDefaults(size_t offset) {
  return InRecord(offsetof(ModelRecord, Defaults)) + offset;
}

TEST_F(ModelTableTest, FirstLoadBuildsTheRecordAndWritesBothCaches) {
  WORD stamp[6] = {0, 0, 0, 0, 7, 7};
  EXPECT_EQ(LoadModelData(kSampleColourModel, stamp, FALSE), 1);
  EXPECT_EQ(LoadLog::Take(), kColdLoad);
  const WORD expected[6] = {kPaperVer, kPresetVer, kColourVer, kColourCustomVer, 0, 0};
  for (int i = 0; i < 6; i++) EXPECT_EQ(stamp[i], expected[i]) << "stamp word " << i;

  ModelRecord* record = FindModelRecord(kSampleColourModel);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->valid, 1u);
  EXPECT_EQ(record->stampInitDataFile2, kPaperVer);
  EXPECT_EQ(record->stampInitDataFile3, kPresetVer);
  EXPECT_EQ(record->stampDefaultFile, kColourVer);
  EXPECT_EQ(record->stampCustomFile, kColourCustomVer);
  EXPECT_EQ(Narrow(record->Info.ModelName), "KELV Colour 5400 PCL");
  EXPECT_EQ(Narrow(record->Defaults.ModelName), "KELV Colour 5400 PCL");
  // [SUBSTTABLE] of KV5400.DAT has eleven rows; the rest stay empty.
  EXPECT_EQ(record->SubstCapacity, SUBST_TABLE_ROWS);
  EXPECT_EQ(Narrow(record->Subst[0].faceName), "Arial");
  EXPECT_EQ(Narrow(record->Subst[1].faceName), "Times New Roman");
  EXPECT_EQ(Narrow(record->Subst[1].deviceFontName), "Times New");
  EXPECT_EQ(Narrow(record->Subst[10].deviceFontName), "Garamond");
  EXPECT_EQ(record->Subst[10].value, 0);
  EXPECT_EQ(record->Subst[11].faceName[0], 0);
  EXPECT_EQ(record->MediaCount, MEDIA_TYPE_TABLE_ROWS);
  EXPECT_EQ(record->Limits[LIMITS_FREE_SIZE_PORTRAIT].maxLengthDots, 14173);
  EXPECT_GT(AllPaperRowCount, 0);
  EXPECT_NE(AllPaperTable[0].paperId, 0);

  // The common cache: its size, the stamps, the 64 paper rows and the three tone tables.
  std::string common = ReadCache(kCommonCache);
  ASSERT_EQ(common.size(), 13332u);
  EXPECT_EQ(Dword(common, 0), 13332u);
  EXPECT_EQ(Word(common, 4), kPaperVer);
  EXPECT_EQ(Word(common, 6), kPresetVer);
  EXPECT_TRUE(common.substr(8, 11776) == Bytes(AllPaperTable, sizeof(AllPaperTable)));
  EXPECT_TRUE(common.substr(11784, 3 * 516) == Bytes(ToneTables, sizeof(ToneTables)));
  EXPECT_GT(ToneTables[0].cellWidth, 0);

  // The model cache: its size, then the record as it was when written, which was before the new
  // record's valid word was set.
  std::string model = ReadCache(kColourCache);
  ASSERT_EQ(model.size(), 18396u);
  EXPECT_EQ(Dword(model, 0), 18396u);
  EXPECT_EQ(Dword(model, 4), 0u);
  EXPECT_EQ(Word(model, 8), kPaperVer);
  EXPECT_EQ(Word(model, 10), kPresetVer);
  EXPECT_EQ(Word(model, 12), kColourVer);
  EXPECT_EQ(Word(model, 14), kColourCustomVer);
  EXPECT_EQ(Dword(model, 16), 0u);
  EXPECT_TRUE(model.substr(8) == RecordBytes(record).substr(4));

  // Each cache went in under its own name: no temporary file is left behind.
  for (const std::string& name : CacheFolderNames())
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

  // The record is current now: the next call does nothing and the stamp matches.
  EXPECT_EQ(LoadModelData(kSampleColourModel, stamp, FALSE), 0);
  EXPECT_TRUE(LoadLog::Take().empty());
  EXPECT_EQ(FindModelRecord(kSampleColourModel), record);
  EXPECT_EQ(GetModelRecordCount(), 1);
}

// A process that finds matching caches takes everything from them and reads no description data
// but the four [VERSION] stamps: here the description files hold nothing else any more, the
// tone-table library is gone, and the model cache carries a mark that only the cache can give.
TEST_F(ModelTableTest, MatchingCachesAreTakenWithoutReadingTheDescription) {
  ASSERT_EQ(FreshLoad(kSampleColourModel), kColdLoad);
  std::string built = RecordBytes(FindModelRecord(kSampleColourModel));
  std::string paper = Bytes(AllPaperTable, sizeof(AllPaperTable));
  std::string tones = Bytes(ToneTables, sizeof(ToneTables));

  const struct {
    const char* file;
    int ver;
  } kFiles[] = {{"KV5400.DAT", kColourVer},
                {"KV5400C.DAT", kColourCustomVer},
                {"KVPAPER.DAT", kPaperVer},
                {"KVPRESET.DAT", kPresetVer}};
  for (const auto& file : kFiles) {
    ASSERT_TRUE(TestMachine::WriteFile(DriverHost(file.file),
                                       "[VERSION]\r\nVer=" + std::to_string(file.ver) + "\r\n"));
  }
  std::filesystem::remove(DriverHost("KVTONE.DLL"));

  const size_t wpm = InInfo(offsetof(ModelInfo, wPPM));
  std::string cache = ReadCache(kColourCache);
  SetWord(cache, wpm, 77);
  WriteCache(kColourCache, cache);
  SetWord(built, wpm - offsetof(ModelCacheFile, record), 77);

  ZeroMemory(AllPaperTable, sizeof(AllPaperTable));
  ZeroMemory(ToneTables, sizeof(ToneTables));
  EXPECT_EQ(FreshLoad(kSampleColourModel), kCachedLoad);
  ModelRecord* record = FindModelRecord(kSampleColourModel);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Info.wPPM, 77);
  EXPECT_TRUE(RecordBytes(record) == built);
  EXPECT_TRUE(Bytes(AllPaperTable, sizeof(AllPaperTable)) == paper);
  EXPECT_TRUE(Bytes(ToneTables, sizeof(ToneTables)) == tones);
}

struct Damage {
  const char* what;
  std::function<void(std::string&)> apply;
};

// Every cache that is not exactly what this library would write for the current files is
// rebuilt, and the cache written in its place is the good one again.
TEST_F(ModelTableTest, DamagedModelCacheIsRebuiltNeverTrusted) {
  ASSERT_EQ(FreshLoad(kSampleColourModel), kColdLoad);
  const std::string good = ReadCache(kColourCache);
  ASSERT_EQ(good.size(), 18396u);

  const Damage kDamages[] = {
      {"one byte short", [](std::string& s) { s.resize(s.size() - 1); }},
      {"one byte long", [](std::string& s) { s.push_back(0); }},
      {"empty", [](std::string& s) { s.clear(); }},
      {"size word", [](std::string& s) { SetDword(s, 0, 18395); }},
      {"stale InitDataFile2 stamp", [](std::string& s) { SetWord(s, 8, kPaperVer - 1); }},
      {"stale InitDataFile3 stamp", [](std::string& s) { SetWord(s, 10, kPresetVer + 1); }},
      {"stale DefaultFile stamp", [](std::string& s) { SetWord(s, 12, kColourVer - 1); }},
      {"stale CustomFile stamp", [](std::string& s) { SetWord(s, 14, kColourCustomVer - 1); }},
      {"zero word", [](std::string& s) { SetWord(s, 18, 1); }},
      {"paper count",
       [](std::string& s) { SetWord(s, InInfo(offsetof(ModelInfo, PaperCount)), 65); }},
      {"negative inch paper count",
       [](std::string& s) { SetWord(s, InInfo(offsetof(ModelInfo, PaperCountInch)), 0xFFFF); }},
      {"millimetre paper count",
       [](std::string& s) { SetWord(s, InInfo(offsetof(ModelInfo, PaperCountMm)), 0x7FFF); }},
      {"source count",
       [](std::string& s) { SetWord(s, InInfo(offsetof(ModelInfo, SourceCount)), 33); }},
      {"paper type count",
       [](std::string& s) { SetWord(s, InInfo(offsetof(ModelInfo, PaperTypeCount)), 0x8000); }},
      {"media list count",
       [](std::string& s) { SetWord(s, InInfo(offsetof(ModelInfo, MediaCount)), 40); }},
      {"media row count",
       [](std::string& s) { SetWord(s, InRecord(offsetof(ModelRecord, MediaCount)), 33); }},
      {"substitution capacity",
       [](std::string& s) { SetWord(s, InRecord(offsetof(ModelRecord, SubstCapacity)), 1000); }},
      {"face name without end",
       [](std::string& s) { FillText(s, InRecord(offsetof(ModelRecord, Subst)), SUBST_NAME_CCH); }},
      {"device font name without end",
       [](std::string& s) {
         FillText(s,
                  InRecord(offsetof(ModelRecord, Subst) + 31 * sizeof(SubstTableEntry) +
                           offsetof(SubstTableEntry, deviceFontName)),
                  SUBST_NAME_CCH);
       }},
      {"model name without end",
       [](std::string& s) { FillText(s, InInfo(offsetof(ModelInfo, ModelName)), MODEL_NAME_CCH); }},
      {"defaults name without end",
       [](std::string& s) {
         FillText(s, InDefaults(offsetof(ModelDefaults, ModelName)), MODEL_DEFAULTS_NAME_CCH);
       }},
      {"watermark name without end",
       [](std::string& s) {
         FillText(s, InDefaults(offsetof(ModelDefaults, WatermarkName)),
                  MODEL_DEFAULTS_WATERMARK_CCH);
       }},
      {"font name without end",
       [](std::string& s) {
         FillText(s, InDefaults(offsetof(ModelDefaults, UDszFont)), MODEL_DEFAULTS_FONT_CCH);
       }},
      {"password without end",
       [](std::string& s) {
         FillText(s, InDefaults(offsetof(ModelDefaults, UDValCode_Pass)), MODEL_DEFAULTS_PASS_CCH);
       }},
      {"favourite source count",
       [](std::string& s) {
         SetWord(s,
                 InRecord(offsetof(ModelRecord, FavoriteInfo) + offsetof(ModelInfo, SourceCount)),
                 999);
       }},
      {"favourite defaults name without end",
       [](std::string& s) {
         FillText(s, InRecord(offsetof(ModelRecord, FavoriteDefaults)), MODEL_DEFAULTS_NAME_CCH);
       }},
      {"another model's record",
       [](std::string& s) {
         SetText(s, InInfo(offsetof(ModelInfo, ModelName)), kSampleSmallModel);
       }},
      {"another model's defaults",
       [](std::string& s) {
         SetText(s, InDefaults(offsetof(ModelDefaults, ModelName)), kSampleSmallModel);
       }},
  };
  const Events kRebuilt = {MODEL_LOAD_COMMON_FROM_CACHE, MODEL_LOAD_RECORD_REBUILT,
                           MODEL_LOAD_RECORD_CACHE_WRITTEN};
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    std::string bad = good;
    damage.apply(bad);
    ASSERT_NE(bad, good);
    WriteCache(kColourCache, bad);
    EXPECT_EQ(FreshLoad(kSampleColourModel), kRebuilt);
    EXPECT_TRUE(ReadCache(kColourCache) == good);
    ModelRecord* record = FindModelRecord(kSampleColourModel);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(RecordBytes(record).substr(4) == good.substr(8));
  }
}

TEST_F(ModelTableTest, DamagedCommonCacheIsRebuiltNeverTrusted) {
  ASSERT_EQ(FreshLoad(kSampleColourModel), kColdLoad);
  const std::string good = ReadCache(kCommonCache);
  ASSERT_EQ(good.size(), 13332u);
  const size_t row5 = offsetof(CommonCacheFile, paperRows) + 5 * sizeof(AllPaperEntry);
  const size_t tone2 = offsetof(CommonCacheFile, toneTables) + sizeof(ToneTable);

  const Damage kDamages[] = {
      {"13331 bytes", [](std::string& s) { s.resize(13331); }},
      {"13333 bytes", [](std::string& s) { s.push_back(0); }},
      {"first u32 13331", [](std::string& s) { SetDword(s, 0, 13331); }},
      {"first u32 0", [](std::string& s) { SetDword(s, 0, 0); }},
      {"stale InitDataFile2 stamp", [](std::string& s) { SetWord(s, 4, kPaperVer + 1); }},
      {"stale InitDataFile3 stamp", [](std::string& s) { SetWord(s, 6, kPresetVer - 1); }},
      {"paper name without end",
       [&](std::string& s) { FillText(s, row5 + offsetof(AllPaperEntry, name), PAPER_NAME_CCH); }},
      {"portrait data length 9",
       [&](std::string& s) {
         SetWord(s, row5 + offsetof(AllPaperEntry, portrait) + offsetof(PaperGroup, dataLength), 9);
       }},
      {"negative landscape data length",
       [&](std::string& s) {
         SetWord(s, row5 + offsetof(AllPaperEntry, landscape) + offsetof(PaperGroup, dataLength),
                 0xFFFF);
       }},
      {"tone cell 17 x 16",
       [&](std::string& s) {
         SetWord(s, tone2 + offsetof(ToneTable, cellWidth), 17);
         SetWord(s, tone2 + offsetof(ToneTable, cellHeight), 16);
       }},
      {"negative tone cell",
       [&](std::string& s) { SetWord(s, tone2 + offsetof(ToneTable, cellHeight), 0xFFF0); }},
  };
  const Events kRebuilt = {MODEL_LOAD_COMMON_REBUILT, MODEL_LOAD_COMMON_CACHE_WRITTEN,
                           MODEL_LOAD_RECORD_FROM_CACHE};
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    std::string bad = good;
    damage.apply(bad);
    ASSERT_NE(bad, good);
    WriteCache(kCommonCache, bad);
    EXPECT_EQ(FreshLoad(kSampleColourModel), kRebuilt);
    EXPECT_TRUE(ReadCache(kCommonCache) == good);
    EXPECT_TRUE(good.substr(8, 11776) == Bytes(AllPaperTable, sizeof(AllPaperTable)));
  }
}

TEST_F(ModelTableTest, RaisingTheCustomFileVersionRebuildsOnlyTheRecord) {
  WORD stamp[6] = {0};
  LoadModelData(kSampleColourModel, stamp, FALSE);
  ModelRecord* record = FindModelRecord(kSampleColourModel);
  LoadLog::Clear();

  SetVersion("KV5400C.DAT", kColourCustomVer + 1);
  WORD old[6];
  std::memcpy(old, stamp, sizeof(old));
  EXPECT_EQ(LoadModelData(kSampleColourModel, stamp, FALSE), 1);
  EXPECT_EQ(LoadLog::Take(), (Events{MODEL_LOAD_RECORD_REBUILT, MODEL_LOAD_RECORD_CACHE_WRITTEN}));
  EXPECT_EQ(stamp[3], kColourCustomVer + 1);
  for (int i = 0; i < 3; i++) EXPECT_EQ(stamp[i], old[i]);
  EXPECT_EQ(Word(ReadCache(kColourCache), 14), kColourCustomVer + 1u);
  // Rebuilt in place.
  EXPECT_EQ(FindModelRecord(kSampleColourModel), record);
  EXPECT_EQ(record->stampCustomFile, kColourCustomVer + 1);
  EXPECT_EQ(LoadModelData(kSampleColourModel, stamp, FALSE), 0);
  EXPECT_TRUE(LoadLog::Take().empty());
}

// The common data follow the stamps the record was built with: after InitDataFile3 changes, the
// common data are rebuilt once and then taken from the new common cache on every call, while the
// record and the callers' stamps keep the old stamps, until a forced load rebuilds the record.
TEST_F(ModelTableTest, RaisingTheInitDataFile3VersionRebuildsTheCommonData) {
  WORD stamp[6] = {0};
  LoadModelData(kSampleColourModel, stamp, FALSE);
  LoadLog::Clear();

  SetVersion("KVPRESET.DAT", kPresetVer + 1);
  EXPECT_EQ(LoadModelData(kSampleColourModel, stamp, FALSE), 0);
  EXPECT_EQ(LoadLog::Take(), (Events{MODEL_LOAD_COMMON_REBUILT, MODEL_LOAD_COMMON_CACHE_WRITTEN}));
  EXPECT_EQ(stamp[1], kPresetVer);
  EXPECT_EQ(Word(ReadCache(kCommonCache), 6), kPresetVer + 1u);
  EXPECT_EQ(FindModelRecord(kSampleColourModel)->stampInitDataFile3, kPresetVer);

  for (int call = 0; call < 2; call++) {
    EXPECT_EQ(LoadModelData(kSampleColourModel, stamp, FALSE), 0);
    EXPECT_EQ(LoadLog::Take(), (Events{MODEL_LOAD_COMMON_FROM_CACHE}));
  }

  EXPECT_EQ(LoadModelData(kSampleColourModel, NULL, TRUE), 0);
  EXPECT_EQ(LoadLog::Take(), kColdLoad);
  EXPECT_EQ(LoadModelData(kSampleColourModel, stamp, FALSE), 1);
  EXPECT_EQ(stamp[1], kPresetVer + 1);
  EXPECT_TRUE(LoadLog::Take().empty());
}

TEST_F(ModelTableTest, ForceRebuildsBothEvenWhenEveryStampMatches) {
  ASSERT_EQ(FreshLoad(kSampleColourModel), kColdLoad);
  // A mark in the model cache that a forced load must not keep.
  std::string model = ReadCache(kColourCache);
  SetWord(model, InInfo(offsetof(ModelInfo, wPPM)), 77);
  WriteCache(kColourCache, model);
  ASSERT_EQ(FreshLoad(kSampleColourModel), kCachedLoad);
  ASSERT_EQ(FindModelRecord(kSampleColourModel)->Info.wPPM, 77);

  EXPECT_EQ(LoadModelData(kSampleColourModel, NULL, TRUE), 0);
  EXPECT_EQ(LoadLog::Take(), kColdLoad);
  EXPECT_NE(FindModelRecord(kSampleColourModel)->Info.wPPM, 77);
  EXPECT_NE(Word(ReadCache(kColourCache), InInfo(offsetof(ModelInfo, wPPM))), 77u);
  EXPECT_EQ(LoadModelData(kSampleColourModel, NULL, FALSE), 0);
  EXPECT_TRUE(LoadLog::Take().empty());
}

// A model added to a table loads the common data once more, from the common cache.
TEST_F(ModelTableTest, AnotherModelTakesTheCommonCacheAndBuildsItsOwnRecord) {
  LoadModelData(kSampleColourModel, NULL, FALSE);
  LoadLog::Clear();
  LoadModelData(kSampleSmallModel, NULL, FALSE);
  EXPECT_EQ(LoadLog::Take(), (Events{MODEL_LOAD_COMMON_FROM_CACHE, MODEL_LOAD_RECORD_REBUILT,
                                     MODEL_LOAD_RECORD_CACHE_WRITTEN}));
  EXPECT_EQ(ReadCache(kSmallCache).size(), 18396u);
  EXPECT_EQ(GetModelRecordCount(), 2);
  ASSERT_NE(FindModelRecord(kSampleSmallModel), nullptr);
  EXPECT_NE(FindModelRecord(kSampleSmallModel), FindModelRecord(kSampleColourModel));
}

// A model that KELV.DAT does not describe gets the built-in defaults and no cache of its own.
TEST_F(ModelTableTest, UndescribedModelIsBuiltFromBuiltInDefaultsWithoutCache) {
  WORD stamp[6] = {0};
  EXPECT_EQ(LoadModelData(u"KELV Colour 9999 PCL", stamp, FALSE), 1);
  EXPECT_EQ(LoadLog::Take(), (Events{MODEL_LOAD_COMMON_REBUILT, MODEL_LOAD_COMMON_CACHE_WRITTEN,
                                     MODEL_LOAD_RECORD_REBUILT}));
  EXPECT_EQ(stamp[2], 0);
  EXPECT_EQ(stamp[3], 0);
  ModelRecord* record = FindModelRecord(u"KELV Colour 9999 PCL");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->valid, 1u);
  EXPECT_EQ(Narrow(record->Defaults.UDszFont), "Arial");
  EXPECT_EQ(record->Subst[0].faceName[0], 0);
  for (const std::string& name : CacheFolderNames())
    EXPECT_TRUE(name.find(".cah") == std::string::npos || name == kCommonCache) << name;

  EXPECT_EQ(LoadModelData(u"KELV Colour 9999 PCL", stamp, FALSE), 0);
  EXPECT_TRUE(LoadLog::Take().empty());
}

TEST_F(ModelTableTest, NamesNoRecordCouldHoldAreRefused) {
  const std::u16string longest(MODEL_NAME_CCH - 1, u'K');
  const std::u16string tooLong(MODEL_NAME_CCH, u'K');
  WORD stamp[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(LoadModelData(NULL, stamp, FALSE), 0);
  EXPECT_EQ(LoadModelData(u"", stamp, FALSE), 0);
  EXPECT_EQ(LoadModelData(tooLong.c_str(), stamp, FALSE), 0);
  EXPECT_EQ(GetModelRecordCount(), 0);
  EXPECT_TRUE(LoadLog::Take().empty());
  const WORD untouched[6] = {1, 2, 3, 4, 5, 6};
  for (int i = 0; i < 6; i++) EXPECT_EQ(stamp[i], untouched[i]);

  LoadModelData(longest.c_str(), NULL, FALSE);
  EXPECT_EQ(GetModelRecordCount(), 1);
  EXPECT_NE(FindModelRecord(longest.c_str()), nullptr);
  // Loading it again finds the same record instead of adding one.
  LoadModelData(longest.c_str(), NULL, FALSE);
  EXPECT_EQ(GetModelRecordCount(), 1);
}

TEST_F(ModelTableTest, LookupsFindRecordsWhateverTheCaseOfAToZ) {
  EXPECT_EQ(FindModelRecord(kSampleColourModel), nullptr);  // no table yet
  EXPECT_EQ(FindModelDefaults(kSampleColourModel), nullptr);
  LoadModelData(kSampleColourModel, NULL, FALSE);
  LoadModelData(kSampleSmallModel, NULL, FALSE);
  ModelRecord* colour = FindModelRecord(kSampleColourModel);
  ModelRecord* small = FindModelRecord(kSampleSmallModel);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(small, nullptr);

  const struct {
    const char16_t* name;
    ModelRecord* record;
  } kCases[] = {
      {u"kelv colour 5400 pcl", colour},
      {u"KELV COLOUR 2200 PCL", small},
      {u"kElV cOlOuR 2200 pCl", small},
      {u"KELV Colour 5400 PCL ", nullptr},
      {u"KELV Colour 5400", nullptr},
      {u"", nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name == nullptr ? "NULL" : Narrow(c.name));
    EXPECT_EQ(FindModelRecord(c.name), c.record);
    EXPECT_EQ(FindModelDefaults(c.name), c.record == nullptr ? nullptr : &c.record->Defaults);
    // The capability queries find the same records.
    EXPECT_EQ(LookupModelRecord(c.name), c.record);
  }
}

TEST(CompareNameNoCase, FoldsOnlyAToZAndNeverReadsPastTheField) {
  const struct {
    const char16_t* name;
    const char16_t* field;
    int cch;
    BOOL equal;
  } kCases[] = {
      {u"abc", u"ABC", 4, TRUE},   {u"ABC", u"abc", 4, TRUE}, {u"", u"", 1, TRUE},
      {u"ab", u"abc", 4, FALSE},   {u"abc", u"ab", 4, FALSE}, {u"\u00e9", u"\u00c9", 2, FALSE},
      {u"[", u"{", 2, FALSE},      {u"@", u"`", 2, FALSE},    {u"abc", u"abcd", 3, FALSE},
      {u"abc", u"abc", 3, FALSE},  // no end inside the field
      {nullptr, u"abc", 4, FALSE},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name == nullptr ? "NULL" : Narrow(c.name));
    EXPECT_EQ(CompareNameNoCase(c.name, c.field, c.cch), c.equal);
  }
}

// Records are blocks that never move: pointers from the lookups and the queries stay valid and
// keep their contents while a second and third model are added, also for a reader on another
// thread that looks the model up all the while.
TEST_F(ModelTableTest, RecordsStayWhereTheyAreWhileTheTableGrows) {
  CopyDriverFile("KV2200.DAT", "KV3300.DAT");
  AppendToDataFile(
      "\r\n[KELV Colour 3300 PCL]\r\nDefaultFile=KV3300.DAT\r\nCustomFile=KV2200C.DAT\r\n");

  LoadModelData(kSampleColourModel, NULL, FALSE);
  ModelRecord* colour = FindModelRecord(kSampleColourModel);
  ASSERT_NE(colour, nullptr);
  ModelInfo* info = GetModelInfo(kSampleColourModel);
  ModelDefaults* defaults = FindModelDefaults(kSampleColourModel);
  EXPECT_EQ(info, &colour->Info);
  EXPECT_EQ(defaults, &colour->Defaults);
  const std::string before = RecordBytes(colour);

  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::atomic<int> lookups{0};
  std::thread reader([&] {
    while (!done.load()) {
      ModelRecord* found = FindModelRecord(kSampleColourModel);
      if (found != colour || found->Info.ModelName[0] != u'K') misses++;
      ModelRecord* other = FindModelRecord(u"KELV Colour 3300 PCL");
      if (other != nullptr && other == colour) misses++;
      lookups++;
    }
  });
  LoadModelData(kSampleSmallModel, NULL, FALSE);
  LoadModelData(u"KELV Colour 3300 PCL", NULL, FALSE);
  for (int i = 0; i < 20; i++) {
    std::u16string name = u"KELV Extra " + sample_models::Wide(std::to_string(i));
    LoadModelData(name.c_str(), NULL, FALSE);
  }
  while (lookups.load() < 100) std::this_thread::yield();
  done = true;
  reader.join();
  EXPECT_EQ(misses.load(), 0);

  EXPECT_EQ(GetModelRecordCount(), 23);
  EXPECT_EQ(FindModelRecord(kSampleColourModel), colour);
  EXPECT_EQ(GetModelInfo(kSampleColourModel), info);
  EXPECT_EQ(FindModelDefaults(kSampleColourModel), defaults);
  EXPECT_TRUE(RecordBytes(colour) == before);
  ModelRecord* small = FindModelRecord(kSampleSmallModel);
  ModelRecord* third = FindModelRecord(u"KELV Colour 3300 PCL");
  ASSERT_NE(small, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(small, third);
  EXPECT_EQ(Narrow(third->Info.ModelName), "KELV Colour 3300 PCL");
  EXPECT_EQ(ReadCache("KV3300.cah").size(), 18396u);
}

// Two models whose DefaultFile has the same name share one cache file; each takes the record
// in it only when it was written for that model.
TEST_F(ModelTableTest, ModelsSharingADefaultFileNeverTakeEachOthersRecord) {
  const char16_t kTwin[] = u"KELV Colour 5400 PCL Twin";
  AppendToDataFile(
      "\r\n[KELV Colour 5400 PCL Twin]\r\nDefaultFile=KV5400.DAT\r\nCustomFile=KV5400C.DAT\r\n");
  const Events kRebuilt = {MODEL_LOAD_COMMON_FROM_CACHE, MODEL_LOAD_RECORD_REBUILT,
                           MODEL_LOAD_RECORD_CACHE_WRITTEN};

  ASSERT_EQ(FreshLoad(kSampleColourModel), kColdLoad);
  EXPECT_EQ(FreshLoad(kTwin), kRebuilt);
  ASSERT_NE(FindModelRecord(kTwin), nullptr);
  EXPECT_EQ(Narrow(FindModelRecord(kTwin)->Info.ModelName), "KELV Colour 5400 PCL Twin");
  EXPECT_EQ(FreshLoad(kSampleColourModel), kRebuilt);
  EXPECT_EQ(FindModelRecord(kTwin), nullptr);
  EXPECT_EQ(FreshLoad(kSampleColourModel), kCachedLoad);
}

// The printer set-up creates the cache folder; when it has been deleted since, the first load
// makes it again and writes the caches, and the next process reads them.
TEST_F(ModelTableTest, ADeletedCacheFolderIsMadeAgain) {
  std::filesystem::remove_all(machine_.host(kCacheFolder));
  EXPECT_EQ(FreshLoad(kSampleColourModel), kColdLoad);
  EXPECT_TRUE(std::filesystem::is_directory(machine_.host(kCacheFolder)));
  EXPECT_EQ(FreshLoad(kSampleColourModel), kCachedLoad);
}

// Where no folder can be made (a file holds its name), nothing is written and every new process
// reads the description files again.
TEST_F(ModelTableTest, WithoutACacheFolderEveryLoadRebuilds) {
  std::filesystem::remove_all(machine_.host(kCacheFolder));
  ASSERT_TRUE(TestMachine::WriteFile(machine_.host(kCacheFolder), "not a folder"));
  const Events kRebuiltUnwritten = {MODEL_LOAD_COMMON_REBUILT, MODEL_LOAD_RECORD_REBUILT};
  EXPECT_EQ(FreshLoad(kSampleColourModel), kRebuiltUnwritten);
  EXPECT_EQ(FreshLoad(kSampleColourModel), kRebuiltUnwritten);
  ASSERT_NE(FindModelRecord(kSampleColourModel), nullptr);
  EXPECT_EQ(FindModelRecord(kSampleColourModel)->valid, 1u);
  EXPECT_EQ(TestMachine::ReadFile(machine_.host(kCacheFolder)), "not a folder");
}

}  // namespace
