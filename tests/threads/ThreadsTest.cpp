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

  for (int worker = 0; worker < kWorkers; ++worker) {
    SCOPED_TRACE("worker " + std::to_string(worker));
    ASSERT_EQ(reference[worker].failure, "");
    const std::string writtenReference = workload.WrittenBlobDocument(worker, reference[worker]);
    ASSERT_EQ(writtenReference.rfind("error: ", 0), std::string::npos) << writtenReference;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const RoundResult& result = concurrent[worker][round];
      EXPECT_EQ(result.failure, "");
      EXPECT_EQ(result.exportDocument, reference[worker].exportDocument);
      EXPECT_EQ(result.exportFiles, reference[worker].exportFiles);
      EXPECT_EQ(result.memoryReadDocument, reference[worker].memoryReadDocument);
      EXPECT_EQ(result.memoryReadFiles, reference[worker].memoryReadFiles);
      EXPECT_EQ(result.fileReadDocument, reference[worker].fileReadDocument);
      EXPECT_EQ(result.fileReadFiles, reference[worker].fileReadFiles);
      EXPECT_EQ(workload.WrittenBlobDocument(worker, result), writtenReference);
    }
    workload.RemovePrivateFiles(concurrent[worker]);
  }
  workload.RemovePrivateFiles(reference);
}

}  // namespace
