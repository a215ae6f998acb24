// The range rules as a table of (range text, piece length, accepted).
#include "upload/upload_range.hpp"

#include <gtest/gtest.h>

#include <string>

namespace moxlin::host::upload {
namespace {

struct Case {
  std::string range;
  std::size_t length;
  bool accepted;
};

TEST(UploadRange, AcceptsOnlyRangesThatMatchThePieceWithinTheLimits) {
  const Case cases[] = {
      // the largest piece, and one byte short of what the range names
      {"bytes 0-8388607/20000000", 8'388'608, true},
      {"bytes 0-8388607/20000000", 8'388'607, false},
      // a piece over the limit fails whatever the range says
      {"bytes 0-8388608/20000000", 8'388'609, false},
      // status query: no bytes only
      {"bytes */1000", 0, true},
      {"bytes */1000", 1, false},
      {"bytes */0", 0, false},
      // first and last inside the file, last below total
      {"bytes 0-0/1", 1, true},
      {"bytes 5-4/10", 0, false},
      {"bytes 5-4/10", 1, false},
      {"bytes 0-9/10", 10, true},
      {"bytes 0-10/10", 11, false},
      {"bytes 3-3/10", 0, false},
      // total from 1 to 500 MiB
      {"bytes 0-0/0", 1, false},
      {"bytes 524287999-524287999/524288000", 1, true},
      {"bytes 524288000-524288000/524288001", 1, false},
      {"bytes */524288000", 0, true},
      {"bytes */524288001", 0, false},
      // one optional plus per number, decimal digits, 64 bits
      {"bytes +0-+4/+5", 5, true},
      {"bytes -0-4/5", 5, false},
      {"bytes ++0-4/5", 5, false},
      {"bytes 0-4/+", 5, false},
      {"bytes 0-4/18446744073709551615", 5, false},  // fits 64 bits, but over the limit
      {"bytes 0-18446744073709551616/20", 5, false},
      {"bytes 0x0-4/5", 5, false},
      {"bytes 0- 4/5", 5, false},
      // the prefix and separators exactly
      {"bytes=0-4/5", 5, false},
      {"Bytes 0-4/5", 5, false},
      {"bytes  0-4/5", 5, false},
      {"bytes 0-4", 5, false},
      {"bytes 04/5", 5, false},
      {"bytes 0-4/5/6", 5, false},
      {"bytes 0-4-5/6", 5, false},
      {"bytes */5 ", 0, false},
      {"", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(range_matches_piece(c.range, c.length), c.accepted) << '"' << c.range << "\" with " << c.length << " bytes";
  }
}

TEST(UploadRange, ReadsTheNumbersAndTheForm) {
  const auto piece = parse_upload_range("bytes +7-18446744073709551615/9");
  ASSERT_TRUE(piece && std::holds_alternative<PieceRange>(*piece));
  EXPECT_EQ(std::get<PieceRange>(*piece).first, 7u);
  EXPECT_EQ(std::get<PieceRange>(*piece).last, 18446744073709551615u);
  EXPECT_EQ(std::get<PieceRange>(*piece).total, 9u);

  const auto query = parse_upload_range("bytes */42");
  ASSERT_TRUE(query && std::holds_alternative<StatusQuery>(*query));
  EXPECT_EQ(std::get<StatusQuery>(*query).total, 42u);

  EXPECT_TRUE(is_status_query_form("bytes */0"));
  EXPECT_FALSE(is_status_query_form("bytes 0-0/1"));
  EXPECT_FALSE(is_status_query_form("bytes *"));
}

}  // namespace
}  // namespace moxlin::host::upload
