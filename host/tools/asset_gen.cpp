// moxlin-asset-gen: turns the built web application and the shell's injected scripts into the
// C++ source of the embedded asset table (moxlin::shell::embedded_assets()).
#include <sodium.h>

#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "asset_generator.hpp"

namespace {

// This is printed to standard error whenever the arguments do not parse. The quality option is
// recognised only in front of the four paths.
constexpr std::string_view kUsage =
    "usage: moxlin-asset-gen [--quality 0-11] <web build directory> <fetch-shim.js> <document-start.js> "
    "<output .cpp>";

struct Arguments {
  moxlin::asset_gen::GeneratorInput input;
  std::filesystem::path output;
};

// "--quality" counts only as the first argument. Its value must be an integer that uses the whole
// text, so "9" passes but "9x" fails the end check. The range is checked later, in
// brotli_compress. After the option is removed, exactly four paths must remain.
std::optional<Arguments> parse_arguments(std::vector<std::string_view> args) {
  Arguments parsed;
  if (args.size() >= 2 && args[0] == "--quality") {
    const auto text = args[1];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed.input.brotli_quality);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 4) return std::nullopt;
  parsed.input.web_dist = args[0];
  parsed.input.fetch_shim_script = args[1];
  parsed.input.document_start_script = args[2];
  parsed.output = args[3];
  return parsed;
}

}  // namespace

// The exit code is 2 for bad arguments, 1 for a failure to initialise, build or write, and 0 on
// success. libsodium is initialised before any table work begins.
int main(int argc, char** argv) {
  const auto arguments = parse_arguments(std::vector<std::string_view>(argv + 1, argv + argc));
  if (!arguments) {
    std::cerr << kUsage << "\n";
    return 2;
  }
  if (sodium_init() < 0) {
    std::cerr << "moxlin-asset-gen: libsodium could not be initialised.\n";
    return 1;
  }
  const auto table = moxlin::asset_gen::build_table_contents(arguments->input);
  if (!table) {
    std::cerr << table.error() << "\n";
    return 1;
  }
  // The source is rendered and written only once the whole table has been built, so a failed build
  // never touches the output path.
  const auto written =
      moxlin::asset_gen::write_file_replacing(arguments->output, moxlin::asset_gen::render_table_source(*table));
  if (!written) {
    std::cerr << written.error() << "\n";
    return 1;
  }
  return 0;
}
