// printhost preferences as a user works printing preferences from the printers folder, on a
// machine that printhost installed: the script's choices kept as the user's printing defaults
// after OK and dropped after Cancel or when the script simply ends; the next preferences and the
// next whole print start from them (the duplex command of the job on the stream); another user
// keeps the printer's defaults; pictures of every page shown; help asked for and the web link
// opened on a page are reported; a bad script or printer fails clearly; the stored-job PIN and the passwords never
// reach the saved defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include "model/devmode.h"
#include "support/pcl_stream.h"
#include "support/printhost_run.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace {

using testing_support::HostRun;
using testing_support::TestMachine;

// Controls of the Setup page that the scripts use.
constexpr int kDuplexCombo = 131;
constexpr int kPaperCombo = 112;
constexpr int kLinkBitmap = 60;
constexpr int kLinkText = 70;
constexpr const char* kSaved = "saved as the user's defaults";
constexpr const char* kCancelled = "cancelled: the user's defaults stay as they were";

class PreferencesE2e : public testing_support::InstalledPrinthostTest {
 protected:
  void TearDown() override {
    unsetenv("PRINTHOST_USER");
    InstalledPrinthostTest::TearDown();
  }

  HostRun Preferences(const std::string& script, std::vector<std::string> more = {}) {
    const std::string file = scratch_ + "/script.txt";
    EXPECT_TRUE(TestMachine::WriteFile(file, script));
    std::vector<std::string> args = {"preferences", "--script", file};
    args.insert(args.end(), more.begin(), more.end());
    return testing_support::RunPrinthost(machine_.root(), args, scratch_);
  }

  // The duplex command of a whole two-page job printed with the user's defaults.
  std::string PrintedDuplex() {
    const HostRun run =
        testing_support::RunPrinthost(machine_.root(), {"print", "--blank", "2", "-o", scratch_ + "/job.prn"}, scratch_);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto tokens = testing_support::TokenizeStream(TestMachine::ReadFile(scratch_ + "/job.prn"));
    EXPECT_TRUE(testing_support::BrokenTokens(tokens).empty());
    for (const char* command : {"ESC&l0S", "ESC&l1S", "ESC&l2S"})
      if (testing_support::CountTokens(tokens, command) > 0) return command;
    return "none";
  }
};

// What becomes of the user's choice of long-edge duplex, by how the sheet ends.
TEST_F(PreferencesE2e, ChoicesKeptAfterOkOnly) {
  const struct {
    const char* name;
    const char* ending;  // the script's last lines
    const char* outcome;
    const char* duplex;
  } cases[] = {
      {"OK keeps the choice", "click \"OK\"\n", kSaved, "ESC&l1S"},
      {"Cancel drops it", "click \"Cancel\"\n", kCancelled, "ESC&l0S"},
      {"a script that just ends closes the sheet as Cancel does", "", kCancelled, "ESC&l0S"},
  };
  int user = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is another user, who starts from the printer's own defaults.
    setenv("PRINTHOST_USER", ("user" + std::to_string(++user)).c_str(), 1);
    const HostRun run = Preferences("pick " + std::to_string(kDuplexCombo) + " 1\n" + c.ending);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.outcome), std::string::npos) << run.err;
    EXPECT_EQ(PrintedDuplex(), c.duplex);
  }
}

// Saved defaults are where the next preferences and the next jobs start; another user has the
// printer's own; going back to simplex and OK makes the jobs simplex again.
TEST_F(PreferencesE2e, SavedDefaultsAreTheUsersOwn) {
  ASSERT_EQ(Preferences("pick " + std::to_string(kDuplexCombo) + " 1\nclick \"OK\"\n").status, 0);
  EXPECT_EQ(PrintedDuplex(), "ESC&l1S");

  setenv("PRINTHOST_USER", "bob", 1);
  EXPECT_EQ(PrintedDuplex(), "ESC&l0S");
  unsetenv("PRINTHOST_USER");

  // The sheet opens on the saved choice: OK alone keeps it.
  HostRun again = Preferences("click \"OK\"\n");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(PrintedDuplex(), "ESC&l1S");

  again = Preferences("pick " + std::to_string(kDuplexCombo) + " 0\nclick \"OK\"\n");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(PrintedDuplex(), "ESC&l0S");
}

