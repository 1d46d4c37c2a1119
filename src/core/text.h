// Text: a text field of a table row, kept exactly as the database sent it
// (COPY escapes included), without an allocation of its own.
//
// A Text is a view: its bytes live in the TextArena of the table that owns
// the row (or in a literal of the program). An arena only grows and never
// moves its bytes, and a table shares its arena with every copy of itself,
// so a Text stays valid for as long as any table that holds it.
//
//   Table<Item> items;
//   Text code = items.texts().add("НЦ-10");   // copies the bytes once
//   std::string_view view = code;              // no copy
#pragma once

#include <compare>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/hash.h"

namespace tekro {

class Text {
 public:
  constexpr Text() = default;
  // A literal of the program: it lives as long as the process.
  template <size_t N>
  constexpr Text(const char (&literal)[N]) : data_(literal), size_(uint32_t(N - 1)) {}

  // Bytes that outlive every holder of the Text (an arena, a literal).
  static constexpr Text of_stable(std::string_view bytes) {
    Text text;
    text.data_ = bytes.data();
    text.size_ = uint32_t(bytes.size());
    return text;
  }

  constexpr std::string_view view() const { return {data_, size_}; }
  constexpr operator std::string_view() const { return view(); }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* data() const { return data_; }
  std::string to_string() const { return std::string(view()); }

  // Also Text == Text and Text == "literal", through the view.
  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) { return a.view() <=> b.view(); }

 private:
  const char* data_ = "";
  uint32_t size_ = 0;
};

inline void hash_append(Hasher& h, const Text& text) { h.write_bytes(text.view()); }

// The bytes of a table's texts. Bytes are copied in once and stay where
// they are until the arena goes away.
class TextArena {
 public:
  TextArena() = default;
  ~TextArena();
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  Text add(std::string_view bytes) {
    if (bytes.empty()) return Text();
    if (size_t(end_ - pos_) < bytes.size()) [[unlikely]]
      new_chunk(bytes.size());
    char* start = pos_;
    std::memcpy(start, bytes.data(), bytes.size());
    pos_ += bytes.size();
    return Text::of_stable({start, bytes.size()});
  }

 private:
  // Chunks grow with the arena, so a small table stays small and a large
  // one needs few chunks.
  static constexpr size_t FIRST_CHUNK_BYTES = 4 * 1024;
  static constexpr size_t MAX_CHUNK_BYTES = 4 * 1024 * 1024;

  void new_chunk(size_t at_least);

  struct Chunk {
    char* bytes;
    size_t size;
  };
  std::vector<Chunk> chunks_;
  // Once chunks are large, the next one is allocated ahead, so that it is
  // faulted in before texts reach it (core/block_memory.h).
  Chunk spare_{nullptr, 0};
  char* pos_ = nullptr;
  char* end_ = nullptr;
  size_t next_chunk_bytes_ = FIRST_CHUNK_BYTES;
};

}  // namespace tekro

template <>
struct fmt::formatter<tekro::Text> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const tekro::Text& text, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(text.view(), ctx);
  }
};
