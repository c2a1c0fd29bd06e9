// Starts a few threads so that they meet in the same calls: each waits at a
// gate until all have been made, then all set off together.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// Runs work(0) ... work(threads - 1), each on a thread of its own, all
// released at once; answers when every one has finished.
inline void RunAtOnce(int threads, const std::function<void(int)>& work) {
  std::mutex mutex;
  std::condition_variable released;
  bool go = false;
  std::vector<std::thread> running;
  for (int i = 0; i < threads; ++i) {
    running.emplace_back([&, i] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [&go] { return go; });
      }
      work(i);
    });
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    go = true;
  }
  released.notify_all();
  for (std::thread& thread : running) thread.join();
}

}  // namespace testsupport
