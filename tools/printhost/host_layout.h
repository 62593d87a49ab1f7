// Where printhost finds things: the machine folder it works on, the build tree it was built in
// (its own folder is tools/printhost of that tree) and the source tree's sample printer.
#pragma once

#include <string>
#include <vector>

namespace printhost {

struct HostLayout {
  std::string machine;       // host path of the machine folder (absolute)
  std::string buildRoot;     // the build tree
  std::string sourcePrinter; // printer/ of the source tree
};

// The machine folder: `option` (--machine) when given, else $PRINTHOST_MACHINE, else out/machine
// below the current directory; made absolute, and handed to the platform through
// PRINTHOST_MACHINE. The build tree from the executable's own path.
HostLayout FindLayout(const std::string& option);

// Folders of the build tree whose .DLL files are the driver's built libraries, in the order they
// are installed (a later folder's file replaces an earlier one of the same name).
std::vector<std::string> BuiltLibraryFolders(const HostLayout& layout);

}  // namespace printhost
