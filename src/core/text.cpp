/*
 * Frees the arena's blocks and adds a chunk when a text does not fit: the spare is reused if large
 * enough, otherwise a fresh block is sized by the doubling schedule.
 */
#include "core/text.h"

#include <algorithm>
#include <utility>

#include "core/block_memory.h"
#include "core/fatal.h"

namespace tekro {

TextArena::~TextArena() {
  for (const Chunk& chunk : chunks_) free_block(chunk.bytes, chunk.size, 1);
  free_block(spare_.bytes, spare_.size, 1);
}

void TextArena::new_chunk(size_t at_least) {
  // Text sizes are uint32_t, so a longer text could not be addressed.
  if (at_least > UINT32_MAX) fatal_fmt("Это баг. Текст длиной {} байт не помещается в поле таблицы.", at_least);
  Chunk chunk = std::exchange(spare_, Chunk{nullptr, 0});
  if (chunk.size < at_least) {
    free_block(chunk.bytes, chunk.size, 1);
    // E.g. chunks of 4096, then 8192 bytes, doubling up to 4 MiB; a longer text gets a chunk of
    // exactly its size.
    size_t bytes = std::max(next_chunk_bytes_, at_least);
    next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, MAX_CHUNK_BYTES);
    // Uninitialised on purpose: every byte is written before it is read.
    chunk = {static_cast<char*>(allocate_block(bytes, 1)), bytes};
  }
  chunks_.push_back(chunk);
  // Unused bytes left in the previous chunk are abandoned.
  pos_ = chunk.bytes;
  end_ = pos_ + chunk.size;
  // Once the next size counts as a large block, it is allocated now as the spare, and the schedule
  // advances past it.
  if (is_large_block(next_chunk_bytes_)) {
    spare_ = {static_cast<char*>(allocate_block(next_chunk_bytes_, 1)), next_chunk_bytes_};
    next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, MAX_CHUNK_BYTES);
  }
}

}  // namespace tekro
