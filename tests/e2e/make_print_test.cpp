// `make print` (tools/printhost/make-print.sh): it prints the test page from a whole build tree,
// and fails, naming what is missing, when the tree lacks the host or a library; a missing piece
// never passes for a print.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BinaryDir;
using testing_support::SourceDir;
using testing_support::TestMachine;

struct ScriptRun {
  int status = -1;
  std::string err;
};

class MakePrint : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = machine_.root() + "-make-print";
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }

  // Runs the script on a build tree, writing the job to out/testpage.prn in the scratch folder.
  ScriptRun Run(const std::string& buildTree) {
    const std::string err = scratch_ + "/stderr.txt";
    const std::string command = "'" + SourceDir() + "/tools/printhost/make-print.sh' '" + buildTree + "' '" +
                                Job() + "' >/dev/null 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    ScriptRun run;
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = TestMachine::ReadFile(err);
    return run;
  }

  std::string Job() const { return scratch_ + "/out/testpage.prn"; }

  // A build tree of links to the real tree's host and libraries, leaving out `missing` (a path
  // relative to the tree).
  std::string TreeWithout(const std::string& missing) {
    const std::string tree = scratch_ + "/tree";
    const fs::path real = BinaryDir();
    for (const char* file : {"tools/printhost/printhost", "lib/libplatform.so", "lib/KELV_UI.DLL", "lib/KELV_UM.DLL"}) {
      if (missing == file) continue;
      fs::create_directories((fs::path(tree) / file).parent_path());
      fs::create_symlink(real / file, fs::path(tree) / file);
    }
    return tree;
  }

  TestMachine machine_;
  std::string scratch_;
};

TEST_F(MakePrint, AWholeTreePrintsTheTestPage) {
  const ScriptRun run = Run(BinaryDir());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string job = TestMachine::ReadFile(Job());
  // The job opens with the universal exit of a PJL job.
  ASSERT_GE(job.size(), 9u);
  EXPECT_EQ(job.substr(0, 9), "\x1b%-12345X");
}

TEST_F(MakePrint, AMissingHostOrLibraryFailsAndSaysWhat) {
  for (const char* missing : {"tools/printhost/printhost", "lib/libplatform.so", "lib/KELV_UI.DLL", "lib/KELV_UM.DLL"}) {
    SCOPED_TRACE(missing);
    const std::string tree = TreeWithout(missing);
    // A job left from an earlier print must not stand for this one.
    ASSERT_TRUE(TestMachine::WriteFile(Job(), "old job"));
    const ScriptRun run = Run(tree);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(std::string(missing) + " is missing"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing printed"), std::string::npos) << run.err;
    EXPECT_EQ(TestMachine::ReadFile(Job()), "old job");
    std::error_code ec;
    fs::remove_all(tree, ec);
  }
}

TEST_F(MakePrint, AnEmptyTreeFails) {
  const ScriptRun run = Run(scratch_ + "/no-such-tree");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("printhost is not built"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Job()));
}

}  // namespace
