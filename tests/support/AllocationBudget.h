// Running out of memory on purpose: an executable that links
// AllocationBudget.cpp has its global operator new replaced by one that, while
// an AllocationBudget lives, allows that many allocations and then throws
// std::bad_alloc. Only for test executables of their own (the replacement
// holds for the whole process); one budget at a time.
#pragma once

namespace testsupport {

class AllocationBudget {
 public:
  // Allocations beyond `budget` fail until the budget ends.
  explicit AllocationBudget(long budget);
  ~AllocationBudget();
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;
};

// How many allocations have reached the replacement so far. Where each module
// binds operator new on its own (Windows DLLs), a library's allocations never
// reach it, and a budget cannot fail them.
long AllocationsSeen();

}  // namespace testsupport
