// The built printhost, run as a user runs it, in a fresh machine folder: its command line, the
// install of the built driver and the sample printer, and the job settings the driver refuses.
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestMachine;

// Relative to the machine folder. machine_.host() turns it into a path that std::filesystem can
// open, so the tests look at the installed files without going through printhost.
constexpr char kDriverFolder[] = "Windows/System32/spool/drivers/x64/3";

using testing_support::HostRun;

// GoogleTest builds a new fixture for each test, so nothing installed by one test is there for the
// next: a test that needs the driver has to run "install" itself.
class PrinthostTest : public ::testing::Test {
 protected:
  // Exit statuses the tests tell apart: 0 for success, 1 for a well-formed command that fails, 2
  // for a usage error. Messages about failures are looked for in err, the help text in out.
  HostRun Printhost(const std::vector<std::string>& args) {
    return testing_support::RunPrinthost(machine_.root(), args, output_);
  }

  // Builds the path only and creates nothing, so it also serves to check that a refused job left
  // no file.
  std::string Output(const std::string& name) const { return output_ + "/" + name; }

  // The folder is a sibling of the machine folder (root plus "-out"), which keeps job files and
  // test inputs out of the machine that printhost works on.
  void SetUp() override {
    output_ = machine_.root() + "-out";
    fs::create_directories(output_);
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(output_, ec);
  }

  TestMachine machine_;
  std::string output_;
};

