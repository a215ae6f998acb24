#pragma once
// ASCII case folding for the names the host compares: schemes, hosts, header and parameter names.
// Only A-Z change; bytes of other letters stay as they are, so the result never depends on the
// C library's locale. Plain C++ with no shell types, so the fuzz targets can link it.
#include <string>
#include <string_view>

namespace moxlin::shell::core {

char ascii_lower(char c);
std::string ascii_lower(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace moxlin::shell::core
