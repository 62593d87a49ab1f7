// Capability queries of the two sample models, checked against values worked out by hand from
// the sample description files (printer/KV5400*.DAT, KV2200*.DAT, KVPAPER.DAT).
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <string>

#include "model/model_queries.h"
#include "spooler/spooler.h"
#include <winspool.h>
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/source_queries.h"
#include "model/user_paper_list.h"
#include "model/sample_models.h"

namespace {

using sample_models::Narrow;
using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;

// A locale for the duration of a test: 0809 (United Kingdom) shows the millimetre paper lists,
// 0409 (United States) the inch lists.
class Locale {
 public:
  explicit Locale(const char* langId) {
    if (const char* old = getenv("PRINTHOST_LANGID")) previous_ = old, had_ = true;
    setenv("PRINTHOST_LANGID", langId, 1);
  }
  ~Locale() {
    if (had_) setenv("PRINTHOST_LANGID", previous_.c_str(), 1);
    else unsetenv("PRINTHOST_LANGID");
  }

 private:
  std::string previous_;
  bool had_ = false;
};

class ModelQueries : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    Start();
    LoadModels();
  }

  ModelInfo* Model(const char16_t* name) {
    ModelInfo* info = GetModelInfo(name);
    EXPECT_NE(info, nullptr);
    return info;
  }

  Locale locale_{"0809"};
};

// One paper row of a model's millimetre list.
struct PaperRowCase {
  const char16_t* model;
  LONG row;
  SHORT id;
  SHORT flags;
  SHORT width, length;        // 0.1 mm
  SHORT printableWidth;       // portrait, 1/300 inch
  DWORD sourceTypeMask;
};

const PaperRowCase kPaperRows[] = {
    // KV5400, PaperSize_mm = 0,23,1,2,3,24,22,25,47,48,49,5,6,8,27,7,9,10,15,16,31,30,33,11,
    // 12,13,38,34,35,45,14,19.
    {kSampleColourModel, 0, 9, 0, 2100, 2970, 2380, 0xAF5FF1FF},        // A4, key 1
    {kSampleColourModel, 1, 8, 0, 2970, 4200, 3407, 0xA313F1BF},        // A3, key 24
    {kSampleColourModel, 8, 280, 0, 1840, 2600, 2073, 0},               // 16K, mask below
    {kSampleColourModel, 29, 278, 16, 2970, 12000, 3433, 0x108C},       // long paper, key 46
    {kSampleColourModel, 30, 264, 7, 3280, 12000, 3774, 0},             // custom envelope
    {kSampleColourModel, 31, 256, 1, 3280, 12000, 3774, 0x718D},        // custom size, key 20
    // KV2200, PaperSize_mm = 0,1,2,3,5,6,8,9,10,15,16,30,11,12,13,23,24,27,19.
    {kSampleSmallModel, 0, 9, 0, 2100, 2970, 2380, 0x318F},             // A4, key 1
    {kSampleSmallModel, 18, 256, 1, 3280, 12000, 3774, 0x318D},         // custom size, key 20
};

TEST_F(ModelQueries, PaperRowsByRowAndId) {
  for (const PaperRowCase& c : kPaperRows) {
    SCOPED_TRACE(Narrow(c.model) + " row " + std::to_string(c.row));
    ModelInfo* info = Model(c.model);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetModelPaperId(info, c.row), c.id);
    EXPECT_EQ(GetModelPaperFlags(info, c.row), c.flags);
    SHORT width = -1, length = -1;
    EXPECT_EQ(GetModelPaperSize(info, c.row, &width, &length), 1);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(length, c.length);
    SHORT printableWidth = 0, printableLength = 0;
    EXPECT_EQ(GetPaperPrintableExtent(info, c.row, 1, &printableWidth, &printableLength), 1);
    EXPECT_EQ(printableWidth, c.printableWidth);
    if (c.sourceTypeMask != 0) {
      EXPECT_EQ(GetPaperSourceTypeMask(info, c.row), c.sourceTypeMask);
    }
    // The id leads back to the row.
    EXPECT_EQ(FindModelPaperIndex(info, c.id), c.row);
  }
}

