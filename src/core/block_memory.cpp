#include "core/block_memory.h"

#include <sys/mman.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace tekro {

namespace {

size_t round_up(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// One background thread that faults in the large blocks queued to it, a
// huge page at a time, in the order they were allocated.
//
// It lives as long as the process: it is never destroyed, so that a table
// freed by a static destructor still finds it, and its thread ends with
// the process.
class Prefaulter {
 public:
  Prefaulter() { std::thread([this] { run(); }).detach(); }

  void enqueue(char* block, size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back({block, bytes});
    }
    wake_.notify_one();
  }

  // Forgets a block about to be freed. A block being faulted in right now
  // may still be, which is harmless: prefaulting writes nothing.
  void forget(char* block) {
    std::lock_guard lock(mutex_);
    std::erase_if(jobs_, [&](const Job& job) { return job.next == block; });
    if (current_ == block) current_ = nullptr;
  }

 private:
  struct Job {
    char* next;
    size_t left;
  };

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      Job job = jobs_.front();
      jobs_.pop_front();
      current_ = job.next;
      char* block = job.next;
      while (job.left > 0 && current_ == block) {
        size_t step = job.left < HUGE_PAGE_BYTES ? job.left : HUGE_PAGE_BYTES;
        lock.unlock();
        // Fails harmlessly on a kernel without it, or when the block has
        // just been freed.
        int failed = madvise(job.next, step, MADV_POPULATE_WRITE);
        lock.lock();
        if (failed != 0) break;
        job.next += step;
        job.left -= step;
      }
      current_ = nullptr;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  char* current_ = nullptr;  // the block being faulted in
};

Prefaulter& prefaulter() {
  static Prefaulter* instance = new Prefaulter;
  return *instance;
}

// Large blocks are cut from regions of address space mapped 64 MiB at a
// time. Mapping, trimming and marking a region takes the process's memory
// map for writing, which waits for the prefaulter's population step in
// progress; once per region instead of once per block, that wait stays off
// the loading and planning threads' way. Only what is touched takes memory,
// and a block is unmapped on its own when freed.
class Regions {
 public:
  char* take(size_t size) {
    std::lock_guard lock(mutex_);
    if (size_t(end_ - next_) < size) map_region(size);
    char* block = next_;
    next_ += size;
    return block;
  }

 private:
  static constexpr size_t REGION_BYTES = size_t(64) << 20;

  // Maps a region of at least `size` bytes (a multiple of the huge page)
  // that starts on a huge-page boundary, giving up what is left of the
  // current one.
  void map_region(size_t size) {
    size_t region = size > REGION_BYTES ? size : REGION_BYTES;
    void* mapped = mmap(nullptr, region + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = round_up(start, HUGE_PAGE_BYTES);
    if (aligned > start) munmap(mapped, aligned - start);
    uintptr_t end = start + region + HUGE_PAGE_BYTES;
    if (end > aligned + region) munmap(reinterpret_cast<void*>(aligned + region), end - (aligned + region));
    // Only a hint: without transparent huge pages the blocks are mapped page by page.
    madvise(reinterpret_cast<void*>(aligned), region, MADV_HUGEPAGE);
    if (end_ > next_) munmap(next_, size_t(end_ - next_));
    next_ = reinterpret_cast<char*>(aligned);
    end_ = next_ + region;
  }

  std::mutex mutex_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

Regions& regions() {
  static Regions* instance = new Regions;
  return *instance;
}

}  // namespace

void* allocate_block(size_t bytes, size_t alignment) {
  if (!is_large_block(bytes)) return ::operator new(bytes, std::align_val_t(alignment));
  // Whole huge pages, each block starting on a huge-page boundary.
  size_t size = round_up(bytes, HUGE_PAGE_BYTES);
  char* block = regions().take(size);
  prefaulter().enqueue(block, size);
  return block;
}

void free_block(void* block, size_t bytes, size_t alignment) {
  if (block == nullptr) return;
  if (!is_large_block(bytes)) {
    ::operator delete(block, std::align_val_t(alignment));
    return;
  }
  prefaulter().forget(static_cast<char*>(block));
  munmap(block, round_up(bytes, HUGE_PAGE_BYTES));
}

}  // namespace tekro
