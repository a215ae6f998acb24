#include "core/url_encoding.hpp"

#include <gtest/gtest.h>

namespace moxlin::shell::core {
namespace {

struct DecodeCase {
  const char* text;
  const char* as_path;
  const char* as_form;
};

TEST(PercentDecoding, DecodesEscapesAndLeavesBrokenOnesAsTheyAre) {
  const DecodeCase cases[] = {
      {"a%20b", "a b", "a b"},
      {"a+b", "a+b", "a b"},
      {"%2B", "+", "+"},
      {"%7e%7E", "~~", "~~"},
      {"100%", "100%", "100%"},
      {"%4", "%4", "%4"},
      {"%zz1", "%zz1", "%zz1"},
      {"%41%", "A%", "A%"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode(c.text), c.as_path) << c.text;
    EXPECT_EQ(form_decode(c.text), c.as_form) << c.text;
  }
}

TEST(FormEncoding, WritesAndReadsTheBrowsersFormat) {
  EXPECT_EQ(form_encode("http://127.0.0.1:5/callback"), "http%3A%2F%2F127.0.0.1%3A5%2Fcallback");
  EXPECT_EQ(form_encode("a b*-._~+&=\xC3\xA9"), "a+b*-._%7E%2B%26%3D%C3%A9");
  const QueryPairs expected{{"a", "1 2"}, {"b", ""}, {"c", "%zz"}, {"d", "="}, {"\xC3\xA9", "%"}, {"", "x"}};
  EXPECT_EQ(split_query("a=1+2&&b&c=%zz&d=%3D&%C3%A9=%&=x&"), expected);
}

TEST(QueryPieces, KeepsEachPieceAsWrittenAndDropsEmptyOnes) {
  EXPECT_EQ(query_pieces("&a=%41+b&&c&"), (std::vector<std::string_view>{"a=%41+b", "c"}));
  EXPECT_TRUE(query_pieces("").empty());
}

}  // namespace
}  // namespace moxlin::shell::core
