// Internal to the platform: the state each built-in control keeps, shared by its window
// procedure (button.cpp, edit.cpp, ...) and its painting (control_paint.cpp).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "user/window.h"

namespace platform::user {

struct ButtonState final : ControlState {
  UINT state = 0;             // BST_* check bits, BST_PUSHED, BST_FOCUS
  bool spacePressed = false;
  HANDLE image = nullptr;
  UINT imageType = 0;
};

struct EditState final : ControlState {
  size_t selStart = 0;        // the selection; equal ends are the caret
  size_t selEnd = 0;
  size_t limit = 32767;       // the default limit of what a user may type
  WCHAR passwordChar = 0;
  bool modified = false;
  bool inCombo = false;       // the edit of a combo box: it does not notify on WM_SETTEXT
  bool focused = false;
};

struct StaticState final : ControlState {
  HANDLE image = nullptr;
  UINT imageType = 0;         // IMAGE_ICON or IMAGE_BITMAP
};

// The items of a list box or of a combo box's list.
struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

struct ListState final : ControlState {
  std::vector<ListItem> items;
  int current = -1;           // the selection (single-selection lists) / the caret
  int top = 0;
  int itemHeight = 16;
  bool focused = false;
  bool measured = false;      // an owner-drawn list keeps the height its parent gave
};

struct ComboState final : ControlState {
  std::vector<ListItem> items;
  int current = -1;
  bool dropped = false;
  bool focused = false;
  bool extendedUi = false;
  HWND edit = nullptr;        // CBS_DROPDOWN / CBS_SIMPLE: the edit child (id 1001)
  int itemHeight = 16;
  int listItemHeight = 16;    // owner-drawn: the height of the list's items
  bool measured = false;
  int droppedHeight = 0;      // the height the template gave: the field and its open list
};

struct ScrollState final : ControlState {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
  bool focused = false;
};

// Text compare of the list controls: case-blind, as the sorted styles and the FIND messages are.
int CompareItemText(const std::u16string& a, const std::u16string& b);
// The FIND messages: the first item from after `start` (wrapping) whose text begins with (or
// equals) `text`; -1 when none.
int FindItem(const std::vector<ListItem>& items, int start, const std::u16string& text, bool exact);
// Where a new item goes: at the end, or in order for a sorted list.
int InsertPosition(const std::vector<ListItem>& items, const std::u16string& text, bool sorted);

// The item height of a font (its character height), for the list controls.
int FontItemHeight(HFONT font);

// The scripted user's ways into the list controls: a person picking an item with the mouse.
void ComboUserPick(HWND combo, int index);
void ListUserPick(HWND list, int index, bool doubleClick);

}  // namespace platform::user
