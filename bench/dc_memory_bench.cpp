// Memory that one raster device context of the installed driver holds while it prints a page,
// beyond its band buffer, measured inside this process: the small model (no resident fonts) on
// its default device mode, which renders raster, the driver run without the document events of
// the printer-interface library (as printhost runs a --raster job).
//
//   RasterDcMemory - CreateDCW, StartDocW into a job file of the machine and StartPage on
//                    kOpenDcs device contexts at once; the heap in use (malloc's own count,
//                    mmapped blocks included) and the resident memory are read with every DC in
//                    its page, then each page, job and DC is ended. The time is that of one round.
//                    Counters: band_mib, the band buffer of one DC (printable width x height x 3
//                    bytes: the model's default paper goes out as one band); heap_kib_beyond_band
//                    and rss_kib_beyond_band, what one DC holds beyond its band buffer;
//                    heap_kib_left, what the heap keeps after the DCs are deleted (0 when
//                    nothing leaks).
//
// A first round before the measurement loads the libraries and fills the caches every later DC
// shares, so only what each DC costs is counted. Target: 4 MiB or less beyond the band buffer.
// Build the whole tree before running the benchmark alone.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gdi/document_events.h"
#include "host_run.h"
#include "support/test_machine.h"

namespace {

using testing_support::TestMachine;

constexpr char16_t kSmallModel[] = u"KELV Colour 2200 PCL";
constexpr int kOpenDcs = 3;

// Bytes the heap has handed out and not taken back.
double HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

// Bytes of this process resident in memory.
double ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return 0;
  const int n = fscanf(f, "%ld %ld", &pages, &resident);
  fclose(f);
  return n == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

struct Dcs {
  std::vector<HDC> dcs;
  bool ok = true;
  // Opens `count` DCs, each with a job and a page started.
  void Open(int count) {
    for (int i = 0; i < count; ++i) {
      HDC dc = CreateDCW(u"WINSPOOL", kSmallModel, nullptr, nullptr);
      if (!dc) {
        ok = false;
        return;
      }
      dcs.push_back(dc);
      const std::u16string file = u"C:\\Windows\\Temp\\dc-memory-" + std::u16string(1, u'0' + i) + u".prn";
      DOCINFOW info{sizeof info, u"memory per device context", file.c_str(), nullptr, 0};
      if (StartDocW(dc, &info) <= 0 || StartPage(dc) <= 0) ok = false;
    }
  }
  // Ends every page and job and deletes the DCs.
  void Close() {
    for (HDC dc : dcs) {
      if (EndPage(dc) <= 0 || EndDoc(dc) <= 0) ok = false;
      DeleteDC(dc);
    }
    dcs.clear();
  }
};

void BM_RasterDcMemory(benchmark::State& state) {
  setenv(platform::gdi::kNoDocumentEventsVariable, "1", 1);
  TestMachine machine;
  if (!bench_support::RunHost(machine.root(), {"install"}).ok) {
    state.SkipWithError("printhost install failed (is the tree built?)");
    return;
  }
  Dcs warm;
  warm.Open(1);
  double bandBytes = 0;
  if (warm.ok) {
    bandBytes = static_cast<double>(GetDeviceCaps(warm.dcs[0], HORZRES)) * GetDeviceCaps(warm.dcs[0], VERTRES) * 3;
  }
  warm.Close();
  if (!warm.ok || bandBytes <= 0) {
    state.SkipWithError("a raster device context of the small model could not print a page");
    return;
  }
  double heapBeyond = 0, rssBeyond = 0, heapLeft = 0;
  for (auto _ : state) {
    const double heap0 = HeapBytes(), rss0 = ResidentBytes();
    Dcs open;
    open.Open(kOpenDcs);
    const double heap1 = HeapBytes(), rss1 = ResidentBytes();
    open.Close();
    const double heap2 = HeapBytes();
    if (!open.ok) {
      state.SkipWithError("a device context failed");
      return;
    }
    heapBeyond = (heap1 - heap0) / kOpenDcs - bandBytes;
    rssBeyond = (rss1 - rss0) / kOpenDcs - bandBytes;
    heapLeft = heap2 - heap0;
  }
  state.counters["band_mib"] = benchmark::Counter(bandBytes / (1024 * 1024));
  state.counters["heap_kib_beyond_band"] = benchmark::Counter(heapBeyond / 1024);
  state.counters["rss_kib_beyond_band"] = benchmark::Counter(rssBeyond / 1024);
  state.counters["heap_kib_left"] = benchmark::Counter(heapLeft / 1024);
}

BENCHMARK(BM_RasterDcMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
