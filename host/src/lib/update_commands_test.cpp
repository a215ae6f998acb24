/*
 * Tests the phase normalisation and the cleaning of the failure detail: control characters, a
 * length counted in characters, and malformed UTF-8. It also checks that each
 * report_update_failure call writes exactly one warning line to the log file.
 */
#include "lib/update_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host {
namespace {

using shell::Json;
using test_support::HostCommands;

// Reads the file line by line with getline; a file that cannot be opened gives no lines.
std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(UpdatePhase, OnlyExactRestartStaysRestart) {
  // Only the exact lowercase word survives; a change of case, a trailing space and the empty text
  // all become install.
  const std::pair<const char*, const char*> cases[] = {
      {"restart", "restart"}, {"Restart", "install"}, {"RESTART", "install"}, {"restart ", "install"},
      {"install", "install"}, {"", "install"},        {"download", "install"},
  };
  for (auto [phase, expected] : cases) EXPECT_EQ(update_phase(phase), expected) << '"' << phase << '"';
}

TEST(UpdateDetail, LongTextWithLineBreaksBecomesOneLineOfTheFirst1200Characters) {
  std::string detail;
  std::string printable;
  for (int i = 0; i < 5000; ++i) {
    char c = char('a' + i % 26);
    detail.push_back(c);
    printable.push_back(c);
    // A CR, LF and tab follow every 80th letter. All three are dropped, so the result is the
    // letters alone, cut at 1,200.
    if (i % 80 == 79) detail += "\r\n\t";
  }
  EXPECT_EQ(clean_update_detail(detail), printable.substr(0, 1200));
}

TEST(UpdateDetail, DropsEveryControlCharacterAndCountsCharactersNotBytes) {
  // U+0085 (C2 85) and U+009F are C1 controls; U+00A0 (no-break space) is the first character after them.
  EXPECT_EQ(clean_update_detail("a\x01" "b\x1f" "c\x7f" "d\xc2\x85" "e\xc2\x9f" "f\xc2\xa0"), "abcdef\xc2\xa0");
  std::string accents;
  // There are 1,300 two-byte characters, and the limit keeps 1,200 characters, which is 2,400
  // bytes rather than 1,200 bytes.
  for (int i = 0; i < 1300; ++i) accents += "\xc3\xa9";  // é: two bytes each
  auto cleaned = clean_update_detail(accents);
  EXPECT_EQ(cleaned.size(), 2400u);
  EXPECT_EQ(cleaned, accents.substr(0, 2400));
}

TEST(UpdateDetail, MalformedUtf8BecomesReplacementCharacters) {
  const std::string replacement = "\xef\xbf\xbd";
  // A truncated, overlong, surrogate or out-of-range sequence gives one replacement per byte,
  // while a valid four-byte sequence passes unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"a\xff" "b", "a" + replacement + "b"},
      {"truncated \xe2\x82", "truncated " + replacement + replacement},
      {"\xc0\xaf", replacement + replacement},                  // overlong "/"
      {"\xed\xa0\x80", replacement + replacement + replacement},  // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                 // a valid four-byte character survives
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(clean_update_detail(input), expected);
}

TEST_F(HostCommands, UpdateFailureIsOneWarningLineInTheLogFile) {
  std::string detail = "Download failed:\nconnection reset\r\n\tretry later";
  // "Restart" is logged as install, and the newlines and tab in the detail vanish, so its words
  // run together.
  auto reply = app->invoke("main", "report_update_failure", {{"phase", "Restart"}, {"detail", detail}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(reply.value.is_null());
  // An empty detail still writes a line, which ends right after the colon and space.
  reply = app->invoke("main", "report_update_failure", {{"phase", "restart"}, {"detail", ""}});
  ASSERT_TRUE(reply.ok) << reply.error;

  auto lines = lines_of(app->dirs().log_dir() / "Moxlin.log");
  // Two calls give two lines, so the log holds nothing else and no detail added a line of its own.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with("[app_lib][WARN] Desktop update install failed: Download failed:connection resetretry later"))
      << lines[0];
  EXPECT_TRUE(lines[1].ends_with("[app_lib][WARN] Desktop update restart failed: ")) << lines[1];
}

TEST_F(HostCommands, StoreManagedUpdatesIsFalseInThisEdition) {
  auto reply = app->invoke("main", "store_managed_updates", Json::object());
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, Json(false));
}

}  // namespace
}  // namespace moxlin::host
