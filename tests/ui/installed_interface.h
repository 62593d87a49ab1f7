// A machine with the sample driver installed for both sample models, its printer-interface
// library KELV_UI and the English string library in the driver folder, and the test program's
// own copy of the model built from the same description files, to state what the library must
// answer from the model's own tables.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <filesystem>
#include <string>

#include "model/sample_models.h"
#include "support/sample_driver.h"

namespace installed_interface {

inline const std::u16string kColourPrinter = u"Colour 5400";
inline const std::u16string kSmallPrinter = u"Colour 2200";

class InstalledInterface : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, testing_support::kSampleColourModel, kColourPrinter,
                                                     &error))
        << error;
    ASSERT_TRUE(testing_support::InstallSampleDriver(machine_, testing_support::kSampleSmallModel, kSmallPrinter,
                                                     &error))
        << error;
    Start();
    LoadModels();
  }
};

}  // namespace installed_interface
