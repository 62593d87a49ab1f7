// Model loading and the capability queries on a machine folder with the sample printer installed:
//   cached load - a new process's first load of a model whose caches match (target 1 ms or less);
//   cold load   - the same with no caches, so the description files are read and both caches
//                 written (target 50 ms or less);
//   current     - a later load of a model whose record is current (the stamps are read again);
//   queries     - lookups and capability queries on a loaded table (target 1 us or less).
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/data_file.h"
#include "model/driver_module.h"
#include "model/model_queries.h"
#include "model/model_table.h"
#include "model/paper_queries.h"
#include "model/settings_model.h"
#include "support/sample_printer.h"
#include "support/interface_library.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

const char kCacheFolder[] = "ProgramData/Zurdata/Drv/KELV";

// One machine for the whole program: the sample printer, KELV_UI and its English strings in
// the driver folder, the cache folder, and the settings model started as at library load.
class BenchMachine {
 public:
  BenchMachine() {
    std::string error;
    driverFolder_ = testing_support::InstallSamplePrinter(machine_, &error);
    if (driverFolder_.empty()) {
      error_ = error;
      return;
    }
    if (!interface_.Install(machine_, {"KELV_UI.DLL", "KELVSENU.DLL"}, &error)) {
      error_ = error;
      return;
    }
    interface_.StartModel();
  }

  ~BenchMachine() { interface_.Stop(); }

  const std::string& error() const { return error_; }

  void RemoveCaches() const {
    std::error_code ec;
    for (const char* name : {"KVTONE.cah", "KV5400.cah", "KV2200.cah"})
      fs::remove(machine_.host(std::string(kCacheFolder) + "/" + name), ec);
  }

 private:
  testing_support::TestMachine machine_;
  testing_support::InterfaceLibrary interface_;
  std::string driverFolder_;
  std::string error_;
};

BenchMachine* g_machine = nullptr;

bool Ready(benchmark::State& state) {
  if (g_machine != nullptr && g_machine->error().empty()) return true;
  state.SkipWithError(g_machine == nullptr ? "no machine" : g_machine->error().c_str());
  return false;
}

void BM_CachedModelLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  FreeModelTable();
  LoadModelData(testing_support::kSampleColourModel, NULL, FALSE);  // makes the caches
  WORD stamp[6] = {0};
  for (auto _ : state) {
    FreeModelTable();
    benchmark::DoNotOptimize(LoadModelData(testing_support::kSampleColourModel, stamp, FALSE));
  }
}
BENCHMARK(BM_CachedModelLoad)->Unit(benchmark::kMicrosecond);

void BM_ColdModelLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  WORD stamp[6] = {0};
  for (auto _ : state) {
    state.PauseTiming();
    FreeModelTable();
    g_machine->RemoveCaches();
    state.ResumeTiming();
    benchmark::DoNotOptimize(LoadModelData(testing_support::kSampleColourModel, stamp, FALSE));
  }
}
BENCHMARK(BM_ColdModelLoad)->Unit(benchmark::kMillisecond);

void BM_CurrentModelLoad(benchmark::State& state) {
  if (!Ready(state)) return;
  FreeModelTable();
  LoadModelData(testing_support::kSampleColourModel, NULL, FALSE);
  WORD stamp[6] = {0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadModelData(testing_support::kSampleColourModel, stamp, FALSE));
  }
}
BENCHMARK(BM_CurrentModelLoad)->Unit(benchmark::kMicrosecond);

// The queries find the second of two models, the longer walk.
void LoadBothModels() {
  FreeModelTable();
  LoadModelData(testing_support::kSampleColourModel, NULL, FALSE);
  LoadModelData(testing_support::kSampleSmallModel, NULL, FALSE);
}

void BM_FindModelRecord(benchmark::State& state) {
  if (!Ready(state)) return;
  LoadBothModels();
  for (auto _ : state)
    benchmark::DoNotOptimize(FindModelRecord(testing_support::kSampleSmallModel));
}
BENCHMARK(BM_FindModelRecord);

void BM_GetModelInfo(benchmark::State& state) {
  if (!Ready(state)) return;
  LoadBothModels();
  for (auto _ : state) benchmark::DoNotOptimize(GetModelInfo(testing_support::kSampleSmallModel));
}
BENCHMARK(BM_GetModelInfo);

// A query that finds the record behind a capability block on every call.
void BM_GetPaperSourceTypeMask(benchmark::State& state) {
  if (!Ready(state)) return;
  LoadBothModels();
  const ModelInfo* info = GetModelInfo(testing_support::kSampleSmallModel);
  LONG row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetPaperSourceTypeMask(info, row));
    row = (row + 1) % 8;
  }
}
BENCHMARK(BM_GetPaperSourceTypeMask);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  {
    BenchMachine machine;
    g_machine = &machine;
    benchmark::RunSpecifiedBenchmarks();
    g_machine = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
