// What the benchmarks share: the sizes of the scale sweeps, the time per item
// that each sweep reports, and a main that opens the system library before
// anything is timed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

#include "norva/VelmarUtil.h"

namespace benchsupport {

// N = 100, 1,000, 10,000 and 50,000; the first is the baseline of the rest.
// With repetitions, the fastest of them is reported too ("_min"): on a
// machine that others load, it is the one least disturbed by them.
inline void ScaleSweep(benchmark::internal::Benchmark* benchmark) {
  for (int count : {100, 1000, 10000, 50000}) benchmark->Arg(count);
  benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
  });
}

// The counter `name`: the time of one iteration divided by the `count`
// items it handles.
inline void ReportTimePerItem(benchmark::State& state, const char* name, std::size_t count) {
  state.counters[name] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}

// Runs the benchmarks of the command line. Materials made outside any
// library file name the system library, which is opened here, untimed.
inline int RunWithSystemLibrary(int argc, char** argv) {
  Norva::VelmarUtil::LoadSystemAssetLibrary();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchsupport
