#pragma once
// The application/x-www-form-urlencoded format, both ways: the sign-in address's query is written
// in it, the browser page posts the return form in it, and the sign-in link's query is read by it.
// Names and values stay bytes; whoever needs text checks the UTF-8 itself.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace moxlin::host::desktop_auth {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Splits on "&", skips empty pieces, splits each at the first "=", then turns "+" into a space
// and "%XX" into its byte (a "%" without two hex digits stays as written).
FormPairs parse_form(std::string_view text);

// Keeps ASCII letters, digits and "*-._", writes a space as "+" and every other byte as "%XX".
std::string form_encode(std::string_view value);

}  // namespace moxlin::host::desktop_auth
