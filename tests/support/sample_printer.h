// The sample printer description (printer/ of the source tree, with the tone-table library the
// build makes from it), installed into a test machine's driver folder as the spooler would.
#pragma once

#include <string>

#include "support/test_machine.h"

namespace testing_support {

// The sample models: the printer driver names that select their sections of KELV.DAT.
// The colour model has resident fonts, a duplex unit, a finisher and optional trays; the small
// model has no resident fonts.
inline constexpr char16_t kSampleColourModel[] = u"KELV Colour 5400 PCL";
inline constexpr char16_t kSampleSmallModel[] = u"KELV Colour 2200 PCL";

// The driver folder as the driver sees it, and relative to the machine folder.
inline constexpr char16_t kDriverFolderWindows[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr char kDriverFolderRelative[] = "Windows/System32/spool/drivers/x64/3";

// Copies every description file of printer/ (KELV_SOURCE_DIR) and every library the build made
// for it (the .dll files of printer/ and fontdata/ in KELV_BINARY_DIR) into the machine's driver folder, and
// returns the host path of that folder. Returns "" when a file cannot be found or copied; the
// reason then goes to *error when it is given.
std::string InstallSamplePrinter(const TestMachine& machine, std::string* error = nullptr);

}  // namespace testing_support
