// The machine of the device-mode tests: the sample printer with both sample models loaded, the
// user's country fixed to one that uses millimetre papers, and helpers that build device modes in
// buffers of exactly the size they state, so that the sanitizer build catches any read past it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "model/devmode.h"
#include "model/devmode_defaults.h"
#include "model/model_queries.h"
#include "model/model_record.h"
#include "model/model_table.h"
#include "model/sample_models.h"
#include "support/scoped_env.h"

namespace devmode_testing {

using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;

inline const DevmodeBuild kBuilds[] = {DEVMODE_BUILD_INTERFACE, DEVMODE_BUILD_RENDERER};

inline const char* BuildName(DevmodeBuild build) {
  return build == DEVMODE_BUILD_INTERFACE ? "interface" : "renderer";
}

using testing_support::ScopedEnv;

// A device mode from outside in a heap block of exactly `bytes` bytes.
class CallerDevmode {
 public:
  explicit CallerDevmode(size_t bytes) : bytes_(bytes), block_(new BYTE[bytes]) {
    std::memset(block_.get(), 0, bytes);
  }
  // The first `bytes` bytes of a device mode, with its size words as given.
  CallerDevmode(const DriverDevmode& from, WORD dmSize, WORD dmDriverExtra)
      : CallerDevmode(static_cast<size_t>(dmSize) + dmDriverExtra) {
    std::memcpy(block_.get(), &from, bytes_ < sizeof(from) ? bytes_ : sizeof(from));
    if (bytes_ >= offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) {
      devmode()->dmSize = dmSize;
      devmode()->dmDriverExtra = dmDriverExtra;
    }
  }
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(block_.get()); }
  BYTE* bytes() { return block_.get(); }
  size_t size() const { return bytes_; }
  // The private block, which follows the public part of dmSize bytes.
  PrivateDevmode* privatePart() {
    return reinterpret_cast<PrivateDevmode*>(block_.get() + devmode()->dmSize);
  }

 private:
  size_t bytes_;
  std::unique_ptr<BYTE[]> block_;
};

class DevmodeMachine : public sample_models::SampleMachine {
 protected:
  // Both sample models in the model table, loaded as the entry points load them.
  void SetUp() override {
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    Start();
    FreeModelTable();
    LoadModelData(kSampleColourModel, NULL, FALSE);
    LoadModelData(kSampleSmallModel, NULL, FALSE);
    ASSERT_NE(FindModelRecord(kSampleColourModel), nullptr);
    ASSERT_NE(FindModelRecord(kSampleSmallModel), nullptr);
  }

  void TearDown() override {
    FreeModelTable();
    SampleMachine::TearDown();
  }

  // Another model for the tests: a section of KELV.DAT named `model` whose files are copies of
  // the colour model's, loaded into the table.
  void AddColourModelCopy(const std::u16string& model, const std::string& fileBase) {
    const std::string folder = driverFolder_ + "/";
    for (const char* suffix : {"", "C"}) {
      std::string text = testing_support::TestMachine::ReadFile(folder + "KV5400" + suffix + ".DAT");
      ASSERT_FALSE(text.empty());
      ASSERT_TRUE(testing_support::TestMachine::WriteFile(folder + fileBase + suffix + ".DAT", text));
    }
    std::string data = testing_support::TestMachine::ReadFile(folder + "KELV.DAT");
    // KELV.DAT is an ANSI file: the name in code page 1252.
    std::string section;
    for (char16_t c : model) section.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    data += "\r\n[" + section + "]\r\nDefaultFile=" + fileBase +
            ".DAT\r\nCustomFile=" + fileBase + "C.DAT\r\n";
    ASSERT_TRUE(testing_support::TestMachine::WriteFile(folder + "KELV.DAT", data));
    LoadModelData(model.c_str(), NULL, FALSE);
    ASSERT_NE(FindModelRecord(model.c_str()), nullptr);
  }

  ModelRecord* Record(const char16_t* model) {
    ModelRecord* record = LookupModelRecord(model);
    EXPECT_NE(record, nullptr);
    return record;
  }

  ModelInfo* Model(const char16_t* model, DevmodeBuild build = DEVMODE_BUILD_INTERFACE) {
    ModelInfo* info = FindDevmodeModel(model, build);
    EXPECT_NE(info, nullptr);
    return info;
  }

  // The default device mode of a model for printer "Printer".
  DriverDevmode Defaults(const char16_t* model, DevmodeBuild build = DEVMODE_BUILD_INTERFACE) {
    DriverDevmode devmode;
    std::memset(&devmode, 0xCD, sizeof(devmode));
    EXPECT_EQ(FillDevmodeDefaults(&devmode, Model(model, build), u"Printer", model, build), 1);
    return devmode;
  }

  ScopedEnv country_{"PRINTHOST_LANGID", "0809"};
};

}  // namespace devmode_testing
