// DrvDocumentPropertySheets of the installed KELV_UI: DocumentProperties without a sheet as a table
// of modes and inputs, and the document sheet's reasons driven as the common property-sheet UI
// drives them (INIT, SET_RESULT, DESTROY), with what the pages' apply and reset leave behind.
#include <compstui.h>
#include <winddiui.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/model_table.h"
#include "sheets/sheet_context.h"
#include "spooler/spooler.h"
#include "ui/installed_interface.h"
#include "user/scripted_user.h"

namespace {

using installed_interface::kColourPrinter;
using installed_interface::kSmallPrinter;

constexpr BYTE kOutFill = 0x5A;
constexpr SHORT kEdited = 17;  // a darkness no default has

// What the sheet told the common property-sheet UI.
struct Recorder {
  std::vector<std::pair<UINT, LPARAM>> calls;  // function, lParam2
};
Recorder* g_recorder = nullptr;

LONG_PTR CALLBACK RecordComPropSheet(HANDLE, UINT function, LPARAM, LPARAM lParam2) {
  if (g_recorder != nullptr) g_recorder->calls.push_back({function, lParam2});
  return 1;
}

enum class In { kNone, kDriver, kShort, kGarbage };
enum class Out { kNone, kBlank, kDriver };

struct NoSheetCase {
  const char* name;
  DWORD mode;
  In in;
  Out out;
  LONG result;
  const char* effect;  // "untouched", "default", "edited", "short"
};

const NoSheetCase kNoSheetCases[] = {
    {"size query", 0, In::kDriver, Out::kDriver, 4356, "untouched"},
    {"no output buffer", DM_OUT_BUFFER, In::kNone, Out::kNone, 4356, "untouched"},
    {"output only: the printer's device mode", DM_OUT_BUFFER, In::kNone, Out::kBlank, 1, "default"},
    // Without DM_IN_BUFFER the input pointer is not the caller's device mode: never read.
    {"input pointer without DM_IN_BUFFER", DM_OUT_BUFFER, In::kGarbage, Out::kBlank, 1, "default"},
    {"input merged into a full output", DM_IN_BUFFER | DM_OUT_BUFFER, In::kDriver, Out::kDriver, 1, "edited"},
    {"input merged into a blank output", DM_IN_BUFFER | DM_OUT_BUFFER, In::kDriver, Out::kBlank, 1, "edited"},
    {"older, shorter input shapes the output", DM_IN_BUFFER | DM_OUT_BUFFER, In::kShort, Out::kBlank, 1, "short"},
};

class DocumentSheets : public installed_interface::InstalledInterface {
 protected:
  void SetUp() override {
    InstalledInterface::SetUp();
    if (HasFatalFailure()) return;
    sheets_ = reinterpret_cast<PFN_DrvDocumentPropertySheets>(
        reinterpret_cast<void*>(GetProcAddress(library_, "DrvDocumentPropertySheets")));
    ASSERT_NE(sheets_, nullptr);
    g_recorder = &recorder_;
  }
  void TearDown() override {
    g_recorder = nullptr;
    for (HANDLE h : open_) ClosePrinter(h);
    InstalledInterface::TearDown();
  }

