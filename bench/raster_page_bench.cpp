// The raster route through the built printhost, as a user runs it: the small model (no resident
// fonts) prints its default device mode in bands, the drawing replayed into each band, every
// row converted into colour planes by the colour library and compressed.
//
//   RasterTestPage  - `printhost print --raster --test-page` at 600 dpi on A4: lines, fills, brushes
//                     and a colour photo drawn with StretchDIBits, the page in one band of
//                     4900 x 6400 pixels. The time is the job's wall time; process_ms is the
//                     printhost process's user and system time.
//   VectorTestPage  - the same page through the vector route, for comparison.
//
// Counters: band_mib, the band buffer of the page (3 bytes a pixel); beyond_band_mib, how much more
// the raster job's process holds at its peak than the vector job's, less the band buffer: the
// memory the raster device context costs beyond its band.
//
// Targets: the raster page 0.3 s or less of process time, the memory per device context 4 MiB or
// less beyond the band buffer. Build the whole tree before running the benchmark alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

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

constexpr char kSmallModel[] = "KELV Colour 2200 PCL";
constexpr double kBandMib = 4900.0 * 6400 * 3 / (1024 * 1024);

struct JobCost {
  bool ok = false;
  double wallMs = 0, processMs = 0, peakMib = 0;
};

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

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
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return cost;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return cost;
  clock_gettime(CLOCK_MONOTONIC, &end);
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  cost.wallMs = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
  cost.processMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
  cost.peakMib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return cost;
}

struct Machine {
  TestMachine folder;
  std::string output = folder.root() + "-out";
  Machine() { std::filesystem::create_directories(output); }
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(output, ec);
  }
  bool Install() { return RunHost(folder.root(), {"install"}).ok; }
  JobCost Page(const char* mode) {
    return RunHost(folder.root(), {"print", "--printer", kSmallModel, mode, "--test-page", "-o", output + "/page.prn"});
  }
};

void RunPage(benchmark::State& state, const char* mode) {
  Machine m;
  if (!m.Install() || !m.Page(mode).ok) {
    state.SkipWithError("printhost install or the first print failed (is the tree built?)");
    return;
  }
  const double vectorPeak = m.Page("--vector").peakMib;
  double processMs = 0, peak = 0;
  for (auto _ : state) {
    const JobCost c = m.Page(mode);
    if (!c.ok) {
      state.SkipWithError("the job failed");
      return;
    }
    state.SetIterationTime(c.wallMs / 1e3);
    processMs += c.processMs;
    if (c.peakMib > peak) peak = c.peakMib;
  }
  state.counters["process_ms"] = benchmark::Counter(processMs / static_cast<double>(state.iterations()));
  if (std::string(mode) == "--raster") {
    state.counters["band_mib"] = benchmark::Counter(kBandMib);
    state.counters["beyond_band_mib"] = benchmark::Counter(peak - vectorPeak - kBandMib);
  }
}

void BM_RasterTestPage(benchmark::State& state) { RunPage(state, "--raster"); }
void BM_VectorTestPage(benchmark::State& state) { RunPage(state, "--vector"); }
BENCHMARK(BM_RasterTestPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VectorTestPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
