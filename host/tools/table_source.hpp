#pragma once
// Writes the asset table as a C++ source file defining moxlin::shell::embedded_assets().
#include <cstdint>
#include <string>
#include <vector>

namespace moxlin::asset_gen {

struct EmbeddedFile {
  std::string key;                                // "/index.html"
  std::vector<std::uint8_t> compressed;           // Brotli
  std::vector<std::string> inline_script_hashes;  // "sha256-<base64>"
};

struct TableContents {
  std::vector<EmbeddedFile> files;  // in table order
  std::string fetch_shim_script;
  std::string document_start_script;
  std::vector<std::string> injected_script_hashes;
};

std::string render_table_source(const TableContents& table);

// `text` as a C++ string literal; anything but printable ASCII is written as an octal escape.
std::string cpp_string_literal(std::string_view text);

}  // namespace moxlin::asset_gen
