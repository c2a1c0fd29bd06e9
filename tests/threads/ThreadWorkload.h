// The work that the thread tests run on many threads at once: each worker
// converts, exports, writes and reads a material of its own, in folders of
// its own, so that anything two workers share is shared state of the library
// or of the host.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace threadtest {

// What one round of one worker produced. Everything but the written blob is
// deterministic, so two rounds of a worker compare equal unless something
// went wrong.
struct RoundResult {
  // Empty when every step worked; otherwise the step that failed.
  std::string failure;
  // RenderStyleWithMaterialToJSON of the worker's style, with its file list.
  std::string exportDocument;
  std::vector<std::string> exportFiles;
  // The worker's prepared blob read from memory into the worker's folder,
  // then exported, with the reader's extracted files.
  std::string memoryReadDocument;
  std::vector<std::string> memoryReadFiles;
  // The prepared blob read from its file, with the system library open as a
  // further source and files going to the process's private folder.
  std::string fileReadDocument;
  std::vector<std::string> fileReadFiles;
  // The converted material written to memory (its ids and version GUIDs are
  // fresh each time, so it is checked by reading it back, not by bytes).
  std::string writtenBlob;
  std::vector<std::string> writtenIds;
};

class Workload {
 public:
  // Makes the inputs of `workers` workers: an image of distinct bytes, a
  // render style and texture naming it, and a prepared blob and blob file of
  // a material connected to a bitmap. Uses no system library, so that a
  // test can still make the library's first use from its workers.
  explicit Workload(int workers);
  ~Workload();
  Workload(const Workload&) = delete;
  Workload& operator=(const Workload&) = delete;

  int Workers() const;

  // One round of worker `worker`. Rounds of distinct workers may run at
  // the same time; rounds of one worker must not.
  RoundResult Run(int worker) const;

  // The document of the material that `round`'s written blob reads back
  // as, each unpacked file named by its size and a hash of its bytes, since
  // its name and folder are not the writer's to choose. An "error: " text
  // when it does not read back into one material, or when no unpacked file
  // holds the worker's image.
  std::string WrittenBlobDocument(int worker, const RoundResult& round) const;

  // Removes what rounds left in the process's private extraction folder.
  void RemovePrivateFiles(const std::vector<RoundResult>& rounds) const;

 private:
  struct Worker;
  std::vector<std::unique_ptr<Worker>> workers_;
};

// Runs `rounds` rounds of every worker of `workload`, one thread per
// worker, all released at once. The results, by worker, then by round.
std::vector<std::vector<RoundResult>> RunConcurrently(const Workload& workload, int rounds);

// One round of every worker, one after the other, on this thread.
std::vector<RoundResult> RunSequentially(const Workload& workload);

// Expects every round of `concurrent` to have worked and to give, document
// for document and file for file, what the worker got alone; and every blob
// written in it to read back as the one that the worker wrote alone. Then
// removes what all the rounds left in the private folder.
void ExpectSameAsAlone(const Workload& workload, const std::vector<std::vector<RoundResult>>& concurrent,
                       const std::vector<RoundResult>& alone);

}  // namespace threadtest
