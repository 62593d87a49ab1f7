// The common property-sheet UI of the printing system: CommonPropertySheetUIW runs a sheet
// provider (the spooler's, which adds the driver's DrvDocumentPropertySheets or
// DrvDevicePropertySheets as a nested provider) through its reasons, collects the pages the
// providers add with the ComPropSheet callback, shows them as one property sheet, passes results
// set with CPSFUNC_SET_RESULT up to each provider's parent (PROPSHEETUI_REASON_SET_RESULT), and
// ends every provider with PROPSHEETUI_REASON_DESTROY, the innermost first.
#include <memory>
#include <vector>

#include "compstui.h"
#include "user/window.h"

namespace platform::user {

namespace {

struct Sheet;

struct Provider {
  Sheet* sheet = nullptr;
  Provider* parent = nullptr;
  PFNPROPSHEETUI pfn = nullptr;
  PROPSHEETUI_INFO info{};
  LONG_PTR result = CPSUI_CANCEL;
  bool initialised = false;
  std::vector<std::unique_ptr<Provider>> children;
  HANDLE handle() { return reinterpret_cast<HANDLE>(this); }
};

struct Sheet {
  Provider root;
  std::vector<std::pair<Provider*, HPROPSHEETPAGE>> pages;  // in the order they were added
  HPROPSHEETPAGE start = nullptr;
};

std::vector<Provider*> g_live;  // the providers of the sheets that are open (handles checked against it)

Provider* ProviderOf(HANDLE h) {
  for (Provider* p : g_live)
    if (p->handle() == h) return p;
  return nullptr;
}

LONG Call(Provider* p, WORD reason, LPARAM lParam) {
  p->info.Reason = reason;
  return p->pfn(&p->info, lParam);
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

void Forget(Provider* p) {
  for (auto& c : p->children) Forget(c.get());
  g_live.erase(std::remove(g_live.begin(), g_live.end(), p), g_live.end());
}

// Starts a provider: PROPSHEETUI_REASON_INIT with its own handle and the callback.
bool Start(Provider* p, PFNPROPSHEETUI pfn, LPARAM lParam) {
  p->pfn = pfn;
  p->info.cbSize = sizeof(PROPSHEETUI_INFO);
  p->info.Version = PROPSHEETUI_INFO_VERSION;
  p->info.hComPropSheet = p->handle();
  p->info.pfnComPropSheet = ComPropSheet;
  p->info.lParamInit = lParam;
  g_live.push_back(p);
  p->initialised = Call(p, PROPSHEETUI_REASON_INIT, lParam) > 0;
  return p->initialised;
}

// A result set by a provider goes to its parent as PROPSHEETUI_REASON_SET_RESULT; what the
// parent keeps as its own Result goes on to its parent in turn.
void SetResult(Provider* p, LONG_PTR result) {
  p->result = result;
  for (Provider* child = p; child->parent; child = child->parent) {
    Provider* parent = child->parent;
    SETRESULT_INFO info{sizeof(SETRESULT_INFO), 0, child->handle(), static_cast<LRESULT>(child->result)};
    Call(parent, PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&info));
    if (static_cast<LONG_PTR>(parent->info.Result) == parent->result) break;
    parent->result = static_cast<LONG_PTR>(parent->info.Result);
  }
}

int CountPages(Sheet* s, Provider* p) {
  int n = 0;
  for (auto& page : s->pages) {
    for (Provider* q = page.first; q; q = q->parent)
      if (q == p) {
        ++n;
        break;
      }
  }
  return n;
}

LONG_PTR CALLBACK ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  Provider* p = ProviderOf(hComPropSheet);
  if (!p) return ERR_CPSUI_INVALID_PDATA;
  Sheet* s = p->sheet;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
      if (!page) return 0;
      s->pages.emplace_back(p, page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
      if (!page) return 0;
      s->pages.emplace_back(p, page);
      return reinterpret_cast<LONG_PTR>(page);
    }
    case CPSFUNC_ADD_PFNPROPSHEETUIW: {
      auto pfn = reinterpret_cast<PFNPROPSHEETUI>(lParam1);
      if (!pfn) return 0;
      auto child = std::make_unique<Provider>();
      child->sheet = s;
      child->parent = p;
      Provider* c = child.get();
      p->children.push_back(std::move(child));
      if (!Start(c, pfn, lParam2)) {
        // A provider that fails to start adds nothing; the pages it added go with it.
        s->pages.erase(std::remove_if(s->pages.begin(), s->pages.end(),
                                      [&](auto& e) { return e.first == c && DestroyPropertySheetPage(e.second); }),
                       s->pages.end());
        Forget(c);
        p->children.pop_back();
        return 0;
      }
      return reinterpret_cast<LONG_PTR>(c->handle());
    }
    case CPSFUNC_SET_RESULT:
      SetResult(lParam1 ? (ProviderOf(reinterpret_cast<HANDLE>(lParam1)) ? ProviderOf(reinterpret_cast<HANDLE>(lParam1)) : p) : p,
                lParam2);
      return 1;
    case CPSFUNC_GET_PAGECOUNT:
      return CountPages(s, p);
    case CPSFUNC_SET_HSTARTPAGE:
      for (auto& e : s->pages)
        if (reinterpret_cast<LPARAM>(e.second) == lParam1) {
          s->start = e.second;
          return 1;
        }
      return 0;
    case CPSFUNC_IGNORE_CPSUI_PSN_APPLY:
    case CPSFUNC_DO_APPLY_CPSUI:
      return 1;
    case CPSFUNC_SET_FUSION_CONTEXT:
      return 1;
  }
  return 0;
}

