// Workers on distinct materials at once, with the system library already
// open: every document they get is the one a single thread gets.

#include <gtest/gtest.h>

#include "ThreadWorkload.h"

namespace {

using threadtest::RoundResult;

constexpr int kWorkers = 8;
// Several rounds a worker, so that the workers overlap in every step.
constexpr int kRounds = 3;

TEST(Threads, WorkersOnDistinctMaterialsGetTheSingleThreadedDocuments) {
  threadtest::Workload workload(kWorkers);
  // The concurrent rounds come first, so that they also meet what is still
  // made on first use (the private folder, the settings' folder forms).
  const std::vector<std::vector<RoundResult>> concurrent = threadtest::RunConcurrently(workload, kRounds);
  const std::vector<RoundResult> reference = threadtest::RunSequentially(workload);

  threadtest::ExpectSameAsAlone(workload, concurrent, reference);
}

}  // namespace
