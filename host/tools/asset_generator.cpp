/*
 * Builds the asset table in memory. Every file of the web build is read and Brotli-compressed, and
 * if its key ends in ".html" (any letter case) the file is also scanned for inline scripts, whose
 * hashes are kept. The two shell scripts are then read as they are and hashed, fetch shim first.
 * The first failure anywhere stops the build and returns its message. write_file_replacing then
 * puts the rendered source in place through a side file and a rename.
 */
#include "asset_generator.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "brotli_compress.hpp"
#include "inline_scripts.hpp"
#include "script_hash.hpp"
#include "web_dist.hpp"

namespace moxlin::asset_gen {
namespace fs = std::filesystem;
namespace {

// The suffix is compared without regard to case, so "/INDEX.HTML" matches; "/a.htm" and "/a.xhtml"
// do not, because their last five characters are not ".html".
bool is_html_document(std::string_view key) {
  constexpr std::string_view suffix = ".html";
  return key.size() >= suffix.size() &&
         std::ranges::equal(key.substr(key.size() - suffix.size()), suffix, {},
                            [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
}

// One hash per distinct script, in the order the scripts first appear.
std::vector<std::string> inline_script_hashes(std::string_view html) {
  // Duplicates are found by a linear search over the hashes kept so far, so a script repeated
  // twice in one page gives only one entry.
  std::vector<std::string> hashes;
  for (const auto& script : inline_script_texts(html)) {
    auto hash = script_hash_source(script);
    if (std::ranges::find(hashes, hash) == hashes.end()) hashes.push_back(std::move(hash));
  }
  return hashes;
}

// Hashes are taken from the uncompressed text. A read error is passed on with read_whole_file's
// own message, while a compression error is prefixed with the file's key.
shell::Result<EmbeddedFile> embed_file(const WebFile& file, int quality) {
  const auto contents = read_whole_file(file.source);
  if (!contents) return shell::fail(contents.error());
  auto compressed = brotli_compress(*contents, quality);
  if (!compressed) return shell::fail(file.key + ": " + compressed.error());
  EmbeddedFile embedded{file.key, std::move(*compressed), {}};
  if (is_html_document(file.key)) embedded.inline_script_hashes = inline_script_hashes(*contents);
  return embedded;
}

// read_whole_file's message is replaced by one that names the path, so a missing script is
// identified by its file.
shell::Result<std::string> read_shell_script(const fs::path& path) {
  auto script = read_whole_file(path);
  if (!script) return shell::fail("Cannot read the shell script " + path.string() + ".");
  return script;
}

}  // namespace

// Files are embedded in the order collect_web_files returns them. The shell scripts are read only
// after every web file has been compressed, so a missing script is reported after all that work.
shell::Result<TableContents> build_table_contents(const GeneratorInput& input) {
  const auto files = collect_web_files(input.web_dist);
  if (!files) return shell::fail(files.error());

  TableContents table;
  for (const auto& file : *files) {
    auto embedded = embed_file(file, input.brotli_quality);
    if (!embedded) return shell::fail(embedded.error());
    table.files.push_back(std::move(*embedded));
  }

  auto fetch_shim = read_shell_script(input.fetch_shim_script);
  if (!fetch_shim) return shell::fail(fetch_shim.error());
  auto document_start = read_shell_script(input.document_start_script);
  if (!document_start) return shell::fail(document_start.error());
  table.fetch_shim_script = std::move(*fetch_shim);
  table.document_start_script = std::move(*document_start);
  // The order is fixed: the fetch shim's hash comes first, then the document-start script's hash.
  table.injected_script_hashes = {script_hash_source(table.fetch_shim_script),
                                  script_hash_source(table.document_start_script)};
  return table;
}

// The side file is the full name plus ".partial", for example out.cpp.partial. The stream is
// closed at the end of the block, before the rename. flush also reports a stream that failed to
// open.
shell::Status write_file_replacing(const fs::path& path, std::string_view contents) {
  fs::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out.flush()) return shell::fail("Cannot write " + partial.string() + ".");
  }
  std::error_code ec;
  // fs::rename replaces any file already at path. If the rename fails, the ".partial" file stays
  // where it is.
  fs::rename(partial, path, ec);
  if (ec) return shell::fail("Cannot replace " + path.string() + ": " + ec.message() + ".");
  return {};
}

}  // namespace moxlin::asset_gen
