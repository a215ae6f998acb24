#pragma once
// Test builds only: a line on standard error when a window's first page load finishes, for the
// start-up benchmark. Enabled by MOXLIN_TEST_TIMING=1.
#include <string>

namespace moxlin::shell::qt {

bool load_timing_enabled();
// Milliseconds since this process started (as the kernel recorded it).
double ms_since_process_start();
void report_first_load(const std::string& label);

}  // namespace moxlin::shell::qt
