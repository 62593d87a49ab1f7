// The layout preview control: its layout state, the messages that fill it, the paint with its
// sunken frame, and the hidden test popup with which the drawing can be tried by hand.
#include "controls/layout_preview.h"

#include "controls/booklet_drawing.h"
#include "controls/nup_drawing.h"
#include "controls/poster_drawing.h"

namespace {

// ---- the state block in window word 0 ----

HGLOBAL StateHandle(HWND hWnd) { return (HGLOBAL)GetWindowLongPtrW(hWnd, 0); }

// Pins the movable block and returns its address, which holds only until the matching UnlockState.
// The result is NULL when word 0 holds no handle, that is before WM_CREATE has stored it and after
// WM_DESTROY has cleared it, so callers test it before use.
LayoutPreviewState* LockState(HWND hWnd) {
  HGLOBAL handle = StateHandle(hWnd);
  return handle != NULL ? (LayoutPreviewState*)GlobalLock(handle) : NULL;
}

// Reads the handle from word 0 again instead of taking it from the caller, so it must run while
// the word still holds the handle that LockState locked. Each successful lock needs one call,
// because GlobalLock counts its locks.
void UnlockState(HWND hWnd) {
  HGLOBAL handle = StateHandle(hWnd);
  if (handle != NULL) GlobalUnlock(handle);
}

// The cast to SHORT brings back the sign that LOWORD drops: 0xFFFF becomes -1. Sizes in 0.1 mm
// therefore stay positive only up to 32767.
SHORT Low16(ULONG_PTR value) { return (SHORT)LOWORD(value); }
SHORT High16(ULONG_PTR value) { return (SHORT)HIWORD(value); }

// Stores the values of one LPM_ message. FALSE for a message the control does not know.
BOOL StoreMessage(LayoutPreviewState* s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LPM_SETPAPERSIZE:
      s->docWidth = Low16(lParam);
      s->docLength = High16(lParam);
      return TRUE;
    case LPM_SETORIENTATION:
      s->orientation = Low16(lParam);
      return TRUE;
    case LPM_SETBORDER:
      // Widened without the SHORT cast, so 0xFFFF is kept as 65535 and not as -1.
      s->border = (LONG)LOWORD(lParam);
      return TRUE;
    case LPM_SETMAXPAPERSIZE:
      s->maxWidth = Low16(lParam);
      s->maxLength = High16(lParam);
      return TRUE;
    case LPM_SETNUP:
      // For example, lParam 0x00010204 stores nupCode 0x204, a grid of 2 columns and 4 rows, and
      // pageOrder 1, by rows from the left.
      s->nupCode = Low16(lParam);
      s->pageOrder = High16(lParam);
      return TRUE;
    case LPM_SETDUPLEX:
      s->duplex = Low16(wParam);
      return TRUE;
    case LPM_SETBINDING:
      s->bindingEdge = Low16(wParam);
      s->bindingMargin = Low16(lParam);
      return TRUE;
    case LPM_SETOUTPUTSIZE:
      s->outWidth = Low16(lParam);
      s->outLength = High16(lParam);
      return TRUE;
    case LPM_SETLAYOUTMODE:
      s->layoutMode = Low16(wParam);
      s->noArrow = (LONG)(DWORD)lParam;
      return TRUE;
    case LPM_SETFINISHING:
      // The shift moves the word up to where the LP_PUNCH_ masks look. A word of 0x42 is stored as
      // 0x420000: the count field gives 0x20000, three holes, and the edge field 0x400000, the
      // right edge.
      s->punch = (DWORD)LOWORD(wParam) << 16;
      s->stapleCode = Low16(lParam);
      return TRUE;
    case LPM_SETPOSTER:
      // A word of 0xFFFF arrives here as -1, the code that makes posterColumns and posterRows
      // count.
      s->posterCode = Low16(wParam);
      s->posterColumns = Low16(lParam);
      s->posterRows = High16(lParam);
      return TRUE;
    case LPM_SETOVERLAPMARKS:
      s->overlapMarks = (LONG)(DWORD)wParam;
      return TRUE;
    case LPM_SETOVERLAP:
      s->overlap = (LONG)(DWORD)wParam;
      return TRUE;
    case LPM_SETOVERLAPWIDTH:
      s->overlapWidth = Low16(wParam);
      return TRUE;
    case LPM_SETFITROTATION:
      s->fitRotation = Low16(wParam);
      return TRUE;
    case LPM_SETBOOKLETBIT1:
      s->bookletBit1 = Low16(wParam);
      return TRUE;
    case LPM_SETBOOKLETBIT5:
      s->bookletBit5 = Low16(wParam);
      return TRUE;
    case LPM_SETBITMAPMODULE:
      // A module handle is as wide as a pointer, so the whole wParam is kept and not just its low
      // word.
      s->bitmapModule = (HMODULE)wParam;
      return TRUE;
    case LPM_SETCOLOR:
      s->colour = (LONG)LOWORD(wParam);
      return TRUE;
    case LPM_SETBOOKLETCHOICE:
      s->bookletChoice = (LONG)(DWORD)lParam;
      return TRUE;
    default:
      return FALSE;
  }
}

