// Device-mode merge with validation on a machine folder with the sample printer installed and
// both sample models loaded (target 20 us or less per merge):
//   typical  - an application's device mode of this driver and model (landscape A3, two copies,
//              two-sided, two pages per sheet) merged into fresh defaults, in each library's build;
//   foreign  - a public part of 220 bytes from another driver;
//   defaults - building the default device mode, for comparison.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "model/data_file.h"
#include "model/devmode_defaults.h"
#include "model/devmode_merge.h"
#include "model/model_table.h"
#include "model/settings_model.h"
#include "support/sample_printer.h"
#include "support/interface_library.h"
#include "support/test_machine.h"

namespace {


// One machine for the whole program: the sample printer, KELV_UI and its English strings in the
// driver folder, the settings model started and both sample models in the model table.
class BenchMachine {
 public:
  BenchMachine() {
    setenv("PRINTHOST_LANGID", "0809", 1);
    std::string error;
    std::string driverFolder = testing_support::InstallSamplePrinter(machine_, &error);
    if (driverFolder.empty()) {
      error_ = error;
      return;
    }
    if (!interface_.Install(machine_, {"KELV_UI.DLL", "KELVSENU.DLL"}, &error)) {
      error_ = error;
      return;
    }
    interface_.StartModel();
    LoadModelData(testing_support::kSampleColourModel, NULL, FALSE);
    LoadModelData(testing_support::kSampleSmallModel, NULL, FALSE);
    if (FindModelRecord(testing_support::kSampleColourModel) == NULL) error_ = "the colour model did not load";
  }

  ~BenchMachine() { interface_.Stop(); }

  const std::string& error() const { return error_; }

 private:
  testing_support::TestMachine machine_;
  testing_support::InterfaceLibrary interface_;
  std::string error_;
};

BenchMachine* g_machine = nullptr;

bool Ready(benchmark::State& state) {
  if (g_machine != nullptr && g_machine->error().empty()) return true;
  state.SkipWithError(g_machine == nullptr ? "no machine" : g_machine->error().c_str());
  return false;
}

DriverDevmode Defaults(DevmodeBuild build) {
  DriverDevmode d;
  FillDevmodeDefaults(&d, FindDevmodeModel(testing_support::kSampleColourModel, build), u"Printer",
                      testing_support::kSampleColourModel, build);
  return d;
}

// What an application hands back after the user chose a few settings.
DriverDevmode Typical(DevmodeBuild build) {
  DriverDevmode in = Defaults(build);
  in.Public.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                       DM_COLOR | DM_DUPLEX | DM_COLLATE | DM_SCALE;
  in.Public.dmOrientation = DMORIENT_LANDSCAPE;
  in.Public.dmPaperSize = 8;  // A3
  in.Public.dmCopies = 2;
  in.Public.dmDuplex = DMDUP_VERTICAL;
  in.Public.dmCollate = 1;
  in.Private.MultiPage = 1;
  return in;
}

void MergeLoop(benchmark::State& state, DevmodeBuild build, const DriverDevmode& in, DWORD inBytes) {
  const DriverDevmode defaults = Defaults(build);
  DriverDevmode cur;
  for (auto _ : state) {
    std::memcpy(&cur, &defaults, sizeof(cur));
    benchmark::DoNotOptimize(MergeDevmodeBounded(&cur, &in.Public, inBytes, build));
    benchmark::ClobberMemory();
  }
}

void BM_MergeTypical(benchmark::State& state) {
  if (!Ready(state)) return;
  MergeLoop(state, DEVMODE_BUILD_INTERFACE, Typical(DEVMODE_BUILD_INTERFACE), kDriverDevmodeSize);
}
BENCHMARK(BM_MergeTypical)->Unit(benchmark::kMicrosecond);

void BM_MergeTypicalRenderer(benchmark::State& state) {
  if (!Ready(state)) return;
  MergeLoop(state, DEVMODE_BUILD_RENDERER, Typical(DEVMODE_BUILD_RENDERER), kDriverDevmodeSize);
}
BENCHMARK(BM_MergeTypicalRenderer)->Unit(benchmark::kMicrosecond);

void BM_MergeForeign(benchmark::State& state) {
  if (!Ready(state)) return;
  DriverDevmode in = Typical(DEVMODE_BUILD_INTERFACE);
  in.Public.dmDriverVersion = 0x0123;
  in.Public.dmDriverExtra = 0;
  MergeLoop(state, DEVMODE_BUILD_INTERFACE, in, kDevmodePublicSize);
}
BENCHMARK(BM_MergeForeign)->Unit(benchmark::kMicrosecond);

void BM_FillDefaults(benchmark::State& state) {
  if (!Ready(state)) return;
  DriverDevmode d;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FillDefaultDevmode(&d, FindDevmodeModel(testing_support::kSampleColourModel,
                                                                      DEVMODE_BUILD_INTERFACE),
                                                u"Printer", testing_support::kSampleColourModel));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillDefaults)->Unit(benchmark::kMicrosecond);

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
