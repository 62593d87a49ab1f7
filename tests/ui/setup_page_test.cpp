// The preview pane of the Setup page: the layout values the feeder hands the real layout preview
// control (read back from the control's own state), and the paper, cover and summary texts, on a
// sheet context of the sample colour model with the English string and dialog libraries.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "controls/bitmap_button.h"
#include "controls/control_registration.h"
#include "controls/layout_preview.h"
#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/paper_tables.h"
#include "model/source_queries.h"
#include "model/sample_models.h"
#include "pages/layout_feeder.h"
#include "pages/preview_texts.h"
#include "pages/setup_page.h"
#include "sheets/sheet_context.h"
#include "support/scoped_env.h"

namespace {

using testing_support::kSampleColourModel;

class PreviewPane : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    InstallMachine({"KELV_UI.DLL", "KELVSENU.DLL", "KELVRENU.DLL"});
    if (HasFatalFailure()) return;
    Start();
    dialogs_ = LoadLibraryW((sample_models::kDriverFolder + u"KELVRENU.DLL").c_str());
    ASSERT_NE(dialogs_, nullptr);
    FreeModelTable();
    LoadModelData(kSampleColourModel, NULL, FALSE);
    const ModelInfo* info = GetModelInfo(kSampleColourModel);
    ASSERT_NE(info, nullptr);
    context_ = std::make_unique<SheetContext>();
    std::memset(context_.get(), 0, sizeof(SheetContext));
    SheetContext& c = *context_;
    c.ModelInfoCopy = *info;
    ASSERT_EQ(FillDefaultDevmode(&c.dmCurrent, info, u"Printer", kSampleColourModel), 1);
    c.pdmCurrent = &c.dmCurrent;
    c.pPrivate = &c.dmCurrent.Private;
    c.hStringLib = strings_;
    c.hDialogLib = dialogs_;
    c.hDriverInstance = GetModuleHandleW(nullptr);
    // The pages' owner window with the real layout preview as its control 30.
    ASSERT_EQ(RegisterPreviewControls(c.hDriverInstance, dialogs_), 1);
    page_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page_, nullptr);
    preview_ = CreateWindowExW(0, LAYOUT_PREVIEW_CLASS, u"", WS_CHILD | WS_VISIBLE, 0, 0, 160, 140, page_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(LAYOUT_PREVIEW_CONTROL_ID)), nullptr,
                               nullptr);
    ASSERT_NE(preview_, nullptr);
  }
  void TearDown() override {
    if (page_ != nullptr) DestroyWindow(page_);
    FreeModelTable();
    if (dialogs_ != NULL) FreeLibrary(dialogs_);
    SampleMachine::TearDown();
  }

  DEVMODEW& Pub() { return context_->dmCurrent.Public; }
  PrivateDevmode& Priv() { return context_->dmCurrent.Private; }

  // The control's layout state after a feed.
  LayoutPreviewState Fed() {
    UpdateLayoutPreview(page_, context_.get());
    LayoutPreviewState copy{};
    HGLOBAL block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrW(preview_, 0));
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return copy;
    const void* state = GlobalLock(block);
    std::memcpy(&copy, state, sizeof copy);
    GlobalUnlock(block);
    return copy;
  }

  std::u16string PaperText() {
    WCHAR text[PREVIEW_PAPER_TEXT_CCH];
    BuildPaperSizeText(context_.get(), text, PREVIEW_PAPER_TEXT_CCH);
    return text;
  }
  // The summary's lines (SUMMARY_... flags) as the preview pane shows them.
  std::u16string Summary(int lines) {
    WCHAR text[PREVIEW_SUMMARY_CCH];
    BuildSettingsSummary(context_.get(), lines, text, PREVIEW_SUMMARY_CCH);
    return text;
  }
  std::u16string String(UINT id) {
    WCHAR text[256] = {0};
    LoadStringW(strings_, id, text, 256);
    return text;
  }
  // The 1/300-inch size of a paper of the model in 0.1 mm, truncated, as the preview gets it.
  void ModelSize(SHORT paper, SHORT* width, SHORT* length) {
    const ModelInfo& info = context_->ModelInfoCopy;
    const AllPaperEntry& e = AllPaperTable[info.PaperList[FindModelPaperIndex(&info, paper)]];
    *width = static_cast<SHORT>(e.width * 254 / 300);
    *length = static_cast<SHORT>(e.length * 254 / 300);
  }

  HMODULE dialogs_ = NULL;
  std::unique_ptr<SheetContext> context_;
  HWND page_ = nullptr;
  HWND preview_ = nullptr;
  testing_support::ScopedEnv locale_{"PRINTHOST_LANGID", "0409"};
};

