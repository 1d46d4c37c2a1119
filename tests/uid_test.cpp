/*
 * Checks the Uid identifier type. It parses the 36-character hyphenated text into eight 16-bit
 * blocks and writes it back as lowercase text, raw bytes and an escaped hex literal. It also
 * covers the null forms that read as zero, the malformed texts that end the process, and equality,
 * hashing, ordering and the MultiType wrapper. from_uid_str accepts either case, while
 * from_matched_uid_str throws on upper case. The death tests run each bad text in a child process,
 * so no test shares state with another.
 */
#include "core/uid.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/hash.h"
#include "core/multi_type.h"
#include "core/parse_field.h"

namespace {

using tekro::MultiType;
using tekro::Uid;

constexpr std::string_view SAMPLE_TEXT = "00112233-4455-6677-8899-AABBCCDDEEFF";
// Blocks are not in text order. Block 0 is text group 4 (8899), blocks 1-3 come from group 5
// (AABB, CCDD, EEFF), block 4 is group 3 (6677), block 5 is group 2 (4455), and blocks 6-7 come
// from group 1 (0011, 2233).
constexpr std::array<uint16_t, 8> SAMPLE_BLOCKS = {0x8899, 0xAABB, 0xCCDD, 0xEEFF, 0x6677, 0x4455, 0x0011, 0x2233};

TEST(UidTest, SampleIdentifierInEveryForm) {
  Uid uid = Uid::from_uid_str(SAMPLE_TEXT);
  EXPECT_EQ(uid.blocks, SAMPLE_BLOCKS);

  // Read in upper case, always written in lower case.
  EXPECT_EQ(uid.to_string(), "00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(fmt::format("{}", uid), "00112233-4455-6677-8899-aabbccddeeff");
  std::string text = "prefix:";
  uid.write_text_bytes(text);
  EXPECT_EQ(text, "prefix:00112233-4455-6677-8899-aabbccddeeff");

  // get_bytes writes each block high byte first, in block order, so block 0 = 0x8899 gives the
  // leading 0x88, 0x99.
  std::array<uint8_t, 16> bytes = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
                                   0x66, 0x77, 0x44, 0x55, 0x00, 0x11, 0x22, 0x33};
  EXPECT_EQ(uid.get_bytes(), bytes);

  // Two backslash characters, "x", then the byte form in lowercase hex:
  // COPY turns the doubled backslash into one, giving a bytea hex literal.
  std::string escaped;
  uid.write_hex_bytes(escaped);
  EXPECT_EQ(escaped, "\\\\x8899aabbccddeeff6677445500112233");
  // 35 = two backslashes, the x, and 32 hex digits for the 16 bytes.
  EXPECT_EQ(escaped.size(), 35u);

  // Lowercase output parses back to an equal Uid.
  EXPECT_EQ(Uid::from_uid_str(uid.to_string()), uid);
}

TEST(UidTest, IdentifiersThatSelectRowsMustBeWrittenInLowerCase) {
  // The lowercase text equals the upper-case parse because from_uid_str folds case.
  EXPECT_EQ(Uid::from_matched_uid_str("00112233-4455-6677-8899-aabbccddeeff"), Uid::from_uid_str(SAMPLE_TEXT));
  // Empty text and the two-character backslash-N are null forms here and give zero without an
  // error.
  EXPECT_TRUE(Uid::from_matched_uid_str("").is_zero());
  EXPECT_TRUE(Uid::from_matched_uid_str("\\N").is_zero());
  // Upper case throws tekro::Error, which is caught here, unlike the malformed shapes of
  // from_uid_str that end the process.
  try {
    Uid::from_matched_uid_str(SAMPLE_TEXT);
    ADD_FAILURE() << "upper case was accepted";
  } catch (const tekro::Error& error) {
    // The message quotes both the given text and its lowercase spelling and is compared byte for
    // byte.
    EXPECT_STREQ(error.what(),
                 "Идентификатор `00112233-4455-6677-8899-AABBCCDDEEFF` должен быть записан строчными буквами "
                 "(`00112233-4455-6677-8899-aabbccddeeff`): строки, связанные с ним, ищутся по его тексту");
  }
}

TEST(UidTest, BlockHelpers) {
  // Hex digits of either case give the same value.
  EXPECT_EQ(Uid::parse_block("AbC9"), 0xABC9);
  EXPECT_EQ(Uid::parse_block("0000"), 0);
  EXPECT_EQ(Uid::parse_block("ffff"), 0xFFFF);
  // Output is lowercase and zero-padded to four characters.
  EXPECT_EQ(Uid::block_to_hex_string_bytes(0x0A0B), (std::array<char, 4>{'0', 'a', '0', 'b'}));
}

TEST(UidTest, NullFormsReadAsZeroRequiredAndAbsentOptional) {
  // "\\N" is two characters, backslash and N, and "\x03" is a single control byte.
  const std::string_view null_forms[] = {"", "\\N", "\x03", "00000000-0000-0000-0000-000000000000"};
  for (std::string_view text : null_forms) {
    // The length is printed because some forms are empty or unprintable.
    SCOPED_TRACE(testing::Message() << "text of length " << text.size() << ": " << text);
    Uid uid = Uid::from_uid_str(text);
    EXPECT_TRUE(uid.is_zero());
    EXPECT_EQ(uid, Uid{});
    // The optional parser maps every one of these forms, including the all-zero text, to nullopt.
    EXPECT_EQ(tekro::parse_field<std::optional<Uid>>(text), std::nullopt);
  }
  // "0" is absent where optional (it stops the run where required: below).
  EXPECT_EQ(tekro::parse_field<std::optional<Uid>>("0"), std::nullopt);
  EXPECT_EQ(tekro::parse_field<std::optional<Uid>>(SAMPLE_TEXT), Uid::from_uid_str(SAMPLE_TEXT));
  // A default Uid prints as the all-zero text, which from_uid_str reads back as zero.
  EXPECT_EQ(Uid{}.to_string(), "00000000-0000-0000-0000-000000000000");
}

// One malformed text: name becomes the test-name suffix, and message_regex must match the
// death-test output.
struct BadShape {
  std::string name;
  std::string text;
  std::string message_regex;
};

// gtest calls this to print a parameter, so a failure shows the case name instead of a byte dump.
void PrintTo(const BadShape& shape, std::ostream* out) { *out << shape.name; }

class UidBadShapeTest : public testing::TestWithParam<BadShape> {};

TEST_P(UidBadShapeTest, StopsTheRunWithTheTextInTheMessage) {
  const BadShape& bad = GetParam();
  // The process must exit with code 101, and its output must match the regex, where left is the
  // actual value and right the expected one.
  EXPECT_EXIT(Uid::from_uid_str(bad.text), testing::ExitedWithCode(101), bad.message_regex);
}

// Length is checked first (Length35 and Length37 report the length against 36). Same-length texts
// then fail at the first wrong character: BlankAt13 reports ' ' where '-' was expected. "\\n" is
// backslash and n, not the backslash-N null form, so it fails on length. The name generator needs
// names that are unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Shapes, UidBadShapeTest,
    testing::Values(
        BadShape{"Length37", "00112233-4455-6677-8899-AABBCCDDEEFF0",
                 "uid = 00112233-4455-6677-8899-AABBCCDDEEFF0.*left: 37.*right: 36"},
        BadShape{"Length35", "00112233-4455-6677-8899-AABBCCDDEEF", "left: 35.*right: 36"},
        BadShape{"BlankAt13", "00112233-4455 6677-8899-AABBCCDDEEFF",
                 "uid = 00112233-4455 6677-8899-AABBCCDDEEFF.*left: ' '.*right: '-'"},
        BadShape{"HyphenMovedLeft", "0011223-34455-6677-8899-AABBCCDDEEFF", "uid = 0011223-34455.*left: '3'"},
        BadShape{"LoneZero", "0", "uid = 0.*left: 1.*right: 36"},
        BadShape{"TwoBytesNotNull", "\\n", "left: 2.*right: 36"},
        // A non-hex digit stops the run like a misplaced hyphen: a text
        // like this is corrupt data, not some identifier.
        BadShape{"NonHexDigit", "00112233-4455-6677-8899-AABBCCDDEEFG",
                 "uid = 00112233-4455-6677-8899-AABBCCDDEEFG"},
        BadShape{"NonHexFirstDigit", "x0112233-4455-6677-8899-AABBCCDDEEFF",
                 "uid = x0112233-4455-6677-8899-AABBCCDDEEFF"},
        BadShape{"BlankAsDigit", "00112233-4455-6677-8899-AABBCCDD EFF",
                 "uid = 00112233-4455-6677-8899-AABBCCDD EFF"}),
    [](const testing::TestParamInfo<BadShape>& info) { return info.param.name; });