  // The printer opened as a user does (rights 0), or with the rights given.
  HANDLE Open(const std::u16string& name, DWORD access = 0) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW rights{nullptr, nullptr, access};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, access != 0 ? &rights : nullptr));
    open_.push_back(printer);
    return printer;
  }

  // The printer's default device mode as the library hands it out.
  DriverDevmode Default(const std::u16string& name) {
    DriverDevmode out{};
    DOCUMENTPROPERTYHEADER header{sizeof(header), 0, Open(name), const_cast<LPWSTR>(name.c_str()),
                                  nullptr, &out.Public, 0, DM_OUT_BUFFER};
    EXPECT_EQ(sheets_(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
    return out;
  }

  std::vector<BYTE> Input(In kind, const DriverDevmode& base) {
    DriverDevmode d = base;
    d.Private.Darkness = kEdited;
    std::vector<BYTE> bytes(sizeof(DriverDevmode));
    switch (kind) {
      case In::kShort:
        d.Public.dmDriverExtra = 0;
        break;
      case In::kGarbage:
        memset(&d, 0xEE, sizeof d);
        break;
      default:
        break;
    }
    memcpy(bytes.data(), &d, sizeof d);
    return bytes;
  }

  PFN_DrvDocumentPropertySheets sheets_ = nullptr;
  Recorder recorder_;
  std::vector<HANDLE> open_;
};

const DriverDevmode& AsDriver(const std::vector<BYTE>& bytes) {
  return *reinterpret_cast<const DriverDevmode*>(bytes.data());
}

TEST_F(DocumentSheets, WithoutSheetTableOfModesAndInputs) {
  const DriverDevmode base = Default(kColourPrinter);
  ASSERT_TRUE(HasDevmodeIdentity(&base.Public));
  ASSERT_NE(base.Private.Darkness, kEdited);
  for (const NoSheetCase& c : kNoSheetCases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> in = Input(c.in, base);
    std::vector<BYTE> out(8192, kOutFill);
    if (c.out == Out::kDriver) {
      memcpy(out.data(), &base, sizeof base);
    } else if (c.out == Out::kBlank) {
      reinterpret_cast<DEVMODEW*>(out.data())->dmSize = 10;
    }
    const std::vector<BYTE> before = out;
    DOCUMENTPROPERTYHEADER header{sizeof(header), 0, Open(kColourPrinter),
                                  const_cast<LPWSTR>(kColourPrinter.c_str()),
                                  c.in == In::kNone ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()),
                                  c.out == Out::kNone ? nullptr : reinterpret_cast<DEVMODEW*>(out.data()), 0, c.mode};
    EXPECT_EQ(sheets_(nullptr, reinterpret_cast<LPARAM>(&header)), c.result);
    EXPECT_EQ(header.cbOut, 4356u);
    const DriverDevmode& got = AsDriver(out);
    const std::string effect = c.effect;
    if (effect == "untouched") {
      EXPECT_EQ(out, before);
      continue;
    }
    if (effect == "short") {
      EXPECT_EQ(got.Public.dmSize, 220);
      EXPECT_EQ(got.Public.dmDriverExtra, 0);
      EXPECT_EQ(out[220], kOutFill) << "nothing behind the shorter form";
      continue;
    }
    EXPECT_TRUE(HasDevmodeIdentity(&got.Public));
    EXPECT_EQ(out[4356], kOutFill) << "nothing behind the device mode";
    EXPECT_EQ(std::u16string(got.Private.ModelName), std::u16string(base.Private.ModelName));
    if (effect == "default") { EXPECT_EQ(memcmp(&got, &base, sizeof base), 0); }
    if (effect == "edited") { EXPECT_EQ(got.Private.Darkness, kEdited); }
  }
}

// The printer's stored device mode counts only when it was made with the current data files.
TEST_F(DocumentSheets, PrinterDevmodeOfOtherDataFilesIsIgnored) {
  const DriverDevmode base = Default(kColourPrinter);
  for (bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "other data files" : "current data files");
    DriverDevmode stored = base;
    stored.Private.Darkness = kEdited;
    if (stale) stored.Private.DataFileVersionStamp[kStampDefaultFile] ^= 0x7777;
    platform::spooler::ScopedCallerRole admin(platform::spooler::CallerRole::kAdministrator);
    HANDLE printer = Open(kColourPrinter, PRINTER_ALL_ACCESS);
    PRINTER_INFO_8W level8{&stored.Public};
    ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&level8), 0));
    DriverDevmode got = Default(kColourPrinter);
    EXPECT_EQ(got.Private.Darkness, stale ? base.Private.Darkness : kEdited);
  }
}

