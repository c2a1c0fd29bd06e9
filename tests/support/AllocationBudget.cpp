#include "support/AllocationBudget.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Below 0: no limit. Otherwise the allocations still allowed.
std::atomic<long> allowedAllocations{-1};
// Every allocation that reached the replacement.
std::atomic<long> seenAllocations{0};
// Allocations larger than this fail.
std::atomic<std::size_t> largestAllocation{std::numeric_limits<std::size_t>::max()};

// Reached through a pointer the optimizer cannot see through, so that it
// does not take the replaced delete's free for a mismatch with new.
void (*volatile freeBlock)(void*) = std::free;

}  // namespace

void* operator new(std::size_t size) {
  ++seenAllocations;
  if (size > largestAllocation.load()) throw std::bad_alloc();
  long left = allowedAllocations.load();
  while (left >= 0) {
    if (left == 0) throw std::bad_alloc();
    if (allowedAllocations.compare_exchange_weak(left, left - 1)) break;
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms too (std::stable_sort's buffer takes one): left to the
// runtime, their blocks would come back through the replaced delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { freeBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { freeBlock(block); }
void operator delete(void* block) noexcept { freeBlock(block); }
void operator delete[](void* block) noexcept { freeBlock(block); }
void operator delete(void* block, std::size_t) noexcept { freeBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { freeBlock(block); }

namespace testsupport {

AllocationBudget::AllocationBudget(long budget) { allowedAllocations = budget; }
AllocationBudget::~AllocationBudget() { allowedAllocations = -1; }

LargeAllocationLimit::LargeAllocationLimit(std::size_t largest) { largestAllocation = largest; }
LargeAllocationLimit::~LargeAllocationLimit() { largestAllocation = std::numeric_limits<std::size_t>::max(); }

long AllocationsSeen() { return seenAllocations.load(); }

}  // namespace testsupport
