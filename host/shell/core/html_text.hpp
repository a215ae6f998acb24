#pragma once
// Text put into HTML (or into markup that follows its rules), escaped so that it stays text:
// "&", "<", ">" and the double quote, so it is safe in element content and in attributes quoted
// with double quotes (the only kind written here).
#include <string>
#include <string_view>

namespace moxlin::shell::core {

std::string html_escaped(std::string_view text);

}  // namespace moxlin::shell::core
