#include "support/sample_printer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace testing_support {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Files of printer/ that build the description rather than belong to it.
bool IsBuildSource(const fs::path& file) {
  const std::string name = Lower(file.filename().string());
  const std::string ext = Lower(file.extension().string());
  return name == "cmakelists.txt" || ext == ".rc" || ext == ".py" || ext == ".md" ||
         ext == ".cmake" || ext == ".h";
}

bool IsLibrary(const fs::path& file) { return Lower(file.extension().string()) == ".dll"; }

// Copies the regular files of `from` that `take` accepts into `to`, replacing older copies, and
// counts them in *copied. False, with the reason in *error, when a file cannot be copied.
template <typename Take>
bool CopyFiles(const fs::path& from, const fs::path& to, Take take, int* copied,
               std::string* error) {
  std::error_code ec;
  fs::directory_iterator it(from, ec);
  if (ec) {
    *error = "cannot list " + from.string() + ": " + ec.message();
    return false;
  }
  for (const fs::directory_entry& entry : it) {
    if (!entry.is_regular_file(ec) || !take(entry.path())) continue;
    const fs::path target = to / entry.path().filename();
    if (!fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec)) {
      *error = "cannot copy " + entry.path().string() + ": " + ec.message();
      return false;
    }
    ++*copied;
  }
  return true;
}

std::string Install(const TestMachine& machine, std::string* error) {
  const fs::path folder = machine.host(kDriverFolderRelative);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot create " + folder.string() + ": " + ec.message();
    return "";
  }

  const fs::path source = fs::path(SourceDir()) / "printer";
  int described = 0;
  if (!CopyFiles(source, folder, [](const fs::path& f) { return !IsBuildSource(f); }, &described,
                 error))
    return "";
  if (described == 0) {
    *error = "no description files in " + source.string();
    return "";
  }

  // The libraries built from printer/ (the tone tables) are the .dll files of its build folder;
  // the font data files (KELV_F00, TRAX_F00) those of fontdata/.
  const fs::path built = fs::path(BinaryDir()) / "printer";
  int libraries = 0;
  if (!CopyFiles(built, folder, IsLibrary, &libraries, error)) return "";
  if (!CopyFiles(fs::path(BinaryDir()) / "fontdata", folder, IsLibrary, &libraries, error)) return "";
  if (libraries == 0) {
    *error = "no built libraries in " + built.string() + " (build the tree first)";
    return "";
  }
  return folder.string();
}

}  // namespace

std::string InstallSamplePrinter(const TestMachine& machine, std::string* error) {
  std::string reason;
  std::string folder = Install(machine, &reason);
  if (error) *error = reason;
  return folder;
}

}  // namespace testing_support
