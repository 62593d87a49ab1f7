// A machine with the sample printer installed and the settings model started, whose model table
// starts empty in every test; every load event of the table is recorded. The caches land in the
// real machine-wide folder of the test machine.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "model/model_cache.h"
#include "model/model_table.h"
#include "model/sample_models.h"

namespace model_table_fixture {

using testing_support::kSampleColourModel;
using testing_support::kSampleSmallModel;
using testing_support::TestMachine;

inline constexpr char kCacheFolder[] = "ProgramData/Zurdata/Drv/KELV";
inline constexpr char kCommonCache[] = "KVTONE.cah";
inline constexpr char kColourCache[] = "KV5400.cah";
inline constexpr char kSmallCache[] = "KV2200.cah";

// The [VERSION] Ver values of the sample description files.
inline constexpr WORD kPaperVer = 12;        // KVPAPER.DAT (InitDataFile2)
inline constexpr WORD kPresetVer = 4;        // KVPRESET.DAT (InitDataFile3)
inline constexpr WORD kColourVer = 8;        // KV5400.DAT
inline constexpr WORD kColourCustomVer = 4;  // KV5400C.DAT

// The events of the loads since the log was last cleared.
class LoadLog {
 public:
  static void Observe(ModelLoadEvent event, LPCWSTR) {
    std::lock_guard<std::mutex> guard(Mutex());
    Events().push_back(event);
  }
  static std::vector<ModelLoadEvent> Take() {
    std::lock_guard<std::mutex> guard(Mutex());
    std::vector<ModelLoadEvent> events = Events();
    Events().clear();
    return events;
  }
  static void Clear() { Take(); }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<ModelLoadEvent>& Events() {
    static std::vector<ModelLoadEvent> events;
    return events;
  }
};

using Events = std::vector<ModelLoadEvent>;

// What a load does on a machine without caches, and on one whose caches match.
inline const Events kColdLoad = {MODEL_LOAD_COMMON_REBUILT, MODEL_LOAD_COMMON_CACHE_WRITTEN,
                                 MODEL_LOAD_RECORD_REBUILT, MODEL_LOAD_RECORD_CACHE_WRITTEN};
inline const Events kCachedLoad = {MODEL_LOAD_COMMON_FROM_CACHE, MODEL_LOAD_RECORD_FROM_CACHE};

class ModelTableTest : public sample_models::SampleMachine {
 protected:
  void SetUp() override {
    SampleMachine::SetUp();
    if (HasFatalFailure()) return;
    Start();
    FreeModelTable();
    SetModelLoadObserver(LoadLog::Observe);
    LoadLog::Clear();
  }

  void TearDown() override {
    SetModelLoadObserver(NULL);
    FreeModelTable();
    SampleMachine::TearDown();
  }

  std::string CacheHost(const std::string& name) const {
    return machine_.host(std::string(kCacheFolder) + "/" + name);
  }
  std::string DriverHost(const std::string& name) const { return driverFolder_ + "/" + name; }

  std::string ReadCache(const std::string& name) const {
    return TestMachine::ReadFile(CacheHost(name));
  }
  void WriteCache(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(TestMachine::WriteFile(CacheHost(name), bytes));
  }

  // A load into an empty table, as a new process makes it; returns what the load did.
  Events FreshLoad(LPCWSTR model) {
    FreeModelTable();
    LoadLog::Clear();
    LoadModelData(model, NULL, FALSE);
    return LoadLog::Take();
  }

  // Sets the [VERSION] Ver value of a description file in the driver folder.
  void SetVersion(const std::string& file, int ver) {
    std::string text = TestMachine::ReadFile(DriverHost(file));
    size_t section = text.find("[VERSION]");
    ASSERT_NE(section, std::string::npos) << file;
    size_t key = text.find("Ver=", section);
    ASSERT_NE(key, std::string::npos) << file;
    size_t end = text.find_first_not_of("0123456789", key + 4);
    text.replace(key + 4, end - (key + 4), std::to_string(ver));
    ASSERT_TRUE(TestMachine::WriteFile(DriverHost(file), text));
  }

  // Appends text to KELV.DAT of the driver folder (another model section, say).
  void AppendToDataFile(const std::string& text) {
    std::string data = TestMachine::ReadFile(DriverHost("KELV.DAT"));
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(TestMachine::WriteFile(DriverHost("KELV.DAT"), data + text));
  }

  // Copies a description file of the driver folder under another name.
  void CopyDriverFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy_file(DriverHost(from), DriverHost(to),
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
  }

  // The names in the cache folder.
  std::vector<std::string> CacheFolderNames() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(machine_.host(kCacheFolder), ec))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The bytes of a record as they stand in memory.
inline std::string RecordBytes(const ModelRecord* record) {
  return std::string(reinterpret_cast<const char*>(record), sizeof(ModelRecord));
}

// A u16 or u32 of a byte string, little-endian.
inline unsigned Word(const std::string& bytes, size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1])
                                                         << 8;
}
inline unsigned Dword(const std::string& bytes, size_t offset) {
  return Word(bytes, offset) | Word(bytes, offset + 2) << 16;
}

}  // namespace model_table_fixture
