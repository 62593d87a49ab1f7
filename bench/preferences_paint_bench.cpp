// Printing preferences opened headless with their first page, the Setup page, painted: one
// `printhost preferences` process per run whose script paints the sheet into a PNG file and
// cancels it (process start, the interface library's loading, the sheet's set-up, the page's
// refresh with its layout preview, the painting and the PNG included). The time is the run's
// wall time; the counter process_ms its process time.
//
// Target: 100 ms or less. Figures of a shared machine vary with its load: compare runs made
// together. Build the whole tree before running the benchmark alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "host_run.h"
#include "support/test_machine.h"

namespace {

using bench_support::JobCost;
using bench_support::RunHost;
using testing_support::TestMachine;

void BM_PreferencesWithSetupPagePainted(benchmark::State& state) {
  TestMachine machine;
  const std::string scratch = machine.root() + "-out";
  std::filesystem::create_directories(scratch);
  const std::string script = scratch + "/paint.txt";
  TestMachine::WriteFile(script, "paint \"" + scratch + "/setup.png\"\nclick \"Cancel\"\n");
  const std::vector<std::string> args = {"preferences", "--printer", "KELV Colour 5400 PCL", "--script", script};
  // The install and a first run build the model caches, as on a machine that printed before.
  if (!RunHost(machine.root(), {"install"}).ok || !RunHost(machine.root(), args).ok) {
    state.SkipWithError("printhost install or preferences failed (is the tree built?)");
    return;
  }
  double processMs = 0;
  for (auto _ : state) {
    const JobCost c = RunHost(machine.root(), args);
    if (!c.ok) {
      state.SkipWithError("printhost preferences failed");
      break;
    }
    state.SetIterationTime(c.wallMs / 1e3);
    processMs += c.processMs;
  }
  state.counters["process_ms"] =
      benchmark::Counter(state.iterations() ? processMs / static_cast<double>(state.iterations()) : 0);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}
BENCHMARK(BM_PreferencesWithSetupPagePainted)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