// The sheet's reasons as the common property-sheet UI calls them.
class DocumentSheet : public DocumentSheets {
 protected:
  // INIT with the header; the SheetContext or null.
  SheetContext* Init(const std::u16string& name, DWORD mode, DEVMODEW* in, DEVMODEW* out) {
    header_ = DOCUMENTPROPERTYHEADER{sizeof(header_), 0, Open(name), const_cast<LPWSTR>(name.c_str()), in, out, 0, mode};
    info_ = PROPSHEETUI_INFO{};
    info_.cbSize = sizeof(info_);
    info_.Version = PROPSHEETUI_INFO_VERSION;
    info_.hComPropSheet = reinterpret_cast<HANDLE>(0x1234);
    info_.pfnComPropSheet = RecordComPropSheet;
    info_.lParamInit = reinterpret_cast<LPARAM>(&header_);
    info_.Reason = PROPSHEETUI_REASON_INIT;
    if (sheets_(&info_, 0) != 1) return nullptr;
    return reinterpret_cast<SheetContext*>(info_.UserData);
  }
  LONG Reason(WORD reason, LPARAM lParam) {
    info_.Reason = reason;
    return sheets_(&info_, lParam);
  }
  LONG SetResult(LRESULT result) {
    SETRESULT_INFO set{sizeof(set), 0, nullptr, result};
    return Reason(PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&set));
  }
  // The result DESTROY reported.
  LPARAM Destroy() {
    recorder_.calls.clear();
    EXPECT_EQ(Reason(PROPSHEETUI_REASON_DESTROY, 0), 1);
    EXPECT_EQ(recorder_.calls.size(), 1u);
    if (recorder_.calls.empty()) return -1;
    EXPECT_EQ(recorder_.calls[0].first, static_cast<UINT>(CPSFUNC_SET_RESULT));
    return recorder_.calls[0].second;
  }

  DOCUMENTPROPERTYHEADER header_{};
  PROPSHEETUI_INFO info_{};
};

// Both models open their sheet: the one without resident fonts too (it loads no font list).
TEST_F(DocumentSheet, OpensForModelsWithAndWithoutResidentFonts) {
  for (const std::u16string* name : {&kColourPrinter, &kSmallPrinter}) {
    SCOPED_TRACE(std::string(name->begin(), name->end()));
    SheetContext* context = Init(*name, DM_IN_PROMPT, nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->bSheetReady, 1);
    EXPECT_EQ(context->pdmCurrent, &context->dmCurrent);
    EXPECT_EQ(context->pPrivate, &context->dmCurrent.Private);
    EXPECT_EQ(context->bCanChange, 1u);
    EXPECT_EQ(std::u16string(context->szPrinterName), *name);
    const bool resident = (context->ModelInfoCopy.Flags & MODEL_FLAG_RESIDENT_FONT) != 0;
    EXPECT_EQ(resident, name == &kColourPrinter);
    EXPECT_EQ(context->pFontDirectory != nullptr, resident);
    if (resident) { EXPECT_GT(context->FontSubstList->count, 0); }
    EXPECT_EQ(memcmp(&context->dmCurrent, &context->dmWorking, sizeof(DriverDevmode)), 0);

    PROPSHEETUI_INFO_HEADER title{};
    EXPECT_EQ(Reason(PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&title)), 1);
    EXPECT_EQ(title.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
    EXPECT_EQ(std::u16string(title.pTitle), *name);
    EXPECT_EQ(title.IconID, 13u);
    EXPECT_EQ(Destroy(), CPSUI_CANCEL);
  }
}

