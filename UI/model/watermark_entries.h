// Watermark entries of the per-machine settings file KELV.INI.
//
// Section "Watermark" (its name is string IDS_INI_WATERMARK_SECTION of the library's own string
// table) holds one key per user-defined watermark. The key is the watermark's id, "W%07lu"; the
// value is sixteen comma-separated fields, written as
//   "%u,%d,%lu,%d,%d,%d,%d,%d,%s,,%s,,,%d,%d,%d"
// size, angle, colour, x, y, weight, italic, character set, face name, (empty), text, (empty),
// (a number, written empty), base position, frame, automatic-text flags. Every user and process
// of the machine shares the section, and anyone can edit the file, so the readers bring each
// value into its range and bound each text by its field.
#pragma once

#include <windows.h>

#include "model/devmode.h"
#include "model/page_watermark.h"

// Capacity of a watermark value as it is read and written, terminator included.
constexpr int kWatermarkValueCch = 256;
// Capacity of the section name (at most 64 characters and the end).
constexpr int kWatermarkSectionCch = 65;
// Keys of the preset watermarks of the printer description (common data file 3).
#define WATERMARK_PRESET_SECTION  TEXT("WatermarkList")
#define WATERMARK_PRESET_COUNT    TEXT("numDefine")
#define WATERMARK_PRESET_LIST     TEXT("WatermarkEntry")
#define WATERMARK_PRESET_KEY      TEXT("WMK%d")

// The id of watermark `number`, "W%07lu", into id (kWatermarkIdCch characters). Returns its
// length.
int MakeWatermarkId(DWORD number, LPWSTR id);

// TRUE when text is a watermark id as the editor and the import make them: 'W' and at least
// seven decimal digits, short enough for the id field.
BOOL IsWatermarkId(LPCWSTR text);

// Fills every field of the record but its id from a watermark value, with the ranges of
// page_watermark.h. Fields missing at the end of the value read as empty (0 or "").
void ParseWatermarkValue(LPCWSTR value, PageWatermarkRecord* record);

// Writes the value of the record (its id is not part of it) into value (cchValue characters,
// at least kWatermarkValueCch). Returns its length; 0 when the record cannot be stored so that it
// reads back the same: a face name or text with a comma or a line break.
int FormatWatermarkValue(const PageWatermarkRecord* record, LPWSTR value, int cchValue);

// Fills the record from the entry with key `id`: 1 on success; 0 when the section name is
// missing, the id is no usable key or the entry is missing or empty, the record then untouched.
int ReadWatermarkEntry(PageWatermarkRecord* record, LPCWSTR id);

// Fills the record from the watermark copy of a device mode's private block. The field-13 number
// and the automatic-text flags stay as they are. 0 when id is NULL, else 1.
int WatermarkFromDevmode(PageWatermarkRecord* record, LPCWSTR id,
                         const PrivateDevmode* privateDevmode);

// Writes the record as the entry of its id (replacing an entry of that id where it stands, else
// at the end of the section). FALSE when the id is not a watermark id, the value cannot be stored
// (FormatWatermarkValue) or the file cannot be written.
BOOL WriteWatermarkEntry(const PageWatermarkRecord* record);

// Deletes the whole section, before the watermark list writes it again in its own order.
BOOL DeleteWatermarkSection(void);

// Copies the preset watermarks of presetFile (the full path of common data file 3) into the
// section: at most `count` presets ("numDefine" of its "WatermarkList", which the caller has
// read), in the order of its "WatermarkEntry" list, under the ids of their numbers. The presets
// then come first in the section, followed by the user's other entries in their previous order.
void ImportWatermarkList(LPCWSTR presetFile, int count);
