// What the vector-job output tests share: the output printer installed ahead of the machine that
// loads the driver's real libraries, the sample machine with the colour model's renderer record
// and default device mode, and the helpers their byte checks use.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>

#include "model/devmode_defaults.h"
#include "model/devmode_model.h"
#include "model/model_info.h"
#include "model/sample_models.h"
#include "render_device_fixture.h"

namespace gdium_test {

// Installs the output printer of the test devices. Its installation puts stand-ins of the
// driver's libraries into the driver folder where they are missing, so it goes before a machine
// that installs and loads the real ones: those must not be replaced under it.
inline void InstallOutputPrinter() {
  HANDLE printer = OpenOutputPrinter();
  ASSERT_NE(printer, nullptr);
  ClosePrinter(printer);
}

// The sample machine with both sample models loaded. model_ is a copy of the colour model's
// renderer record, so that a case can give the model other flags; defaults_ is its default device
// mode as the renderer fills it.
class SampleModelDeviceTest : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    InstallOutputPrinter();
    if (HasFatalFailure()) return;
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    Start();
    LoadModels();
    const ModelInfo* info = FindDevmodeModel(testing_support::kSampleColourModel, DEVMODE_BUILD_RENDERER);
    ASSERT_NE(info, nullptr);
    model_ = *info;
    ASSERT_EQ(FillRenderDefaultDevmode(&defaults_, info, u"Printer", testing_support::kSampleColourModel), 1);
  }

  ModelInfo model_{};
  DriverDevmode defaults_{};
};

// How Visible shows a byte string.
struct VisibleStyle {
  bool breakLines = false;  // a line break after each "\n", so that a failure compares line by line
  bool escAsTilde = false;  // ESC as '~', for expectations written with '~' for it
};

// Readable form of a byte string for failure messages: control bytes and bytes from 0x7F up as
// <XX> in hex, the rest as they are.
inline std::string Visible(const std::string& bytes, VisibleStyle style = {}) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\n' && style.breakLines) {
      out += "\\n\n";
    } else if (c == 0x1B && style.escAsTilde) {
      out += '~';
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      snprintf(hex, sizeof(hex), "<%02X>", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// How often `needle` stands in `text`, without overlaps.
inline size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace gdium_test
