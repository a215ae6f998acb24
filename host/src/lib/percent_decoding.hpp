#pragma once
// Decoding of percent-escaped text in addresses. Plain C++ with no shell types, so the fuzz
// targets (built by a compiler without std::expected) can link it.
#include <string>
#include <string_view>

namespace moxlin::host {

// "%XX" becomes that byte; a "%" without two hex digits after it stays as it is, as browsers
// read it. With `plus_is_space` a "+" is a space: the form encoding of query names and values.
std::string percent_decode(std::string_view text, bool plus_is_space = false);

// A query name or value as a web page reads it.
inline std::string form_decode(std::string_view text) { return percent_decode(text, true); }

}  // namespace moxlin::host
