#include "lib/percent_decoding.hpp"

#include <gtest/gtest.h>

namespace moxlin::host {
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

}  // namespace
}  // namespace moxlin::host
