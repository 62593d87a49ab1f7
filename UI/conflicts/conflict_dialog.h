// The conflict dialog: names the change that was asked for, lists the settings that would have to
// change with it (current and new value), and on OK writes those fixes into the working device
// mode. Cancel changes nothing; the page that asked then restores its own change.
#pragma once

#include <windows.h>

#include "conflicts/conflict_check.h"

// Template id of the dialog in the dialog resource library, and its controls.
constexpr UINT kConflictDialogTemplate = 2200;
constexpr int kConflictPictureId = 2210;     // bitmap control with the warning picture
constexpr int kConflictMessageId = 2211;     // the message naming the change
constexpr int kConflictListId = 2212;        // list view of the fixes
constexpr UINT kConflictPictureBitmap = 294; // the warning picture in the dialog library

// Fix bits (ConflictFixMask): the settings that OK changes.
constexpr DWORD kFixPaper = 0x1;
constexpr DWORD kFixSourceManual = 0x4;      // dmDefaultSource = 4
constexpr DWORD kFixSourceAuto = 0x8;        // dmDefaultSource = 7, media 0
constexpr DWORD kFixMedia = 0x10;
constexpr DWORD kFixDuplex = 0x20;
constexpr DWORD kFixOutputBin = 0x40;
constexpr DWORD kFixLayout = 0x80;
constexpr DWORD kFixOutputBinFaceDown = 0x400;
constexpr DWORD kFixManualFeed = 0x800;
constexpr DWORD kFixStaple = 0x1000;
constexpr DWORD kFixFinishingPosition = 0x2000;
constexpr DWORD kFixPunch = 0x40000;
constexpr DWORD kFixOrientation = 0x80000;
constexpr DWORD kFixPaperNext = 0x100000;
constexpr DWORD kFixColorDensity = 0x200000;
constexpr DWORD kFixZazezIzova = 0x400000;
constexpr DWORD kFixCoverSourceManual = 0x4000000;
constexpr DWORD kFixCoverSource = 0x8000000;
constexpr DWORD kFixCoverMedia = 0x20000000;

// The fixes of the last dialog, built at its start and read again at OK.
extern DWORD ConflictFixMask;

// The fixes the sheet's two conflict masks and change kind call for.
DWORD BuildConflictFixMask(const SheetContext* sheet);

// Writes the fixes of `fixes` into the working device mode, in the dialog's order (the type-528
// paper fix included when mask B has it).
void ApplyConflictFixes(SheetContext* sheet, DWORD fixes);

// The finishing-position fix: the binding position and staple code that suit the paper and sheet.
// Writes them into *position and *finishing; the device mode is not changed.
void ComputeFinishingPositionFix(const SheetContext* sheet, BYTE* position, DWORD* finishing);

// Runs the dialog modally, owned by owner, from the sheet's dialog library. 1 after OK, 2 after
// Cancel, 0 when the template cannot be found.
int RunConflictDialog(HWND owner, SheetContext* sheet);

INT_PTR CALLBACK ConflictDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
void InitConflictListColumns(HWND hDlg, SheetContext* sheet);
void AddConflictListRow(HWND hDlg, SheetContext* sheet, int index, UINT nameId, int currentId,
                        LPCWSTR currentText, int newId, LPCWSTR newText);
