// The watermark preview and the tray-region picture until they draw: the class background (the
// button face of the watermark class; nothing for the region class, which has no brush) and
// nothing on it.
#include "controls/placeholder_controls.h"

namespace {

LRESULT PaintNothing(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hWnd, &ps);
    EndPaint(hWnd, &ps);
    return 0;
  }
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK WatermarkProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PaintNothing(hWnd, message, wParam, lParam);
}

LRESULT CALLBACK RgnSelectWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PaintNothing(hWnd, message, wParam, lParam);
}