// What the feeder sends for a few layouts: sizes turned with the orientation, the grid and its
// order, duplex, the booklet picture of single pages, and paper 82 shown turned for the feed only.
TEST_F(PreviewPane, FeederHandsTheLayoutToTheControl) {
  SHORT a4w = 0, a4l = 0;
  ModelSize(DMPAPER_A4, &a4w, &a4l);
  Pub().dmPaperSize = DMPAPER_A4;
  Pub().dmPaperWidth = 2100;
  Pub().dmPaperLength = 2970;
  Pub().dmOrientation = DMORIENT_PORTRAIT;
  Pub().dmDuplex = DMDUP_VERTICAL;
  Priv().PagesPerSheet = 6;
  Priv().NupColumns = 2;
  Priv().NupRows = 3;
  Priv().NupOrder = 0x00020004;  // portrait: right to left by rows
  LayoutPreviewState s = Fed();
  EXPECT_EQ(s.docWidth, a4w);
  EXPECT_EQ(s.docLength, a4l);
  EXPECT_EQ(s.orientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(s.nupCode, 3 * 256 + 2);  // rows * 256 + columns in portrait
  EXPECT_EQ(s.pageOrder, LP_ORDER_ROWS_RIGHT);
  EXPECT_EQ(s.duplex, LP_DUPLEX_LONG_EDGE);
  EXPECT_EQ(s.outWidth, 2100);
  EXPECT_EQ(s.outLength, 2970);
  EXPECT_EQ(s.border, 1);
  EXPECT_EQ(s.bitmapModule, dialogs_);

  // Landscape: the sizes exchange, the grid is columns * 256 + rows, two pages read by columns.
  Pub().dmOrientation = DMORIENT_LANDSCAPE;
  Pub().dmDuplex = DMDUP_HORIZONTAL;
  Priv().PagesPerSheet = 2;
  Priv().NupColumns = 1;
  Priv().NupRows = 2;
  s = Fed();
  EXPECT_EQ(s.docWidth, a4l);
  EXPECT_EQ(s.docLength, a4w);
  EXPECT_EQ(s.outWidth, 2970);
  EXPECT_EQ(s.nupCode, 1 * 256 + 2);
  EXPECT_EQ(s.pageOrder, LP_ORDER_COLUMNS_LEFT);
  EXPECT_EQ(s.duplex, LP_DUPLEX_SHORT_EDGE);

  // One page per sheet folded by the finisher: the booklet picture without its arrow.
  Pub().dmOrientation = DMORIENT_PORTRAIT;
  Priv().PagesPerSheet = 1;
  Priv().NupColumns = 1;
  Priv().NupRows = 1;
  Priv().FinishingMode = 0;
  Priv().FinishingPosition = 5;
  Priv().FinishingFlags = 0x1001;
  s = Fed();
  EXPECT_EQ(s.layoutMode, LP_MODE_BOOKLET);
  EXPECT_EQ(s.noArrow, 1);
  EXPECT_EQ(s.stapleCode, 0x1000);
  Priv().FinishingPosition = 0;
  s = Fed();
  EXPECT_EQ(s.layoutMode, LP_MODE_PAGES_PER_SHEET);
  EXPECT_EQ(s.noArrow, 0);

  // Paper 82 in portrait is previewed as landscape; the device mode still says portrait.
  Pub().dmPaperSize = 82;
  Pub().dmOrientation = DMORIENT_PORTRAIT;
  s = Fed();
  EXPECT_EQ(s.orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(Pub().dmOrientation, DMORIENT_PORTRAIT);
}

// The Setup page's lists on the page window: the paper list in model order without the custom
// envelope row, then the user papers; the source list with automatic selection first, optional
// trays by the installed count and the any-size feed only for custom papers; and the duplex item
// a finishing position leaves out.
TEST_F(PreviewPane, FillRoutinesOfThePage) {
  auto combo = [&](int id) {
    return CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, page_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  auto data = [](HWND c) {
    std::vector<LONG> out;
    const int n = static_cast<int>(SendMessageW(c, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; i++) out.push_back(static_cast<LONG>(SendMessageW(c, CB_GETITEMDATA, i, 0)));
    return out;
  };
  const ModelInfo& info = context_->ModelInfoCopy;

  HWND papers = combo(IDC_SETUP_PAPER);
  Pub().dmPaperSize = DMPAPER_A5;
  const int selected = FillPaperSizeCombo(page_, context_.get());
  const std::vector<LONG> ids = data(papers);
  std::vector<LONG> modelIds;
  for (LONG row = 0; row < info.PaperCount; row++)
    if (GetModelPaperId(&info, row) != PAPER_ID_CUSTOM_ENVELOPE) modelIds.push_back(GetModelPaperId(&info, row));
  ASSERT_GE(ids.size(), modelIds.size());
  EXPECT_EQ(std::vector<LONG>(ids.begin(), ids.begin() + static_cast<long>(modelIds.size())), modelIds);
  for (size_t i = modelIds.size(); i < ids.size(); i++) EXPECT_GE(ids[i], 356) << "user papers follow";
  EXPECT_EQ(ids[static_cast<size_t>(selected)], DMPAPER_A5);
  // A paper the model does not have, or a deleted user paper, becomes the model's default paper.
  for (SHORT gone : {999, 400}) {
    Pub().dmPaperSize = gone;
    Pub().dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    FillPaperSizeCombo(page_, context_.get());
    EXPECT_EQ(Pub().dmPaperSize, GetModelPaperId(&info, info.PaperOrder)) << gone;
    EXPECT_EQ(Pub().dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), 0u) << gone;
  }

  HWND sources = combo(IDC_SETUP_SOURCE);
  auto sourceValues = [&]() {
    std::vector<LONG> out;
    for (LONG d : data(sources)) out.push_back(GetPaperSourceId(&info, d));
    return out;
  };
  auto has = [](const std::vector<LONG>& v, LONG x) { return std::find(v.begin(), v.end(), x) != v.end(); };
  Pub().dmPaperSize = DMPAPER_A4;
  Priv().SourceOption = 0;
  FillPaperSourceCombo(page_, context_.get(), SOURCE_COMBO_PAPER);
  std::vector<LONG> values = sourceValues();
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values[0], 7) << "automatic selection first";
  EXPECT_FALSE(has(values, 259)) << "no optional tray installed";
  EXPECT_FALSE(has(values, 528)) << "any-size feed only for custom papers";
  Priv().SourceOption = 2;
  Pub().dmPaperSize = PAPER_ID_CUSTOM;
  FillPaperSourceCombo(page_, context_.get(), SOURCE_COMBO_PAPER);
  values = sourceValues();
  EXPECT_TRUE(has(values, 259));
  EXPECT_TRUE(has(values, 260));
  EXPECT_FALSE(has(values, 261));
  bool modelHas528 = false;
  for (LONG i = 0; i < info.PaperTypeCount; i++)
    if (GetPaperTypeId(&info, SOURCE_ROW_PAPER_TYPE + i) == 528) modelHas528 = true;
  EXPECT_EQ(has(values, 528), modelHas528);

  // Two staples on the long side in portrait: one page per sheet leaves out short-edge duplex
  // and a chosen short edge becomes long edge; 2 pages per sheet leave out long edge instead.
  HWND duplex = combo(IDC_SETUP_DUPLEX);
  Pub().dmOrientation = DMORIENT_PORTRAIT;
  Priv().FinishingFlags = kFinishingOn | 0x400;
  Priv().PagesPerSheet = 1;
  Pub().dmDuplex = DMDUP_HORIZONTAL;
  EXPECT_EQ(FillDuplexCombo(page_, context_.get()), 1);
  EXPECT_EQ(data(duplex), (std::vector<LONG>{DMDUP_SIMPLEX, DMDUP_VERTICAL}));
  EXPECT_EQ(Pub().dmDuplex, DMDUP_VERTICAL);
  Priv().PagesPerSheet = 2;
  FillDuplexCombo(page_, context_.get());
  EXPECT_EQ(data(duplex), (std::vector<LONG>{DMDUP_SIMPLEX, DMDUP_HORIZONTAL}));
  Priv().FinishingFlags = 0;
  Pub().dmDuplex = DMDUP_SIMPLEX;
  EXPECT_EQ(FillDuplexCombo(page_, context_.get()), 0);
  EXPECT_EQ(data(duplex).size(), 3u);
}

// The page's refresh: the layout list without a duplex unit has no booklet, so pages-per-sheet
// choice k is item k + 1 (k + 2 with the unit); the punch word is cleared at every refresh for a
// booklet or without a punch unit, and kept otherwise.
TEST_F(PreviewPane, RefreshOfTheLayoutListAndThePunchWord) {
  HWND layout = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, page_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SETUP_LAYOUT)), nullptr, nullptr);
  Priv().FinishingMode = 0;
  Priv().MultiPage = 2;  // 6 pages per sheet
  for (bool unit : {false, true}) {
    SCOPED_TRACE(unit ? "duplex unit" : "no duplex unit");
    Priv().InstalledOptions = unit ? (Priv().InstalledOptions | kInstalledDuplexUnit)
                                   : (Priv().InstalledOptions & ~kInstalledDuplexUnit);
    RefreshSetupPage(page_, context_.get(), 0);
    EXPECT_EQ(SendMessageW(layout, CB_GETCOUNT, 0, 0), unit ? 9 : 8);
    EXPECT_EQ(SendMessageW(layout, CB_GETCURSEL, 0, 0), unit ? 4 : 3);
    EXPECT_EQ(SendMessageW(layout, CB_GETITEMDATA, SendMessageW(layout, CB_GETCURSEL, 0, 0), 0), 4);
  }

  const struct {
    const char* name;
    BYTE punchUnit;
    LONG layoutMode;
    bool kept;
  } punches[] = {
      {"punch unit, pages per sheet", 1, 0, true},
      {"no punch unit", 0, 0, false},
      {"booklet", 1, 1, false},
  };
  for (const auto& c : punches) {
    SCOPED_TRACE(c.name);
    Priv().PunchUnit = c.punchUnit;
    Priv().FinishingMode = c.layoutMode;
    Priv().PunchHoles = 1;
    Priv().FinishingFlags = kFinishingOn | 0x10 | 0x100000 | 0x10000;
    RefreshSetupPage(page_, context_.get(), 0);
    EXPECT_EQ(Priv().FinishingFlags & 0xFFFF, kFinishingOn | 0x10) << "the staple half stays";
    EXPECT_EQ((Priv().FinishingFlags >> 16) != 0, c.kept) << std::hex << Priv().FinishingFlags;
  }
}

