// Running out of memory on purpose: an executable that links
// AllocationBudget.cpp has its global operator new replaced by one that, while
// an AllocationBudget lives, allows that many allocations and then throws
// std::bad_alloc. Only for test executables of their own (the replacement
// holds for the whole process); one budget at a time.
#pragma once

#include <cstddef>

namespace testsupport {

class AllocationBudget {
 public:
  // Allocations beyond `budget` fail until the budget ends.
  explicit AllocationBudget(long budget);
  ~AllocationBudget();
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;
};

// While a LargeAllocationLimit lives, every allocation of more than
// `largest` bytes fails, as the one block of a large file may in a 32-bit
// process; smaller ones go on. One limit at a time.
class LargeAllocationLimit {
 public:
  explicit LargeAllocationLimit(std::size_t largest);
  ~LargeAllocationLimit();
  LargeAllocationLimit(const LargeAllocationLimit&) = delete;
  LargeAllocationLimit& operator=(const LargeAllocationLimit&) = delete;
};

// How many allocations have reached the replacement so far. Where each module
// binds operator new on its own (Windows DLLs), a library's allocations never
// reach it, and a budget cannot fail them.
long AllocationsSeen();

}  // namespace testsupport
