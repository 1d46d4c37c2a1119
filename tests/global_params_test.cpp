// The global parameters file: its echo with both passwords masked whatever
// TOML form they take, the typed reading of its keys, and the stops on a
// bad file, none of which may show a password.
#include "driver/global_params_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace tekro {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view REQUIRED_KEYS = R"(write_internal = false
write_external = true
write_text_log_to_db = true
text_log_level = 1
external_pg_host = "/tmp/socket"
external_pg_user = "planner"
external_pg_dbname = "ext"
external_pg_password = "ext-secret"
)";

TEST(GlobalParamsTest, MaskingCoversEveryValueForm) {
  struct Case {
    std::string text;
    std::string masked;
  };
  const Case cases[] = {
      {"external_pg_password = \"s3cret\"\n", "external_pg_password = \"********\"\n"},
      {"internal_pg_password='lit\"eral' # note\n", "internal_pg_password='********' # note\n"},
      {"external_pg_password = \"a\\\"b#c\"\nx = 1\n", "external_pg_password = \"********\"\nx = 1\n"},
      {"external_pg_password = \"\"\"\nline one\nline = two\"\"\"\nhost = \"h\"\n",
       "external_pg_password = \"\"\"********\"\"\"\nhost = \"h\"\n"},
      {"internal_pg_password = '''multi\n'line'''''\n", "internal_pg_password = '''********'''\n"},
      {"\"external_pg_password\" = \"quoted key\"\n", "\"external_pg_password\" = \"********\"\n"},
      {"  external_pg_password\t=\t12345\n", "  external_pg_password\t=\t********\n"},
      {"internal_pg_password = [\"a\",\n  \"b\"]\n", "internal_pg_password = ********\n"},
      // Where a value does not end, nothing after it is shown.
      {"external_pg_password = \"unterminated\nuser = \"u\"\n", "external_pg_password = \"********"},
      {"external_pg_password = '''never closed\nuser = \"u\"\n", "external_pg_password = '''********"},
      {"external_pg_password = \"\"\n", "external_pg_password = \"********\"\n"},
      // A password-like text inside another value is no key.
      {"note = \"\"\"\nexternal_pg_password = \"x\"\n\"\"\"\n", "note = \"\"\"\nexternal_pg_password = \"x\"\n\"\"\"\n"},
      {"# external_pg_password = \"old\"\n", "# external_pg_password = \"old\"\n"},
      {"external_pg_passwords = \"not a password key\"\n", "external_pg_passwords = \"not a password key\"\n"},
      {"[extra]\ninternal_pg_password = \"nested\"\n", "[extra]\ninternal_pg_password = \"********\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(mask_password_values(c.text), c.masked) << c.text;
}

TEST(GlobalParamsTest, WhatPrecedesAPasswordNeverRevealsIt) {
  struct Case {
    std::string text;
    std::string masked;
    bool cut;  // the echo stops at the first unclear place
  };
  const std::string password_line = "external_pg_password = \"s3cret\"\n";
  const Case cases[] = {
      // A byte-order mark, as Windows editors write it, is no part of a key.
      {"\xEF\xBB\xBF" + password_line, "\xEF\xBB\xBF" "external_pg_password = \"********\"\n", false},
      {"a = 1\r\nexternal_pg_password = 's3cret'\r\nb = 2\r\n", "a = 1\r\nexternal_pg_password = '********'\r\nb = 2\r\n",
       false},
      {"when = 1979-05-27 07:32:00\n" + password_line,
       "when = 1979-05-27 07:32:00\nexternal_pg_password = \"********\"\n", false},
      {"t = { external_pg_password = \"s3cret\", b = 1 }\n", "t = { external_pg_password = \"********\", b = 1 }\n",
       false},
      // Unterminated strings and arrays, a line that is no key, and text
      // after a value: the rest of the file is masked.
      {"note = \"open\n" + password_line, "note = \"********", true},
      {"note = \"\"\"open\n" + password_line, "note = \"\"\"********", true},
      {"note = '''open\n" + password_line, "note = '''********", true},
      {"list = [1,\n" + password_line, "list = [********", true},
      {"t = { a = 1\n" + password_line, "t = {********", true},
      {"what is this\n" + password_line, "********", true},
      {"a = \"x\" \"y\"\n" + password_line, "a = \"x\" ********", true},
      {"[table\n" + password_line, "********", true},
      // Asterisks of the file's own stay as they are (found by fuzzing).
      {"a = '********x'\n" + password_line, "a = '********x'\nexternal_pg_password = \"********\"\n", false},
      // A header the TOML reader stops in (found by fuzzing).
      {"write_internal = false\n[|\n" + password_line, "write_internal = false\n********", true},
      // The parser refuses the file where the scanner sees a closed string:
      // masked from the statement that holds the fault.
      {"note = \"\"\"\\q\n" + password_line + "\"\"\"\n", "********", true},
      {password_line + "x = 1\nx = 2\n", "external_pg_password = \"********\"\nx = 1\n********", true},
  };
  for (const Case& c : cases) {
    PasswordMaskResult result = mask_passwords(c.text);
    EXPECT_EQ(result.text, c.masked) << c.text;
    EXPECT_EQ(result.masked_from != std::string::npos, c.cut) << c.text;
    EXPECT_THAT(result.text, Not(HasSubstr("s3cret")));
  }
}

TEST(GlobalParamsTest, FileWithAByteOrderMarkIsReadAndItsPasswordMasked) {
  testing::TempDir dir;
  std::string base(REQUIRED_KEYS);
  std::string password_line = "external_pg_password = \"ext-secret\"\n";
  base.erase(base.find(password_line), password_line.size());
  std::string path = dir.write("g.toml", "\xEF\xBB\xBF" + password_line + base);
  ::testing::internal::CaptureStdout();
  GlobalParams params = read_global_params_file(path);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, HasSubstr("Global parameters file:\n\xEF\xBB\xBF" "external_pg_password = \"********\"\n"));
  EXPECT_THAT(out, Not(HasSubstr("ext-secret")));
  EXPECT_EQ(params.external_pg_password, "ext-secret");
}

TEST(GlobalParamsTest, EchoShowsTheFileWithPasswordsMaskedAndReadsAllKeys) {
  testing::TempDir dir;
  std::string text = "# comment kept\n\n" + std::string(REQUIRED_KEYS) +
                     "internal_pg_host = \"ih\"\ninternal_pg_user = \"iu\"\ninternal_pg_dbname = \"idb\"\n"
                     "internal_pg_password = '''int-secret'''\n[unrelated]\nkey = [1, 2]\n";
  std::string path = dir.write("g.toml", text);
  ::testing::internal::CaptureStdout();
  GlobalParams params = read_global_params_file(path);
  std::string out = ::testing::internal::GetCapturedStdout();

  std::string expected_echo = "\n\n------\n\nGlobal parameters file:\n" + mask_password_values(text) + "\n------\n\n\n";
  EXPECT_EQ(out, expected_echo);
  EXPECT_THAT(out, HasSubstr("# comment kept\n\nwrite_internal = false\n"));
  EXPECT_THAT(out, Not(HasSubstr("ext-secret")));
  EXPECT_THAT(out, Not(HasSubstr("int-secret")));

  EXPECT_FALSE(params.write_internal);
  EXPECT_TRUE(params.write_external);
  EXPECT_TRUE(params.write_text_log_to_db);
  EXPECT_EQ(params.text_log_level, 1);
  EXPECT_EQ(params.external_pg_host, "/tmp/socket");
  EXPECT_EQ(params.external_pg_user, "planner");
  EXPECT_EQ(params.external_pg_dbname, "ext");
  EXPECT_EQ(params.external_pg_password, "ext-secret");
  EXPECT_EQ(params.internal_pg_host, "ih");
  EXPECT_EQ(params.internal_pg_user, "iu");
  EXPECT_EQ(params.internal_pg_dbname, "idb");
  EXPECT_EQ(params.internal_pg_password, "int-secret");
}

TEST(GlobalParamsTest, OptionalInternalSettingsAreEmptyWhenAbsent) {
  GlobalParams params = parse_global_params("g.toml", REQUIRED_KEYS);
  EXPECT_EQ(params.internal_pg_host, "");
  EXPECT_EQ(params.internal_pg_user, "");
  EXPECT_EQ(params.internal_pg_dbname, "");
  EXPECT_EQ(params.internal_pg_password, "");
}

TEST(GlobalParamsTest, BadFilesStopWithoutShowingAPassword) {
  struct Case {
    std::string text;
    std::string message;  // a regular expression
  };
  const std::string base(REQUIRED_KEYS);
  const Case cases[] = {
      {"write_internal = false\n", "нет обязательного ключа `write_external`"},
      {base + "text_log_level = 2\n", "TOML"},  // a key given twice
      {"text_log_level = \"1\"\n" + base.substr(base.find("write_internal")), "text_log_level"},
      {"write_internal = 0\n" + base.substr(base.find("write_external")), "write_internal"},
      {base.substr(0, base.find("text_log_level")) + "text_log_level = 3000000000\n" +
           base.substr(base.find("external_pg_host")),
       "text_log_level"},
      {base.substr(0, base.find("external_pg_password")) + "external_pg_password = 123456\n", "external_pg_password"},
      // Broken TOML right at the secret: the parser's description is masked.
      {base.substr(0, base.find("external_pg_password")) + "external_pg_password = \"ext-secret\n", "TOML"},
      {base.substr(0, base.find("external_pg_password")) + "external_pg_password = ext-secret\n", "TOML"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    std::string path = dir.write("g.toml", c.text);
    EXPECT_EXIT(
        {
          // Standard output (the echo) is checked elsewhere; here only the
          // stop message on standard error matters.
          std::freopen("/dev/null", "w", stdout);
          read_global_params_file(path);
        },
        ExitedWithCode(101), AllOf(ContainsRegex(c.message), Not(HasSubstr("secret"))))
        << c.text;
  }
}

TEST(GlobalParamsTest, MissingFileStopsWithTheSystemError) {
  testing::TempDir dir;
  EXPECT_EXIT(read_global_params_file(dir.file("absent.toml")), ExitedWithCode(101),
              "Ошибка открытия файла: `.*absent.toml`\\.\n.*ENOENT");
  EXPECT_EXIT(read_global_params_file(""), ExitedWithCode(101), "Ошибка открытия файла: ``\\.");
  EXPECT_EXIT(read_global_params_file(dir.path()), ExitedWithCode(101), "Ошибка чтения файла");
  std::string not_utf8 = dir.write("latin1.toml", "write_internal = false # \xe9\n");
  EXPECT_EXIT(read_global_params_file(not_utf8), ExitedWithCode(101), "UTF-8");
}

}  // namespace
}  // namespace tekro
