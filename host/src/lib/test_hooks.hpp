#pragma once
// Hooks compiled into test builds only (MOXLIN_TEST_HOOKS): commands that let the integration
// tests measure the bridge itself, and extra windows named in the environment so they can load a
// checkout-labelled window or a page of another origin.
#ifdef MOXLIN_TEST_HOOKS
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/background_opener.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::host {

inline constexpr std::uint32_t kMaxTestBytes = 64u * 1024 * 1024;
inline constexpr const char* kTestWindowsVariable = "MOXLIN_TEST_WINDOWS";

// test_noop (its arguments back), test_bytes {size} (that many pattern bytes, raw),
// test_raw_length (raw body: its length, FNV-1a checksum and the x-test header), test_raw_sink
// (raw body: its length only).
shell::CommandTable test_hook_commands();

std::uint32_t fnv1a32(std::span<const std::uint8_t> bytes);
// The byte at `index` of a test_bytes reply.
std::uint8_t test_byte_at(std::size_t index);

struct TestWindow {
  std::string label;
  std::string url;  // relative to the asset origin, or absolute
};
// "label|url;label|url"; empty entries are skipped.
shell::Result<std::vector<TestWindow>> parse_test_windows(std::string_view text);

// Opens the windows named in MOXLIN_TEST_WINDOWS, each with the application's window policies.
shell::Status open_test_windows(shell::AppHandle& app, std::shared_ptr<BackgroundOpener> opener);

}  // namespace moxlin::host
#endif