TEST_F(ModelQueries, RowsOutsideTheListAndUnknownIds) {
  ModelInfo* colour = Model(kSampleColourModel);
  ModelInfo* small = Model(kSampleSmallModel);
  ASSERT_TRUE(colour && small);
  ASSERT_EQ(colour->PaperCount, 32);
  ASSERT_EQ(small->PaperCount, 19);
  for (LONG row : {LONG(32), LONG(-1), LONG(1000)}) {
    EXPECT_EQ(GetModelPaperId(colour, row), 0);
    EXPECT_EQ(GetModelPaperFlags(colour, row), 0);
    SHORT width = -1, length = -1;
    EXPECT_EQ(GetModelPaperSize(colour, row, &width, &length), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(length, 0);
    // The extent and the mask use the default row (A4) instead.
    SHORT printableWidth = 0, printableLength = 0;
    EXPECT_EQ(GetPaperPrintableExtent(colour, row, 2, &printableWidth, &printableLength), 1);
    EXPECT_EQ(printableWidth, 3407);
    EXPECT_EQ(printableLength, 2380);
    EXPECT_EQ(GetPaperSourceTypeMask(colour, row), 0xAF5FF1FFu);
  }
  // Paper 0 has no row even with empty user lists; A3 Nobi (266) is no paper of the small model.
  EXPECT_EQ(FindModelPaperIndex(colour, 0), PAPER_ROW_NONE);
  EXPECT_EQ(FindModelPaperIndex(small, 266), PAPER_ROW_NONE);
  EXPECT_EQ(FindModelPaperIndex(small, 3), 17);   // Tabloid
  EXPECT_EQ(FindModelPaperIndex(colour, 1), 11);  // Letter
}

TEST_F(ModelQueries, ListValuesThatAreNoRowsOfTheTable) {
  // A capability block read from a damaged cache: list values and counts beyond the tables.
  ModelInfo* info = Model(kSampleColourModel);
  ASSERT_NE(info, nullptr);
  info->PaperList[0] = 64;
  info->PaperList[1] = -7;
  info->SourceList[0] = 40;
  info->MediaList[0] = 1000;
  EXPECT_EQ(GetModelPaperId(info, 0), 0);
  EXPECT_EQ(GetModelPaperId(info, 1), 0);
  // Row 0 is also the default row, so the fallback finds nothing either.
  EXPECT_EQ(GetPaperSourceTypeMask(info, 0), 0u);
  EXPECT_EQ(GetPaperSourceId(info, 0), 0);
  EXPECT_EQ(GetPaperSourceId(info, 1), 1);
  info->PaperCount = 30000;
  EXPECT_EQ(GetModelPaperId(info, 100), 0);
  info->SourceCount = -3;
  EXPECT_EQ(GetPaperSourceId(info, 0), 0);
  EXPECT_EQ(FindPaperSourceIndex(info, 7), -1);
  EXPECT_EQ(GetMediaTypeNumber(info, 0), 0);
  info->QualityType[0] = 99;
  SHORT code = -4;
  EXPECT_EQ(ResolvePrintQuality(info, &code), 600);
  EXPECT_EQ(GetQualityModeFlags(info, -4, 0), -1);
}

TEST_F(ModelQueries, ActivePaperListFollowsTheCountry) {
  {
    Locale us("0409");
    ModelInfo* info = Model(kSampleSmallModel);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->PaperCount, 20);              // PaperSize_inch
    EXPECT_EQ(GetModelPaperId(info, 0), 1);       // Letter
  }
  ModelInfo* info = Model(kSampleSmallModel);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->PaperCount, 19);                // PaperSize_mm
  EXPECT_EQ(GetModelPaperId(info, 0), 9);         // A4
  info->InfoType = 0x7;
  EXPECT_EQ(GetModelInfo(kSampleSmallModel)->InfoType, 0x6);
  EXPECT_EQ(GetModelInfo(u"kelv colour 2200 pcl"), info);  // names compare without case
  EXPECT_EQ(GetModelInfo(u"KELV Colour 9999"), nullptr);
  EXPECT_EQ(GetModelInfo(nullptr), nullptr);
}

// One source, paper-type or media query.
struct SourceCase {
  const char16_t* model;
  LONG row;
  WORD sourceId;          // GetPaperSourceId
  const char* name;       // GetPaperSourceName, after LoadPaperSourceNames
};

