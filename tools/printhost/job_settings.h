// The device mode of a printhost job: the driver's own default device mode of the printer, the
// command line's settings written into its public and private fields, and the driver's merge
// over the result, so that the job gets exactly what the driver would make of those choices.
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
  int resolution = 0;        // dpi; 0: not given
  int color = -1;            // 1 colour, 0 monochrome, -1 not given
};

// Builds the device mode for `printerName` (opened as `printer`). False, with the reason in
// *error, when the driver's files cannot be read or the model does not accept a setting.
bool BuildJobDevmode(HANDLE printer, const std::u16string& printerName, const JobSettings& settings,
                     DriverDevmode* devmode, std::string* error);

}  // namespace printhost
