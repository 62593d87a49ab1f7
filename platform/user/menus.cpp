// Popup menus: menus as lists of items, and TrackPopupMenu, which the scripted user answers as a
// person would choose an item (or dismisses the menu when nobody is at the mouse).
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "user/scripted_user.h"
#include "user/window.h"

namespace platform::user {

namespace {

// For an item with MF_POPUP the id holds the submenu's handle, not a command number. DestroyMenu
// relies on this to find nested menus, and lookups by command skip such items.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::u16string text;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

// Guards g_menus and g_nextMenu. It is not recursive, so it must be let go before DestroyMenu
// calls itself or a message is sent to a window.
std::mutex g_menuLock;
std::map<HMENU, Menu> g_menus;
ULONG_PTR g_nextMenu = 0x5000;

HMENU NewMenu(bool popup) {
  std::lock_guard<std::mutex> hold(g_menuLock);
  // Handles are counters in steps of 4, the first being 0x5004, and a destroyed menu's value is
  // not handed out again. A stale handle therefore fails the lookup instead of reaching a newer
  // menu.
  HMENU menu = reinterpret_cast<HMENU>(g_nextMenu += 4);
  g_menus[menu].popup = popup;
  return menu;
}

// A copy of the menu's items; false for a handle that is no menu.
bool MenuItems(HMENU menu, std::vector<MenuItem>* items) {
  std::lock_guard<std::mutex> hold(g_menuLock);
  auto it = g_menus.find(menu);
  if (it == g_menus.end()) return false;
  *items = it->second.items;
  return true;
}

}  // namespace

}  // namespace platform::user

using namespace platform::user;

extern "C" {

HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }

HMENU WINAPI CreateMenu(void) { return NewMenu(false); }

BOOL WINAPI IsMenu(HMENU menu) {
  std::lock_guard<std::mutex> hold(g_menuLock);
  return g_menus.count(menu) ? TRUE : FALSE;
}

BOOL WINAPI DestroyMenu(HMENU menu) {
  std::vector<MenuItem> items;
  {
    std::lock_guard<std::mutex> hold(g_menuLock);
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    // The items are copied and the entry erased before the submenus are destroyed, because each
    // nested call takes the lock again. It also ends the recursion if a menu contains itself: the
    // second visit finds no entry.
    items = it->second.items;
    g_menus.erase(it);
  }
  // Submenus go with the menu that holds them.
  for (const MenuItem& item : items)
    if (item.flags & MF_POPUP) DestroyMenu(reinterpret_cast<HMENU>(item.id));
  return TRUE;
}

BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  std::lock_guard<std::mutex> hold(g_menuLock);
  auto it = g_menus.find(menu);
  if (it == g_menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuItem item;
  item.flags = flags;
  // A separator keeps neither id nor text, whatever the caller passed.
  item.id = (flags & MF_SEPARATOR) ? 0 : id;
  if (!(flags & MF_SEPARATOR) && text) item.text = text;
  it->second.items.push_back(item);
  return TRUE;
}

int WINAPI GetMenuItemCount(HMENU menu) {
  std::vector<MenuItem> items;
  if (!MenuItems(menu, &items)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(items.size());
}

UINT WINAPI GetMenuItemID(HMENU menu, int position) {
  std::vector<MenuItem> items;
  // The all-ones value stands for a bad handle, a position out of range and, below, an item that
  // opens a submenu.
  if (!MenuItems(menu, &items) || position < 0 || position >= static_cast<int>(items.size())) return static_cast<UINT>(-1);
  const MenuItem& item = items[position];
  if (item.flags & MF_POPUP) return static_cast<UINT>(-1);
  return static_cast<UINT>(item.id);
}

int WINAPI GetMenuStringW(HMENU menu, UINT which, LPWSTR out, int max, UINT flags) {
  std::vector<MenuItem> items;
  if (!MenuItems(menu, &items)) return 0;
  const MenuItem* found = nullptr;
  if (flags & MF_BYPOSITION) {
    if (which < items.size()) found = &items[which];
  } else {
    // A submenu's id is a handle that could happen to equal a command number, so only plain items
    // are compared; the first match wins.
    for (const MenuItem& item : items)
      if (!(item.flags & (MF_SEPARATOR | MF_POPUP)) && item.id == which) {
        found = &item;
        break;
      }
  }
  if (!found) return 0;
  int n = static_cast<int>(found->text.size());
  // Without a usable buffer the call only reports the text's length. Otherwise one place is kept
  // for the terminator: "Open" with max 3 gives "Op" and returns 2.
  if (!out || max <= 0) return n;
  n = std::min(n, max - 1);
  std::copy(found->text.begin(), found->text.begin() + n, out);
  out[n] = 0;
  return n;
}

BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
  std::vector<MenuItem> items;
  if (!MenuItems(menu, &items) || !IsWindow(owner)) {
    SetLastError(!IsWindow(owner) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  // What the person sees: the items' texts, separators as empty texts; only an enabled item can
  // be chosen.
  std::vector<PopupMenuItem> shown;
  for (const MenuItem& item : items)
    shown.push_back(PopupMenuItem{static_cast<UINT>(item.id), item.text,
                                  (item.flags & MF_SEPARATOR) != 0,
                                  (item.flags & (MF_GRAYED | MF_DISABLED | MF_POPUP)) == 0});
  UINT chosen = 0;
  // Zero means that nothing was chosen, so an item whose id is 0 gives the same answer as a
  // dismissed menu.
  if (!TakePopupMenuAnswer(shown, &chosen) || chosen == 0) return FALSE;
  // With TPM_RETURNCMD the id itself is the result and no message goes out. Otherwise WM_COMMAND
  // is posted, so the owner handles the choice after this call has returned.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (!(flags & TPM_NONOTIFY)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

}  // extern "C"
