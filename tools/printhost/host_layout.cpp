// Where printhost finds the machine folder, the build tree and the sample printer (host_layout.h).
#include "host_layout.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace printhost {

namespace fs = std::filesystem;

namespace {

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  return fs::path(path).parent_path().string();
}

}  // namespace

HostLayout FindLayout(const std::string& option) {
  HostLayout layout;
  std::string machine = option;
  if (machine.empty()) {
    const char* env = getenv("PRINTHOST_MACHINE");
    machine = env && *env ? env : "out/machine";
  }
  std::error_code ec;
  fs::path absolute = fs::absolute(machine, ec);
  layout.machine = (ec ? fs::path(machine) : absolute).lexically_normal().string();
  while (layout.machine.size() > 1 && layout.machine.back() == '/') layout.machine.pop_back();
  setenv("PRINTHOST_MACHINE", layout.machine.c_str(), 1);

  // tools/printhost/printhost of the build tree.
  layout.buildRoot = (fs::path(ExecutableFolder()) / ".." / "..").lexically_normal().string();
  layout.sourcePrinter = (fs::path(KELV_SOURCE_DIR) / "printer").string();
  return layout;
}

std::vector<std::string> BuiltLibraryFolders(const HostLayout& layout) {
  const fs::path root(layout.buildRoot);
  // The printer description's own libraries first (its early font data among them), then the
  // font data files once fontdata/ builds them, then the driver and add-on libraries.
  return {(root / "printer").string(), (root / "fontdata").string(), (root / "lib").string()};
}

}  // namespace printhost