TEST(UidTest, RequiredFieldParserStopsOnZeroText) {
  // The required parser stops on "0", where the optional one returned nullopt.
  EXPECT_EXIT(tekro::parse_field<Uid>("0"), testing::ExitedWithCode(101), "uid = 0");
}

TEST(UidTest, EqualityHashAndOrder) {
  Uid a = Uid::from_uid_str("00112233-4455-6677-8899-aabbccddeeff");
  Uid a_upper = Uid::from_uid_str(SAMPLE_TEXT);
  Uid b = Uid::from_uid_str("00112233-4455-6677-8899-aabbccddeef0");  // block 3 differs
  Uid c = Uid::from_uid_str("ff112233-4455-6677-0000-aabbccddeeff");  // blocks 0 and 6 differ
  tekro::Hash<Uid> hash;

  EXPECT_EQ(a, a_upper);
  // Equal identifiers written in different case hash equally.
  EXPECT_EQ(hash(a), hash(a_upper));
  EXPECT_NE(a, b);
  EXPECT_NE(hash(a), hash(b));

  // Ordering is over the blocks, block 0 (text group 4) first, not over the
  // texts: c's text sorts after a's, yet c is smaller.
  EXPECT_LT(c, a);
  EXPECT_GT(c.to_string(), a.to_string());
  // b is smaller because blocks 0-2 are equal and block 3 holds EEF0 < EEFF.
  EXPECT_LT(b, a);

  tekro::HashSet<Uid> set{a, a_upper, b, c, Uid{}};
  // Five values go in, but a and a_upper are equal, leaving 4, and the zero Uid counts as an
  // ordinary member.
  EXPECT_EQ(set.size(), 4u);
  EXPECT_TRUE(set.contains(Uid::from_uid_str("00112233-4455-6677-8899-AABBCCDDEEFF")));
}

TEST(MultiTypeTest, AsParts) {
  Uid uid = Uid::from_uid_str(SAMPLE_TEXT);
  // A Uid gives code 1 with its lowercase text.
  EXPECT_EQ(MultiType::of_uid(uid).as_parts(), std::make_pair(1, std::string("00112233-4455-6677-8899-aabbccddeeff")));
  EXPECT_EQ(MultiType::of_uid(Uid{}).as_parts(), std::make_pair(1, std::string("00000000-0000-0000-0000-000000000000")));
  EXPECT_EQ(MultiType::of_string("Заказ 15").as_parts(), std::make_pair(5, std::string("Заказ 15")));
  // Nothing is written with code 5, not 0.
  EXPECT_EQ(MultiType::none().as_parts(), std::make_pair(5, std::string()));
  // A default-constructed MultiType gives the same pair as none().
  EXPECT_EQ(MultiType{}.as_parts(), std::make_pair(5, std::string()));
}

}  // namespace
