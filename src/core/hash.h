// The system's own hash for its hash containers: an unseeded multiply-rotate
// hash over 64-bit words, so that a container holds its keys in the same
// order in every run. Nothing written may depend on that order all the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tekro {

class Hasher {
 public:
  void write_u64(uint64_t word) { state_ = (rotl5(state_) ^ word) * MULTIPLIER; }
  void write_u16(uint16_t word) { write_u64(word); }
  void write_bytes(std::string_view bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      uint64_t word;
      __builtin_memcpy(&word, bytes.data() + i, 8);
      write_u64(word);
    }
    uint64_t tail = 0;
    for (size_t shift = 0; i < bytes.size(); ++i, shift += 8)
      tail |= uint64_t(static_cast<unsigned char>(bytes[i])) << shift;
    write_u64(tail ^ (uint64_t(bytes.size()) << 56));
  }
  uint64_t finish() const { return state_; }

 private:
  static constexpr uint64_t MULTIPLIER = 0x517cc1b727220a95ULL;
  static uint64_t rotl5(uint64_t x) { return (x << 5) | (x >> 59); }
  uint64_t state_ = 0;
};

// Hash<T> works for integers, texts, pairs and every type that offers a free
// function `void hash_append(Hasher&, const T&)`.
template <class T>
struct Hash;

inline void hash_append(Hasher& h, uint64_t v) { h.write_u64(v); }
inline void hash_append(Hasher& h, int64_t v) { h.write_u64(static_cast<uint64_t>(v)); }
inline void hash_append(Hasher& h, uint32_t v) { h.write_u64(v); }
inline void hash_append(Hasher& h, int32_t v) { h.write_u64(static_cast<uint64_t>(static_cast<int64_t>(v))); }
inline void hash_append(Hasher& h, bool v) { h.write_u64(v ? 1 : 0); }
inline void hash_append(Hasher& h, std::string_view v) { h.write_bytes(v); }
inline void hash_append(Hasher& h, const std::string& v) { h.write_bytes(v); }
template <class A, class B>
void hash_append(Hasher& h, const std::pair<A, B>& v) {
  hash_append(h, v.first);
  hash_append(h, v.second);
}

template <class T>
struct Hash {
  using is_transparent = void;
  size_t operator()(const T& value) const {
    Hasher h;
    hash_append(h, value);
    return static_cast<size_t>(h.finish());
  }
};

// Text keys may be looked up by std::string_view without a copy.
template <>
struct Hash<std::string> {
  using is_transparent = void;
  size_t operator()(std::string_view value) const {
    Hasher h;
    h.write_bytes(value);
    return static_cast<size_t>(h.finish());
  }
};

template <class K, class V>
using HashMap = std::unordered_map<K, V, Hash<K>, std::equal_to<>>;
template <class K>
using HashSet = std::unordered_set<K, Hash<K>, std::equal_to<>>;

}  // namespace tekro
