// The date-time parser: any text either fails with an error value or gives
// a date-time that prints and reads back to itself; any second count in the
// supported range prints as a text that reads back to it.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/error.h"
#include "core/parse_field.h"
#include "fuzz_support.h"

using tekro::NaiveDateTime;

namespace {

void check_round_trip(const NaiveDateTime& value) {
  std::string text = value.to_string();
  NaiveDateTime back = NaiveDateTime::parse_copy_text(text);
  FUZZ_CHECK(back == value);
  FUZZ_CHECK(tekro::parse_field<NaiveDateTime>(text) == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool copy_form : {false, true}) {
    try {
      NaiveDateTime value = copy_form ? NaiveDateTime::parse_copy_text(text) : NaiveDateTime::parse_iso(text);
      FUZZ_CHECK(value.nanos < 1'000'000'000);
      check_round_trip(value);
    } catch (const tekro::Error&) {
    }
  }

  // A second count from the input, folded into the supported range.
  if (size >= 12) {
    static const NaiveDateTime lowest = NaiveDateTime::from_ymd_hms(-262143, 1, 1);
    static const NaiveDateTime highest = NaiveDateTime::from_ymd_hms(262142, 12, 31, 23, 59, 59);
    int64_t raw;
    uint32_t nanos;
    std::memcpy(&raw, data, 8);
    std::memcpy(&nanos, data + 8, 4);
    uint64_t span = static_cast<uint64_t>(highest.secs - lowest.secs) + 1;
    int64_t secs = lowest.secs + static_cast<int64_t>(static_cast<uint64_t>(raw) % span);
    NaiveDateTime value{secs, nanos % 1'000'000'000};
    check_round_trip(value);
    // Checked addition: a result exactly when the sum is in the range.
    if (size >= 20) {
      int64_t delta;
      std::memcpy(&delta, data + 12, 8);
      std::optional<NaiveDateTime> sum = value.checked_plus_secs(delta);
      __int128 exact = static_cast<__int128>(secs) + delta;
      bool in_range = exact >= lowest.secs && exact <= highest.secs;
      FUZZ_CHECK(sum.has_value() == in_range);
      if (sum) check_round_trip(*sum);
    }
  }
  return 0;
}
