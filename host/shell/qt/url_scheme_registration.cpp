/*
 * Makes the current user's desktop open a URL scheme with this executable, by writing two files.
 * desktop_entry_text builds a launcher entry whose Exec line quotes the executable path.
 * with_default_scheme_handler edits mimeapps.list as text, line by line, so only the scheme's own
 * line changes. register_scheme_handler writes the entry first, then reads the list (an absent
 * list counts as empty) and writes it back; the first failing step stops the rest and its sentence
 * is returned.
 */
#include "url_scheme_registration.hpp"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <vector>

namespace moxlin::shell::qt {
namespace {

constexpr std::string_view kDefaultsSection = "[Default Applications]";

// An Exec argument in double quotes. Inside the quotes ", `, $ and \ take a backslash; the whole
// value is also a desktop-entry string, whose own escaping doubles every backslash first, so a
// reserved character is written \\" and a backslash four times. % is the field-code marker.
Result<std::string> quoted_exec_argument(std::string_view argument) {
  // Worked example: the path /o"p becomes "/o\\"p", and a\b becomes "a\\\\b", with the surrounding
  // quotes added here and at the end.
  std::string out = "\"";
  for (char c : argument) {
    switch (c) {
      case '\n':
      case '\r':
        // A line break would end the Exec line, and the rest of the path would be read as a key of
        // its own, so the whole entry is refused.
        return fail("The executable path contains a line break and cannot be registered as a link handler.");
      case '"':
      case '`':
      case '$':
        out += "\\\\";
        out += c;
        break;
      case '\\':
        out += "\\\\\\\\";
        break;
      // Example: 100% is written 100%%, so the launcher reads a literal percent sign and not a
      // field code.
      case '%':
        out += "%%";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// A trailing newline yields no empty last line: "a\nb\n" gives {"a","b"}, "a\n\nb" gives
// {"a","","b"} and empty text gives no lines.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Carriage returns are trimmed too, so a file with CRLF line ends still matches the section header
// and its keys.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool is_section_header(std::string_view line) { return trimmed(line).starts_with('['); }

// Only the text before the first '=' is compared, trimmed: "x-scheme-handler/moxlin = old" matches
// the key, "x-scheme-handler/moxlinx=…" does not, and a line without '=' never matches.
bool has_key(std::string_view line, std::string_view key) {
  const auto equals = line.find('=');
  return equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key;
}

Status write_file(const std::filesystem::path& path, std::string_view content) {
  const QString name = QString::fromStdString(path.string());
  if (!QDir().mkpath(QString::fromStdString(path.parent_path().string()))) {
    return fail("Could not create the folder of " + path.string() + ".");
  }
  // Written whole or not at all: a half-written mimeapps.list would lose the user's other choices.
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly)) return fail("Could not write " + path.string() + ".");
  file.write(content.data(), static_cast<qint64>(content.size()));
  if (!file.commit()) return fail("Could not write " + path.string() + ".");
  return {};
}

Result<std::string> read_file_if_present(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  // A missing list reads as empty text, so the edit builds a new [Default Applications] section
  // from nothing.
  if (!file.exists()) return std::string();
  if (!file.open(QIODevice::ReadOnly)) return fail("Could not read " + path.string() + ".");
  return file.readAll().toStdString();
}

}  // namespace

Result<std::string> desktop_entry_text(std::string_view name, std::string_view executable, std::string_view scheme) {
  auto exec = quoted_exec_argument(executable);
  if (!exec) return exec;
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + std::string(name) + "\n";
  // %u has the launcher pass the opened URL as one argument after the quoted executable.
  text += "Exec=" + *exec + " %u\n";
  text += "MimeType=x-scheme-handler/" + std::string(scheme) + ";\n";
  text += "NoDisplay=true\n";
  return text;
}

std::string with_default_scheme_handler(std::string_view mimeapps, std::string_view scheme,
                                        std::string_view desktop_file) {
  const std::string key = "x-scheme-handler/" + std::string(scheme);
  const std::string entry = key + "=" + std::string(desktop_file);
  auto lines = split_lines(mimeapps);

  std::size_t section = 0;
  while (section < lines.size() && trimmed(lines[section]) != kDefaultsSection) ++section;
  // With no defaults section, one is appended, after a blank line when the text ends in a
  // non-blank line, so sections stay apart.
  if (section == lines.size()) {
    if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
    lines.emplace_back(kDefaultsSection);
    lines.push_back(entry);
  } else {
    // end stops at the next section header or at the last line, bounding the search to this
    // section.
    std::size_t end = section + 1;
    while (end < lines.size() && !is_section_header(lines[end])) ++end;
    bool replaced = false;
    for (std::size_t i = section + 1; i < end; ++i) {
      if (!has_key(lines[i], key)) continue;
      // After an erase the next line moves into slot i, so i and end step back by one.
      if (replaced) {
        // A second line for the same key would be ambiguous; ours is the one that counts.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
        --end;
        continue;
      }
      lines[i] = entry;
      replaced = true;
    }
    if (!replaced) {
      std::size_t at = end;
      while (at > section + 1 && trimmed(lines[at - 1]).empty()) --at;  // before the blank gap
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
  }

  std::string out;
  // Each line gets "\n" back, so the output always ends in a newline, even when the input did not.
  for (const auto& line : lines) out += line + "\n";
  return out;
}

Status register_scheme_handler(const SchemeRegistration& r) {
  const std::string desktop_file = r.identifier + ".desktop";
  auto entry = desktop_entry_text(r.display_name, r.executable, r.scheme);
  // The error is rewrapped because the entry is a Result<std::string> while this function returns
  // a Status.
  if (!entry) return std::unexpected(entry.error());
  if (auto written = write_file(r.applications_dir / desktop_file, *entry); !written) return written;

  auto mimeapps = read_file_if_present(r.mimeapps_list);
  if (!mimeapps) return std::unexpected(mimeapps.error());
  return write_file(r.mimeapps_list, with_default_scheme_handler(*mimeapps, r.scheme, desktop_file));
}

}  // namespace moxlin::shell::qt
