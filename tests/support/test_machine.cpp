#include "support/test_machine.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

TestMachine::TestMachine() {
  if (const char* prev = getenv("PRINTHOST_MACHINE")) {
    previous_ = prev;
    hadPrevious_ = true;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "kelv-machine-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  root_ = made ? made : tmpl;
  setenv("PRINTHOST_MACHINE", root_.c_str(), 1);
}

TestMachine::~TestMachine() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
  if (hadPrevious_) setenv("PRINTHOST_MACHINE", previous_.c_str(), 1);
  else unsetenv("PRINTHOST_MACHINE");
}

bool TestMachine::WriteFile(const std::string& hostPath, const std::string& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path(), ec);
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string TestMachine::ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string TestMachine::TakeFile(const std::string& hostPath) {
  std::string bytes = ReadFile(hostPath);
  std::error_code ec;
  std::filesystem::remove(hostPath, ec);
  return bytes;
}

// CTest passes the trees in the environment; a test or benchmark started by hand falls back to the
// trees it was built from.
std::string SourceDir() {
  const char* s = getenv("KELV_SOURCE_DIR");
  return s ? s : KELV_BUILT_SOURCE_DIR;
}

std::string BinaryDir() {
  const char* s = getenv("KELV_BINARY_DIR");
  return s ? s : KELV_BUILT_BINARY_DIR;
}

}  // namespace testing_support
