#pragma once
// The hash source of a script as a content security policy lists it.
#include <string>
#include <string_view>

namespace moxlin::asset_gen {

// "sha256-" + the standard Base64 of the SHA-256 of `script` (the policy wraps it in quotes).
std::string script_hash_source(std::string_view script);

}  // namespace moxlin::asset_gen
