// `printhost install`: the built driver and the sample printer description into the machine's
// driver folder, then a driver and a printer for each model of the description.
#pragma once

#include <string>
#include <vector>

#include "host_layout.h"

namespace printhost {

// The driver's libraries every install must find.
inline constexpr char16_t kGraphicsLibrary[] = u"KELV_UM.DLL";
inline constexpr char16_t kInterfaceLibrary[] = u"KELV_UI.DLL";
inline constexpr char16_t kDataFile[] = u"KELV_F00.DLL";
inline constexpr char16_t kIndexFile[] = u"KELV.DAT";

// True when done; otherwise false with the reason in *error. Progress goes to stderr.
bool InstallDriver(const HostLayout& layout, std::string* error);

// `printhost remove`: deletes the printer of each model of the installed KELV.DAT (the driver and
// its files stay). True when every printer there was could be deleted.
bool RemovePrinters(std::string* error);

// The models KELV.DAT of the installed driver names (its sections other than [Common] and
// [General]), in file order.
std::vector<std::u16string> InstalledModels();

}  // namespace printhost
