/*
 * Tests the logger through its public functions against a real file in a fake log directory. Each
 * test starts the logger with a chosen minimum level and byte limit, writes records, then reads
 * the whole file back. The logger is one instance for the whole process, so TearDown stops it
 * after every test. The size tests rely on the fixed 33-byte frame around a message with target
 * "t" at WARN, so they can set line lengths exactly.
 */
#include "moxlin/shell/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include "testing/fake_services.hpp"

namespace moxlin::shell::log {
namespace {

// Reads in binary mode, so the sizes compared below are raw byte counts, the same ones the logger
// tracks.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  // The default limit of 40000 is far above any line these tests write; only the size tests pass
  // their own limit.
  void start_with(Level min_level, std::size_t max_bytes = 40000, bool to_stdout = false) {
    ASSERT_TRUE(start({.file = file, .min_level = min_level, .max_file_bytes = max_bytes, .to_stdout = to_stdout}));
  }

  testing::FakeDirs dirs;
  // The directory need not exist yet: start creates the parent directories of the log file.
  std::filesystem::path file = dirs.log_dir() / "Moxlin.log";
};

TEST_F(LogTest, WritesOneUtcLineToStdoutAndTheFile) {
  // A zone far from UTC, so a local-time stamp could not pass for a UTC one.
  const char* previous_tz = std::getenv("TZ");
  // Copied at once, because the pointer from getenv may not stay valid once setenv changes TZ.
  const std::string saved = previous_tz ? previous_tz : "";
  setenv("TZ", "XYZ-5:45", 1);
  tzset();

  start_with(Level::Warn, 40000, /*to_stdout=*/true);
  ::testing::internal::CaptureStdout();
  // Taken before the write, so the stamp must land within a few seconds of it.
  const std::time_t before = std::time(nullptr);
  warn("app_lib", "Desktop update install failed: no space");
  const std::string printed = ::testing::internal::GetCapturedStdout();

  // Restored before any assertion, so a failing check cannot leave the zone changed for later
  // tests.
  previous_tz ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
  tzset();

  const std::string line = read_file(file);
  // Both sinks receive the same formatted line, so stdout and the file must match byte for byte.
  EXPECT_EQ(printed, line);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(\[(\d{4})-(\d\d)-(\d\d)\]\[(\d\d):(\d\d):(\d\d)\])"
                                                   R"(\[app_lib\]\[WARN\] Desktop update install failed: no space\n)")))
      << line;
  std::tm stamp{};
  stamp.tm_year = std::stoi(m[1]) - 1900;
  stamp.tm_mon = std::stoi(m[2]) - 1;
  stamp.tm_mday = std::stoi(m[3]);
  stamp.tm_hour = std::stoi(m[4]);
  stamp.tm_min = std::stoi(m[5]);
  stamp.tm_sec = std::stoi(m[6]);
  // timegm reads the stamp as UTC; a local-time stamp would be off by 5 h 45 min (20700 s), far
  // beyond the 5 s allowed.
  EXPECT_LE(std::abs(timegm(&stamp) - before), 5);
}

TEST_F(LogTest, RecordsBelowTheMinimumLevelAreDropped) {
  start_with(Level::Warn);
  EXPECT_FALSE(enabled(Level::Info));
  EXPECT_TRUE(enabled(Level::Warn));
  write(Level::Trace, "app_lib", "trace");
  write(Level::Debug, "app_lib", "debug");
  info("app_lib", "info");
  warn("app_lib", "warn");
  // Error passes as well, since a level is kept when it compares at or above the minimum.
  write(Level::Error, "shell", "error");
  const std::string text = read_file(file);
  EXPECT_EQ(text.find("trace"), std::string::npos);
  EXPECT_EQ(text.find("debug"), std::string::npos);
  EXPECT_EQ(text.find("info"), std::string::npos);
  EXPECT_NE(text.find("[app_lib][WARN] warn\n"), std::string::npos);
  EXPECT_NE(text.find("[shell][ERROR] error\n"), std::string::npos);
}

TEST_F(LogTest, NothingIsWrittenBeforeStartOrAfterStop) {
  // Before start, enabled is false whatever the level, and writes return before any formatting.
  EXPECT_FALSE(enabled(Level::Error));
  start_with(Level::Trace);
  write(Level::Trace, "t", "kept");
  stop();
  EXPECT_FALSE(enabled(Level::Error));
  write(Level::Error, "t", "lost");
  const std::string text = read_file(file);
  EXPECT_NE(text.find("[TRACE] kept"), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
}

// Every line is "[YYYY-MM-DD][HH:MM:SS][t][WARN] " (32 bytes) + message + "\n".
std::string message_for_line_of(std::size_t bytes) { return std::string(bytes - 33, 'x'); }

TEST_F(LogTest, FileStartsAfreshWhenARecordWouldReachTheLimit) {
  start_with(Level::Warn, 150);
  // Each call writes a 50-byte line, so two of them make 100 bytes.
  warn("t", message_for_line_of(50));
  warn("t", message_for_line_of(50));
  EXPECT_EQ(std::filesystem::file_size(file), 100u);
  // "third" plus 12 x's is a 17-byte message, 50 bytes with its frame; 100 + 50 reaches 150, so
  // the file is reopened empty and holds only this line.
  warn("t", "third" + message_for_line_of(45));  // 100 + 50 reaches 150: keep-one
  const std::string text = read_file(file);
  EXPECT_EQ(text.size(), 50u);
  EXPECT_NE(text.find("third"), std::string::npos);
}

TEST_F(LogTest, ExistingContentCountsTowardsTheLimit) {
  // 100 bytes already on disk, which start counts by reading the file size.
  std::ofstream(file) << std::string(99, 'o') << '\n';
  start_with(Level::Warn, 150);
  warn("t", message_for_line_of(49));  // 100 + 49 stays below 150
  EXPECT_EQ(std::filesystem::file_size(file), 149u);
  // "new" plus 4 x's makes a 40-byte line; 149 + 40 is at least 150, so the old content, the o's
  // included, is dropped.
  warn("t", "new" + message_for_line_of(37));
  const std::string text = read_file(file);
  EXPECT_EQ(text.find('o'), std::string::npos);
  EXPECT_NE(text.find("new"), std::string::npos);
}

TEST_F(LogTest, RecordLongerThanTheLimitIsCutToFit) {
  start_with(Level::Warn, 60);
  // The 133-byte line first empties the file, then is cut to 58 bytes plus its end of line, 59
  // bytes in all.
  warn("t", std::string(100, 'y'));
  const std::string text = read_file(file);
  EXPECT_LT(text.size(), 60u);
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
}  // namespace moxlin::shell::log
