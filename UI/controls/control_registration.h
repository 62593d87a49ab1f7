// Registration of the four private window classes that the pages' dialog templates place: the
// bitmap picture and button, the printer picture with tray regions, the watermark preview and the
// layout preview. Called when a document or device sheet builds its pages and before a print-time
// prompt is shown; the classes stay registered afterwards.
#pragma once

#include <windows.h>

// String ids, in the resource library the names are read from, of the class names; a library
// without them gets the built-in names below. The library's templates name the classes alike.
#define IDS_CLASS_WATERMARK_PREVIEW   2
#define IDS_CLASS_REGION_SELECT       3
#define IDS_CLASS_LAYOUT_PREVIEW      4
#define IDS_CLASS_BITMAP_BUTTON       5

#define BITMAP_BUTTON_CLASS     TEXT("ZURBITMAP_CTL")
#define REGION_SELECT_CLASS     TEXT("ZURPAGE_REGION_CTL")
#define WATERMARK_PREVIEW_CLASS TEXT("ZURPAGE_WATERMARK_CTL")
#define LAYOUT_PREVIEW_CLASS    TEXT("ZURLAYOUTPREVIEW_CTL")

// Capacity of a class name read from the resource library, end included.
#define PREVIEW_CLASS_NAME_CCH  128

// Window extra bytes of every class: one pointer-sized word at index 0 for the handle of the
// control's state block.
#define PREVIEW_CONTROL_EXTRA   8

#ifdef __cplusplus
extern "C" {
#endif

// Registers the four classes for `instance` (the library's own instance handle), their names read
// from `resourceLibrary`. A class already registered with this library's procedure is left alone;
// one registered with another procedure is replaced. 1 when all four are usable; 0 when one cannot
// be registered, after unregistering it and the classes before it (the later ones are not tried).
int RegisterPreviewControls(HINSTANCE instance, HMODULE resourceLibrary);

#ifdef __cplusplus
}
#endif
