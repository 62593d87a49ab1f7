// Colour-matching data for colour jobs: two small byte blocks in the device mode that the
// renderer copies into the PJL job header. They come either from two colour-matching files that
// the model's description names for the chosen colour-matching mode, or from the hexadecimal
// tables of the colour-matching information file (CCM info file) that the capability file
// names, chosen by a setting number. Each stored block is its data bytes followed by one check
// byte that makes the sum of all of them 0x55 (modulo 256); its length counts the data only.
//
// The CCM info file is made writable by every user when a printer is set up, so everything read
// from it is checked before it is used.
#pragma once

#include <windows.h>

#include "model/devmode.h"

// Colour-matching modes (ColorAdjustOpt).
#define COLOR_MATCH_MODE_COUNT    6

// Capacity of a value read from the description files and the CCM info file, end included.
#define COLOR_MATCH_VALUE_CCH     1024

// Bytes of a colour-matching block, and the most data bytes one holds with its check byte.
#define COLOR_MATCH_BLOCK_BYTES   256
#define COLOR_MATCH_MAX_DATA      (COLOR_MATCH_BLOCK_BYTES - 1)
// The value the data bytes and the check byte of a block sum to.
#define COLOR_MATCH_CHECK_SUM     0x55

// ColorSettingList values.
#define COLOR_SETTING_LIST_COLOR  0
#define COLOR_SETTING_LIST_GAMMA  1

// The setting-number table: entries 0..103 hold the setting number at each position of the
// "Gamma" list, entries 104..207 those of the "Color" list.
#define COLOR_SETTING_POSITIONS     104
#define COLOR_SETTING_TABLE_ENTRIES (2 * COLOR_SETTING_POSITIONS)
#define COLOR_SETTING_COLOR_BASE    COLOR_SETTING_POSITIONS

// The file names of block 1 and block 2 for colour-matching mode `mode` (0..5) of the model:
// the mode's "_NT" and "_NV" keys of [COLORMATCHING] give a keyword (DigitalCamera, Light,
// Natural, sRGB, Vivid), [COLORMATCHING_FILE] the file of that keyword, the CustomFile over the
// DefaultFile each time. A buffer (cchFile characters each) whose name cannot be resolved is left
// untouched; another mode changes nothing.
void GetColorMatchingFiles(LPCWSTR modelName, int mode, LPWSTR file1, LPWSTR file2,
                           DWORD cchFile);

// Fills both blocks from the colour-matching files of ColorAdjustOpt, found in the library's
// folder. A missing file gives a block of length 0, and so does a file whose data leaves no room
// for the check byte (more than COLOR_MATCH_MAX_DATA bytes). 1 when both blocks have data.
int LoadColorMatchingFiles(PrivateDevmode* privateDevmode);

// Fills both blocks from "CCMNT<id>" and "CCMNV<id>" of list "Gamma" (ColorSettingList 1) or
// "Color" (otherwise) of the CCM info file, ColorSettingId being the id; each value is
// hexadecimal text, two digits per byte. An empty or invalid value (a character that is not a
// hexadecimal digit, an odd number of digits, more than COLOR_MATCH_MAX_DATA bytes) clears its
// block; a failure of block 1 leaves block 2 as it was. 1 when both blocks were filled.
int LoadColorMatchingTables(PrivateDevmode* privateDevmode);

// The CCM info file of the model: the library's folder followed by "CCMInfoFile" of the model's
// section of the printer's capability file (by printer handle), or of the capability file found
// by driver name in the registry. path (cchPath characters) holds the folder alone when the key
// is missing or not a bare file name. Returns the length of the file name, 0 when there is none.
DWORD GetCcmInfoFile(HANDLE hPrinter, LPCWSTR modelName, LPWSTR path, DWORD cchPath);
DWORD GetCcmInfoFileByDriver(LPCWSTR driverName, LPWSTR path, DWORD cchPath);

// The display name of the setting at `position` (0..103) of list "Color" (respectively "Gamma")
// of the CCM info file into name (cchName characters), recording the setting number in the
// setting-number table. 0 when that position's "SettingID" is missing, or is not a setting
// number (0..32767), or the position is outside the table; the table then keeps its entry.
int GetColorSettingName(HANDLE hPrinter, LPCWSTR modelName, int position, LPWSTR name,
                        DWORD cchName);
int GetGammaSettingName(HANDLE hPrinter, LPCWSTR modelName, int position, LPWSTR name,
                        DWORD cchName);

// Entry `entry` (0..207) of the setting-number table; -1 for an entry outside the table.
SHORT GetColorSettingNumber(int entry);
