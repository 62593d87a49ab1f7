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
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/printhost_run.h"
#include "support/test_machine.h"

extern char** environ;

namespace {

using testing_support::PrinthostPath;
using testing_support::TestMachine;

struct JobCost {
  bool ok = false;
  double wallMs = 0;
  double processMs = 0;
};

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Runs printhost with its output thrown away; the process's own times come from wait4.
JobCost RunHost(const std::string& machine, const std::vector<std::string>& args) {
  std::vector<std::string> words = {PrinthostPath(), "--machine", machine};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  JobCost cost;
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return cost;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return cost;
  clock_gettime(CLOCK_MONOTONIC, &end);
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  cost.wallMs = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
  cost.processMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
  return cost;
}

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
