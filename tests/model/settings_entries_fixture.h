// A fresh machine for the tests of the KELV.INI entries: the printer-interface library loaded from
// the driver folder (its own string table names the sections), the path of KELV.INI built from
// it, and the folder of the file, which printer set-up creates on a real machine.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "kernel/machine.h"
#include "model/driver_module.h"
#include "model/settings_file.h"
#include "support/interface_library.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace settings_test {

inline constexpr char kIniFolderRelative[] = "ProgramData/Zurdata/Drv/KELV";
inline constexpr char kIniRelative[] = "ProgramData/Zurdata/Drv/KELV/KELV.INI";

// The bytes of a file the profile functions create: UTF-16 LE with a byte-order mark.
inline std::string Utf16FileBytes(const std::string& text) {
  std::u16string wide = platform::Utf8ToUtf16(text);
  std::string bytes = "\xFF\xFE";
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

inline std::string Narrow(const WCHAR* text) { return platform::Utf16ToUtf8(std::u16string(text)); }

class SettingsEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library in the driver folder and the folder of the file.
    std::string error;
    ASSERT_TRUE(interface_.Install(machine_, {"KELV_UI.DLL"}, &error)) << error;
    SetDriverInstance(module_);
    ASSERT_TRUE(BuildSettingsFilePath());
    ASSERT_EQ(std::u16string(u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI"),
              std::u16string(GetSettingsFilePath()));
    FlushSettingsFileCache();
  }

  void TearDown() override {
    interface_.Stop();
  }

  std::string IniPath() const { return machine_.host(kIniRelative); }
  std::string IniBytes() const { return testing_support::TestMachine::ReadFile(IniPath()); }

  // The text of the file, decoded from UTF-16 LE (a file the profile functions made) or taken
  // as it stands (a file written by hand), with CR LF line ends.
  std::string IniText() const {
    std::string bytes = IniBytes();
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return bytes;
    std::u16string wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return platform::Utf16ToUtf8(wide);
  }

  // Writes the file as an editor would (plain bytes), for hand-made and hostile entries.
  void WriteIni(const std::string& text) {
    ASSERT_TRUE(testing_support::TestMachine::WriteFile(IniPath(), text));
    FlushSettingsFileCache();
  }

  // Removes the file, so that the next write creates it anew.
  void RemoveIni() {
    std::error_code ec;
    std::filesystem::remove(IniPath(), ec);
    FlushSettingsFileCache();
  }

  testing_support::TestMachine machine_;
  testing_support::InterfaceLibrary interface_;
  HMODULE& module_ = interface_.library();
};

}  // namespace settings_test
