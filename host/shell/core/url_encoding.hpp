#pragma once
// Percent-encoding of address parts and the application/x-www-form-urlencoded format of queries
// and posted forms, both ways. Names and values stay bytes; whoever needs text checks the UTF-8
// itself. Plain C++ with no shell types, so the fuzz targets can link it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moxlin::shell::core {

// The value of a hexadecimal digit (either case), or -1 when `c` is none.
int hex_digit_value(char c);

// "%XX" becomes that byte; a "%" without two hex digits after it stays as it is, as browsers
// read it. With `plus_is_space` a "+" is a space: the form encoding of query names and values.
std::string percent_decode(std::string_view text, bool plus_is_space = false);

// A query name or value as a web page reads it.
inline std::string form_decode(std::string_view text) { return percent_decode(text, true); }

// Escapes as "%XX" (upper-case hex) every control, non-ASCII byte and DEL, a space unless
// `escape_space` is false, and each character listed in `escapes`.
std::string percent_encode(std::string_view text, std::string_view escapes, bool escape_space = true);

// Keeps ASCII letters, digits and "*-._", writes a space as "+" and every other byte as "%XX".
std::string form_encode(std::string_view value);

// The "&"-separated pieces of a query or form, as written, without the empty ones.
std::vector<std::string_view> query_pieces(std::string_view query);

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Each piece split at its first "=" (no "=": an empty value), both sides form-decoded.
QueryPairs split_query(std::string_view query);

}  // namespace moxlin::shell::core
