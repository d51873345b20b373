// The unit-test binary's own global operator new and delete: it can be told
// to fail allocations, and to look into every block freed for given bytes,
// so that tests see what no fake layer shows: a report built when memory is
// exhausted, and a secret left in memory given back unwiped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace launcher::testing {

// Whether this binary's operator new is the one in use. Under valgrind its
// own is, and the tests that need this one skip.
bool allocatorInPlace();

// While one lives, every allocation on this thread throws std::bad_alloc,
// but those the fake layer makes for its own records (AllocatorExempt).
class FailingAllocations {
 public:
  FailingAllocations();
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// While one lives on a thread, that thread's allocations neither fail nor
// are watched: the fake layer's bookkeeping, which is not the launcher's.
// Defined apart (allocator_exempt.cpp), so that the fake layer links without
// this allocator, as in the fuzz targets.
class AllocatorExempt {
 public:
  AllocatorExempt();
  ~AllocatorExempt();
  AllocatorExempt(const AllocatorExempt&) = delete;
  AllocatorExempt& operator=(const AllocatorExempt&) = delete;
  static bool active();
};

// From start() to stop(), each block freed on any thread but in exempt code
// is searched for each of the texts; found() says which were in one. One
// watch at a time.
class FreedBlockWatch {
 public:
  explicit FreedBlockWatch(const std::vector<std::string>& texts);
  ~FreedBlockWatch();
  FreedBlockWatch(const FreedBlockWatch&) = delete;
  FreedBlockWatch& operator=(const FreedBlockWatch&) = delete;
  void start();
  void stop();
  // The texts found, stopping the watch first.
  std::vector<std::string> found();
};

}  // namespace launcher::testing
