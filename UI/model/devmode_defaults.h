// The default device mode of a printer: every DriverDevmode of the driver starts as this record,
// built from the printer model's capability block and its block of default values. The
// printer-interface library builds it before it merges a caller's or a stored device mode into
// it, for capability and conversion requests and as the base of every property sheet; the
// renderer builds its own at device creation. Both libraries carry the routine; the renderer's
// build differs only in the paper rows it knows (devmode_model.h).
#pragma once

#include <windows.h>

#include "model/devmode.h"
#include "model/devmode_model.h"
#include "model/model_info.h"

// The default device mode of the printer `printer` (named printerName, which becomes
// dmDeviceName): its driver name (GetPrinterDriverW, level 2) is the model name; the model's
// capability block comes from GetModelInfo, which also makes the paper list of the user's
// country active, so the default paper is that list's default row. Returns 0, leaving out
// untouched, when the driver information cannot be read or the model is not in the model table
// (callers load it first); else 1. The DataFileVersionStamp is not written: callers that hand
// the result outside store it.
int GetDefaultDevmode(DriverDevmode* out, LPCWSTR printerName, HANDLE printer);

// The renderer's form: the driver name comes from the printer information (GetPrinterW, level 2)
// and the model's block is taken as the model cache holds it, paper list unchanged. Returns 0,
// leaving out untouched, when the printer information cannot be read or the model is unknown.
int GetPrinterDefaultDevmode(DriverDevmode* out, LPCWSTR printerName, HANDLE printer);

// Fills all 4356 bytes of out with the defaults of the model `info` (named modelName; its block
// of default values is found by that name), with deviceName as dmDeviceName; both names are cut
// to 31 characters. Writes the model's colour kind into its block of default values in the
// model table (the value depends only on the model). Returns 1; 0, leaving out untouched, when
// out or info is NULL or the model has no block of default values.
int FillDefaultDevmode(DriverDevmode* out, const ModelInfo* info, LPCWSTR deviceName,
                       LPCWSTR modelName);

// The renderer's build of FillDefaultDevmode.
int FillRenderDefaultDevmode(DriverDevmode* out, const ModelInfo* info, LPCWSTR deviceName,
                             LPCWSTR modelName);

// The routine behind both, for the given library.
int FillDevmodeDefaults(DriverDevmode* out, const ModelInfo* info, LPCWSTR deviceName,
                        LPCWSTR modelName, DevmodeBuild build);

// The zoom presets of ScaleIndex 0..5, in percent.
#define DEVMODE_SCALE_PRESETS 6
extern const SHORT kDevmodeScalePresets[DEVMODE_SCALE_PRESETS];