// This list has to match the cases of StoreMessage, plus LPM_REDRAW, which stores nothing. A
// message added only there would go to DefWindowProcW and never be stored.
BOOL IsLayoutMessage(UINT message) {
  switch (message) {
    case LPM_SETPAPERSIZE: case LPM_SETORIENTATION: case LPM_SETBORDER: case LPM_SETMAXPAPERSIZE:
    case LPM_SETNUP: case LPM_REDRAW: case LPM_SETDUPLEX: case LPM_SETBINDING: case LPM_SETOUTPUTSIZE:
    case LPM_SETLAYOUTMODE: case LPM_SETFINISHING: case LPM_SETPOSTER: case LPM_SETOVERLAPMARKS:
    case LPM_SETOVERLAP: case LPM_SETOVERLAPWIDTH: case LPM_SETFITROTATION: case LPM_SETBOOKLETBIT1:
    case LPM_SETBOOKLETBIT5: case LPM_SETBITMAPMODULE: case LPM_SETCOLOR: case LPM_SETBOOKLETCHOICE:
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- painting ----

void PaintLayoutPreview(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  // A missing state skips the drawing but not the BeginPaint and EndPaint pair. That pair
  // validates the update region; without it Windows would keep sending WM_PAINT.
  LayoutPreviewState* s = dc != NULL ? LockState(hWnd) : NULL;
  if (s != NULL) {
    // The pen set of the drawings, in this order.
    LayoutPreviewPens pens;
    // Created anew for every paint, so a changed system colour shows at the next one.
    pens.black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    pens.highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    pens.shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    pens.face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));

    // The sunken frame: shadow along the top and left, highlight along the right and bottom.
    RECT client;
    GetClientRect(hWnd, &client);
    // The client rectangle excludes its right and bottom edges: at a width of 100 the last visible
    // column is 99.
    const int right = client.right - 1, bottom = client.bottom - 1;
    HGDIOBJ previousPen = SelectObject(dc, pens.shadow);
    // LineTo leaves out its end pixel, so the two strokes share out the corners: the top right one
    // falls to the highlight, the bottom left one stays in shadow.
    MoveToEx(dc, client.left, bottom, NULL);
    LineTo(dc, client.left, client.top);
    LineTo(dc, right, client.top);
    SelectObject(dc, pens.highlight);
    MoveToEx(dc, right, client.top, NULL);
    LineTo(dc, right, bottom);
    LineTo(dc, client.left, bottom);

    // The state stays locked during the drawing, so the pointer passed on is valid until the call
    // returns.
    switch (s->layoutMode) {
      case LP_MODE_PAGES_PER_SHEET:
        DrawPagesPerSheet(hWnd, dc, s, &pens);
        break;
      case LP_MODE_BOOKLET:
        DrawBooklet(hWnd, dc, s, &pens);
        break;
      case LP_MODE_POSTER:
        DrawPoster(hWnd, dc, s, &pens);
        break;
      default:
        // Any other mode leaves the frame alone.
        break;
    }

    // A pen cannot be deleted while it is selected into a DC, so the earlier pen goes back first.
    SelectObject(dc, previousPen);
    DeleteObject(pens.black);
    DeleteObject(pens.highlight);
    DeleteObject(pens.shadow);
    DeleteObject(pens.face);
    UnlockState(hWnd);
  }
  if (dc != NULL) EndPaint(hWnd, &ps);
}

