/*
 * Removes Chromium remote-debugging switches from the command line and from the engine's flag
 * text. The flag text is first cut into tokens that remember both their raw span and their
 * unquoted text. The unquoted text decides whether a switch is dropped, and the raw span of each
 * kept token is copied back unchanged.
 */
#include "core/debugging_switches.hpp"

namespace moxlin::shell::core {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

struct Token {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;  // without its quotes
};

// Blanks outside double quotes separate the switches; quotes group and are not part of the text.
std::vector<Token> split_flags(std::string_view flags) {
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < flags.size()) {
    if (is_blank(flags[at])) {
      ++at;
      continue;
    }
    Token token{.begin = at};
    bool quoted = false;
    // An unclosed quote runs to the end of the text, and a quoted blank stays inside the token, so
    // --a="x y" is one token.
    for (; at < flags.size() && (quoted || !is_blank(flags[at])); ++at) {
      if (flags[at] == '"') {
        quoted = !quoted;
      } else {
        token.text += flags[at];
      }
    }
    token.end = at;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace

bool is_remote_debugging_switch(std::string_view argument) {
  // Chromium reads a switch with one dash or two.
  if (argument.starts_with("--")) {
    argument.remove_prefix(2);
  } else if (argument.starts_with("-")) {
    argument.remove_prefix(1);
  } else {
    return false;
  }
  // Only a prefix check: "--remote-debugging-port=9222" and "-remote-debugging-pipe" match, while
  // "remote-debugging-port=1" with no dash does not.
  return argument.starts_with("remote-debugging");
}

std::vector<std::string> without_remote_debugging(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0 || !is_remote_debugging_switch(arguments[i])) kept.push_back(arguments[i]);
  }
  return kept;
}

std::string flags_without_remote_debugging(std::string_view flags) {
  std::string kept;
  for (const auto& token : split_flags(flags)) {
    if (is_remote_debugging_switch(token.text)) continue;
    if (!kept.empty()) kept += ' ';
    kept += flags.substr(token.begin, token.end - token.begin);
  }
  return kept;
}

}  // namespace moxlin::shell::core
