// Printing after someone deleted the driver's machine-wide data folder: the next print makes the
// folder again, with its explicit rights, and prints; the prints after it find their caches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "advapi/security.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HostRun;
using testing_support::InstalledPrinthostTest;
using testing_support::RunPrinthost;
using testing_support::TestMachine;

class DeletedDataFolder : public InstalledPrinthostTest {
 protected:
  // A one-page job; its bytes, or "" with a failure.
  std::string PrintBlank() {
    const std::string prn = scratch_ + "/job.prn";
    const HostRun run = RunPrinthost(machine_.root(), {"print", "--blank", "1", "-o", prn}, scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = TestMachine::ReadFile(prn);
    fs::remove(prn);
    return bytes;
  }

  std::vector<std::u16string> MadeFolders() {
    std::vector<std::u16string> paths;
    for (const auto& r : platform::ReadSecurityCalls())
      if (r.call == u"CreateDirectoryW") paths.push_back(r.path + u" " + r.descriptor);
    return paths;
  }
};

TEST_F(DeletedDataFolder, TheNextPrintMakesItAgainAndPrints) {
  const std::u16string data = u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)";
  const std::u16string parent = u"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
  struct Case {
    const char* what;
    const char* deleted;
    std::vector<std::u16string> made;
  } cases[] = {
      {"the data folder", "ProgramData/Zurdata/Drv/KELV", {u"C:\\ProgramData\\Zurdata\\Drv\\KELV " + data}},
      {"the maker's whole folder",
       "ProgramData/Zurdata",
       {u"C:\\ProgramData\\Zurdata " + parent, u"C:\\ProgramData\\Zurdata\\Drv " + parent,
        u"C:\\ProgramData\\Zurdata\\Drv\\KELV " + data}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::u16string> before = MadeFolders();
    fs::remove_all(machine_.host(c.deleted));
    ASSERT_FALSE(fs::exists(machine_.host("ProgramData/Zurdata/Drv/KELV")));

    const std::string job = PrintBlank();
    ASSERT_GE(job.size(), 9u);
    EXPECT_EQ(job.substr(0, 9), "\x1b%-12345X");
    EXPECT_TRUE(fs::is_directory(machine_.host("ProgramData/Zurdata/Drv/KELV")));
    // The model caches are back, so the renderer of the next job reads them.
    EXPECT_TRUE(fs::exists(machine_.host("ProgramData/Zurdata/Drv/KELV/KV5400.cah")));
    std::vector<std::u16string> made = MadeFolders();
    made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(before.size()));
    EXPECT_EQ(made, c.made);

    // A second print finds the folder and makes nothing more.
    EXPECT_FALSE(PrintBlank().empty());
    EXPECT_EQ(MadeFolders().size(), before.size() + c.made.size());
  }
}

}  // namespace