const SourceCase kSources[] = {
    // KV5400C Source = 0,1,2,3,4,7; PaperType = 0..8.
    {kSampleColourModel, 0, 7, "Auto Select"},
    {kSampleColourModel, 1, 1, "Tray 1"},
    {kSampleColourModel, 5, 4, "Manual Feed"},
    {kSampleColourModel, 6, 7, "Auto Select"},            // outside: SourceOrder 0
    {kSampleColourModel, 256, 512, "Auto Select"},        // paper type 0; the name stays a source's
    {kSampleColourModel, 264, 520, "Auto Select"},
    {kSampleColourModel, 300, 512, "Auto Select"},        // paper type 44: PaperTypeOrder
    // KV2200 Source = 0,1,2,7; no paper types.
    {kSampleSmallModel, 2, 259, "Tray 2"},
    {kSampleSmallModel, 3, 4, "Manual Feed"},
    {kSampleSmallModel, 256, 0, "Auto Select"},
};

TEST_F(ModelQueries, SourcesAndPaperTypesByRowIdAndName) {
  SetActiveStringLib(strings_);
  LoadPaperSourceNames(NULL);
  LoadPaperTypeNames(NULL);
  for (const SourceCase& c : kSources) {
    SCOPED_TRACE(Narrow(c.model) + " source row " + std::to_string(c.row));
    ModelInfo* info = Model(c.model);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetPaperSourceId(info, c.row), c.sourceId);
    WCHAR name[TABLE_NAME_CCH];
    GetPaperSourceName(info, c.row, name, sizeof(name));
    EXPECT_EQ(Narrow(name), c.name);
  }
  ModelInfo* colour = Model(kSampleColourModel);
  ModelInfo* small = Model(kSampleSmallModel);
  ASSERT_TRUE(colour && small);
  EXPECT_EQ(FindPaperSourceIndex(colour, 4), 5);
  EXPECT_EQ(FindPaperSourceIndex(colour, 262), -1);  // tray 5: the custom file leaves it out
  EXPECT_EQ(FindPaperTypeIndex(colour, 520), 8);
  EXPECT_EQ(FindPaperTypeIndex(colour, 521), -1);
  EXPECT_EQ(FindPaperTypeIndex(small, 512), -1);
  WCHAR name[TABLE_NAME_CCH];
  GetPaperTypeName(colour, 1, name, sizeof(name));
  EXPECT_EQ(Narrow(name), "Letterhead");
  GetPaperTypeName(colour, 40, name, sizeof(name));
  EXPECT_EQ(Narrow(name), "Plain Paper");           // PaperTypeOrder
  // A name is cut to the caller's buffer: 6 bytes hold two characters and the end.
  GetPaperTypeName(colour, 1, name, 6);
  EXPECT_EQ(Narrow(name), "Le");
  EXPECT_EQ(Narrow(GetPaperUnitText()), "mm");
}

struct MediaCase {
  const char16_t* model;
  LONG row;
  SHORT number;
  SHORT stringId;
};

const MediaCase kMedia[] = {
    // KV5400 MediaType = 0,3,1,2,4,5,6,7,8,21,...
    {kSampleColourModel, 0, 0, 1314},
    {kSampleColourModel, 1, 3, 1302},
    {kSampleColourModel, 9, 27, 1325},
    {kSampleColourModel, 22, 0, 1314},        // outside: MediatypeOrder 0
    // KV2200 MediaType = 0,3,1,2,4,5,6,12,11,...
    {kSampleSmallModel, 7, 11, 1315},
};

TEST_F(ModelQueries, MediaTypesByRowAndNumber) {
  for (const MediaCase& c : kMedia) {
    SCOPED_TRACE(Narrow(c.model) + " media row " + std::to_string(c.row));
    ModelInfo* info = Model(c.model);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetMediaTypeNumber(info, c.row), c.number);
    EXPECT_EQ(GetMediaTypeStringId(info, c.row), c.stringId);
    if (c.row < info->MediaCount) {
      EXPECT_EQ(FindMediaTypeIndex(info, c.number), c.row);
    }
  }
  ModelInfo* colour = Model(kSampleColourModel);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(GetMediaTypeMask(colour, 1), 0xAF5FF1FFu);  // [AllMediatype] key 4
  EXPECT_EQ(FindMediaTypeIndex(colour, 32), -1);
  // A copy of the block whose model has no record: the find gives -1, the others 0.
  ModelInfo copy = *colour;
  copy.ModelName[0] = u'X';
  EXPECT_EQ(FindMediaTypeIndex(&copy, 3), -1);
  EXPECT_EQ(GetMediaTypeNumber(&copy, 1), 0);
  EXPECT_EQ(GetMediaTypeMask(&copy, 1), 0u);
  EXPECT_EQ(GetPaperSourceTypeMask(&copy, 0), 0u);
  EXPECT_EQ(GetCustomPaperLimits(&copy), nullptr);
  EXPECT_EQ(GetModelDefaultResolution(&copy), 600);
}

