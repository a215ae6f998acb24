#pragma once
// Logging: standard output and one file named after the product in the per-user log directory.
// Records below the minimum level are dropped before formatting. One line per record:
// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message" in UTC.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::log {

enum class Level { Trace, Debug, Info, Warn, Error };

struct Settings {
  std::filesystem::path file;          // e.g. <log dir>/Moxlin.log
  Level min_level = Level::Warn;
  std::size_t max_file_bytes = 40000;  // the file stays below this; keep-one when it would not
  bool to_stdout = true;
};

// Starts logging; before it runs, records go nowhere.
Status start(const Settings&);
void stop();

bool enabled(Level);
void write(Level, std::string_view target, std::string_view message);

inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }

}  // namespace moxlin::shell::log
