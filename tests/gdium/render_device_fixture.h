// A render device for the output tests: a real zero-filled global-memory record with both
// signatures, a reset command state and an allocated spool buffer, writing into a real spooler
// job. The job's bytes go to a file of its own in the machine folder, so a test sees exactly what
// the spooler took; the spooler's write recording gives the size of every WritePrinter call, and
// its fault injection makes a chosen call fail.
//
// The printer is installed (with stand-ins of the driver's files, which these tests never load)
// into the machine folder in use, or into a machine folder of the test program's own when none
// is set.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "output/command_state.h"
#include "output/spool_buffer.h"
#include "record/render_device.h"
#include "spooler/spooler.h"
#include "support/test_machine.h"

namespace gdium_test {

inline constexpr char16_t kOutputPrinter[] = u"Renderer Output Test";
inline constexpr char16_t kOutputDriver[] = u"Renderer Output Test Driver";
inline constexpr char kDriverFolder[] = "Windows/System32/spool/drivers/x64/3/";
inline constexpr char kJobFolder[] = "renderer-jobs";

inline std::string MachineFolder() {
  static std::unique_ptr<testing_support::TestMachine> own;
  const char* root = getenv("PRINTHOST_MACHINE");
  if (root == nullptr || *root == '\0') {
    if (own == nullptr) {
      own = std::make_unique<testing_support::TestMachine>();
    } else {
      setenv("PRINTHOST_MACHINE", own->root().c_str(), 1);
    }
    return own->root();
  }
  return root;
}

// Opens the output printer of the machine folder in use, installing it first when needed.
inline HANDLE OpenOutputPrinter() {
  const std::string machine = MachineFolder();
  HANDLE printer = nullptr;
  if (OpenPrinterW(const_cast<LPWSTR>(kOutputPrinter), &printer, nullptr)) return printer;
  // Stand-ins only where the driver folder lacks the file: a real library that a test has loaded must
  // not be overwritten under it.
  for (const char* file : {"KELV_UM.DLL", "KELV_UI.DLL", "KELV_F00.DLL"}) {
    const std::string path = machine + "/" + kDriverFolder + file;
    if (!std::filesystem::exists(path))
      testing_support::TestMachine::WriteFile(path, "stand-in for the output tests");
  }
  platform::spooler::PrinterInstall install;
  install.printerName = kOutputPrinter;
  install.driverName = kOutputDriver;
  install.driverFile = u"KELV_UM.DLL";
  install.configFile = u"KELV_UI.DLL";
  install.dataFile = u"KELV_F00.DLL";
  install.portName = u"NUL:";
  if (platform::spooler::InstallPrinter(install) != ERROR_SUCCESS) return nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(kOutputPrinter), &printer, nullptr)) return nullptr;
  return printer;
}

// Makes the WritePrinter call after the first n calls of the job fail (and every later one);
// n < 0 removes the fault.
struct FailAfterCalls {
  FailAfterCalls& operator=(int n) {
    if (n < 0) {
      platform::spooler::ClearWriteFault();
    } else {
      platform::spooler::WriteFault fault;
      fault.trigger = platform::spooler::WriteFault::Trigger::kAfterCalls;
      fault.count = static_cast<ULONGLONG>(n);
      platform::spooler::SetWriteFault(fault);
    }
    return *this;
  }
};

// What the spooler took from the device under test (the last TestDevice made; a device made
// while another lives restarts the spooler's recording).
struct SpoolerView {
  std::vector<DWORD> writeSizes;  // cbBuf of every WritePrinter call of the job, failed ones too
  std::string bytes;              // what the job's output holds
  FailAfterCalls failCall;        // `failCall = n`: the call after the first n fails
};

class TestDevice;
inline TestDevice*& CurrentDevice() {
  static TestDevice* current = nullptr;
  return current;
}

// Owns one render device, writing into a job of the output printer.
class TestDevice {
 public:
  TestDevice() {
    static int jobNumber = 0;
    platform::spooler::ClearWriteFault();
    printer_ = OpenOutputPrinter();
    const std::string machine = MachineFolder();
    std::filesystem::create_directories(machine + "/" + kJobFolder);
    const std::string name = "job" + std::to_string(++jobNumber) + ".prn";
    jobHostPath_ = machine + "/" + kJobFolder + "/" + name;
    std::u16string output = u"C:\\" + std::u16string(kJobFolder, kJobFolder + sizeof(kJobFolder) - 1) + u"\\" +
                            std::u16string(name.begin(), name.end());
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"renderer output test"), output.data(), nullptr};
    platform::spooler::StartWriteRecording();
    jobId_ = printer_ != nullptr ? StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)) : 0;

    device_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    device_->signature = kRenderSignature;
    device_->signature2 = kRenderSignature;
    device_->hPrinter = printer_;
    device_->pclGroupClosed = 1;
    device_->zoom = 1000;
    device_->devmode.Public.dmDuplex = 1;
    device_->devmode.Public.dmOrientation = 1;
    device_->devmode.Public.dmYResolution = 600;
    device_->devmode.Private.ColorMode = 1;
    ResetGraphicsState(device_);
    AllocSpoolBuffer(device_);
    previous_ = CurrentDevice();
    CurrentDevice() = this;
  }
  ~TestDevice() {
    platform::spooler::ClearWriteFault();
    FreeOutputBuffers(device_);
    GlobalFree(device_);
    if (printer_ != nullptr) {
      if (jobId_ != 0) AbortPrinter(printer_);  // the job file goes with the job
      ClosePrinter(printer_);
    }
    if (CurrentDevice() == this) CurrentDevice() = previous_;
    if (CurrentDevice() == nullptr) platform::spooler::StopWriteRecording();
  }
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  RenderDevice* get() { return device_; }
  RenderDevice* operator->() { return device_; }
  bool started() const { return jobId_ != 0; }

  // What the spooler took so far: the job's output file.
  std::string Sent() const { return testing_support::TestMachine::ReadFile(jobHostPath_); }
  // The sizes of the job's WritePrinter calls, failed ones included.
  std::vector<DWORD> WriteSizes() const {
    std::vector<DWORD> sizes;
    for (const auto& call : platform::spooler::RecordedWrites()) {
      if (call.jobId == jobId_) sizes.push_back(call.size);
    }
    return sizes;
  }
  // Everything written so far: what the spooler took and what the buffer still holds.
  std::string Output() const {
    const SpoolBuffer& b = device_->spoolBuffer;
    std::string held = b.base != nullptr ? std::string(reinterpret_cast<const char*>(b.base), b.count) : "";
    return Sent() + held;
  }
  // The output written since the last call of Take, and forget it.
  std::string Take() {
    std::string all = Output();
    if (all.size() < taken_) taken_ = all.size();  // a language switch was taken back
    std::string fresh = all.substr(taken_);
    taken_ = all.size();
    return fresh;
  }

 private:
  HANDLE printer_ = nullptr;
  DWORD jobId_ = 0;
  std::string jobHostPath_;
  RenderDevice* device_ = nullptr;
  TestDevice* previous_ = nullptr;
  size_t taken_ = 0;
};

// The spooler's view of the device under test, under the name the first tests used.
inline SpoolerView Recorder() {
  SpoolerView view;
  if (TestDevice* device = CurrentDevice()) {
    view.writeSizes = device->WriteSizes();
    view.bytes = device->Sent();
  }
  return view;
}

}  // namespace gdium_test
