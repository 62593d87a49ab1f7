// A 100-page text document through the built printhost, as a user prints it: one process per job,
// `printhost print DOC.txt --font FACE -o FILE` on a machine where the driver was installed and
// has printed before. Each page holds 60 lines of mixed text in a TrueType face, so the job's
// text goes to the printer as a downloaded soft font: its header and its glyphs sent once per job.
//
//   TextJob/<face> - the time is the job's wall time; the counter process_ms is its process time
//                    (user and system time of the printhost process), output_kib the job's size.
//
// Target: 1 s or less of process time for the 100 pages. Figures of a shared machine vary with
// its load: compare runs made together.
//
// Build the whole tree (printhost, the driver libraries and the sample printer) before running the
// benchmark alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "host_run.h"
#include "support/printhost_run.h"
#include "support/test_machine.h"

namespace {

using bench_support::JobCost;
using bench_support::RunHost;
using testing_support::TestMachine;

constexpr int kPages = 100;
constexpr int kLinesPerPage = 60;

// The document: pages of ordinary prose and figures, a form feed between pages.
std::string Document() {
  const char* lines[] = {
      "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs.",
      "Invoice 2026-0419: 17 items at 12.50 each, total 212.50 (tax included, 19%).",
      "Sphinx of black quartz, judge my vow! How vexingly quick daft zebras jump?",
      "Section 4.2 (continued) - see the table on page 38 for the figures of each quarter.",
  };
  std::string text;
  for (int page = 0; page < kPages; ++page) {
    if (page > 0) text += '\f';
    for (int line = 0; line < kLinesPerPage; ++line) {
      text += lines[(page + line) % 4];
      text += '\n';
    }
  }
  return text;
}

struct Machine {
  TestMachine folder;
  std::string output = folder.root() + "-out";
  std::string document = output + "/document.txt";
  Machine() {
    std::filesystem::create_directories(output);
    std::ofstream(document, std::ios::binary) << Document();
  }
  ~Machine() {
    std::error_code ec;
    std::filesystem::remove_all(output, ec);
  }
  JobCost Print(const std::string& face) {
    return RunHost(folder.root(), {"print", document, "--font", face, "-o", output + "/text.prn"});
  }
};

void BM_TextJob(benchmark::State& state, const char* face) {
  Machine m;
  if (!RunHost(m.folder.root(), {"install"}).ok || !m.Print(face).ok) {
    state.SkipWithError("printhost install or the first print failed (is the tree built?)");
    return;
  }
  double processMs = 0;
  for (auto _ : state) {
    JobCost c = m.Print(face);
    if (!c.ok) {
      state.SkipWithError("the text job failed");
      return;
    }
    state.SetIterationTime(c.wallMs / 1e3);
    processMs += c.processMs;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(m.output + "/text.prn", ec);
  state.counters["process_ms"] = benchmark::Counter(processMs / static_cast<double>(state.iterations()));
  state.counters["output_kib"] = benchmark::Counter(ec ? 0 : static_cast<double>(size) / 1024.0);
}
BENCHMARK_CAPTURE(BM_TextJob, DejaVuSans, "DejaVu Sans")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextJob, LiberationSerif, "Liberation Serif")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