// The pages' templates are made from the dialog library: when an earlier load of the interface
// library left a class behind (another instance, a procedure that is gone), the registration
// replaces it, and a control made for the dialog library's instance gets this library's procedure.
TEST_F(PreviewPane, RegistrationReplacesAClassOfAnEarlierLoad) {
  const HINSTANCE self = context_->hDriverInstance;
  const HINSTANCE earlier = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x7F0000000000));
  ASSERT_TRUE(UnregisterClassW(BITMAP_BUTTON_CLASS, self));
  WNDCLASSW stale{};
  stale.style = CS_GLOBALCLASS;
  stale.lpfnWndProc = DefWindowProcW;
  stale.hInstance = earlier;
  stale.lpszClassName = BITMAP_BUTTON_CLASS;
  ASSERT_NE(RegisterClassW(&stale), 0);
  EXPECT_EQ(RegisterPreviewControls(self, dialogs_), 1);
  WNDCLASSW now{};
  ASSERT_TRUE(GetClassInfoW(dialogs_, BITMAP_BUTTON_CLASS, &now));
  EXPECT_EQ(now.lpfnWndProc, MemBmpWndProc);
  EXPECT_EQ(now.hInstance, self);
  EXPECT_FALSE(GetClassInfoW(earlier, BITMAP_BUTTON_CLASS, &now) && now.hInstance == earlier);
}

