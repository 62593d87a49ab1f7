// `printhost preferences`: the printer's printing preferences opened as a user opens them from
// the printers folder. The user's current defaults (GetPrinterW level 2: the user's own, else the
// printer's) go into DocumentPropertiesW with the prompt; the scripted user works the sheet; each
// page shown is painted into the picture folder; when the user pressed OK or Apply, the device
// mode that came back is kept as the user's own printing defaults (SetPrinterW level 9), which
// later `printhost print` runs start from. When the script ends, the sheet is closed as a person
// closes it with Cancel.
#pragma once

#include <string>

#include "host_layout.h"

namespace printhost {

struct PreferencesRequest {
  std::u16string printer;  // empty: the first model the installed driver names
  std::string script;      // host path of the script (platform/user/scripted_user.h); empty: none
  std::string pngFolder;   // host folder for "<n>-<page title>.png" of each page shown; empty: none
};

// True when the sheet ran and its outcome was kept (saved, or left as it was after Cancel);
// false with the reason in *error when the printer, the sheet or the script failed. What
// happened goes to stderr: the pages painted, message boxes, help and links opened, and whether
// the defaults were saved.
bool RunPreferences(const HostLayout& layout, const PreferencesRequest& request, std::string* error);

}  // namespace printhost
