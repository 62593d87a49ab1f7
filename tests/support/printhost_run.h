// The built printhost run as a user runs it: a command line, its exit status and what it printed;
// and the fixture of a machine that printhost has installed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_machine.h"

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

// A test on a fresh machine where `printhost install` has installed the built driver and the
// sample printers. scratch_, a folder beside the machine folder that goes again after the test,
// takes printhost's output and the jobs it writes.
class InstalledPrinthostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = machine_.root() + "-out";
    std::filesystem::create_directories(scratch_);
    const HostRun install = RunPrinthost(machine_.root(), {"install"}, scratch_);
    ASSERT_EQ(install.status, 0) << install.err;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(scratch_, ec);
  }

  TestMachine machine_;
  std::string scratch_;
};

}  // namespace testing_support
