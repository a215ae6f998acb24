#pragma once
// The document-start script of a bridge window: the fetch shim and the page side of the IPC bridge,
// with this webview's port, token, window label and the asset origin filled in.
#include <cstdint>
#include <string>
#include <string_view>

namespace moxlin::shell::qt {

struct BridgeValues {
  std::uint16_t port = 0;
  std::string token;
  std::string window_label;
  std::string asset_origin;  // "app://localhost"
};

// Replaces every placeholder of assets.hpp. The port goes in as a number; the texts sit inside
// double quotes in the template and go in JSON-escaped.
std::string fill_bridge_placeholders(std::string_view script, const BridgeValues& values);

// A header that limits the script to pages of the asset origin, then fetch shim + "\n" +
// document-start script, filled.
std::string bridge_script(std::string_view fetch_shim, std::string_view document_start, const BridgeValues& values);

// A fresh 128-bit token from the operating system's cryptographic source: 32 lower-case hex digits.
std::string new_ipc_token();

}  // namespace moxlin::shell::qt
