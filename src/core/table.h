// Table<Row>: the rows of one table of a plan, with the arena of their texts.
//
// Invariants:
//   1. Rows live in chunks that are never moved or reallocated: appending a
//      row never moves another, so a reference to a row stays valid while
//      rows are appended (only erase, sort and clear move or end rows).
//   2. Chunk k holds FIRST_CHUNK_ROWS << k rows while that is below 2 MiB;
//      every later chunk holds the rows that fit in 4 MiB. A small table
//      takes little memory, and finding row i takes a few instructions.
//      Large chunks are mapped in huge pages and faulted in ahead of use
//      (core/block_memory.h).
//   3. The texts of the rows (Text fields) live in texts(), which a copy of
//      the table shares: a row copied into another table keeps valid texts.
//
// It reads like a vector:
//
//   Table<Item> items;
//   Idx<Item> i = items.append(Item{.item_id = id, .item_code = items.texts().add(code)});
//   for (const Item& item : items) ...
//   const Item& first = items[0];
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/block_memory.h"
#include "core/fatal.h"
#include "core/index.h"
#include "core/text.h"

namespace tekro {

template <class Row>
class Table {
  static constexpr size_t FIRST_CHUNK_ROWS = 16;
  static constexpr unsigned FIRST_CHUNK_SHIFT = 4;
  static_assert(FIRST_CHUNK_ROWS == size_t(1) << FIRST_CHUNK_SHIFT);
  // Chunks double while they are small (below 2 MiB, from the ordinary
  // allocator); after that every chunk holds as many rows as fit in 4 MiB,
  // a whole number of huge pages: a large table wastes at most one chunk,
  // and the chunk kept ahead (below) is bounded.
  static constexpr unsigned LAST_DOUBLING_CHUNK = [] {
    unsigned k = 0;
    while (((FIRST_CHUNK_ROWS << (k + 1)) * sizeof(Row)) < HUGE_PAGE_BYTES) ++k;
    return k;
  }();
  static constexpr size_t LARGE_CHUNK_ROWS =
      std::max(FIRST_CHUNK_ROWS << (LAST_DOUBLING_CHUNK + 1), (size_t(4) << 20) / sizeof(Row));
  // Rows in the doubling chunks 0 .. LAST_DOUBLING_CHUNK.
  static constexpr size_t DOUBLING_ROWS = FIRST_CHUNK_ROWS * ((size_t(2) << LAST_DOUBLING_CHUNK) - 1);

  template <bool Const>
  class Iter {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using table_type = std::conditional_t<Const, const Table, Table>;
    using reference = std::conditional_t<Const, const Row&, Row&>;
    using pointer = std::conditional_t<Const, const Row*, Row*>;

    Iter() = default;
    Iter(table_type* table, size_t i) : table_(table), i_(i) {}
    operator Iter<true>() const { return Iter<true>(table_, i_); }

    reference operator*() const { return table_->slot(i_); }
    pointer operator->() const { return &table_->slot(i_); }
    reference operator[](difference_type n) const { return table_->slot(size_t(difference_type(i_) + n)); }
    Iter& operator++() { ++i_; return *this; }
    Iter operator++(int) { Iter old = *this; ++i_; return old; }
    Iter& operator--() { --i_; return *this; }
    Iter operator--(int) { Iter old = *this; --i_; return old; }
    Iter& operator+=(difference_type n) { i_ = size_t(difference_type(i_) + n); return *this; }
    Iter& operator-=(difference_type n) { i_ = size_t(difference_type(i_) - n); return *this; }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) { return difference_type(a.i_) - difference_type(b.i_); }
    friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.i_ <=> b.i_; }
    size_t position() const { return i_; }

