#include "support/printhost_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_machine.h"

namespace testing_support {

namespace {

// One shell word: the text in single quotes, each quote written as '\''. Any other byte (CR,
// LF, ESC, ...) passes through unchanged.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string PrinthostPath() { return BinaryDir() + "/tools/printhost/printhost"; }

HostRun RunPrinthost(const std::string& machineRoot, const std::vector<std::string>& args,
                     const std::string& scratchFolder) {
  std::string command = Quote(PrinthostPath()) + " --machine " + Quote(machineRoot);
  for (const auto& a : args) command += " " + Quote(a);
  const std::string out = scratchFolder + "/printhost-stdout.txt";
  const std::string err = scratchFolder + "/printhost-stderr.txt";
  command += " >" + Quote(out) + " 2>" + Quote(err);
  HostRun run;
  const int raw = std::system(command.c_str());
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = TestMachine::ReadFile(out);
  run.err = TestMachine::ReadFile(err);
  std::error_code ec;
  std::filesystem::remove(out, ec);
  std::filesystem::remove(err, ec);
  return run;
}

}  // namespace testing_support
