/*
 * Measures the milliseconds from the process start recorded by the kernel to now, and prints them
 * with a window label when timing is enabled. Both times are seconds measured from boot, so they
 * can be subtracted.
 */
#include "load_timing.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>

namespace moxlin::shell::qt {
namespace {

// The process's start in seconds since boot: field 22 of /proc/self/stat, in clock ticks. The
// command name (field 2) may hold spaces, so fields are counted after its closing parenthesis.
std::optional<double> process_start_since_boot() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // Field 3 is the first after the parenthesis, so reading through index 22 leaves field holding
  // the start time in ticks.
  for (int index = 3; index <= 22; ++index) {
    if (!(fields >> field)) return std::nullopt;
  }
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0) return std::nullopt;
  char* end = nullptr;
  const double ticks = std::strtod(field.c_str(), &end);
  // If strtod consumed no characters, the field held no number and no start time is reported.
  if (end == field.c_str()) return std::nullopt;
  return ticks / static_cast<double>(ticks_per_second);
}

double seconds_since_boot() {
  timespec now{};
  // CLOCK_BOOTTIME is measured from boot, the same base as the start time read from /proc.
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

bool load_timing_enabled() {
  const char* value = std::getenv("MOXLIN_TEST_TIMING");
  // Only the exact value "1" enables timing; "true" or "yes" do not.
  return value && std::string_view(value) == "1";
}

double ms_since_process_start() {
  const auto start = process_start_since_boot();
  // When the start time cannot be read, 0 is reported instead of an error.
  return start ? (seconds_since_boot() - *start) * 1000.0 : 0.0;
}

void report_first_load(const std::string& label) {
  // The value is printed with no decimals, for example "moxlin-test: main load-finished 412".
  std::fprintf(stderr, "moxlin-test: %s load-finished %.0f\n", label.c_str(), ms_since_process_start());
  std::fflush(stderr);
}

}  // namespace moxlin::shell::qt
