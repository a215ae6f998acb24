#pragma once
// Internet date-times: "2024-05-01T12:30:00Z", "2024-05-01T12:30:00.5+02:00".
#include <string_view>

namespace moxlin::shell::core {

// True when `text` is a complete RFC 3339 date-time with a real calendar date, hours 00-23,
// minutes 00-59, seconds 00-60 (a leap second), an optional fraction and a "Z" or +hh:mm offset.
// "T" and "Z" may be lower case; a space may stand for "T", as the RFC allows.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace moxlin::shell::core
