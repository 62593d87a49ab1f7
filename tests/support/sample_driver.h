// The sample printer installed as the spooler installs a driver package: the description files
// of printer/ in the driver folder (InstallSamplePrinter), a driver record naming its libraries,
// its data file KELV_F00.DLL, a help file and its dependent files, and a printer that uses it.
#pragma once

#include <string>
#include <vector>

#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace testing_support {

// Names of the driver record. The code libraries and the help file are not part of printer/:
// when the driver folder lacks them, small stand-in files take their place, since the spooler
// installs only files that exist (these tests never load the libraries).
inline constexpr char16_t kSampleGraphicsLibrary[] = u"KELV_UM.DLL";
inline constexpr char16_t kSampleInterfaceLibrary[] = u"KELV_UI.DLL";
inline constexpr char16_t kSampleDataFile[] = u"KELV_F00.DLL";
inline constexpr char16_t kSampleHelpFile[] = u"KELVENU.HLP";

// Installs the driver `driverName` with the given dependent files (bare names of files in the
// driver folder, in this order) and a printer `printerName` for it. False, with the reason in
// *error, when the spooler refuses.
bool InstallDriverAndPrinter(const TestMachine& machine, const std::u16string& driverName,
                             const std::u16string& printerName,
                             const std::vector<std::u16string>& dependentFiles,
                             std::string* error);

// The sample printer description installed into the driver folder, then the driver `model`
// (one of the sample models) with every file of the driver folder except its libraries, data
// file and help file as dependent files (sorted by name), and a printer `printerName`.
bool InstallSampleDriver(const TestMachine& machine, const std::u16string& model,
                         const std::u16string& printerName, std::string* error);

}  // namespace testing_support
