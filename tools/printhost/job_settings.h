// The device mode of a printhost job: the device mode the driver gives an application
// (DocumentPropertiesW with DM_OUT_BUFFER: the printer's default with the user's own printing
// defaults merged in), the command line's settings written into its public and private fields,
// and the driver's merge over the result, so that the job gets exactly what the driver would
// make of those choices.
#pragma once

#include <string>

#include <windows.h>

#include "model/devmode.h"

namespace printhost {

// The settings a job may ask for; each is left as the driver's default unless given.
struct JobSettings {
  int copies = 0;            // 0: not given
  std::string duplex;        // "none", "long", "short" or empty
  int layout = 0;            // pages per sheet side: 1, 2, 4, 6, 8, 9 or 16; 0: not given
  std::string paper;         // a paper id or a name (A4, Letter, ...); empty: not given
  int source = -1;           // a paper source id; -1: not given
  int media = -1;            // a media type number of the model; -1: not given
  int resolution = 0;        // dpi; 0: not given
  int color = -1;            // 1 colour, 0 monochrome, -1 not given
  int quality = 0;           // a print-quality code -4 (fine) .. -1 (draft); 0: not given
  std::string finishing;     // "nup", "booklet", "poster" or empty
  int posterSheets = 0;      // 2, 4 or 9 sheets of a poster; 0: not given
  int collate = -1;          // 1 collated copies, 0 not, -1 not given
  int jobType = -1;          // 0 normal, 1 proof, 2 secure (stored jobs); -1 not given
  int pin = -1;              // PIN of a stored job, 0..9999; -1: not given
  bool permanent = false;    // the stored job stays on the printer after printing
  bool jobSpool = false;     // the printer spools the whole job to its hard disk first
  std::u16string jobName;    // name of a stored job (at most 16 characters); empty: not given
  std::string renderMode;    // "raster", "vector" or empty (the device mode's own: vector)
};

// True when `settings` asks for anything besides the render mode.
bool AsksForSettings(const JobSettings& settings);

// Builds the device mode for `printerName` (opened as `printer`). False, with the reason in
// *error, when the driver's files cannot be read or the model does not accept a setting.
//
// The render mode: every device mode that goes through the driver's merge renders through the
// vector route, so a raster job is a job of the printer's untouched default device mode, for
// models without resident fonts only. With renderMode "raster" the model must allow it and no
// other setting may be asked for; the caller then creates its device context without a device
// mode.
bool BuildJobDevmode(HANDLE printer, const std::u16string& printerName, const JobSettings& settings,
                     DriverDevmode* devmode, std::string* error);

}  // namespace printhost
