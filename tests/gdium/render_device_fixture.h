// A render device for the output tests: a real zero-filled global-memory record with both
// signatures, a reset command state and an allocated spool buffer, whose printer handle leads to
// the spooler recorder below.
//
// TEST-ONLY SPOOLER RECORDER. The spooler stand-in does not offer job writes yet, so this file
// defines WritePrinter itself: it records the size and bytes of every call for the test and can
// be told to fail a given call. It exists only inside the test programs that include this file
// (one per test program) and goes away when the platform's spooler takes job writes.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "device/render_device.h"
#include "device/spool_buffer.h"
#include "vector/command_state.h"

namespace gdium_test {

struct TestOnlyWritePrinterRecorder {
  std::vector<DWORD> writeSizes;  // cbBuf of every call, failed ones included
  std::string bytes;              // bytes of the calls that succeeded
  int failCall = -1;              // 0-based index of the call that fails, -1 none
  DWORD shortBy = 0;              // the failing call reports this many bytes fewer instead of FALSE

  void Reset() { *this = TestOnlyWritePrinterRecorder(); }
};

inline TestOnlyWritePrinterRecorder& Recorder() {
  static TestOnlyWritePrinterRecorder recorder;
  return recorder;
}

// The handle the devices of these tests carry.
inline HANDLE RecorderHandle() { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5EC0)); }

}  // namespace gdium_test

extern "C" BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  auto& r = gdium_test::Recorder();
  int call = static_cast<int>(r.writeSizes.size());
  r.writeSizes.push_back(cbBuf);
  if (pcWritten != nullptr) *pcWritten = 0;
  if (hPrinter != gdium_test::RecorderHandle() || pBuf == nullptr) return FALSE;
  if (call == r.failCall) {
    if (r.shortBy == 0) return FALSE;
    if (pcWritten != nullptr) *pcWritten = cbBuf - r.shortBy;
    return TRUE;
  }
  r.bytes.append(static_cast<const char*>(pBuf), cbBuf);
  if (pcWritten != nullptr) *pcWritten = cbBuf;
  return TRUE;
}

namespace gdium_test {

// Owns one render device for a test.
class TestDevice {
 public:
  TestDevice() {
    Recorder().Reset();
    device_ = static_cast<RenderDevice*>(GlobalAlloc(GPTR, sizeof(RenderDevice)));
    device_->signature = kRenderSignature;
    device_->signature2 = kRenderSignature;
    device_->hPrinter = RecorderHandle();
    device_->pclGroupClosed = 1;
    device_->zoom = 1000;
    device_->devmode.Public.dmDuplex = 1;
    device_->devmode.Public.dmOrientation = 1;
    device_->devmode.Public.dmYResolution = 600;
    device_->devmode.Private.ColorMode = 1;
    ResetGraphicsState(device_);
    AllocSpoolBuffer(device_);
  }
  ~TestDevice() {
    FreeOutputBuffers(device_);
    GlobalFree(device_);
  }
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  RenderDevice* get() { return device_; }
  RenderDevice* operator->() { return device_; }

  // Everything written so far: what the spooler took and what the buffer still holds.
  std::string Output() const {
    const SpoolBuffer& b = device_->spoolBuffer;
    return Recorder().bytes + std::string(reinterpret_cast<const char*>(b.base), b.count);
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
  RenderDevice* device_ = nullptr;
  size_t taken_ = 0;
};

}  // namespace gdium_test
