/*
 * Counts the AllocatorExempt objects alive on each thread, so nested ones end in any order.
 */
#include "test_allocator.hpp"

namespace launcher::testing {
namespace {

thread_local int exempt = 0;

}  // namespace

AllocatorExempt::AllocatorExempt() { ++exempt; }
AllocatorExempt::~AllocatorExempt() { --exempt; }
bool AllocatorExempt::active() { return exempt > 0; }

}  // namespace launcher::testing