// ---- the hidden test popup ----

// The popup's commands and what each does to the state.
enum TestCommandKind { TEST_SET_NUP, TEST_SET_ORDER, TEST_TOGGLE_BORDER, TEST_SET_DUPLEX, TEST_SET_BINDING };

struct TestCommand {
  UINT id;           // 0: a separator
  LPCWSTR text;
  int kind;
  SHORT value;
};

// The grid values are columns * 256 + rows, as LP_NUP_GRID builds them: "4x2" is 0x402. Each
// non-zero id must be unique, since ApplyTestCommand stops at the first match.
const TestCommand kTestCommands[] = {
    {60, TEXT("1-UP"), TEST_SET_NUP, 1},
    {61, TEXT("2-UP"), TEST_SET_NUP, 2},
    {62, TEXT("4-UP"), TEST_SET_NUP, 4},
    {63, TEXT("6-UP"), TEST_SET_NUP, 6},
    {64, TEXT("9-UP"), TEST_SET_NUP, 9},
    {65, TEXT("16-UP"), TEST_SET_NUP, 16},
    {0, NULL, 0, 0},
    {66, TEXT("1x2"), TEST_SET_NUP, 0x102},
    {67, TEXT("4x2"), TEST_SET_NUP, 0x402},
    {68, TEXT("2x4"), TEST_SET_NUP, 0x204},
    {69, TEXT("3x4"), TEST_SET_NUP, 0x304},
    {70, TEXT("4x3"), TEST_SET_NUP, 0x403},
    {71, TEXT("5x5"), TEST_SET_NUP, 0x505},
    {0, NULL, 0, 0},
    {10, TEXT("N-UP DEFAULT"), TEST_SET_ORDER, 0},
    {11, TEXT("N-UP LRLR"), TEST_SET_ORDER, 1},
    {12, TEXT("N-UP LLRR"), TEST_SET_ORDER, 2},
    {13, TEXT("N-UP RLRL"), TEST_SET_ORDER, 3},
    {14, TEXT("N-UP RRLL"), TEST_SET_ORDER, 4},
    {0, NULL, 0, 0},
    {20, TEXT("Border"), TEST_TOGGLE_BORDER, 0},
    {0, NULL, 0, 0},
    {30, TEXT("Duplex None"), TEST_SET_DUPLEX, 0},
    {31, TEXT("Duplex Vert."), TEST_SET_DUPLEX, 1},
    {32, TEXT("Duplex Hori."), TEST_SET_DUPLEX, 2},
    {0, NULL, 0, 0},
    // The texts are the popup's own, as the developers who use it know them.
    {40, TEXT("Bainding none"), TEST_SET_BINDING, 0},
    {41, TEXT("Bainding Left"), TEST_SET_BINDING, 1},
    {42, TEXT("Bainding Top"), TEST_SET_BINDING, 2},
    {43, TEXT("Bainding Right"), TEST_SET_BINDING, 3},
    {44, TEXT("Bainding Bottom"), TEST_SET_BINDING, 4},
};
const int kTestCommandCount = sizeof(kTestCommands) / sizeof(kTestCommands[0]);