// Print qualities: KV5400 QualityType 3,2,1,0 with True1200; KV2200 3,2,1,-1 without.
struct QualityCase {
  const char16_t* model;
  SHORT quality;
  int dpi;              // ResolvePrintQuality
  SHORT qualityAfter;   // the caller's value afterwards
  int available;        // IsQualityAvailable
  SHORT modeFlags;      // GetQualityModeFlags with the true-1200 flag
};

const QualityCase kQualities[] = {
    {kSampleColourModel, -4, 600, -4, 1, 2},
    {kSampleColourModel, -3, 600, -3, 1, 32},
    {kSampleColourModel, -2, 600, -2, 1, 0},
    {kSampleColourModel, -1, 300, -1, 1, 16},
    {kSampleColourModel, -5, 600, -5, 0, -1},
    {kSampleColourModel, 300, 300, 300, 1, -1},
    {kSampleColourModel, 1200, 600, 1200, 0, -1},
    {kSampleColourModel, 450, 600, 450, 0, -1},
    {kSampleSmallModel, -1, 600, -2, 0, -1},     // no draft code: falls to -2
    {kSampleSmallModel, -3, 600, -3, 1, 1},      // no True1200
    {kSampleSmallModel, 300, 600, 300, 0, -1},   // no code gives 300
};

TEST_F(ModelQueries, PrintQualities) {
  for (const QualityCase& c : kQualities) {
    SCOPED_TRACE(Narrow(c.model) + " quality " + std::to_string(c.quality));
    ModelInfo* info = Model(c.model);
    ASSERT_NE(info, nullptr);
    SHORT quality = c.quality;
    EXPECT_EQ(ResolvePrintQuality(info, &quality), c.dpi);
    EXPECT_EQ(quality, c.qualityAfter);
    EXPECT_EQ(IsQualityAvailable(info, c.quality), c.available);
    EXPECT_EQ(GetQualityModeFlags(info, c.quality, 1), c.modeFlags);
  }
  ModelInfo* colour = Model(kSampleColourModel);
  ModelInfo* small = Model(kSampleSmallModel);
  ASSERT_TRUE(colour && small);
  EXPECT_EQ(GetQualityModeFlags(colour, -3, 0), 1);
  EXPECT_EQ(FindQualityCode(colour, 300), -1);   // the draft code
  EXPECT_EQ(FindQualityCode(colour, 600), -4);
  EXPECT_EQ(FindQualityCode(colour, 1200), -1);  // not found
  EXPECT_EQ(FindQualityCode(small, 300), -1);
  EXPECT_EQ(GetModelDefaultResolution(colour), -2);  // the custom file's UDPrintQuality
  EXPECT_EQ(GetModelDefaultResolution(small), 600);

  // A model with the codes -4 and -3 missing: QualityType -1, -1, 5, 0.
  ModelInfo pattern = *colour;
  const SHORT types[] = {-1, -1, 5, 0};
  for (int i = 0; i < 4; i++) pattern.QualityType[i] = types[i];
  SHORT code = -3;
  EXPECT_EQ(ResolvePrintQuality(&pattern, &code), 600);
  EXPECT_EQ(code, -4);
  code = 1200;
  EXPECT_EQ(ResolvePrintQuality(&pattern, &code), 600);  // the search stops at -4
  code = -2;
  EXPECT_EQ(ResolvePrintQuality(&pattern, &code), 1200);
}

TEST_F(ModelQueries, DefaultResolutionOfOddValues) {
  ModelInfo* colour = Model(kSampleColourModel);
  ASSERT_NE(colour, nullptr);
  ModelRecord* record = sample_models::FindRecord(kSampleColourModel);
  const SHORT values[][2] = {{-4, -4}, {-9, -3}, {1200, 1200}, {300, 300}, {0, 600}, {150, 600}};
  for (const auto& v : values) {
    record->Defaults.UDPrintQuality = v[0];
    EXPECT_EQ(GetModelDefaultResolution(colour), v[1]) << v[0];
  }
}

