#include "assets/ConnectionGraph.h"

#include <algorithm>
#include <utility>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

enum class Visit : unsigned char { kNotYet, kOnPath, kDone };

// One asset on the depth-first path and the next connection to follow.
struct PathStep {
  std::size_t asset;
  std::size_t next;
};

}  // namespace

ConnectionCheck CheckConnections(const ConnectionTargets& targets) {
  ConnectionCheck check;
  const std::size_t count = targets.size();
  std::vector<Visit> visit(count, Visit::kNotYet);
  std::vector<std::size_t> leavesFirst;
  leavesFirst.reserve(count);
  std::vector<PathStep> path;
  for (std::size_t root = 0; root < count; ++root) {
    if (visit[root] != Visit::kNotYet) continue;
    visit[root] = Visit::kOnPath;
    path.push_back(PathStep{root, 0});
    while (!path.empty()) {
      PathStep& step = path.back();
      if (step.next == targets[step.asset].size()) {
        visit[step.asset] = Visit::kDone;
        leavesFirst.push_back(step.asset);
        path.pop_back();
        continue;
      }
      const std::size_t connection = step.next++;
      const std::size_t target = targets[step.asset][connection];
      if (visit[target] == Visit::kOnPath) {
        check.fault = ConnectionFault::kCycle;
        check.asset = step.asset;
        check.connection = connection;
        auto start = std::find_if(path.begin(), path.end(), [target](const PathStep& on) { return on.asset == target; });
        for (; start != path.end(); ++start) check.cycle.push_back(start->asset);
        return check;
      }
      if (visit[target] == Visit::kNotYet) {
        visit[target] = Visit::kOnPath;
        path.push_back(PathStep{target, 0});  // `step` is not used past this point
      }
    }
  }

  // Leaves first, every target is done before the assets that connect to it.
  // chain: the longest chain that starts at an asset; walked: what a walk
  // from it visits, stopped just past the bound so that sums cannot overflow.
  std::vector<std::size_t> chain(count, 1);
  std::vector<std::uint64_t> walked(count, 1);
  for (std::size_t asset : leavesFirst) {
    std::size_t deepest = 0;
    for (std::size_t c = 0; c < targets[asset].size(); ++c) {
      const std::size_t target = targets[asset][c];
      if (chain[target] + 1 > chain[asset]) {
        chain[asset] = chain[target] + 1;
        deepest = c;
      }
      walked[asset] = std::min(walked[asset] + walked[target], kMaximumWalkedAssets + 1);
    }
    if (chain[asset] > kMaximumConnectionDepth) {
      check.fault = ConnectionFault::kTooDeep;
      check.asset = asset;
      check.connection = deepest;
      return check;
    }
    if (walked[asset] > kMaximumWalkedAssets) {
      check.fault = ConnectionFault::kTooWide;
      check.asset = asset;
      return check;
    }
  }
  return check;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