// No driver is installed here. A valid print command would then end with 1, so a status of 2 also
// shows that the arguments are judged before the printer is looked for.
TEST_F(PrinthostTest, CommandLineMistakesAreUsageErrors) {
  const HostRun help = Printhost({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: printhost"), std::string::npos);
  for (const char* option : {"--test-page", "--quality", "--collate", "--finishing", "--poster-sheets", "--job-type",
                             "--pin", "--permanent", "--job-name", "--job-spool", "--title"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;

  // Mistakes that can be seen without knowing the printer model. Values that need the model or its
  // driver, such as a resolution of 123, end with 1 and are tested in
  // SettingsTheModelRefusesFailTheJob.
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"frobnicate"},
      {"print", "--blank", "2"},                                        // no -o
      {"print", "-o", "x.prn"},                                         // neither --blank nor --test-page
      {"print", "--blank", "2", "--test-page", "-o", "x.prn"},          // both
      {"print", "--blank", "0", "-o", "x.prn"},
      {"print", "--blank", "two", "-o", "x.prn"},
      {"print", "--blank", "1", "-o", "x.prn", "--duplex", "sideways"},
      {"print", "--blank", "1", "-o", "x.prn", "--copies", "0"},
      {"print", "--blank", "1", "-o", "x.prn", "--bogus"},
      {"print", "--blank", "1", "-o"},
      {"install", "--blank", "1"},
      {"print", "--blank", "1", "-o", "x.prn", "--quality", "best"},
      {"print", "--blank", "1", "-o", "x.prn", "--quality", "fine", "--resolution", "600"},
      {"print", "--blank", "1", "-o", "x.prn", "--finishing", "fold"},
      {"print", "--blank", "1", "-o", "x.prn", "--poster-sheets", "3"},
      {"print", "--blank", "1", "-o", "x.prn", "--poster-sheets", "4", "--finishing", "booklet"},
      {"print", "--blank", "1", "-o", "x.prn", "--layout", "2", "--finishing", "poster"},
      {"print", "--blank", "1", "-o", "x.prn", "--job-type", "hold"},
      {"print", "--blank", "1", "-o", "x.prn", "--pin", "10000"},
      {"print", "--blank", "1", "-o", "x.prn", "--title", ""},
  };
  for (const auto& args : mistakes) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    const HostRun run = Printhost(args);
    EXPECT_EQ(run.status, 2) << shown << run.err;
    EXPECT_NE(run.err.find("usage: printhost"), std::string::npos) << shown;
  }
}

TEST_F(PrinthostTest, PrintingBeforeInstallFailsClearly) {
  const HostRun run = Printhost({"print", "--blank", "1", "-o", Output("job.prn")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("printhost install"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(Output("job.prn")));
}

TEST_F(PrinthostTest, InstallCopiesTheDriverIntoTheMachine) {
  // A link left in the driver folder is replaced by a copy, and what it pointed at is untouched.
  const std::string folder = machine_.host(kDriverFolder);
  // The install has not run yet, so the test makes the folder itself; the link below needs an
  // existing parent.
  fs::create_directories(folder);
  const std::string victim = Output("victim.txt");
  ASSERT_TRUE(TestMachine::WriteFile(victim, "keep"));
  // KELV_UI.DLL is one of the names the install writes. Copying through the link would overwrite
  // victim.txt with the library's bytes, and the "keep" check would fail.
  fs::create_symlink(victim, fs::path(folder) / "KELV_UI.DLL");

  const HostRun run = Printhost({"install"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(TestMachine::ReadFile(victim), "keep");
  for (const char* file : {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL", "KELV.DAT", "KV5400.DAT", "KV2200.DAT",
                           "KVTONE.DLL", "KELVSENU.DLL", "KELVRENU.DLL"}) {
    const fs::path path = fs::path(folder) / file;
    // symlink_status does not follow links. With fs::status a link still in place would pass as a
    // regular file, because its target is one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << file << " is missing or not a plain file";
  }
  EXPECT_FALSE(fs::exists(fs::path(folder) / "CMakeLists.txt"));
  EXPECT_FALSE(fs::exists(fs::path(folder) / "tones.rc"));

  // Both sample models have a printer, as this process sees the same machine.
  for (const char16_t* name : {u"KELV Colour 5400 PCL", u"KELV Colour 2200 PCL"}) {
    // Set to null again for each name, so that ClosePrinter gets a handle only when this open gave
    // one; EXPECT_TRUE lets the loop go on after a failure.
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &printer, nullptr));
    if (printer) ClosePrinter(printer);
  }
  // A second install renews the files and keeps the printers.
  const HostRun again = Printhost({"install"});
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(PrinthostTest, SettingsTheModelRefusesFailTheJob) {
  ASSERT_EQ(Printhost({"install"}).status, 0);
  // The options are appended to a valid one-page job, so they alone cause the refusal; message is
  // a fragment that stderr must contain.
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  // A paper given as a word and one given as a number fail with different messages. For "draft"
  // the message shows the device mode's value, -1, which is DMRES_DRAFT.
  const Case cases[] = {
      {{"--printer", "No Such Printer"}, "not installed"},
      {{"--resolution", "123"}, "123 dpi"},
      {{"--paper", "Papyrus"}, "unknown paper"},
      {{"--paper", "9999"}, "no paper"},
      {{"--layout", "3"}, "--layout"},
      {{"--media", "999"}, "no media type"},
      // The small model has no draft quality and no hard disk to spool on.
      {{"--printer", "KELV Colour 2200 PCL", "--quality", "draft"}, "print quality -1"},
      {{"--printer", "KELV Colour 2200 PCL", "--job-spool"}, "--job-spool"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"print", "--blank", "1", "-o", Output("refused.prn")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const HostRun run = Printhost(args);
    EXPECT_EQ(run.status, 1) << c.options[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The cases share one output path, so a file left by one refusal would fail the later cases as
    // well.
    EXPECT_FALSE(fs::exists(Output("refused.prn")));
  }
}

TEST_F(PrinthostTest, BlankPagesPrintAsAPjlJob) {
  ASSERT_EQ(Printhost({"install"}).status, 0);
  const std::string prn = Output("blank.prn");
  const HostRun run = Printhost({"print", "--blank", "2", "-o", prn});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("page 1 of 2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("page 2 of 2"), std::string::npos) << run.err;
  const std::string bytes = TestMachine::ReadFile(prn);
  ASSERT_GE(bytes.size(), 9u);
  // The job must open with the PJL Universal Exit sequence: the escape byte plus the eight
  // characters "%-12345X" make nine. The hex escape ends at "%", which is not a hex digit.
  EXPECT_EQ(bytes.substr(0, 9), "\x1b%-12345X");
  EXPECT_FALSE(fs::exists(prn + ".part"));
}

TEST_F(PrinthostTest, TheTestPageAndJobOptionsPrint) {
  ASSERT_EQ(Printhost({"install"}).status, 0);
  const std::vector<std::vector<std::string>> jobs = {
      {"--test-page"},
      {"--blank", "1", "--printer", "KELV Colour 2200 PCL"},
      {"--blank", "3", "--copies", "2", "--duplex", "long", "--paper", "A4", "--resolution", "600", "--mono"},
      {"--blank", "4", "--layout", "2", "--color"},
  };
  for (const auto& options : jobs) {
    // Each job writes to the same path, so from the second one on printhost has to cope with an
    // existing output file.
    std::vector<std::string> args = {"print", "-o", Output("job.prn")};
    args.insert(args.end(), options.begin(), options.end());
    const HostRun run = Printhost(args);
    ASSERT_EQ(run.status, 0) << options[0] << ": " << run.err;
    EXPECT_EQ(TestMachine::ReadFile(Output("job.prn")).substr(0, 9), "\x1b%-12345X") << options[0];
  }
}

// An image file is read in pieces as it is decoded: a good PNG prints, and a file that is missing,
// a folder, neither a PNG nor a JPEG, cut short or damaged inside its image data fails the job
// with the reason before any job is written.
TEST_F(PrinthostTest, ImageFilesPrintOrFailWithTheReason) {
  ASSERT_EQ(Printhost({"install"}).status, 0);
  const std::string photo = TestMachine::ReadFile(testing_support::SourceDir() + "/printer/testphoto.png");
  // Keeps the index size() - 20 used below from wrapping round on an empty or tiny file.
  ASSERT_GT(photo.size(), 200u);
  // The intact picture has to print first, so that the refusals of its short and damaged copies
  // can be put down to the damage.
  const HostRun good = Printhost({"print", testing_support::SourceDir() + "/printer/testphoto.png", "-o", Output("photo.prn")});
  ASSERT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(TestMachine::ReadFile(Output("photo.prn")).substr(0, 9), "\x1b%-12345X");

  // The damaged copy has one byte of its last chunk before IEND changed, which the chunk's
  // checksum catches.
  std::string damaged = photo;
  // IEND takes the last 12 bytes and the checksum before it 4 more. In a 1000-byte file they start
  // at 988 and 984, so index 980 falls in front of the checksum, in the data it covers. XOR with a
  // nonzero value changes the byte whatever it was.
  damaged[damaged.size() - 20] = static_cast<char>(damaged[damaged.size() - 20] ^ 0x55);
  ASSERT_TRUE(TestMachine::WriteFile(Output("short.png"), photo.substr(0, photo.size() / 2)));
  ASSERT_TRUE(TestMachine::WriteFile(Output("damaged.png"), damaged));
  ASSERT_TRUE(TestMachine::WriteFile(Output("words.png"), "not an image at all\n"));
  // A folder whose name ends in .png: the path exists, yet it must fail with the same "cannot
  // read" as the missing file.
  fs::create_directories(Output("folder.png"));
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"missing.png", "cannot read"},
      {"folder.png", "cannot read"},
      {"words.png", "neither a PNG nor a JPEG"},
      {"short.png", "PNG image"},
      {"damaged.png", "PNG image"},
  };
  for (const Case& c : cases) {
    const HostRun run = Printhost({"print", Output(c.file), "-o", Output("refused.prn")});
    EXPECT_EQ(run.status, 1) << c.file << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.file << ": " << run.err;
    EXPECT_FALSE(fs::exists(Output("refused.prn"))) << c.file;
  }
}

}  // namespace
