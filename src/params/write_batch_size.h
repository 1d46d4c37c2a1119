// WriteBatchSize: how many rows one COPY statement carries when results are
// written. A value is at least 1 by construction: a setting is checked once,
// where it enters the plan parameters, and the writer takes the value as it
// comes.
#pragma once

#include <cstdint>

#include "core/fatal.h"

namespace tekro {

class WriteBatchSize {
 public:
  constexpr WriteBatchSize() = default;

  // Throws an error value for a setting below 1, naming the plan parameter.
  static WriteBatchSize from_setting(int64_t setting);
  // A size the program itself fixes; 0 is a bug and stops the process.
  static WriteBatchSize of(uint64_t rows) {
    TEKRO_ASSERT(rows >= 1, "a write batch holds at least one row");
    return WriteBatchSize(rows);
  }

  constexpr uint64_t rows() const { return rows_; }

  friend constexpr bool operator==(WriteBatchSize, WriteBatchSize) = default;

 private:
  constexpr explicit WriteBatchSize(uint64_t rows) : rows_(rows) {}

  uint64_t rows_ = 1;
};

}  // namespace tekro