// The binding edge by code, sheet orientation and the rotation directions of the pages.
TEST_F(PreviewPane, BindingEdgeTable) {
  struct Case {
    SHORT code;
    SHORT orientation;
    LONG columns, rows;
    SHORT portDirect, landDirect;
    SHORT edge;
  } cases[] = {
      {17, DMORIENT_PORTRAIT, 1, 1, 0, 0, LP_BINDING_LEFT},    // the sheet keeps the page's shape
      {17, DMORIENT_PORTRAIT, 1, 1, 1, 0, LP_BINDING_RIGHT},
      {18, DMORIENT_PORTRAIT, 2, 2, 0, 0, LP_BINDING_TOP},
      {20, DMORIENT_PORTRAIT, 1, 2, 0, 1, LP_BINDING_LEFT},    // 2-up turns the sheet
      {20, DMORIENT_PORTRAIT, 1, 2, 0, 0, LP_BINDING_RIGHT},
      {19, DMORIENT_LANDSCAPE, 1, 2, 0, 0, LP_BINDING_RIGHT},  // landscape 2-up keeps it
      {19, DMORIENT_LANDSCAPE, 1, 1, 0, 1, LP_BINDING_BOTTOM},
      {0x10 | 5, DMORIENT_PORTRAIT, 1, 1, 0, 0, LP_BINDING_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " orientation " << c.orientation << " grid "
                                    << c.columns << "x" << c.rows);
    Priv().BindingEdgeNup = c.code;
    Pub().dmOrientation = c.orientation;
    Priv().NupColumns = c.columns;
    Priv().NupRows = c.rows;
    Priv().PortDirect = c.portDirect;
    Priv().LandDirect = c.landDirect;
    EXPECT_EQ(LayoutBindingEdge(context_.get()), c.edge);
    EXPECT_EQ(Fed().bindingEdge, c.edge);
  }
  // A booklet binds along its fold when its strip bit is on.
  Priv().FinishingMode = 1;
  Priv().BindingEdgeBooklet = 0x10;
  EXPECT_EQ(LayoutBindingEdge(context_.get()), LP_BINDING_LEFT);
  Priv().BindingEdgeBooklet = 0;
  EXPECT_EQ(LayoutBindingEdge(context_.get()), LP_BINDING_NONE);
}