// What the caller's output receives: a table of prompt, apply and reset.
TEST_F(DocumentSheet, ApplyCancelAndPromptReachTheOutput) {
  const DriverDevmode base = Default(kColourPrinter);
  struct Case {
    const char* name;
    DWORD mode;
    bool applied;   // a page's PSN_APPLY left bit 0 set
    bool reset;     // a later PSN_RESET cleared it
    SHORT darkness; // in the output after SET_RESULT OK
    LPARAM destroy; // what DESTROY reports
  } cases[] = {
      {"prompt, applied", DM_IN_PROMPT | DM_OUT_BUFFER, true, false, kEdited, CPSUI_OK},
      {"prompt, not applied: the device mode as it opened", DM_IN_PROMPT | DM_OUT_BUFFER, false, false,
       base.Private.Darkness, CPSUI_CANCEL},
      {"prompt, applied then reset", DM_IN_PROMPT | DM_OUT_BUFFER, true, true, base.Private.Darkness, CPSUI_CANCEL},
      {"no prompt: the edited copy", DM_OUT_BUFFER, false, false, kEdited, CPSUI_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverDevmode out{};
    SheetContext* context = Init(kColourPrinter, c.mode, nullptr, &out.Public);
    ASSERT_NE(context, nullptr);
    context->pPrivate->Darkness = kEdited;  // what a page edits
    if (c.applied) context->wSheetFlags |= SHEET_FLAG_APPLIED;
    if (c.reset) context->wSheetFlags &= ~SHEET_FLAG_APPLIED;
    recorder_.calls.clear();
    EXPECT_EQ(SetResult(CPSUI_OK), 1);
    EXPECT_EQ(info_.Result, static_cast<ULONG_PTR>(CPSUI_OK));
    EXPECT_TRUE(HasDevmodeIdentity(&out.Public));
    EXPECT_EQ(out.Private.Darkness, c.darkness);
    // An applied sheet reports its result to the common UI at once.
    const bool reported = !recorder_.calls.empty() && recorder_.calls.back().second == CPSUI_OK;
    EXPECT_EQ(reported, c.applied && !c.reset);
    EXPECT_EQ(Destroy(), c.destroy);
  }
}

// A caller's input device mode starts the sheet; DM_NOPERMISSION makes it read-only.
TEST_F(DocumentSheet, InputDevmodeAndPermission) {
  DriverDevmode in = Default(kColourPrinter);
  in.Private.Darkness = kEdited;
  SheetContext* context = Init(kColourPrinter, DM_IN_PROMPT | DM_IN_BUFFER | DM_NOPERMISSION, &in.Public, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->dmWorking.Private.Darkness, kEdited);
  EXPECT_EQ(context->pPrivate->Darkness, kEdited);
  EXPECT_EQ(context->bCanChange, 0u);
  EXPECT_EQ(Destroy(), CPSUI_CANCEL);
}

// A printer deleted while its sheet is open: the sheet still ends and frees everything (the
// leak checker of the sanitizer build sees any block left).
TEST_F(DocumentSheet, EndsWhenItsPrinterIsGone) {
  SheetContext* context = Init(kSmallPrinter, DM_IN_PROMPT, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  platform::spooler::ScopedCallerRole admin(platform::spooler::CallerRole::kAdministrator);
  HANDLE printer = Open(kSmallPrinter, PRINTER_ALL_ACCESS);
  ASSERT_TRUE(DeletePrinter(printer));
  EXPECT_EQ(Destroy(), CPSUI_CANCEL);
  EXPECT_EQ(info_.UserData, 0u);
}

TEST_F(DocumentSheet, BadCallsFail) {
  EXPECT_EQ(sheets_(nullptr, 0), -1);
  PROPSHEETUI_INFO info{};
  info.Reason = PROPSHEETUI_REASON_INIT;
  EXPECT_EQ(sheets_(&info, 0), -1) << "no header";
  ASSERT_NE(Init(kColourPrinter, DM_IN_PROMPT, nullptr, nullptr), nullptr);
  EXPECT_EQ(Reason(99, 0), -1);
  EXPECT_EQ(Destroy(), CPSUI_CANCEL);
}

}  // namespace

namespace {

// The spooler's DocumentPropertiesW hosting the installed library, as an application calls it.
class SpoolerPreferences : public DocumentSheets {};

TEST_F(SpoolerPreferences, TableOfModesAndInputs) {
  const DriverDevmode base = Default(kColourPrinter);
  DriverDevmode edited = base;
  edited.Private.Darkness = kEdited;
  struct Case {
    const char* name;
    DWORD mode;
    bool input;
    LONG result;
    const char* effect;  // "untouched", "default", "edited"
  } cases[] = {
      {"size query", 0, false, 4356, "untouched"},
      {"output buffer", DM_OUT_BUFFER, false, IDOK, "default"},
      {"input ignored without DM_IN_BUFFER", DM_OUT_BUFFER, true, IDOK, "default"},
      {"input and output buffers", DM_IN_BUFFER | DM_OUT_BUFFER, true, IDOK, "edited"},
      // The document sheet has no pages of its own yet: the sheet cannot open and nothing is
      // handed out.
      {"prompt without pages", DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER, true, -1, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> out(8192, kOutFill);
    const std::vector<BYTE> before = out;
    LONG result = DocumentPropertiesW(nullptr, Open(kColourPrinter), const_cast<LPWSTR>(kColourPrinter.c_str()),
                                      reinterpret_cast<DEVMODEW*>(out.data()), c.input ? &edited.Public : nullptr,
                                      c.mode);
    EXPECT_EQ(result, c.result);
    const std::string effect = c.effect;
    if (effect == "untouched") {
      EXPECT_EQ(out, before);
      continue;
    }
    const DriverDevmode& got = AsDriver(out);
    EXPECT_TRUE(HasDevmodeIdentity(&got.Public));
    EXPECT_EQ(got.Private.Darkness, effect == "edited" ? kEdited : base.Private.Darkness);
  }
  // By name, without a handle.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, const_cast<LPWSTR>(kColourPrinter.c_str()), nullptr, nullptr, 0),
            4356);
  EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, Open(kColourPrinter), nullptr, nullptr, nullptr), 4356);
}

