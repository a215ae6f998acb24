#pragma once
// The Content-Range text of one upload call and the rules it must meet against the piece it goes
// with. Plain C++ on purpose: the fuzz target builds it with a compiler that lacks std::expected.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace moxlin::host::upload {

inline constexpr std::uint64_t kMaxUploadTotal = 524'288'000;  // 500 MiB, the largest file we send
inline constexpr std::size_t kMaxPieceBytes = 8'388'608;       // 8 MiB, the largest piece

// "bytes FIRST-LAST/TOTAL": the piece's first and last byte positions in a file of TOTAL bytes.
struct PieceRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint64_t total = 0;
};
// "bytes */TOTAL": asks how much of the file the storage already holds; sent with no bytes.
struct StatusQuery {
  std::uint64_t total = 0;
};
using UploadRange = std::variant<PieceRange, StatusQuery>;

// The grammar only: the literal "bytes " prefix, the first "/" after it, the first "-" before
// that; each number decimal digits with at most one leading "+", fitting 64 bits.
std::optional<UploadRange> parse_upload_range(std::string_view text);

// "bytes */..." whatever follows: the one form a call may send without bytes.
bool is_status_query_form(std::string_view text);

// Every rule: a well-formed range, 1 <= TOTAL <= kMaxUploadTotal, a piece of at most
// kMaxPieceBytes, an empty piece for a status query, and otherwise FIRST <= LAST < TOTAL with
// exactly LAST - FIRST + 1 bytes.
bool range_matches_piece(std::string_view text, std::size_t piece_length);

}  // namespace moxlin::host::upload
