#pragma once
// In-memory PNG encoding of 8-bit RGBA pixels with the encoder's default compression and filters.
#include <cstdint>
#include <span>
#include <vector>

#include "moxlin/shell/result.hpp"

namespace moxlin::host {

// `rgba` must hold at least width * height * 4 bytes; only those are read.
shell::Result<std::vector<std::uint8_t>> encode_rgba_png(std::uint32_t width, std::uint32_t height,
                                                          std::span<const std::uint8_t> rgba);

}  // namespace moxlin::host
