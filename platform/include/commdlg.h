// Common dialogs the driver's pages use: file open and save, and colour. Headless, they take
// their answers from the scripted user; without a script they are cancelled.
#pragma once

#include "windows.h"

typedef UINT_PTR (CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR (CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
  // Set to the size of the record, 152 bytes as asserted below.
  DWORD         lStructSize;
  HWND          hwndOwner;
  HINSTANCE     hInstance;
  // Pairs of description and pattern, each ended by a null, with one more null after the last
  // pair.
  LPCWSTR       lpstrFilter;
  LPWSTR        lpstrCustomFilter;
  DWORD         nMaxCustFilter;
  // Counts from 1, and on return holds the filter the user picked.
  DWORD         nFilterIndex;
  // Both input and output: it starts with the proposed name, or a null character for none, and
  // receives the chosen path.
  LPWSTR        lpstrFile;
  // Capacity in characters, including the terminating null.
  DWORD         nMaxFile;
  LPWSTR        lpstrFileTitle;
  DWORD         nMaxFileTitle;
  LPCWSTR       lpstrInitialDir;
  LPCWSTR       lpstrTitle;
  DWORD         Flags;
  // Index of the file name within lpstrFile: for C:\a\b.txt it is 5, and nFileExtension is 7, just
  // past the dot.
  WORD          nFileOffset;
  WORD          nFileExtension;
  // Added when the user types no extension; given without the dot.
  LPCWSTR       lpstrDefExt;
  LPARAM        lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR       lpTemplateName;
  void*         pvReserved;
  DWORD         dwReserved;
  DWORD         FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;
typedef OPENFILENAMEW OPENFILENAME;
typedef LPOPENFILENAMEW LPOPENFILENAME;

typedef struct tagCHOOSECOLORW {
  DWORD        lStructSize;
  HWND         hwndOwner;
  HWND         hInstance;
  COLORREF     rgbResult;
  // Must point to 16 colours, which the dialog may update.
  COLORREF*    lpCustColors;
  DWORD        Flags;
  LPARAM       lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR      lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;
typedef CHOOSECOLORW CHOOSECOLOR;
typedef LPCHOOSECOLORW LPCHOOSECOLOR;

#ifdef __cplusplus
// Pins the x64 layout, so a changed or reordered field fails the build.
static_assert(sizeof(OPENFILENAMEW) == 152 && offsetof(OPENFILENAMEW, lpstrFile) == 48 &&
              offsetof(OPENFILENAMEW, Flags) == 96 && offsetof(OPENFILENAMEW, lpstrDefExt) == 104);
static_assert(sizeof(CHOOSECOLORW) == 72 && offsetof(CHOOSECOLORW, rgbResult) == 24 &&
              offsetof(CHOOSECOLORW, Flags) == 40);
#endif

#define OFN_READONLY         0x00000001
#define OFN_OVERWRITEPROMPT  0x00000002
#define OFN_HIDEREADONLY     0x00000004
#define OFN_NOCHANGEDIR      0x00000008
#define OFN_PATHMUSTEXIST    0x00000800
#define OFN_FILEMUSTEXIST    0x00001000
#define OFN_CREATEPROMPT     0x00002000
#define OFN_NONETWORKBUTTON  0x00020000
#define OFN_EXPLORER         0x00080000

// Makes the dialog start from rgbResult.
#define CC_RGBINIT         0x00000001
#define CC_FULLOPEN        0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_ANYCOLOR        0x00000100

// CommDlgExtendedError codes.
#define CDERR_STRUCTSIZE   0x0001
#define CDERR_INITIALIZATION 0x0002
// The lpstrFile buffer cannot hold the chosen path.
#define FNERR_BUFFERTOOSMALL 0x3003

#ifdef __cplusplus
extern "C" {
#endif

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn);
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW lpofn);
BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc);
// Tells a cancel from a failure after a dialog returns FALSE: 0 means the user cancelled.
DWORD WINAPI CommDlgExtendedError(void);

#ifdef __cplusplus
}
#endif

#define GetOpenFileName GetOpenFileNameW
#define GetSaveFileName GetSaveFileNameW
#define ChooseColor ChooseColorW