// Every page shown is painted into the picture folder; the help the user asks for and the web
// link the user opens (bitmap and text) are reported (the help viewer and the browser run outside
// the machine).
TEST_F(PreferencesE2e, PicturesHelpAndLink) {
  const std::string folder = scratch_ + "/pictures";
  const HostRun run = Preferences("rclick " + std::to_string(kPaperCombo) + "\nclick " + std::to_string(kLinkBitmap) +
                                      "\nclick " + std::to_string(kLinkText) + "\nclick \"Cancel\"\n",
                                  {"--png", folder});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(folder + "/1-Setup.png")) << run.err;
  EXPECT_NE(run.err.find(">popup context "), std::string::npos) << run.err;
  const std::string link = "open https://support.kelv-printers.example/colour5400";
  const size_t first = run.err.find(link);
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_NE(run.err.find(link, first + 1), std::string::npos) << "the link text opens it too\n" << run.err;
  // Keep a copy in the build tree for people to look at.
  std::error_code ec;
  std::filesystem::copy_file(folder + "/1-Setup.png", std::string(testing_support::BinaryDir()) + "/preferences_setup.png",
                             std::filesystem::copy_options::overwrite_existing, ec);
}

// A script step that cannot be taken, an unreadable script and an unknown printer fail with a
// clear message, and nothing is saved.
TEST_F(PreferencesE2e, FailuresSaveNothing) {
  HostRun run = Preferences("click 4242\nclick \"OK\"\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the script stopped"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(kSaved), std::string::npos) << run.err;

  run = Preferences("frobnicate 3\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("preferences failed"), std::string::npos) << run.err;

  run = Preferences("click \"OK\"\n", {"--printer", "No Such Printer"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No Such Printer"), std::string::npos) << run.err;

  run = testing_support::RunPrinthost(machine_.root(), {"print", "--blank", "1", "--script", "x", "-o", "y"}, scratch_);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(PrintedDuplex(), "ESC&l0S");
}

// The stored-job PIN and the passwords of the user's defaults never stay in the defaults that
// preferences save; the rest of the stored-job choice does.
TEST_F(PreferencesE2e, SavedDefaultsHoldNoSecrets) {
  std::u16string name = testing_support::kSampleColourModel;
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  DriverDevmode mine{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0), static_cast<LONG>(sizeof mine));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), &mine.Public, nullptr, DM_OUT_BUFFER), IDOK);
  mine.Private.JobType = 2;
  mine.Private.JobPin = 4711;
  const char16_t kSecret[] = u"secret";
  std::memcpy(mine.Private.UAPassword, kSecret, sizeof kSecret);
  std::memcpy(mine.Private.EfiDeptPassword, kSecret, sizeof kSecret);
  PRINTER_INFO_9W own{&mine.Public};
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&own), 0));

  const HostRun run = Preferences("click \"OK\"\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(kSaved), std::string::npos) << run.err;

  DWORD needed = 0;
  GetPrinterW(printer, 9, nullptr, 0, &needed);
  std::vector<BYTE> block(needed);
  ASSERT_TRUE(GetPrinterW(printer, 9, block.data(), needed, &needed));
  const DEVMODEW* saved = reinterpret_cast<const PRINTER_INFO_9W*>(block.data())->pDevMode;
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->dmSize + saved->dmDriverExtra, sizeof(DriverDevmode));
  const PrivateDevmode* p =
      reinterpret_cast<const PrivateDevmode*>(reinterpret_cast<const BYTE*>(saved) + saved->dmSize);
  EXPECT_EQ(p->JobType, 2);
  EXPECT_EQ(p->JobPin, 0u);
  EXPECT_EQ(p->UAPassword[0], 0);
  EXPECT_EQ(p->EfiDeptPassword[0], 0);
  ClosePrinter(printer);
}

}  // namespace
