// The command line: the echoed argument list, the key=value split and the
// two parameter-file paths, and the stop on an argument without "=".
#include "core/utf8.h"
#include "driver/args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tekro {
namespace {

using ::testing::ExitedWithCode;

// Each case pairs an argument vector with the exact line format_args_line must give: every
// argument in double quotes, joined by comma and space, with quotes, backslashes, tab, newline and
// carriage return written as backslash escapes, and Cyrillic text passed through unchanged.
TEST(CommandLineArgsTest, ArgsLineQuotesAndEscapes) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"./tekro"}, R"(Args: ["./tekro"])"},
      {{"./tekro", "a=b", "run_mrp=false"}, R"(Args: ["./tekro", "a=b", "run_mrp=false"])"},
      {{"t", "x=\"q\"", "p=C:\\dir"}, R"(Args: ["t", "x=\"q\"", "p=C:\\dir"])"},
      {{"t", "a=1\t2\n3\r"}, R"(Args: ["t", "a=1\t2\n3\r"])"},
      {{"t", std::string("b=\x01", 3)}, R"(Args: ["t", "b=\u{1}"])"},
      {{"t", "имя=Да"}, R"(Args: ["t", "имя=Да"])"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_args_line(c.args), c.line);
}

// With only the program name, both paths keep their built-in defaults. In the second call
// "run_mrp=false=x", "misspelt_key=1" and "=5" name no path key, so they change neither field and
// the call still returns.
TEST(CommandLineArgsTest, StartupPathsDefaultsOverridesAndSplitAtFirstEquals) {
  StartupPaths none = parse_startup_paths(std::vector<std::string>{"prog"});
  EXPECT_EQ(none.global_params_path, "global_params.toml");
  EXPECT_EQ(none.default_plan_params_path, "default_plan_params.toml");

  StartupPaths paths = parse_startup_paths(std::vector<std::string>{
      "prog", "default_plan_params_path=first.toml", "run_mrp=false=x", "global_params_path=a=b.toml",
      "misspelt_key=1", "default_plan_params_path=second.toml", "=5"});
  EXPECT_EQ(paths.global_params_path, "a=b.toml") << "only the first '=' splits";
  EXPECT_EQ(paths.default_plan_params_path, "second.toml") << "the later argument wins";

  // An empty value after "=" replaces the default with an empty path instead of keeping the
  // default.
  StartupPaths empty = parse_startup_paths(std::vector<std::string>{"prog", "global_params_path="});
  EXPECT_EQ(empty.global_params_path, "");
}

// Parsing ends the process with exit code 101 at the first argument without "=", even after a
// valid one. The death-test regex must match the message that names that argument.
TEST(CommandLineArgsTest, ArgumentWithoutEqualsStops) {
  EXPECT_EXIT(parse_startup_paths(std::vector<std::string>{"prog", "a=1", "oops"}), ExitedWithCode(101),
              "Argument must have the '=' character: oops");
}

TEST(CommandLineArgsTest, Utf8Check) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("Номенклатура 𝄞"));
  EXPECT_FALSE(is_valid_utf8("\xff"));
  EXPECT_FALSE(is_valid_utf8("\xc3"));          // cut short
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate
  // Around the eight-byte ASCII steps.
  EXPECT_TRUE(is_valid_utf8("abcdefghijklmnop\xc3\xa9"));
  // Seven ASCII bytes put the two-byte sequence across the first eight-byte boundary, at indices 7
  // and 8.
  EXPECT_TRUE(is_valid_utf8("abcdefg\xc3\xa9xyz"));
  // The bad byte is the first byte of the second eight-byte block.
  EXPECT_FALSE(is_valid_utf8("abcdefgh\xff"));
  // Fifteen ASCII bytes leave the cut-short lead byte as the last byte of the second block.
  EXPECT_FALSE(is_valid_utf8("abcdefghijklmno\xc3"));
  // The four-byte sequence again starts at index 7 and so straddles the first boundary.
  EXPECT_FALSE(is_valid_utf8("abcdefg\xf4\x90\x80\x80z"));  // above U+10FFFF
}

}  // namespace
}  // namespace tekro
