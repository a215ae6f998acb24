#include "bridge_script.hpp"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "moxlin/shell/assets.hpp"

namespace moxlin::shell::qt {
namespace {

std::string json_escaped(std::string_view text) {
  std::string quoted = nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string fill_bridge_placeholders(std::string_view script, const BridgeValues& values) {
  const std::array<std::pair<std::string_view, std::string>, 4> replacements{{
      {kIpcPortPlaceholder, std::to_string(values.port)},
      {kIpcTokenPlaceholder, json_escaped(values.token)},
      {kWindowLabelPlaceholder, json_escaped(values.window_label)},
      {kAssetOriginPlaceholder, json_escaped(values.asset_origin)},
  }};
  // One pass over the template, so a value that happens to contain a placeholder stays as given.
  std::string text;
  text.reserve(script.size());
  std::size_t at = 0;
  while (at < script.size()) {
    const auto match = script[at] != '_' ? replacements.end() : std::ranges::find_if(replacements, [&](const auto& r) {
      return script.substr(at).starts_with(r.first);
    });
    if (match == replacements.end()) {
      text += script[at++];
      continue;
    }
    text += match->second;
    at += match->first.size();
  }
  return text;
}

std::string bridge_script(std::string_view fetch_shim, std::string_view document_start, const BridgeValues& values) {
  // The engine injects a script whose header names pages only into those pages, so documents of
  // any other origin (a page at the asset origin's http form, one the window was sent to) never
  // carry the token, whatever the script would then do.
  std::string script = "// ==UserScript==\n// @include " + values.asset_origin + "/*\n// ==/UserScript==\n";
  script += fetch_shim;
  script += "\n";
  script += document_start;
  return fill_bridge_placeholders(script, values);
}

std::string new_ipc_token() {
  std::array<quint32, 4> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(32);
  for (quint32 word : words) {
    for (int shift = 28; shift >= 0; shift -= 4) token += kHex[(word >> shift) & 0xF];
  }
  return token;
}

}  // namespace moxlin::shell::qt
