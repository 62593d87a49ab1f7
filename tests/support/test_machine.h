// A fresh, empty machine folder for one test: PRINTHOST_MACHINE points at it while it lives.
#pragma once

#include <string>

namespace testing_support {

class TestMachine {
 public:
  TestMachine();
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // Host path of the machine folder (drive C:).
  const std::string& root() const { return root_; }
  // Host path of a file given relative to the machine folder, e.g. "Windows/KELV.INI".
  std::string host(const std::string& relative) const { return root_ + "/" + relative; }

  // Helpers for fixtures: write and read whole host files, byte for byte.
  static bool WriteFile(const std::string& hostPath, const std::string& bytes);
  static std::string ReadFile(const std::string& hostPath);
  // Reads the file whole and removes it, so that the next job writing there starts afresh
  // (a job file a test has printed into the machine folder).
  static std::string TakeFile(const std::string& hostPath);

 private:
  std::string root_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Source and build trees, as CTest passes them (KELV_SOURCE_DIR, KELV_BINARY_DIR).
std::string SourceDir();
std::string BinaryDir();

}  // namespace testing_support
