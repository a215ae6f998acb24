#pragma once
// Answers a webview request of the asset origin from the embedded table.
#include <functional>
#include <string>
#include <string_view>

#include "moxlin/shell/assets.hpp"

namespace moxlin::shell::core {

// Lookup order: drop one trailing "/", empty means "/index.html"; then the path, the path + ".html",
// then "/index.html". HTML documents get the policy with their inline-script hashes, the injected
// scripts' hashes and a fresh nonce written into the nonce placeholders.
// `nonce` returns a fresh random nonce (base64) per call.
Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path, const CspConfig& csp,
                                const std::function<std::string()>& nonce);

// The content type for a path, by extension.
std::string content_type_for(std::string_view path);

// The policy text for one response.
std::string content_security_policy(const CspConfig& csp, std::span<const std::string_view> inline_hashes,
                                    std::span<const std::string_view> injected_hashes, std::string_view nonce);

// Writes the policy as the first element of <head> (for webviews whose scheme handlers cannot
// set response headers).
std::string with_policy_meta(std::string html, std::string_view policy);

// A fresh nonce: 16 random bytes from the operating system, base64.
std::string random_nonce();

}  // namespace moxlin::shell::core
