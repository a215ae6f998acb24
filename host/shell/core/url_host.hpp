#pragma once
// The host of an address, read and written back the way browsers do, so that every check that
// compares hosts sees the host the browser would connect to: "0x7f.1" is 127.0.0.1, "[0:0::1]" is
// [::1]. Names outside ASCII are kept as written (UTF-8, ASCII letters in lower case) rather than
// mapped to their "xn--" form: the host only compares hosts with ASCII names from its build
// settings, which such a name never equals, and the desktop's handler maps it itself.
#include <string>
#include <string_view>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

// The host of an http, https, ws, wss, ftp or file address, percent-escapes decoded. An empty
// result is an empty host (allowed for file addresses only; the caller decides).
Result<std::string> parse_special_host(std::string_view text);

// The host of an address of any other scheme: kept as written, non-ASCII bytes percent-escaped.
Result<std::string> parse_opaque_host(std::string_view text);

}  // namespace moxlin::shell::core
