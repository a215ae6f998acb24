#include "moxlin/shell/log.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

namespace moxlin::shell::log {
namespace {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace: return "TRACE";
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warn: return "WARN";
    case Level::Error: return "ERROR";
  }
  return "ERROR";
}

std::string format_line(Level level, std::string_view target, std::string_view message) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &utc);
  std::string line(stamp);
  line.append("[").append(target).append("][").append(level_name(level)).append("] ");
  line.append(message).push_back('\n');
  return line;
}

// Cuts a line that could never fit the file on its own, at a character boundary, keeping its end
// of line, so the file never reaches its limit.
std::string fit_line(std::string line, std::size_t limit) {
  if (line.size() < limit) return line;
  std::size_t keep = limit - 2;  // the cut text and its end of line stay one byte below the limit
  while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
  line.resize(keep);
  line.push_back('\n');
  return line;
}

class Logger {
 public:
  Status start(const Settings& settings) {
    std::lock_guard lock(mutex_);
    close_file();
    settings_ = settings;
    if (!settings_.file.empty()) {
      std::error_code ignored;
      std::filesystem::create_directories(settings_.file.parent_path(), ignored);
      file_ = std::fopen(settings_.file.c_str(), "ab");
      if (!file_) return fail("Could not open the log file " + settings_.file.string() + ".");
      const auto size = std::filesystem::file_size(settings_.file, ignored);
      file_size_ = ignored ? 0 : size;
    }
    min_level_.store(static_cast<int>(settings_.min_level));
    started_.store(true);
    return {};
  }

  void stop() {
    std::lock_guard lock(mutex_);
    started_.store(false);
    close_file();
  }

  bool enabled(Level level) const {
    return started_.load() && static_cast<int>(level) >= min_level_.load();
  }

  void write(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (!started_.load()) return;
    if (settings_.to_stdout) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    }
    if (file_) append_to_file(line);
  }

 private:
  // Keep-one: when this record would bring the file to its limit, the old content goes and the
  // record starts a fresh file.
  void append_to_file(std::string_view line) {
    const std::size_t limit = settings_.max_file_bytes;
    if (limit < 2) return;  // not even an empty line fits
    if (file_size_ + line.size() >= limit) {
      file_ = std::freopen(settings_.file.c_str(), "wb", file_);
      file_size_ = 0;
      if (!file_) return;
    }
    const std::string fitted = fit_line(std::string(line), limit);
    file_size_ += std::fwrite(fitted.data(), 1, fitted.size(), file_);
    std::fflush(file_);
  }

  void close_file() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    file_size_ = 0;
  }

  std::mutex mutex_;
  Settings settings_;
  std::FILE* file_ = nullptr;
  std::size_t file_size_ = 0;
  std::atomic<bool> started_{false};
  std::atomic<int> min_level_{static_cast<int>(Level::Warn)};
};

Logger& logger() {
  static Logger instance;
  return instance;
}

}  // namespace

Status start(const Settings& settings) { return logger().start(settings); }
void stop() { logger().stop(); }
bool enabled(Level level) { return logger().enabled(level); }

void write(Level level, std::string_view target, std::string_view message) {
  // Below the minimum nothing is formatted: callers may log freely on hot paths.
  if (!logger().enabled(level)) return;
  logger().write(format_line(level, target, message));
}

}  // namespace moxlin::shell::log
