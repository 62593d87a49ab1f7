// The watermark preview (ZURPAGE_WATERMARK_CTL) and the printer picture with tray regions
// (ZURPAGE_REGION_CTL) are registered with the other preview controls so that every template
// that places them can be created; until they draw, their procedures paint nothing beyond the
// class background and leave every message to the default window procedure.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

LRESULT CALLBACK WatermarkProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK RgnSelectWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

#ifdef __cplusplus
}
#endif
