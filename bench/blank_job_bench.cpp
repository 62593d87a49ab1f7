// Whole blank jobs through the built printhost, as a user runs it: one process per job, process start,
// driver loading, registry, profile and spooler calls included.
//
//   BlankJob                 - `printhost print --blank 1 -o FILE` on a machine where the driver was
//                              installed and has printed before (its model caches built). The time is
//                              the job's wall time; the counter process_ms is its process time (user
//                              and system time of the printhost process).
//   FirstPrintAfterInstall   - the same job as the first one after `printhost install` on a fresh
//                              machine: the driver builds its model caches and merges its preset
//                              papers and default watermarks into KELV.INI. The time is the job's
//                              wall time (the install is not in it); process_ms as above.
//
// Targets: a blank job 10 ms or less of process time; the first print after an install 30 ms or
// less of wall time. Figures of a shared machine vary with its load: compare runs made together.
//
// Build the whole tree (printhost, the driver libraries and the sample printer) before running the
// benchmark alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host_run.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

using bench_support::JobCost;
using bench_support::RunHost;

// A machine folder of its own, with the output of the jobs beside it.
struct Machine {
  TestMachine folder;
  std::string output = folder.root() + "-out";
  Machine() { std::filesystem::create_directories(output); }
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(output, ec);
  }
  bool Install() {
    std::error_code ec;
    std::filesystem::remove_all(folder.root(), ec);
    std::filesystem::create_directories(folder.root(), ec);
    return RunHost(folder.root(), {"install"}).ok;
  }
  JobCost PrintBlank() { return RunHost(folder.root(), {"print", "--blank", "1", "-o", output + "/blank.prn"}); }
};

void Report(benchmark::State& state, double processMs, int64_t jobs) {
  state.counters["process_ms"] = benchmark::Counter(jobs ? processMs / static_cast<double>(jobs) : 0);
}

void BM_BlankJob(benchmark::State& state) {
  Machine m;
  if (!m.Install() || !m.PrintBlank().ok) {
    state.SkipWithError("printhost install or the first print failed (is the tree built?)");
    return;
  }
  double processMs = 0;
  for (auto _ : state) {
    JobCost c = m.PrintBlank();
    if (!c.ok) {
      state.SkipWithError("the blank job failed");
      return;
    }
    state.SetIterationTime(c.wallMs / 1e3);
    processMs += c.processMs;
  }
  Report(state, processMs, state.iterations());
}
BENCHMARK(BM_BlankJob)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstPrintAfterInstall(benchmark::State& state) {
  Machine m;
  double processMs = 0;
  for (auto _ : state) {
    if (!m.Install()) {
      state.SkipWithError("printhost install failed (is the tree built?)");
      return;
    }
    JobCost c = m.PrintBlank();
    if (!c.ok) {
      state.SkipWithError("the first print failed");
      return;
    }
    state.SetIterationTime(c.wallMs / 1e3);
    processMs += c.processMs;
  }
  Report(state, processMs, state.iterations());
}
BENCHMARK(BM_FirstPrintAfterInstall)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
