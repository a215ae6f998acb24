#pragma once
// Finds the files of the built web application that go into the asset table.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "moxlin/shell/result.hpp"

namespace moxlin::asset_gen {

inline constexpr std::string_view kMissingWebDistMessage =
    "web/dist-desktop is missing or empty: build the web application first (make web)";

struct WebFile {
  std::string key;               // "/index.html", "/assets/app-1a2b.js"
  std::filesystem::path source;  // where it is on disk
};

// Every regular file below `root`, keyed by its absolute path with "/" separators, sorted by key.
// Fails with kMissingWebDistMessage when `root` is not a directory or holds no file.
shell::Result<std::vector<WebFile>> collect_web_files(const std::filesystem::path& root);

shell::Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace moxlin::asset_gen
