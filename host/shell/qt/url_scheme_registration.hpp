#pragma once
// Makes this executable the desktop's handler of a URL scheme for the current user: a launcher
// entry that names the scheme, chosen as its default in mimeapps.list. Rewritten at every start so
// it always points at the executable that ran last.
#include <filesystem>
#include <string>
#include <string_view>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::qt {

// The launcher entry's text. Fails when the executable path cannot be written into an Exec line.
Result<std::string> desktop_entry_text(std::string_view name, std::string_view executable, std::string_view scheme);

// `mimeapps` with "x-scheme-handler/<scheme>=<desktop_file>" set under [Default Applications];
// every other line is kept as it was.
std::string with_default_scheme_handler(std::string_view mimeapps, std::string_view scheme,
                                        std::string_view desktop_file);

struct SchemeRegistration {
  std::string scheme;
  std::string identifier;    // the launcher entry is "<identifier>.desktop"
  std::string display_name;  // its Name
  std::string executable;    // absolute path
  std::filesystem::path applications_dir;
  std::filesystem::path mimeapps_list;  // $XDG_CONFIG_HOME/mimeapps.list
};

Status register_scheme_handler(const SchemeRegistration&);

}  // namespace moxlin::shell::qt
