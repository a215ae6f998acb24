/*
 * Lists the regular files below the web build directory as table keys paired with their disk
 * paths, sorted by key, and reads a file's bytes unchanged in binary mode.
 */
#include "web_dist.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace moxlin::asset_gen {

namespace fs = std::filesystem;

shell::Result<std::vector<WebFile>> collect_web_files(const fs::path& root) {
  std::error_code ec;
  // An error from is_directory counts as a missing directory and gives the same build hint.
  if (!fs::is_directory(root, ec)) return shell::fail(std::string(kMissingWebDistMessage));

  std::vector<WebFile> files;
  fs::recursive_directory_iterator it(root, ec), end;
  // A construction or increment error ends the loop and is reported below, so no partial listing
  // is returned.
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // root/assets/app.js becomes key "/assets/app.js", with "/" separators on every platform.
    const auto relative = it->path().lexically_relative(root).generic_u8string();
    files.push_back({"/" + std::string(relative.begin(), relative.end()), it->path()});
  }
  if (ec) return shell::fail("Cannot list " + root.string() + ": " + ec.message() + ".");
  if (files.empty()) return shell::fail(std::string(kMissingWebDistMessage));

  std::ranges::sort(files, {}, &WebFile::key);
  return files;
}

shell::Result<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return shell::fail("Cannot read " + path.string() + ".");
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A stream read to its end is not an error, so only bad() is checked.
  if (in.bad()) return shell::fail("Cannot read " + path.string() + ".");
  return text;
}

}  // namespace moxlin::asset_gen
