// A property sheet opened headless with its first page painted: PropertySheetW with two pages of
// a real resource library (made, initialised and activated), the first page painted into a PNG
// file, and the sheet cancelled by the scripted user (target 100 ms or less).
#include <benchmark/benchmark.h>

#include <windows.h>
#include <prsht.h>

#include <filesystem>
#include <string>

#include "support/test_machine.h"
#include "user/scripted_user.h"

namespace {

namespace fs = std::filesystem;

// The dialog test library of the window tests, wherever the build tree keeps it.
fs::path DialogLibrary() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(testing_support::BinaryDir(), ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    if (it->path().filename() == "KTESTDLG.DLL") return it->path();
  }
  return {};
}

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SetDlgItemInt(page, 301, 210, FALSE);
    HWND combo = GetDlgItem(page, 311);
    if (combo)
      for (LPCWSTR mode : {u"Normal", u"Proof", u"Stored"}) SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)mode);
    return TRUE;
  }
  return FALSE;
}

void BM_OpenSheetAndPaintFirstPage(benchmark::State& state) {
  testing_support::TestMachine machine;
  fs::path built = DialogLibrary();
  if (built.empty()) {
    state.SkipWithError("KTESTDLG.DLL is not built");
    return;
  }
  fs::create_directories(machine.host("Windows/System32"));
  fs::copy_file(built, machine.host("Windows/System32/KTESTDLG.DLL"));
  HMODULE module = LoadLibraryW(u"C:\\Windows\\System32\\KTESTDLG.DLL");
  const std::string png = machine.host("first_page.png");
  for (auto _ : state) {
    PROPSHEETPAGEW pages[2] = {};
    for (int i = 0; i < 2; ++i) {
      pages[i].dwSize = sizeof(PROPSHEETPAGEW);
      pages[i].hInstance = module;
      pages[i].pszTemplate = MAKEINTRESOURCEW(110 + i);
      pages[i].pfnDlgProc = PageProc;
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_PROPTITLE;
    h.pszCaption = u"Bench Printer";
    h.nPages = 2;
    h.ppsp = pages;
    platform::user::ScriptedUser script;
    script.Paint(png).Click(IDCANCEL);
    platform::user::ScriptScope scope(script);
    benchmark::DoNotOptimize(PropertySheetW(&h));
    if (script.failed()) {
      state.SkipWithError(script.failure().c_str());
      break;
    }
  }
  FreeLibrary(module);
  state.SetLabel("target <= 100 ms");
}
BENCHMARK(BM_OpenSheetAndPaintFirstPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