TEST_F(ModelQueries, LimitsAndPageLengths) {
  ModelInfo* colour = Model(kSampleColourModel);
  ModelInfo* small = Model(kSampleSmallModel);
  ASSERT_TRUE(colour && small);
  const PaperSizeLimits* limits = GetCustomPaperLimits(colour);
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(limits->maxWidthMm, 3280);   // UDFreeSize_Portrait
  EXPECT_EQ(limits->maxLengthMm, 12000);
  colour->FinisherType |= FINISHER_INSTALLED;
  limits = GetCustomPaperLimits(colour);
  EXPECT_EQ(limits->maxLengthMm, 4572);  // the custom file's UDFinisherSize_Portrait
  EXPECT_EQ(limits->minWidthMm, 1000);
  // The small model is no A3 printer: its free size holds with a finisher too.
  small->FinisherType |= FINISHER_INSTALLED;
  EXPECT_EQ(GetCustomPaperLimits(small)->maxWidthMm, 2159);
  EXPECT_EQ(GetMaxPageLength(colour, 2, 600), 19280);  // resident fonts
  EXPECT_EQ(GetMaxPageLength(small, 2, 600), 19460);
  EXPECT_EQ(GetMaxPageLength(small, 3, 300), 35984 - 160 + 180);
  EXPECT_EQ(GetMaxPageLength(small, 9, 1200), 3316 - 480 + 180);
}

TEST_F(ModelQueries, PaperNames) {
  ModelInfo* colour = Model(kSampleColourModel);
  ASSERT_NE(colour, nullptr);
  WCHAR name[PAPER_DISPLAY_NAME_CCH];
  // Row 31 is the custom size, whose name is a size format.
  EXPECT_EQ(FormatModelPaperName(colour, 31, name, sizeof(name), 1000, 2000, 0, strings_), 256);
  EXPECT_EQ(Narrow(name), "Custom Size 100.0 x 200.0mm");
  EXPECT_EQ(FormatModelPaperName(colour, 31, name, sizeof(name), 1000, 2000, 1, strings_), 256);
  EXPECT_EQ(Narrow(name), "Custom Size 3.94 x 7.87inch");
  // The conversions were turned into text conversions in the shared table, and stay so.
  EXPECT_EQ(Narrow(AllPaperTable[colour->PaperList[31]].name), "Custom Size %s x %s");
  EXPECT_EQ(FormatModelPaperName(colour, 0, name, sizeof(name), 1, 1, 0, strings_), 9);
  EXPECT_EQ(Narrow(name), "A4");
  EXPECT_EQ(FormatModelPaperName(colour, 0, name, 4, 1, 1, 0, strings_), 9);
  EXPECT_EQ(Narrow(name), "A");
  EXPECT_EQ(FormatModelPaperName(colour, 32, name, sizeof(name), 1, 1, 0, strings_), 0);
  EXPECT_EQ(Narrow(name), "");

  EXPECT_EQ(LoadModelPaperName(strings_, colour, 0, name, sizeof(name)), 9);
  EXPECT_EQ(Narrow(name), "A4 (210 x 297 mm)");
  EXPECT_EQ(LoadModelPaperName(strings_, colour, 0, name, 14), 9);
  EXPECT_EQ(Narrow(name), "A4 (21");

  // The names of the string library replace the description's names.
  SetActiveStringLib(strings_);
  LoadPaperNames(colour);
  EXPECT_EQ(Narrow(AllPaperTable[colour->PaperList[1]].name), "A3");
  EXPECT_EQ(Narrow(AllPaperTable[colour->PaperList[31]].name), "Custom Size %d x %d");
}

TEST_F(ModelQueries, SizeFormatsAreNeverHandedToAFormatter) {
  // A paper table read from a common cache that someone has written: a name with conversions
  // that would read arguments which are not there, and one without its end.
  ModelInfo* colour = Model(kSampleColourModel);
  ASSERT_NE(colour, nullptr);
  AllPaperEntry& paper = AllPaperTable[colour->PaperList[31]];
  lstrcpynW(paper.name, u"%s|%s|%s|%n|%x|%%|%", PAPER_NAME_CCH);
  WCHAR name[PAPER_DISPLAY_NAME_CCH];
  FormatModelPaperName(colour, 31, name, sizeof(name), 2100, 2970, 0, strings_);
  EXPECT_EQ(Narrow(name), "210.0|297.0||%n|%x|%|%mm");
  for (WCHAR& c : paper.name) c = u'W';
  FormatModelPaperName(colour, 31, name, sizeof(name), 2100, 2970, 0, strings_);
  EXPECT_EQ(Narrow(name), std::string(PAPER_NAME_CCH - 1, 'W') + "mm");
}