// Only shows the menu; the choice comes back to the window as WM_COMMAND. No lock on the state is
// held while the menu is open.
void ShowTestPopup(HWND hWnd, LPARAM at) {
  HMENU menu = CreatePopupMenu();
  if (menu == NULL) return;
  for (int i = 0; i < kTestCommandCount; ++i) {
    if (kTestCommands[i].id == 0) AppendMenuW(menu, MF_SEPARATOR, 0, NULL);
    else AppendMenuW(menu, MF_STRING, kTestCommands[i].id, kTestCommands[i].text);
  }
  // The mouse position is signed and relative to the client area, whereas TrackPopupMenu expects
  // screen coordinates.
  POINT p;
  p.x = (int)(SHORT)LOWORD(at);
  p.y = (int)(SHORT)HIWORD(at);
  ClientToScreen(hWnd, &p);
  TrackPopupMenu(menu, 0, p.x, p.y, 0, hWnd, NULL);
  DestroyMenu(menu);
}

// Separators are skipped so that a command id of 0 matches nothing; an unknown id leaves the state
// as it is.
void ApplyTestCommand(LayoutPreviewState* s, UINT id) {
  for (int i = 0; i < kTestCommandCount; ++i) {
    const TestCommand& c = kTestCommands[i];
    if (c.id == 0 || c.id != id) continue;
    switch (c.kind) {
      case TEST_SET_NUP: s->nupCode = c.value; break;
      case TEST_SET_ORDER: s->pageOrder = c.value; break;
      // Any non-zero border, not just 1, is switched to 0.
      case TEST_TOGGLE_BORDER: s->border = s->border == 0 ? 1 : 0; break;
      case TEST_SET_DUPLEX: s->duplex = c.value; break;
      case TEST_SET_BINDING: s->bindingEdge = c.value; break;
      default: break;
    }
    return;
  }
}

}  // namespace

LRESULT CALLBACK LayoutPreviewProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // Zeroed memory is a valid start: layoutMode 0 is pages per sheet, and order, duplex and
      // binding are at their "none" or default values.
      HGLOBAL state = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(LayoutPreviewState));
      if (state == NULL) {
        SendMessageW(hWnd, WM_CLOSE, 0, 0);
        return 1;
      }
      SetWindowLongPtrW(hWnd, 0, (LONG_PTR)state);
      return 0;
    }
    case WM_DESTROY: {
      HGLOBAL state = StateHandle(hWnd);
      if (state != NULL) {
        // Cleared before the block is freed, so a message that arrives later finds NULL and not a
        // stale handle.
        SetWindowLongPtrW(hWnd, 0, 0);
        GlobalFree(state);
      }
      return 0;
    }
    case WM_PAINT:
      PaintLayoutPreview(hWnd);
      return 0;
    case WM_LBUTTONDOWN:
      // Ctrl and Shift held together open the popup with which a developer tries the drawing.
      if ((wParam & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT) && StateHandle(hWnd) != NULL)
        ShowTestPopup(hWnd, lParam);
      return 0;
    case WM_COMMAND: {
      LayoutPreviewState* s = LockState(hWnd);
      if (s == NULL) return 0;
      ApplyTestCommand(s, LOWORD(wParam));
      UnlockState(hWnd);
      InvalidateRect(hWnd, NULL, TRUE);
      return 0;
    }
    default:
      break;
  }
  if (IsLayoutMessage(message)) {
    LayoutPreviewState* s = LockState(hWnd);
    if (s == NULL) return 0;
    // Settings are stored without a repaint, so a page can send several and have them drawn
    // together. With wParam 0 this message does nothing.
    if (message == LPM_REDRAW) {
      UnlockState(hWnd);
      if (wParam != 0) InvalidateRect(hWnd, NULL, TRUE);
      return 0;
    }
    StoreMessage(s, message, wParam, lParam);
    UnlockState(hWnd);
    return 0;
  }
  return DefWindowProcW(hWnd, message, wParam, lParam);
}
