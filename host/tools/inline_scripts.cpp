#include "inline_scripts.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace moxlin::asset_gen {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool starts_with_ci(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - std::min(at, text.size()) < prefix.size()) return false;
  return std::ranges::equal(text.substr(at, prefix.size()), prefix, {}, lower, lower);
}

struct StartTag {
  std::string name;  // lower case
  bool has_src = false;
  std::size_t end = 0;  // just past its ">"
};

// Reads one attribute (name and optional value) at `pos`; returns its lower-case name.
std::string read_attribute(std::string_view html, std::size_t& pos) {
  std::string name;
  while (pos < html.size() && !is_space(html[pos]) && html[pos] != '/' && html[pos] != '>' && html[pos] != '=')
    name += lower(html[pos++]);
  while (pos < html.size() && is_space(html[pos])) ++pos;
  if (pos >= html.size() || html[pos] != '=') return name;
  ++pos;
  while (pos < html.size() && is_space(html[pos])) ++pos;
  if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
    const auto close = html.find(html[pos], pos + 1);
    pos = close == std::string_view::npos ? html.size() : close + 1;
  } else {
    while (pos < html.size() && !is_space(html[pos]) && html[pos] != '>') ++pos;
  }
  return name;
}

// Parses the start tag whose "<" is at `lt`; nullopt when the text there is no start tag.
std::optional<StartTag> parse_start_tag(std::string_view html, std::size_t lt) {
  std::size_t pos = lt + 1;
  if (pos >= html.size() || !std::isalpha(static_cast<unsigned char>(html[pos]))) return std::nullopt;
  StartTag tag;
  while (pos < html.size() && !is_space(html[pos]) && html[pos] != '/' && html[pos] != '>')
    tag.name += lower(html[pos++]);
  while (pos < html.size() && html[pos] != '>') {
    if (is_space(html[pos]) || html[pos] == '/') {
      ++pos;
      continue;
    }
    const auto before = pos;
    if (read_attribute(html, pos) == "src") tag.has_src = true;
    if (pos == before) ++pos;  // a stray "=": skip it rather than loop
  }
  tag.end = std::min(pos + 1, html.size());
  return tag;
}

// Where the script's text ends: at an end tag "</script" followed by a space, "/" or ">".
std::size_t script_text_end(std::string_view html, std::size_t from) {
  for (auto pos = html.find("</", from); pos != std::string_view::npos; pos = html.find("</", pos + 2)) {
    if (!starts_with_ci(html, pos + 2, "script")) continue;
    const auto after = pos + 8;
    if (after >= html.size() || is_space(html[after]) || html[after] == '/' || html[after] == '>') return pos;
  }
  return html.size();
}

// The parser turns every "\r\n" and lone "\r" into "\n" before scripts see their text.
std::string normalise_line_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace

std::vector<std::string> inline_script_texts(std::string_view html) {
  std::vector<std::string> scripts;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.substr(pos).starts_with("<!--")) {
      const auto close = html.find("-->", pos + 4);
      pos = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    const auto tag = parse_start_tag(html, pos);
    if (!tag || tag->name != "script") {
      pos = tag ? tag->end : pos + 1;
      continue;
    }
    const auto text_end = script_text_end(html, tag->end);
    if (!tag->has_src) scripts.push_back(normalise_line_breaks(html.substr(tag->end, text_end - tag->end)));
    pos = text_end;
  }
  return scripts;
}

}  // namespace moxlin::asset_gen