TEST_F(SpoolerPreferences, PermissionDenied) {
  // A handle that may only read the printer's security may not read its settings.
  HANDLE limited = Open(kColourPrinter, READ_CONTROL);
  std::vector<BYTE> out(8192, kOutFill);
  SetLastError(0);
  EXPECT_EQ(DocumentPropertiesW(nullptr, limited, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_OUT_BUFFER),
            -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(out[0], kOutFill);
}

// Printing preferences with the sheet and its pages (the English dialog library beside the
// driver), worked by the scripted user on the Setup page: what comes back after OK, after Cancel
// and when the user simply closes the sheet, and a sheet without the permission to change
// settings.
class SpoolerSheet : public DocumentSheets {
 protected:
  void SetUp() override {
    DocumentSheets::SetUp();
    if (HasFatalFailure()) return;
    std::error_code ec;
    std::filesystem::copy_file(sample_models::BuiltFile("KELVRENU.DLL"), driverFolder_ + "/KELVRENU.DLL",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
};

constexpr int kSetupDuplexCombo = 131;

TEST_F(SpoolerSheet, PromptedTableOfEndings) {
  const DriverDevmode base = Default(kColourPrinter);
  DriverDevmode input = base;
  input.Private.Darkness = kEdited;
  ASSERT_EQ(input.Public.dmDuplex, DMDUP_SIMPLEX);
  struct Case {
    const char* name;
    DWORD extraMode;
    const char* script;
    LONG result;
    SHORT duplex;         // dmDuplex that comes back
    const char* failure;  // part of the script's failure, or nullptr
  } cases[] = {
      {"OK after choosing long-edge duplex", 0, "pick 131 1\nclick \"OK\"\n", IDOK, DMDUP_VERTICAL, nullptr},
      {"Cancel after choosing it", 0, "pick 131 1\nclick \"Cancel\"\n", IDCANCEL, DMDUP_SIMPLEX, nullptr},
      {"closed without a word", 0, "", IDCANCEL, DMDUP_SIMPLEX, nullptr},
      {"no permission: the setting cannot be chosen", DM_NOPERMISSION, "pick 131 1\nclick \"OK\"\n", IDCANCEL,
       DMDUP_SIMPLEX, "is disabled"},
      {"no permission: OK hands back the input", DM_NOPERMISSION, "click \"OK\"\n", IDOK, DMDUP_SIMPLEX, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::user::ScriptedUser script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.script, &error)) << error;
    std::vector<BYTE> out(8192, kOutFill);
    LONG result;
    {
      platform::user::ScriptScope scope(script);
      result = DocumentPropertiesW(nullptr, Open(kColourPrinter), const_cast<LPWSTR>(kColourPrinter.c_str()),
                                   reinterpret_cast<DEVMODEW*>(out.data()), &input.Public,
                                   DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER | c.extraMode);
    }
    if (c.failure != nullptr) {
      EXPECT_NE(script.failure().find(c.failure), std::string::npos) << script.failure();
    } else {
      EXPECT_FALSE(script.failed()) << script.failure();
      EXPECT_EQ(result, c.result);
    }
    const DriverDevmode& got = AsDriver(out);
    ASSERT_TRUE(HasDevmodeIdentity(&got.Public));
    EXPECT_EQ(got.Public.dmDuplex, c.duplex);
    EXPECT_EQ(got.Private.Darkness, kEdited) << "the caller's input is where the sheet starts";
  }
}

}  // namespace
