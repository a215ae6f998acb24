// The generator: inline-script discovery, the missing-build refusal, and the table it generated
// at build time from testdata/ (linked into this test), checked against the fixture files.
#include <brotli/decode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "asset_generator.hpp"
#include "inline_scripts.hpp"
#include "moxlin/shell/assets.hpp"
#include "web_dist.hpp"

namespace moxlin::asset_gen {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const fs::path kFixture = MOXLIN_ASSET_FIXTURE_DIR;

// A read failure is recorded as a non-fatal expectation and gives an empty string, so the test
// that compares still runs and reports which path failed.
std::string slurp(const fs::path& path) {
  auto text = read_whole_file(path);
  EXPECT_TRUE(text) << path;
  return text.value_or("");
}

// The output buffer is fixed at 1 << 16 = 65536 bytes. The decoder sets size to the bytes it
// wrote, and a fixture that decompresses to more than this fails the success check.
std::string decompress(std::span<const std::uint8_t> compressed) {
  std::string out(1 << 16, '\0');
  std::size_t size = out.size();
  const auto result = BrotliDecoderDecompress(compressed.size(), compressed.data(), &size,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(size);
  return out;
}

// This is a linear scan that returns null when no entry has the key. Callers assert against null
// before they dereference the result.
const shell::AssetEntry* find_entry(std::string_view key) {
  for (const auto& entry : shell::embedded_assets().entries)
    if (entry.path == key) return &entry;
  return nullptr;
}

// The table's string views are copied into strings, so ElementsAre can compare them with string
// literals and print readable mismatches.
std::vector<std::string> hashes_of(std::span<const std::string_view> hashes) {
  return {hashes.begin(), hashes.end()};
}

// The cases check the following: a src attribute excludes a script but data-src does not; tags
// match in any case; a quoted '>' stays inside the attribute; CRLF and a lone CR both become LF;
// "</scripts" does not close a script; comments hide scripts; an empty script gives one empty
// text; and an unterminated script takes the rest of the input.
TEST(InlineScripts, FindsOnlyScriptsWithoutSrcWithTheirExactText) {
  struct Case {
    std::string_view html;
    std::vector<std::string> scripts;
  };
  const std::vector<Case> cases = {
      {"<script>alert(1)</script>", {"alert(1)"}},
      {"<script src='/a.js'></script><script>b()</script>", {"b()"}},
      {"<script data-src=\"x\">c()</script>", {"c()"}},
      {"<SCRIPT TYPE=module>d()</Script>", {"d()"}},
      {"<script title='a>b'>e()</script>", {"e()"}},
      {"<script>\n  f()\n</script >", {"\n  f()\n"}},
      {"<script>a\r\nb\rc</script>", {"a\nb\nc"}},
      {"<script>if (a</scripts) {}</script>", {"if (a</scripts) {}"}},
      {"<!-- <script>hidden()</script> --><script>shown()</script>", {"shown()"}},
      {"<scripts>no()</scripts><p>text</p>", {}},
      {"<script></script>", {""}},
      {"<script>unterminated()", {"unterminated()"}},
  };
  for (const auto& c : cases) EXPECT_EQ(inline_script_texts(c.html), c.scripts) << c.html;
}

// The process id keeps the directory name apart from other test runs. Both a directory that holds
// only an empty "assets" folder and a path that does not exist must give the same message.
TEST(WebDist, MissingOrEmptyBuildIsRefusedWithTheBuildHint) {
  const fs::path empty = fs::temp_directory_path() / ("moxlin-asset-gen-empty-" + std::to_string(::getpid()));
  fs::create_directories(empty / "assets");  // a folder without files is still empty
  for (const auto& dir : {empty, empty / "absent"}) {
    const auto files = collect_web_files(dir);
    ASSERT_FALSE(files) << dir;
    EXPECT_EQ(files.error(), kMissingWebDistMessage);
  }
  fs::remove_all(empty);
}

// The built tool runs through the shell with stderr merged into stdout by 2>&1, and the paths are
// single-quoted. The test needs a nonzero exit status and the missing-build message in the output.
TEST(WebDist, ToolExitsWithTheMessageWhenTheBuildIsMissing) {
  const std::string command = std::string("'") + MOXLIN_ASSET_GEN_PATH + "' /nonexistent/web/dist-desktop '" +
                              (kFixture / "fetch-shim.js").string() + "' '" +
                              (kFixture / "document-start.js").string() + "' /nonexistent/out.cpp 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  EXPECT_NE(status, 0);
  EXPECT_THAT(output, HasSubstr(std::string(kMissingWebDistMessage)));
}

// The web fixture and the fetch shim are present and only the document-start script is missing, so
// the error must name that file. Quality 1 keeps the compression step quick.
TEST(WebDist, MissingShellScriptIsNamed) {
  const auto table = build_table_contents(
      {kFixture / "web", kFixture / "fetch-shim.js", kFixture / "no-such-script.js", 1});
  ASSERT_FALSE(table);
  EXPECT_THAT(table.error(), HasSubstr("Cannot read the shell script"));
  EXPECT_THAT(table.error(), HasSubstr("no-such-script.js"));
}

// Keys start with a slash and are in byte order: "/images" comes before "/index.html" because 'm'
// < 'n'.
TEST(GeneratedTable, HoldsEveryFileSortedByAbsoluteKey) {
  std::vector<std::string> keys;
  for (const auto& entry : shell::embedded_assets().entries) keys.emplace_back(entry.path);
  EXPECT_THAT(keys, ElementsAre("/assets/app-1a2b.js", "/docs/about.html", "/images/dot.png", "/index.html"));
}

// Each key without its leading slash is the file's path under the fixture's web directory.
TEST(GeneratedTable, EntriesDecompressToTheFilesBytes) {
  for (const auto& entry : shell::embedded_assets().entries) {
    const auto on_disk = slurp(kFixture / "web" / fs::path(std::string(entry.path.substr(1))));
    EXPECT_EQ(decompress(entry.compressed), on_disk) << entry.path;
  }
}

// about.html holds three scripts but expects two hashes, because repeated text is hashed once and
// order follows first appearance.
TEST(GeneratedTable, HtmlDocumentsCarryTheHashesOfTheirInlineScripts) {
  // Expected values from `printf %s '<script text>' | openssl dgst -sha256 -binary | base64`.
  const auto* index = find_entry("/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_THAT(hashes_of(index->inline_script_hashes),
              ElementsAre("sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI="));  // alert(1)

  const auto* about = find_entry("/docs/about.html");
  ASSERT_NE(about, nullptr);
  EXPECT_THAT(hashes_of(about->inline_script_hashes),
              ElementsAre("sha256-U1BU0BfAhaBREBgsEDDctSYokOF3U7hQUIj6mrtukfw=",    // window.x = 1; (twice)
                          "sha256-JVLExku7FDJjnrZ6lPN++lrc5T5xku+vxO0ZJSVvr1U="));  // console.log("about")

  // Non-HTML files are never scanned, so a JavaScript bundle gets no inline-script hashes.
  EXPECT_THAT(find_entry("/assets/app-1a2b.js")->inline_script_hashes, IsEmpty());
}

// The order of the injected-script hashes follows build_table_contents: fetch shim, then
// document-start.
TEST(GeneratedTable, CarriesTheShellScriptsVerbatimWithTheirHashes) {
  const auto& table = shell::embedded_assets();
  EXPECT_EQ(table.fetch_shim_script, slurp(kFixture / "fetch-shim.js"));
  EXPECT_EQ(table.document_start_script, slurp(kFixture / "document-start.js"));
  // `openssl dgst -sha256 -binary <file> | base64` of the two fixture scripts.
  EXPECT_THAT(hashes_of(table.injected_script_hashes),
              ElementsAre("sha256-sZwI6hgDVwbbpw3TcdJdU5FkmLqG71LHhdO9BQkjlYw=",
                          "sha256-Z4Tb1VJA3uG24GPJF9wom7OaKagQJKNEVYBsWlxUvec="));
}

}  // namespace
}  // namespace moxlin::asset_gen
