// libFuzzer target: the upload range rules. The first two input bytes choose a piece length
// around the interesting sizes; the rest is the range text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "upload/upload_range.hpp"

using namespace moxlin::host::upload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t choice = data[0] | (data[1] << 8);
  // Small pieces, and pieces on both sides of the 8 MiB limit.
  const std::size_t length = choice < 0x8000 ? choice : kMaxPieceBytes - 0x4000 + (choice - 0x8000);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const auto range = parse_upload_range(text);
  const bool accepted = range_matches_piece(text, length);
  if (range && is_status_query_form(text) != std::holds_alternative<StatusQuery>(*range)) __builtin_trap();
  if (!accepted) return 0;
  // Whatever was accepted must describe exactly this piece inside the limits.
  if (!range || length > kMaxPieceBytes) __builtin_trap();
  if (const auto* query = std::get_if<StatusQuery>(&*range)) {
    if (length != 0 || query->total < 1 || query->total > kMaxUploadTotal) __builtin_trap();
  } else {
    const auto& piece = std::get<PieceRange>(*range);
    if (piece.total > kMaxUploadTotal || piece.last >= piece.total || piece.first > piece.last) __builtin_trap();
    if (piece.last - piece.first + 1 != length) __builtin_trap();
  }
  return 0;
}
