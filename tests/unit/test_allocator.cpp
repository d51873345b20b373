#include "test_allocator.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace launcher::testing {
namespace {

// Each block carries its size in front, for the freed-block search; the
// header keeps the block aligned as operator new must.
constexpr std::size_t kHeader = alignof(std::max_align_t);

thread_local int failing = 0;

// The watch's state, reached from operator delete: plain storage, never
// allocated while a watch is on, guarded by a mutex that allocates nothing.
struct Watch {
  std::mutex mutex;
  bool on = false;
  std::vector<std::string>* texts = nullptr;
  std::vector<bool>* seen = nullptr;
} watch;

void search(const unsigned char* block, std::size_t size) {
  std::lock_guard lock(watch.mutex);
  if (!watch.on) return;
  for (std::size_t t = 0; t < watch.texts->size(); ++t) {
    const std::string& text = (*watch.texts)[t];
    if (text.empty() || text.size() > size) continue;
    for (std::size_t at = 0; at + text.size() <= size; ++at) {
      if (std::memcmp(block + at, text.data(), text.size()) == 0) {
        (*watch.seen)[t] = true;
        break;
      }
    }
  }
}

void* allocate(std::size_t size) {
  if (failing > 0 && !AllocatorExempt::active()) throw std::bad_alloc();
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  std::memcpy(block, &size, sizeof size);
  return block + kHeader;
}

void release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  if (!AllocatorExempt::active()) search(block + kHeader, size);
  std::free(block);
}

}  // namespace

bool allocatorInPlace() {
  // Called through a pointer the compiler cannot see through: inlined, the
  // operator defined below would answer even where a tool has put its own
  // in place for every other caller.
  void* (*volatile allocateOne)(std::size_t) = static_cast<void* (*)(std::size_t)>(&::operator new);
  void (*volatile releaseOne)(void*) noexcept = static_cast<void (*)(void*) noexcept>(&::operator delete);
  const FailingAllocations refusing;
  try {
    releaseOne(allocateOne(1));
    return false;
  } catch (const std::bad_alloc&) {
    return true;
  }
}

FailingAllocations::FailingAllocations() { ++failing; }
FailingAllocations::~FailingAllocations() { --failing; }

FreedBlockWatch::FreedBlockWatch(const std::vector<std::string>& texts) {
  const AllocatorExempt own;
  auto* held = new std::vector<std::string>(texts);
  auto* seen = new std::vector<bool>(held->size(), false);
  std::lock_guard lock(watch.mutex);
  watch.texts = held;
  watch.seen = seen;
}

FreedBlockWatch::~FreedBlockWatch() {
  const AllocatorExempt own;
  stop();
  std::lock_guard lock(watch.mutex);
  delete watch.texts;
  delete watch.seen;
  watch.texts = nullptr;
  watch.seen = nullptr;
}

void FreedBlockWatch::start() {
  std::lock_guard lock(watch.mutex);
  watch.on = true;
}

void FreedBlockWatch::stop() {
  std::lock_guard lock(watch.mutex);
  watch.on = false;
}

std::vector<std::string> FreedBlockWatch::found() {
  stop();
  std::vector<std::string> result;
  for (std::size_t t = 0; t < watch.texts->size(); ++t) {
    if ((*watch.seen)[t]) result.push_back((*watch.texts)[t]);
  }
  return result;
}

}  // namespace launcher::testing

void* operator new(std::size_t size) { return launcher::testing::allocate(size); }
void* operator new[](std::size_t size) { return launcher::testing::allocate(size); }
void operator delete(void* pointer) noexcept { launcher::testing::release(pointer); }
void operator delete[](void* pointer) noexcept { launcher::testing::release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { launcher::testing::release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { launcher::testing::release(pointer); }
