/*
 * Tests the test-only hooks, built only when MOXLIN_TEST_HOOKS is defined: the checksum, the
 * parsing of the test window list, the test commands answered from the main window, and the
 * windows a build opens from that list. Command tests go through the HostCommands fixture's invoke
 * and invoke_raw. The window tests set the variable before build() and clear it right after, so no
 * later test builds with it.
 */
#include "lib/test_hooks.hpp"

#ifdef MOXLIN_TEST_HOOKS
#include <gtest/gtest.h>

#include <string_view>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host {
namespace {

using shell::Json;
using test_support::BuiltHost;
using test_support::HostCommands;
using test_support::set_environment;

// Views the characters as bytes without copying, so the span is valid only while the text's
// storage lives; string literals always outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(TestHooks, ChecksumIsFnv1a32) {
  // An empty input leaves the checksum at its starting value, and test_raw_length reports that
  // same value for an empty body below.
  EXPECT_EQ(fnv1a32(bytes_of("")), 0x811c9dc5u);
  EXPECT_EQ(fnv1a32(bytes_of("a")), 0xe40c292cu);
  EXPECT_EQ(fnv1a32(bytes_of("foobar")), 0xbf9cf968u);
}

TEST(TestHooks, ParsesTestWindowList) {
  // Entries are split on ';' and empty entries are skipped. Each entry splits at its first '|'
  // only, so the second URL keeps its own "|c".
  auto windows = parse_test_windows("checkout-1|/checkout;;other|http://127.0.0.1:5180/page?a=b|c;");
  ASSERT_TRUE(windows) << windows.error();
  ASSERT_EQ(windows->size(), 2u);
  EXPECT_EQ((*windows)[0].label, "checkout-1");
  EXPECT_EQ((*windows)[0].url, "/checkout");
  EXPECT_EQ((*windows)[1].label, "other");
  EXPECT_EQ((*windows)[1].url, "http://127.0.0.1:5180/page?a=b|c");
  EXPECT_TRUE(parse_test_windows("")->empty());
}

TEST(TestHooks, RejectsMalformedTestWindowEntries) {
  // The cases are no '|', an empty label, an empty URL, and a bad entry after a good one; the last
  // fails the whole list rather than keeping the good entry.
  for (const char* text : {"nolabel", "|/x", "label|", "ok|/x;broken"}) {
    auto windows = parse_test_windows(text);
    ASSERT_FALSE(windows) << text;
    EXPECT_NE(windows.error().find("MOXLIN_TEST_WINDOWS"), std::string::npos);
  }
}

TEST_F(HostCommands, NoopAnswersItsArguments) {
  // Covers non-ASCII text, an array, and a nested object holding a null; all of it must come back
  // unchanged.
  Json args = {{"text", "h\u00e9llo"}, {"list", {1, 2, 3}}, {"nested", {{"flag", true}, {"none", nullptr}}}};
  auto reply = app->invoke("main", "test_noop", args);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, args);
}

TEST_F(HostCommands, TestBytesAnswersRawPatternBytesUpTo64MiB) {
  // Every byte of each answer must match test_byte_at at its index; sizes zero and one past the
  // limit are checked below.
  for (const std::uint32_t size : {1u, 250u, 251u, 1000u, 1u << 20}) {
    auto reply = app->invoke("main", "test_bytes", {{"size", size}});
    ASSERT_TRUE(reply.ok) << reply.error;
    ASSERT_TRUE(reply.bytes);
    ASSERT_EQ(reply.bytes->size(), size);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ((*reply.bytes)[i], test_byte_at(i)) << size << " at " << i;
  }
  EXPECT_NE(test_byte_at(0), test_byte_at(256)) << "the pattern must not repeat at byte boundaries";

  // Size zero still answers with bytes present, only empty, rather than with no bytes at all.
  auto empty = app->invoke("main", "test_bytes", {{"size", 0}});
  ASSERT_TRUE(empty.bytes);
  EXPECT_TRUE(empty.bytes->empty());
  // One past kMaxTestBytes is refused with an error text, not answered with fewer bytes.
  auto too_large = app->invoke("main", "test_bytes", {{"size", kMaxTestBytes + 1}});
  EXPECT_FALSE(too_large.ok);
  EXPECT_FALSE(too_large.error.empty());
}

TEST_F(HostCommands, RawLengthMeasuresTheBodyAndReadsItsHeader) {
  shell::Bytes body = {'f', 'o', 'o', 'b', 'a', 'r'};
  // The checksum of "foobar" equals the fnv1a32 value asserted in ChecksumIsFnv1a32, and the
  // x-test header value is echoed back.
  auto reply = app->invoke_raw("main", "test_raw_length", body, {{"x-test", "piece 1"}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, (Json{{"length", 6}, {"checksum", 0xbf9cf968u}, {"header", "piece 1"}}));

  EXPECT_EQ(app->invoke_raw("main", "test_raw_sink", body, {}).value, (Json{{"length", 6}}));

  // With no body and no x-test header, the length is 0 and the header field is null, not an empty
  // string.
  auto bare = app->invoke_raw("main", "test_raw_length", {}, {});
  ASSERT_TRUE(bare.ok) << bare.error;
  EXPECT_EQ(bare.value, (Json{{"length", 0}, {"checksum", 0x811c9dc5u}, {"header", nullptr}}));
}

TEST_F(BuiltHost, OpensTheWindowsNamedInTheEnvironment) {
  set_environment(kTestWindowsVariable, "checkout-7|/checkout/7;remote|http://127.0.0.1:5180/elsewhere");
  auto built = build();
  // Cleared before the assertion so that a failed build still leaves the environment clean for
  // later tests.
  set_environment(kTestWindowsVariable, nullptr);
  ASSERT_TRUE(built) << built.error();

  auto* checkout = app->fake_window("checkout-7");
  auto* remote = app->fake_window("remote");
  ASSERT_NE(checkout, nullptr);
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(checkout->options.url, "/checkout/7");
  EXPECT_EQ(remote->options.url, "http://127.0.0.1:5180/elsewhere");
  // The remote window's permission policy answers Default for a camera request from its own
  // origin.
  ASSERT_TRUE(remote->options.permission_policy);
  EXPECT_EQ(remote->options.permission_policy("http://127.0.0.1:5180", shell::PermissionKind::Camera),
            shell::PermissionAnswer::Default);
  ASSERT_TRUE(checkout->options.navigation_policy);
  // Even a test window may not navigate to a local file.
  EXPECT_FALSE(checkout->options.navigation_policy("file:///etc/passwd"));
  // A command sent from a test window gets no answer at all, not even an error.
  EXPECT_FALSE(app->invoke("checkout-7", "test_noop", Json::object()).answered);
}

TEST_F(BuiltHost, MalformedTestWindowListFailsTheBuild) {
  set_environment(kTestWindowsVariable, "no-url-here");
  auto built = build();
  set_environment(kTestWindowsVariable, nullptr);
  ASSERT_FALSE(built);
  // The build error quotes the entry that could not be read.
  EXPECT_NE(built.error().find("no-url-here"), std::string::npos) << built.error();
}

}  // namespace
}  // namespace moxlin::host
#endif
