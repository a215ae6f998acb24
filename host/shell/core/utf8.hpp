#pragma once
// UTF-8 in and out, for text that comes from a page and must be cut by characters, not bytes.
#include <string>
#include <string_view>

namespace moxlin::shell::core::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

// Decodes `text`; every byte that does not start a well-formed sequence (stray continuation bytes,
// overlong forms, surrogates, values above U+10FFFF, truncated sequences) becomes U+FFFD.
std::u32string decode_lossy(std::string_view text);

// Whether `text` is well-formed UTF-8 throughout.
bool is_well_formed(std::string_view text);

// `code_points` must be Unicode scalar values (as decode_lossy returns them).
std::string encode(std::u32string_view code_points);

}  // namespace moxlin::shell::core::utf8
