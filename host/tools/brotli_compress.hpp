#pragma once
// Brotli compression of one asset.
#include <cstdint>
#include <string_view>
#include <vector>

#include "moxlin/shell/result.hpp"

namespace moxlin::asset_gen {

// Quality 0 (fastest) to 11 (smallest).
shell::Result<std::vector<std::uint8_t>> brotli_compress(std::string_view data, int quality);

}  // namespace moxlin::asset_gen
