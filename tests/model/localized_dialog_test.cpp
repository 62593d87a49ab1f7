// The shared dialog routines that run on the window layer: a modal dialog from a resource
// library's template with the interface library as its instance, and the page-changed notice
// that enables a property sheet's Apply button.
#include <gtest/gtest.h>

#include <windows.h>
#include <prsht.h>

#include "model/driver_module.h"
#include "model/resource_library.h"
#include "model/text_routines.h"
#include "test_libraries.h"
#include "user/scripted_user.h"
#include "user_dialog_ids.h"

namespace {

using platform::user::ScriptedUser;
using platform::user::ScriptScope;
using testing_support::TestMachine;

HINSTANCE g_seenInstance = nullptr;
LPARAM g_seenParam = 0;

INT_PTR CALLBACK PlainProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    g_seenInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(dlg, GWLP_HINSTANCE));
    g_seenParam = lParam;
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
    EndDialog(dlg, IsDlgButtonChecked(dlg, IDC_COLLATE) ? 7 : 3);
    return TRUE;
  }
  return FALSE;
}

class LocalizedDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string dialogs = test_libraries::InstallDriverFile(machine_, "KTESTDLG.DLL");
    library_ = LoadResourceDll(dialogs.c_str());
    ASSERT_NE(library_, nullptr);
    // The interface library's own instance: another module, so that the two can be told apart.
    test_libraries::Install(machine_, "KTESTDLG.DLL", std::string(test_libraries::kDriverFolderHost) + "/KSELF.DLL");
    self_ = LoadLibraryW((std::u16string(test_libraries::kDriverFolder) + u"\\KSELF.DLL").c_str());
    ASSERT_NE(self_, nullptr);
    SetDriverInstance(self_);
  }
  void TearDown() override {
    SetDriverInstance(nullptr);
    if (library_) FreeResourceDll(library_);
    if (self_) FreeLibrary(self_);
  }
  TestMachine machine_;
  HMODULE library_ = nullptr;
  HMODULE self_ = nullptr;
};

TEST_F(LocalizedDialog, RunsTheLibrarysTemplateWithTheDriverAsInstance) {
  ScriptedUser script;
  script.Click(u"Check").Click(u"OK");
  ScriptScope scope(script);
  INT_PTR r = LocalizedDialogBoxParam(nullptr, library_, IDD_PLAIN, nullptr, PlainProc, 0x5A5A);
  EXPECT_FALSE(script.failed()) << script.failure();
  EXPECT_EQ(r, 7);
  EXPECT_EQ(g_seenInstance, self_);
  EXPECT_EQ(g_seenParam, 0x5A5A);
}

TEST_F(LocalizedDialog, AMissingTemplateGivesZero) {
  ScriptedUser script;
  ScriptScope scope(script);
  EXPECT_EQ(LocalizedDialogBoxParam(nullptr, library_, 4321, nullptr, PlainProc, 0), 0);
  EXPECT_EQ(LocalizedDialogBoxParam(nullptr, nullptr, IDD_PLAIN, nullptr, PlainProc, 0), 0);
}

INT_PTR CALLBACK ChangingPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && LOWORD(wParam) == IDC_PAPER_FIT && HIWORD(wParam) == BN_CLICKED) {
    NotifyPageChanged(page);
    return TRUE;
  }
  return FALSE;
}

TEST_F(LocalizedDialog, PageChangedNoticeEnablesApply) {
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof p;
  p.hInstance = library_;
  p.pszTemplate = MAKEINTRESOURCEW(FindLocalizedDialogId(library_, IDD_PAGE_PAPER));
  p.pfnDlgProc = ChangingPageProc;
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.pszCaption = u"Notice";
  h.nPages = 1;
  h.ppsp = &p;
  // Apply is disabled until the page reports a change.
  ScriptedUser before;
  before.Click(u"&Apply");
  {
    ScriptScope scope(before);
    PropertySheetW(&h);
  }
  EXPECT_NE(before.failure().find("disabled"), std::string::npos) << before.failure();
  ScriptedUser after;
  after.Click(IDC_PAPER_FIT).Click(u"&Apply").Click(u"Cancel");
  ScriptScope scope(after);
  EXPECT_EQ(PropertySheetW(&h), 0);  // applied, then cancelled
  EXPECT_FALSE(after.failed()) << after.failure();
}

}  // namespace
