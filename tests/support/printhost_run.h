// The built printhost run as a user runs it: a command line, its exit status and what it printed.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct HostRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// The printhost of the build tree the test runs in.
std::string PrinthostPath();

// Runs printhost with `--machine machineRoot` and `args`; its standard output and error pass
// through files in `scratchFolder` (which must exist) and are removed again.
HostRun RunPrinthost(const std::string& machineRoot, const std::vector<std::string>& args,
                     const std::string& scratchFolder);

}  // namespace testing_support
