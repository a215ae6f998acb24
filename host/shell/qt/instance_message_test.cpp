/*
 * Checks the framing of forwarded starts. A start survives encoding and decoding unchanged, and
 * every strict prefix of a message reads as NeedMore. Malformed JSON, wrong field types, trailing
 * bytes and an oversized length prefix all read as Invalid.
 */
#include "instance_message.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace moxlin::shell::qt {
namespace {

// Frames arbitrary text the same way the encoder does, so the refusal cases can carry JSON the
// encoder would never produce.
std::vector<std::uint8_t> framed(const std::string& json) {
  const auto n = static_cast<std::uint32_t>(json.size());
  std::vector<std::uint8_t> out(4 + json.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(json.begin(), json.end(), out.begin() + 4);
  return out;
}

TEST(InstanceMessage, RoundTripsAStartByteForByte) {
  // A non-ASCII directory, an empty argument and a flag check that every kind of text passes
  // through the JSON unchanged.
  const ForwardedStart start{.cwd = "/home/ana/Dokumente für mich",
                             .args = {"/opt/moxlin/moxlin-desktop", "moxlin://open/p/1a2b3c4d/chat", "", "--flag"}};
  const auto decoded = decode_forwarded_start(encode_forwarded_start(start));
  ASSERT_EQ(decoded.state, DecodeState::Complete);
  EXPECT_EQ(*decoded.start, start);
}

TEST(InstanceMessage, WaitsForTheWholeMessage) {
  const auto bytes = encode_forwarded_start({.cwd = "/", .args = {"a"}});
  // Prefix lengths 0 to size-1 cover a cut inside the four length bytes as well as a cut inside
  // the body.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(decode_forwarded_start(std::span(bytes.data(), n)).state, DecodeState::NeedMore) << n;
  }
}

TEST(InstanceMessage, RefusesWhatIsNotAStart) {
  // The appended byte goes past the announced length, which the decoder refuses even though the
  // JSON itself is well formed.
  auto trailing = framed(R"({"cwd":"/","args":[]})");
  trailing.push_back('x');
  const std::vector<std::vector<std::uint8_t>> cases{
      framed("not json"),
      framed(R"([1,2])"),
      framed(R"({"args":["a"]})"),
      framed(R"({"cwd":"/","args":"a"})"),
      framed(R"({"cwd":"/","args":["a",1]})"),
      framed(R"({"cwd":7,"args":[]})"),
      trailing,
      {0xff, 0xff, 0xff, 0x7f},  // claims far more than any start
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(decode_forwarded_start(cases[i]).state, DecodeState::Invalid) << "case " << i;
  }
}

}  // namespace
}  // namespace moxlin::shell::qt
