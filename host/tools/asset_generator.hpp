#pragma once
// Builds the asset table from the web build and the shell's scripts, and writes its C++ source.
#include <filesystem>

#include "moxlin/shell/result.hpp"
#include "table_source.hpp"

namespace moxlin::asset_gen {

struct GeneratorInput {
  std::filesystem::path web_dist;
  std::filesystem::path fetch_shim_script;
  std::filesystem::path document_start_script;
  // 9 compresses a large bundle more than ten times faster than 11, for a few percent in size.
  int brotli_quality = 9;
};

shell::Result<TableContents> build_table_contents(const GeneratorInput& input);

// Writes beside `path` first and renames, so a failed run never leaves half a source file.
shell::Status write_file_replacing(const std::filesystem::path& path, std::string_view contents);

}  // namespace moxlin::asset_gen