// The paper text: the plain name, and fit-to-page from A4 to A5 in its arrow form.
TEST_F(PreviewPane, PaperTextPlainAndFitToPage) {
  const ModelInfo& info = context_->ModelInfoCopy;
  Pub().dmPaperSize = DMPAPER_A4;
  Pub().dmPaperWidth = 2100;
  Pub().dmPaperLength = 2970;
  Priv().FitFlags = 0;
  EXPECT_EQ(PaperText(), String(300));  // the short name "A4"

  Priv().FitFlags = kFitToPage;
  Priv().FitOutputPaper = DMPAPER_A5;
  Priv().FitOutputWidth = 1480;
  Priv().FitOutputLength = 2100;
  const AllPaperEntry& a4 = AllPaperTable[info.PaperList[FindModelPaperIndex(&info, DMPAPER_A4)]];
  const AllPaperEntry& a5 = AllPaperTable[info.PaperList[FindModelPaperIndex(&info, DMPAPER_A5)]];
  EXPECT_EQ(PaperText(), String(a4.longNameId) + u" -> " + String(a5.longNameId) + u" ( 70% ) ");
  EXPECT_EQ(PaperText(), u"A4 (210 x 297 mm) -> A5 (148 x 210 mm) ( 70% ) ");

  // A paper without extent gives no ratio and no division by zero.
  Pub().dmPaperWidth = 0;
  Pub().dmPaperLength = 0;
  EXPECT_EQ(PaperText(), u"A4 (210 x 297 mm) -> A5 (148 x 210 mm) ( 100% ) ");
}

