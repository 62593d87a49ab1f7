// A machine with the sample printer installed, the built KELV_UI library and the English string
// library in its driver folder, and the two sample models' records built from the description
// files the way the model table builds them. The settings model of the test program takes its
// own strings from the loaded KELV_UI, so that section and key names come from the real
// resources.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "model/all_paper_table.h"
#include "model/data_file.h"
#include "model/driver_module.h"
#include "model/model_defaults.h"
#include "model/model_files.h"
#include "model/model_info.h"
#include "model/model_paper_data.h"
#include "model/model_record.h"
#include "model/settings_model.h"
#include "model/user_paper_list.h"
#include "support/interface_library.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace sample_models {

inline const std::u16string kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
inline const char kSettingsFolder[] = "ProgramData/Zurdata/Drv/KELV";
inline const char kSettingsFile[] = "ProgramData/Zurdata/Drv/KELV/KELV.INI";

// The records the test's lookup answers from.
inline std::vector<std::unique_ptr<ModelRecord>>& Records() {
  static std::vector<std::unique_ptr<ModelRecord>> records;
  return records;
}

inline ModelRecord* FindRecord(LPCWSTR name) {
  for (auto& record : Records()) {
    if (lstrcmpiW(record->Info.ModelName, name) == 0) return record.get();
  }
  return NULL;
}

// A built file of the build tree (the libraries land in lib/).
inline std::filesystem::path BuiltFile(const std::string& name) {
  return std::filesystem::path(testing_support::BinaryDir()) / "lib" / name;
}

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

inline std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Builds one model's record as the table does when it rebuilds it from the description files.
inline void AddRecord(LPCWSTR modelName) {
  auto record = std::make_unique<ModelRecord>();
  ZeroMemory(record.get(), sizeof(ModelRecord));
  WCHAR defaultFile[DATA_FILE_PATH_CCH];
  WCHAR customFile[DATA_FILE_PATH_CCH];
  GetDataFileString(modelName, DATA_FILE_DEFAULT_FILE, defaultFile, DATA_FILE_PATH_CCH, TRUE);
  GetDataFileString(modelName, DATA_FILE_CUSTOM_FILE, customFile, DATA_FILE_PATH_CCH, TRUE);
  ReadModelInfo(&record->Info, modelName, defaultFile, customFile);
  ReadPaperSizeLimits(record->Limits, defaultFile, customFile);
  ReadSourceTypeMasks(record->SourceTypeMasks, AllPaperRowCount, defaultFile, customFile);
  record->MediaCount = static_cast<SHORT>(ReadMediaTypeEntries(record->Media, defaultFile, customFile));
  ReadModelDefaults(&record->Defaults, &record->Info, modelName, defaultFile,
                    GetModelDefaultsTemplate(), FALSE);
  ReadModelDefaults(&record->Defaults, &record->Info, modelName, customFile, &record->Defaults,
                    TRUE);
  record->SubstCapacity = SUBST_TABLE_ROWS;
  record->valid = 1;
  Records().push_back(std::move(record));
}

// The paper table and the records of both sample models, answered by the record lookup.
inline bool LoadSampleModels() {
  WCHAR paperFile[DATA_FILE_PATH_CCH];
  if (GetDataFileString(DATA_FILE_COMMON, DATA_FILE_INIT2, paperFile, DATA_FILE_PATH_CCH, TRUE) == 0)
    return false;
  if (ReadAllPaperTable(paperFile) <= 0) return false;
  AddRecord(testing_support::kSampleColourModel);
  AddRecord(testing_support::kSampleSmallModel);
  SetModelRecordLookup(FindRecord);
  return true;
}

// The fixture: a fresh machine, the sample printer, KELV_UI and the English strings.
class SampleMachine : public ::testing::Test {
 protected:
  void SetUp() override { InstallMachine({"KELV_UI.DLL", "KELVSENU.DLL"}); }

  // The sample printer and the libraries in the driver folder (a fixture whose tests open
  // dialogs adds the English dialog library).
  void InstallMachine(std::initializer_list<const char*> libraries) {
    std::string error;
    driverFolder_ = testing_support::InstallSamplePrinter(machine_, &error);
    ASSERT_FALSE(driverFolder_.empty()) << error;
    ASSERT_TRUE(interface_.Install(machine_, libraries, &error)) << error;
    // The test program's own copy of the model reads KELV.DAT beside the library.
    interface_.UseDataFile();
  }

  void TearDown() override {
    SetModelRecordLookup(NULL);
    Records().clear();
    interface_.Stop();
  }

  // Library start-up of the test program's settings model.
  void Start() { ASSERT_TRUE(interface_.StartModel()); }

  // The paper table and the records of both sample models.
  void LoadModels() { ASSERT_TRUE(LoadSampleModels()); }

  void WriteSettings(const std::string& text) {
    ASSERT_TRUE(testing_support::TestMachine::WriteFile(machine_.host(kSettingsFile), text));
  }

  // Reads a key of KELV.INI through the profile functions, as another reader would.
  std::string ReadSetting(const char* section, const char* key) {
    WCHAR value[1024];
    GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), u"", value, 1024,
                             u"C:\\ProgramData\\Zurdata\\Drv\\KELV\\KELV.INI");
    return Narrow(value);
  }

  testing_support::TestMachine machine_;
  testing_support::InterfaceLibrary interface_;
  std::string driverFolder_;
  HMODULE& library_ = interface_.library();
  HMODULE& strings_ = interface_.strings();
};

}  // namespace sample_models
