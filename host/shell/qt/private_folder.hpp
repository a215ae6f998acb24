#pragma once
// A folder of this user's own for files no other user may read or replace: the single-instance
// lock and socket, and the page that hands a sign-in address to the browser.
#include <filesystem>
#include <optional>
#include <string>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::qt {

// "<runtime dir>/<identifier>" when the user has a runtime directory; otherwise
// "<temp dir>/<identifier>-<uid>", whose name anyone can foresee, so it is used only when it is a
// real folder (not a link) owned by this user; its mode is set to 0700 either way.
Result<std::filesystem::path> private_folder(const std::string& identifier,
                                             const std::optional<std::filesystem::path>& runtime_dir,
                                             const std::filesystem::path& temp_dir);

}  // namespace moxlin::shell::qt
