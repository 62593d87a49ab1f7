// One printhost process run by a benchmark, as a user runs it: its output thrown away, its own
// wall time, process time (user and system, from wait4) and peak memory measured.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <string>
#include <vector>

#include "support/printhost_run.h"

extern char** environ;

namespace bench_support {

struct JobCost {
  bool ok = false;
  double wallMs = 0, processMs = 0, peakMib = 0;
};

inline double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Runs printhost on `machine` with `args`; ok only when it exits with 0.
inline JobCost RunHost(const std::string& machine, const std::vector<std::string>& args) {
  std::vector<std::string> words = {testing_support::PrinthostPath(), "--machine", machine};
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

}  // namespace bench_support