   private:
    table_type* table_ = nullptr;
    size_t i_ = 0;
  };

 public:
  using value_type = Row;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Row&;
  using const_reference = const Row&;
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  Table() : texts_(std::make_shared<TextArena>()) {}
  ~Table() { clear(); }

  // Copies the rows; the copy shares the arena of the texts.
  Table(const Table& other) : texts_(other.texts_) {
    for (const Row& row : other) push_back(row);
  }
  Table& operator=(const Table& other) {
    if (this != &other) {
      clear();
      texts_ = other.texts_;
      for (const Row& row : other) push_back(row);
    }
    return *this;
  }
  Table(Table&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        size_(std::exchange(other.size_, 0)),
        grow_at_(std::exchange(other.grow_at_, 0)),
        texts_(other.texts_) {
    other.chunks_.clear();
  }
  Table& operator=(Table&& other) noexcept {
    if (this != &other) {
      clear();
      chunks_ = std::move(other.chunks_);
      other.chunks_.clear();
      size_ = std::exchange(other.size_, 0);
      grow_at_ = std::exchange(other.grow_at_, 0);
      texts_ = other.texts_;
    }
    return *this;
  }
  Table(std::initializer_list<Row> rows) : Table() {
    for (const Row& row : rows) push_back(row);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Row& operator[](size_t i) { return slot(i); }
  const Row& operator[](size_t i) const { return slot(i); }
  Row& operator[](Idx<Row> i) { return slot(i.get("index")); }
  const Row& operator[](Idx<Row> i) const { return slot(i.get("index")); }
  Row& at(size_t i) { return slot(checked(i)); }
  const Row& at(size_t i) const { return slot(checked(i)); }
  Row& front() { return slot(checked(0)); }
  const Row& front() const { return slot(checked(0)); }
  Row& back() { return slot(checked(size_ - 1)); }
  const Row& back() const { return slot(checked(size_ - 1)); }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  // The position the next appended row takes.
  Idx<Row> next_index() const { return Idx<Row>(size_); }

  void push_back(const Row& row) { new (next_slot()) Row(row); ++size_; }
  void push_back(Row&& row) { new (next_slot()) Row(std::move(row)); ++size_; }
  template <class... Args>
  Row& emplace_back(Args&&... args) {
    Row* row = new (next_slot()) Row(std::forward<Args>(args)...);
    ++size_;
    return *row;
  }
  // Appends the row that `make()` returns, built in its place (the reader
  // builds each row straight into the table). When `make` throws, nothing
  // is appended.
  template <class Make>
  Row& emplace_back_with(Make&& make) {
    Row* row = new (next_slot()) Row(make());
    ++size_;
    return *row;
  }
  // Appends `row` and returns its position.
  Idx<Row> append(Row row) {
    Idx<Row> index = next_index();
    push_back(std::move(row));
    return index;
  }
  // Appends every row of `other` (whose texts must outlive this table's use
  // of them: they stay in `other`'s arena).
  void append_rows(const Table& other) {
    for (const Row& row : other) push_back(row);
  }

  void pop_back() {
    checked(size_ - 1);
    slot(size_ - 1).~Row();
    --size_;
  }
  // Ends the rows from `new_size` on.
  void truncate(size_t new_size) {
    while (size_ > new_size) pop_back();
  }
  // Removes [first, last), moving the later rows forward in order.
  iterator erase(const_iterator first, const_iterator last) {
    size_t from = first.position(), to = last.position();
    if (from == to) return iterator(this, from);
    std::move(begin() + difference_type(to), end(), begin() + difference_type(from));
    truncate(size_ - (to - from));
    return iterator(this, from);
  }
  // Removes every row for which `pred` holds, keeping the others in order;
  // returns the number removed.
  template <class Pred>
  size_t erase_if(Pred pred) {
    iterator kept = std::remove_if(begin(), end(), pred);
    size_t removed = size_t(end() - kept);
    truncate(kept.position());
    return removed;
  }
  void clear() {
    truncate(0);
    for (size_t k = 0; k < chunks_.size(); ++k) free_block(chunks_[k], chunk_rows(k) * sizeof(Row), alignof(Row));
    chunks_.clear();
    grow_at_ = 0;
  }
  size_t capacity() const { return chunk_start(chunks_.size()); }

  TextArena& texts() { return *texts_; }
  // A copy of `bytes` in the table's arena.
  Text add_text(std::string_view bytes) { return texts_->add(bytes); }

 private:
  // Rows before chunk k.
  static constexpr size_t chunk_start(size_t k) {
    if (k <= LAST_DOUBLING_CHUNK + 1) return FIRST_CHUNK_ROWS * ((size_t(1) << k) - 1);
    return DOUBLING_ROWS + (k - LAST_DOUBLING_CHUNK - 1) * LARGE_CHUNK_ROWS;
  }
  static constexpr size_t chunk_rows(size_t k) {
    return k <= LAST_DOUBLING_CHUNK ? FIRST_CHUNK_ROWS << k : LARGE_CHUNK_ROWS;
  }

  Row& slot(size_t i) const {
    if (i < DOUBLING_ROWS) {
      size_t k = size_t(std::bit_width((i >> FIRST_CHUNK_SHIFT) + 1)) - 1;
      return chunks_[k][i - chunk_start(k)];
    }
    // A division by a constant: the compiler makes it a multiplication.
    size_t j = i - DOUBLING_ROWS;
    return chunks_[LAST_DOUBLING_CHUNK + 1 + j / LARGE_CHUNK_ROWS][j % LARGE_CHUNK_ROWS];
  }
  size_t checked(size_t i) const {
    if (i >= size_) [[unlikely]]
      fatal_fmt("Это баг. Строка {} вне таблицы из {} строк.", i, size_);
    return i;
  }
  void* next_slot() {
    if (size_ == grow_at_) [[unlikely]]
      grow();
    return &slot(size_);
  }
  // Adds the chunk that row size_ goes to, when it is missing. Once chunks
  // are large, one more is kept ahead, so that it is faulted in (in the
  // background, core/block_memory.h) before the first row reaches it: the
  // next growth is due when the rows enter the last chunk.
  void grow() {
    while (capacity() <= size_) add_chunk();
    size_t last = chunks_.size() - 1;
    if (is_large_block(chunk_rows(last) * sizeof(Row))) {
      if (chunk_start(last) <= size_) add_chunk();
      grow_at_ = chunk_start(chunks_.size() - 1);
    } else {
      grow_at_ = capacity();
    }
  }
  void add_chunk() {
    size_t rows = chunk_rows(chunks_.size());
    // Raw memory: a row is built only when it is appended, so the pages of
    // rows not yet appended are not touched by this thread.
    chunks_.push_back(static_cast<Row*>(allocate_block(rows * sizeof(Row), alignof(Row))));
  }

  std::vector<Row*> chunks_;
  size_t size_ = 0;
  size_t grow_at_ = 0;  // the size at which grow() is due
  std::shared_ptr<TextArena> texts_;
};

}  // namespace tekro
