// Memory for the chunks of tables and text arenas.
//
// A large table is loaded into fresh memory, and on first touch every page
// of it costs the kernel a fault and the zeroing of the page, which on a
// large load costs more than parsing the rows. So blocks of 2 MiB and more
// are cut from regions taken from the system 64 MiB at a time, aligned to
// 2 MiB and marked for transparent huge pages (one fault per 2 MiB, where
// the kernel offers them), and a background thread faults them in (MADV_POPULATE_WRITE)
// while the loading thread still fills the block before: the tables keep
// one such block ahead (core/table.h, core/text.h). Smaller blocks come from
// the ordinary allocator. A build with TEKRO_LARGE_BLOCKS_FROM_ALLOCATOR
// (the sanitizer build) takes every block from the ordinary allocator, so
// that the address sanitizer sees an overflow inside a large table too.
//
// Prefaulting never changes the contents of memory, so it needs no
// coordination with the thread that writes the block: whoever touches a
// page first maps it.
#pragma once

#include <cstddef>

namespace tekro {

inline constexpr size_t HUGE_PAGE_BYTES = size_t(2) << 20;

// True when a block of `bytes` is taken from the system and prefaulted.
#ifdef TEKRO_LARGE_BLOCKS_FROM_ALLOCATOR
constexpr bool is_large_block(size_t) { return false; }
#else
constexpr bool is_large_block(size_t bytes) { return bytes >= HUGE_PAGE_BYTES; }
#endif

// `bytes` of uninitialised memory aligned to `alignment` (at most 4096).
// A large block is prefaulted in the background. Throws std::bad_alloc
// when the system has no memory.
void* allocate_block(size_t bytes, size_t alignment);
// Gives back a block of allocate_block, with the same size and alignment.
void free_block(void* block, size_t bytes, size_t alignment);

}  // namespace tekro
