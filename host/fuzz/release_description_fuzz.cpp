// libFuzzer target: the updater's readers of what the update server sends. The whole input is
// read as a release description, as an installer signature (against a fixed key and message),
// and as a signature's trusted comment.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/minisign.hpp"
#include "core/release_description.hpp"
#include "core/rfc3339.hpp"
#include "core/semantic_version.hpp"
#include "core/signed_release.hpp"

using namespace moxlin::shell::core;

namespace {

// Any well-formed key will do: a random input never verifies against it.
constexpr std::string_view kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDc4QjE4MjRGMDMyMTM0N0QKUldSOU5DRURUNEt4ZUlK"
    "TWhSNlh0U1ZSQ3pLUm95dER1WVg2RG4vbkJjYWVuUkI1SE9MVFNJa1UK";
constexpr std::string_view kMessage = "the bytes of an installer\n";
const ReleaseTarget kTarget{.platform = "linux-x86_64", .installer_kind = "appimage"};

bool is_separator(char c) { return c == ' ' || c == '\t'; }

void read_description(std::string_view text) {
  if (read_release(204, text, "1.0.35", kTarget).value_or(std::nullopt)) __builtin_trap();
  const auto release = read_release(200, text, "1.0.35", kTarget);
  if (!release || !*release) return;
  // Whatever is offered is newer, dated properly when dated, and downloads over http(s).
  const auto& offered = **release;
  const auto version = parse_semantic_version(offered.version);
  if (!version || compare(*version, *parse_semantic_version("1.0.35")) <= 0) __builtin_trap();
  if (offered.date && !is_rfc3339_date_time(*offered.date)) __builtin_trap();
  std::string scheme = offered.url.substr(0, offered.url.find("://"));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") __builtin_trap();
}

void read_signature(std::string_view text) {
  static const auto key = read_signing_key(kKey);
  if (!key) __builtin_trap();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(kMessage.data());
  const auto comment = verify_signature({bytes, kMessage.size()}, text, *key);
  if (comment) (void)check_signed_release(*comment, "1.0.36", "linux-x86_64");
}

void read_comment(std::string_view text) {
  const auto fields = trusted_comment_fields(text);
  if (!fields) return;
  for (const auto& [name, value] : *fields) {
    if (name.empty()) __builtin_trap();
    for (char c : name + value)
      if (is_separator(c)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_description(text);
  read_signature(text);
  read_comment(text);
  return 0;
}
