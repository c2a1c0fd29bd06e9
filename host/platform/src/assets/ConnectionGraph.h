// The connections between the assets of one document (a blob, a library
// file), checked before any instance is made of them. Instances are walked
// and released recursively, by the model and by its users, so a cycle would
// never end, a hostile chain of a million assets would exhaust the stack,
// and a chain of shared "diamonds" would keep a walker that visits a shared
// asset once per path to it busy for 2^64 steps. Real materials are a few
// levels deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "InternalExport.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// The longest chain of connected assets, the first one included.
constexpr std::size_t kMaximumConnectionDepth = 64;
// The most assets that a walk from one asset may visit when it follows every
// connection and visits a shared asset once per path to it.
constexpr std::uint64_t kMaximumWalkedAssets = 1u << 16;

// targets[a]: the assets that asset a connects to, in connection order.
using ConnectionTargets = std::vector<std::vector<std::size_t>>;

enum class ConnectionFault {
  kNone,
  kCycle,    // an asset leads back to itself
  kTooDeep,  // a chain longer than kMaximumConnectionDepth
  kTooWide,  // a walk longer than kMaximumWalkedAssets
};

struct ConnectionCheck {
  ConnectionFault fault = ConnectionFault::kNone;
  // The asset at fault. kCycle: the one whose connection closes the cycle;
  // kTooDeep: the first (leaves first) whose chain is too long; kTooWide: the
  // first whose walk is too long.
  std::size_t asset = 0;
  // kCycle, kTooDeep: the index in targets[asset] of the connection that
  // closes the cycle or leads down the longest chain.
  std::size_t connection = 0;
  // kCycle: the assets of the cycle, from the connection's target to `asset`.
  std::vector<std::size_t> cycle;
};

// Walks assets and connections in their order and answers the first fault,
// so that the same document always gets the same answer. Iterative: no
// document can exhaust the stack here. REQUIRES: every target is below
// targets.size().
CORVANE_PLATFORM_INTERNAL_API ConnectionCheck CheckConnections(const ConnectionTargets& targets);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
