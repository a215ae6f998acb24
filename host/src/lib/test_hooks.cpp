#include "lib/test_hooks.hpp"

#ifdef MOXLIN_TEST_HOOKS
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/main_window.hpp"

namespace moxlin::host {
namespace {

using shell::CommandContext;
using shell::CommandResult;

CommandResult test_noop(CommandContext& ctx) { return shell::Reply{ctx.call.args}; }

CommandResult test_bytes(CommandContext& ctx) {
  auto size = ctx.call.args.at("size").get<std::uint32_t>();
  if (size > kMaxTestBytes) return shell::fail("test_bytes answers at most 64 MiB.");
  // One period written byte by byte, then copied forward in doubling blocks: a byte-wise loop over
  // 8 MiB took a sizeable part of what the bridge benchmark measures.
  shell::Bytes bytes(size);
  const std::size_t period = std::min<std::size_t>(size, 251);
  for (std::size_t i = 0; i < period; ++i) bytes[i] = test_byte_at(i);
  for (std::size_t filled = period; filled < size;) {
    const std::size_t block = std::min(filled - filled % 251, size - filled);
    std::memcpy(bytes.data() + filled, bytes.data(), block);
    filled += block;
  }
  return shell::Reply{std::move(bytes)};
}

CommandResult test_raw_length(CommandContext& ctx) {
  // A sync command runs once its body is whole, so this does not wait.
  const auto body = ctx.call.body ? ctx.call.body->wait_whole().value_or(std::span<const std::uint8_t>{})
                                  : std::span<const std::uint8_t>{};
  auto header = ctx.call.headers.find("x-test");
  return shell::Reply{shell::Json{
      {"length", body.size()},
      {"checksum", fnv1a32(body)},
      {"header", header == ctx.call.headers.end() ? shell::Json(nullptr) : shell::Json(header->second)},
  }};
}

// The body's length alone: the benchmarks' sink, so they time the bridge and not a checksum.
CommandResult test_raw_sink(CommandContext& ctx) {
  return shell::Reply{shell::Json{{"length", ctx.call.body ? ctx.call.body->size() : 0}}};
}

shell::Result<TestWindow> parse_test_window(std::string_view entry) {
  auto bar = entry.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == entry.size())
    return shell::fail(std::string(kTestWindowsVariable) + " entry \"" + std::string(entry) + "\" is not label|url.");
  return TestWindow{std::string(entry.substr(0, bar)), std::string(entry.substr(bar + 1))};
}

}  // namespace

std::uint32_t fnv1a32(std::span<const std::uint8_t> bytes) {
  std::uint32_t hash = 2166136261u;
  for (auto b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

// A prime period, so a piece delivered at the wrong offset changes the bytes.
std::uint8_t test_byte_at(std::size_t index) { return static_cast<std::uint8_t>(index % 251); }

shell::CommandTable test_hook_commands() {
  return {
      {.name = "test_noop", .mode = shell::Mode::Sync, .body = test_noop},
      {.name = "test_bytes", .mode = shell::Mode::Sync, .args = {{"size", shell::ArgType::U32}}, .body = test_bytes},
      {.name = "test_raw_length", .mode = shell::Mode::Sync, .raw_body = true, .body = test_raw_length},
      {.name = "test_raw_sink", .mode = shell::Mode::Sync, .raw_body = true, .body = test_raw_sink},
  };
}

shell::Result<std::vector<TestWindow>> parse_test_windows(std::string_view text) {
  std::vector<TestWindow> windows;
  while (!text.empty()) {
    auto semicolon = text.find(';');
    auto entry = text.substr(0, semicolon);
    text = semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    if (entry.empty()) continue;
    auto window = parse_test_window(entry);
    if (!window) return shell::fail(window.error());
    windows.push_back(std::move(*window));
  }
  return windows;
}

shell::Status open_test_windows(shell::AppHandle& app, std::shared_ptr<BackgroundOpener> opener) {
  const char* variable = std::getenv(kTestWindowsVariable);
  auto windows = parse_test_windows(variable ? variable : "");
  if (!windows) return shell::fail(windows.error());
  for (const auto& window : *windows) {
    shell::WindowOptions options{.label = window.label, .url = window.url, .title = "Moxlin test window"};
    apply_window_policies(options, app.asset_origin(), opener);
    if (auto created = app.create_window(options); !created)
      return shell::fail("Could not open the test window " + window.label + ": " + created.error());
  }
  return {};
}

}  // namespace moxlin::host
#endif