TEST_F(ModelQueries, EnvelopesLongPapersAndMapping) {
  WriteSettings(
      "[UserDefPaper]\r\nUpdateNo=1\r\nnumDefine=2\r\nPaperEntry=357,358,\r\n"
      "Paper357=Envelope C65,1140,2290,1,0\r\nPaper358=Statement,1397,2159,0,1\r\n"
      "[UserDefLong]\r\nUpdateNo=1\r\nnumDefine=1\r\nPaperEntry=617,\r\n"
      "Paper617=Banner,2970,9000,0,0,0,0,1,1193,0,118,1988,0,197,11693,35433,0\r\n");
  ReloadUserPaperList();
  ReloadUserLongPaperList();
  ModelInfo* colour = Model(kSampleColourModel);
  ModelInfo* small = Model(kSampleSmallModel);
  ASSERT_TRUE(colour && small);

  struct { SHORT id; int flag; int envelope; } envelopes[] = {
      {73, 0, 1}, {264, 0, 1}, {274, 0, 1}, {9, 0, 0}, {256, 0, 0}, {256, 1, 1},
      {357, 0, 1}, {358, 0, 0}, {359, 0, 0}};
  for (const auto& e : envelopes)
    EXPECT_EQ(IsEnvelopePaper(colour, e.id, e.flag), e.envelope) << e.id;

  EXPECT_EQ(FindModelPaperIndex(colour, 357), PAPER_ROW_USER);
  EXPECT_EQ(FindModelPaperIndex(colour, 617), PAPER_ROW_USER_LONG);
  EXPECT_EQ(IsLongPaper(colour, 278), 1);
  EXPECT_EQ(IsLongPaper(small, 278), 0);   // the small model has no long paper
  EXPECT_EQ(IsLongPaper(colour, 617), 1);
  EXPECT_EQ(IsLongPaper(colour, 357), 0);
  EXPECT_EQ(IsLongPaper(colour, 9), 0);

  struct { const char16_t* model; SHORT id; SHORT mapped; } maps[] = {
      {kSampleColourModel, 357, 256},   // a user paper: the custom size, which allows duplex
      {kSampleColourModel, 640, 9},     // long paper 278 lacks 0x100: the default paper
      {kSampleColourModel, 656, 9},     // the last long-paper id maps like the others
      {kSampleColourModel, 616, 9},
      {kSampleColourModel, 8, 8},       // A3
      {kSampleColourModel, 3000, 256},
      {kSampleSmallModel, 640, 9},      // no long paper at all: the default paper
      {kSampleSmallModel, 266, 9},      // no A3 Nobi
  };
  for (const auto& m : maps) {
    ModelInfo* info = Model(m.model);
    EXPECT_EQ(MapPaperForModel(info, m.id), m.mapped) << Narrow(m.model) << " " << m.id;
  }
}

TEST_F(ModelQueries, PrinterInfo2) {
  // A printer of the colour model, installed as the spooler's installer does.
  for (const char* file : {"KELV_UM.DLL", "KELV_F00.DLL"})
    ASSERT_TRUE(testing_support::TestMachine::WriteFile(driverFolder_ + "/" + file, "file"));
  platform::spooler::PrinterInstall install;
  install.printerName = u"Office colour";
  install.driverName = kSampleColourModel;
  install.driverFile = u"KELV_UM.DLL";
  install.configFile = u"KELV_UI.DLL";
  install.dataFile = u"KELV_F00.DLL";
  ASSERT_EQ(platform::spooler::InstallPrinter(install), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE printer = NULL;
  PRINTER_DEFAULTSW defaults = {NULL, NULL, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office colour"), &printer, &defaults));
  PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(Narrow(info->pPrinterName), "Office colour");
  EXPECT_EQ(Narrow(info->pDriverName), Narrow(kSampleColourModel));
  EXPECT_EQ(Narrow(info->pPortName), "FILE:");
  GlobalFree(info);
  ClosePrinter(printer);
  EXPECT_EQ(GetPrinterInfo2(NULL), nullptr);
  EXPECT_EQ(GetPrinterInfo2(printer), nullptr);  // closed
}

}  // namespace
