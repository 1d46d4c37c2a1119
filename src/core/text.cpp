#include "core/text.h"

#include <algorithm>

#include "core/fatal.h"

namespace tekro {

void TextArena::new_chunk(size_t at_least) {
  if (at_least > UINT32_MAX) fatal_fmt("Это баг. Текст длиной {} байт не помещается в поле таблицы.", at_least);
  size_t bytes = std::max(next_chunk_bytes_, at_least);
  next_chunk_bytes_ = std::min(next_chunk_bytes_ * 2, MAX_CHUNK_BYTES);
  // Uninitialised on purpose: every byte is written before it is read.
  chunks_.emplace_back(new char[bytes]);
  pos_ = chunks_.back().get();
  end_ = pos_ + bytes;
  bytes_reserved_ += bytes;
}

}  // namespace tekro