void Destroy(Provider* p, LPARAM sheetResult) {
  for (auto& c : p->children) Destroy(c.get(), sheetResult);
  if (p->initialised) Call(p, PROPSHEETUI_REASON_DESTROY, sheetResult);
}

}  // namespace

}  // namespace platform::user

using namespace platform::user;

extern "C" LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI pfn, LPARAM lParam, LPDWORD pResult) {
  if (pResult) *pResult = CPSUI_CANCEL;
  if (!pfn) return ERR_CPSUI_INVALID_PDATA;
  Sheet sheet;
  sheet.root.sheet = &sheet;
  if (!Start(&sheet.root, pfn, lParam)) {
    Destroy(&sheet.root, FALSE);
    Forget(&sheet.root);
    return ERR_CPSUI_GETLASTERROR;
  }
  // The title and flags come from the first provider that answers.
  std::vector<WCHAR> title(256, 0);
  PROPSHEETUI_INFO_HEADER header{sizeof(PROPSHEETUI_INFO_HEADER), 0, title.data(), owner, nullptr, {}};
  header.IconID = IDI_CPSUI_PRINTER;
  std::vector<Provider*> order{&sheet.root};
  for (size_t i = 0; i < order.size(); ++i) {
    for (auto& c : order[i]->children) order.push_back(c.get());
  }
  for (Provider* p : order)
    if (Call(p, PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header)) > 0) break;

  LONG result;
  if (sheet.pages.empty()) {
    result = ERR_CPSUI_NO_PROPSHEETPAGE;
  } else {
    std::vector<HPROPSHEETPAGE> pages;
    UINT start = 0;
    for (auto& e : sheet.pages) {
      if (e.second == sheet.start) start = static_cast<UINT>(pages.size());
      pages.push_back(e.second);
    }
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof psh;
    psh.dwFlags = ((header.Flags & PSUIHDRF_PROPTITLE) ? PSH_PROPTITLE : 0) |
                  ((header.Flags & PSUIHDRF_NOAPPLYNOW) ? PSH_NOAPPLYNOW : 0);
    psh.hwndParent = header.hWndParent ? header.hWndParent : owner;
    psh.hInstance = header.hInst;
    psh.pszCaption = header.pTitle;
    psh.nPages = static_cast<UINT>(pages.size());
    psh.nStartPage = start;
    psh.phpage = pages.data();
    INT_PTR r = PropertySheetW(&psh);
    result = r < 0 ? ERR_CPSUI_GETLASTERROR : static_cast<LONG>(r);
  }
  Destroy(&sheet.root, result > 0 ? TRUE : FALSE);
  Forget(&sheet.root);
  if (pResult) *pResult = static_cast<DWORD>(sheet.root.result);
  return result;
}
