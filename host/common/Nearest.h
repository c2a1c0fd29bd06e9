// The nearest of a set of names to one that was misspelt, for "did you mean"
// in messages. Stateless; any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace hostnearest {

// The edit distance (insertions, deletions, substitutions of bytes) between
// a and b, or `limit` + 1 as soon as it must exceed `limit`.
inline std::size_t EditDistance(const std::string& a, const std::string& b, std::size_t limit) {
  const std::size_t difference = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (difference > limit) return limit + 1;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t best = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      best = std::min(best, row[j]);
    }
    if (best > limit) return limit + 1;
  }
  return row[b.size()];
}

// The candidate nearest to `name`, close enough to be a slip (at most a third
// of its length, and at least 1, edits away, but never all of it); the
// earliest of equals wins. Empty when none is.
template <typename Names>
std::string Nearest(const std::string& name, const Names& candidates) {
  if (name.size() < 2) return std::string();
  const std::size_t limit = std::min(std::max<std::size_t>(1, name.size() / 3), name.size() - 1);
  std::string best;
  std::size_t bestDistance = limit + 1;
  for (const std::string& candidate : candidates) {
    if (candidate == name) continue;
    const std::size_t distance = EditDistance(name, candidate, std::min(limit, bestDistance));
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace hostnearest