// The cover text follows cover printing; the summary's colour and quality lines.
TEST_F(PreviewPane, CoverTextAndSummary) {
  WCHAR text[PREVIEW_SUMMARY_CCH];
  Priv().CoverPrint = 0;
  BuildCoverSourceText(context_.get(), text, PREVIEW_SUMMARY_CCH);
  EXPECT_EQ(std::u16string(text), u"");
  Priv().CoverPrint = 1;
  Priv().CoverSource = 259;
  BuildCoverSourceText(context_.get(), text, PREVIEW_SUMMARY_CCH);
  EXPECT_EQ(std::u16string(text), String(4400) + u" : " + String(2104));

  const struct {
    SHORT colorMode, colorKind;
    UINT colorName;
  } colours[] = {{0, 1, 5901}, {1, 1, 5900}, {1, 98, 5902}, {1, 99, 5903}, {1, 0, 5904}};
  for (const auto& c : colours) {
    Priv().ColorMode = c.colorMode;
    Priv().ColorKind = c.colorKind;
    const std::u16string summary = Summary(SUMMARY_COLOR_LINE | SUMMARY_QUALITY_LINE);
    // Colour first, then quality without a line end; no paper lines.
    EXPECT_EQ(summary.rfind(String(9103) + String(c.colorName) + u"\r\n" + String(9104), 0), 0u)
        << std::string(summary.begin(), summary.end());
    EXPECT_EQ(summary.find(String(9100)), std::u16string::npos);
    EXPECT_NE(summary.back(), u'\n');
  }
  // With the paper lines: paper, source and media first, each line ended.
  const std::u16string paper = Summary(SUMMARY_PAPER_LINES);
  EXPECT_EQ(paper.rfind(String(9100), 0), 0u);
  EXPECT_NE(paper.find(u"\r\n" + String(9101)), std::u16string::npos);
  EXPECT_NE(paper.find(u"\r\n" + String(9102)), std::u16string::npos);
  EXPECT_EQ(paper.substr(paper.size() - 2), u"\r\n");
}

// The summary's quality name by the resolution row of the quality code: its dpi and mode flags
// (fast, fine, photo, enhanced), and the fast 300-dpi name of models with Fast600.
TEST_F(PreviewPane, QualityNameOfTheSummary) {
  const struct {
    SHORT row;  // of the shared resolution table
    UINT name;
  } cases[] = {
      {0, 2402},  // 300 dpi
      {1, 2404},  // 600 dpi
      {2, 8002},  // 600 dpi, enhanced
      {3, 8302},  // 600 dpi, photo
      {4, 8001},  // 600 dpi, fast
      {5, 8000},  // 1200 dpi
      {6, 8300},  // 600 dpi, fine
      {7, 8301},  // 1200 dpi, photo
  };
  const ModelInfo original = context_->ModelInfoCopy;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    context_->ModelInfoCopy = original;
    context_->ModelInfoCopy.Flags = original.Flags & ~(MODEL_FLAG_TRUE1200 | MODEL_FLAG_FAST600);
    context_->ModelInfoCopy.QualityType[2] = c.row;  // quality code -2
    Priv().QualityCode = -2;
    Priv().FineScreen = 0;
    EXPECT_EQ(Summary(SUMMARY_QUALITY_LINE), String(9104) + String(c.name));
  }
  // A code without an entry falls back to the next lower code's resolution, and names it
  // without modes.
  context_->ModelInfoCopy = original;
  context_->ModelInfoCopy.QualityType[3] = -1;  // code -1: none
  context_->ModelInfoCopy.QualityType[2] = 1;   // code -2: 600 dpi
  Priv().QualityCode = -1;
  EXPECT_EQ(Summary(SUMMARY_QUALITY_LINE), String(9104) + String(2404));

  // A model that gives code -3 its fine mode through the fine screen reports the fast flag for
  // it: 600 dpi fast, and on a Fast600 model a fast 300 dpi.
  const struct {
    SHORT row;
    DWORD flags;
    UINT name;
  } fine[] = {{1, MODEL_FLAG_TRUE1200, 8001}, {0, MODEL_FLAG_TRUE1200 | MODEL_FLAG_FAST600, 8007},
              {0, MODEL_FLAG_TRUE1200, 2402}};
  for (const auto& c : fine) {
    SCOPED_TRACE(testing::Message() << "fine screen, row " << c.row << " flags " << std::hex << c.flags);
    context_->ModelInfoCopy = original;
    context_->ModelInfoCopy.Flags = (original.Flags & ~(MODEL_FLAG_TRUE1200 | MODEL_FLAG_FAST600)) | c.flags;
    context_->ModelInfoCopy.QualityType[1] = c.row;  // quality code -3
    Priv().QualityCode = -3;
    Priv().FineScreen = 1;
    EXPECT_EQ(Summary(SUMMARY_QUALITY_LINE), String(9104) + String(c.name));
  }
}

}  // namespace
