/*
 * Decides whether text is a workspace id: non-empty, at most 160 characters, each an ASCII letter,
 * digit, hyphen or underscore.
 */
#include "lib/identifiers.hpp"

#include <algorithm>

namespace moxlin::host {
namespace {

constexpr std::size_t kMaxProjectIdLength = 160;

bool is_project_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool is_project_id(std::string_view text) {
  return !text.empty() && text.size() <= kMaxProjectIdLength && std::ranges::all_of(text, is_project_char);
}

}  // namespace moxlin::host
