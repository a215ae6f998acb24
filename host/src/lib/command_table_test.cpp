/*
 * Checks the host command table's names, order and modes, and checks through the host dispatcher
 * that bad arguments and unknown names get the shell's standard error sentences before any command
 * body runs. The capture commands are shown to decode their arguments and then answer
 * kNotAvailableYet, while upload_chunk runs its real relay.
 */
#include "lib/command_table.hpp"

#include <gtest/gtest.h>

#include <set>

#include "lib/built_host_fixture.hpp"
#include "lib/not_available.hpp"

namespace moxlin::host {
namespace {

using shell::Json;
using test_support::HostCommands;

// Seven commands are async and only upload_chunk takes a raw body; ASSERT_GE lets test-hook
// entries follow the 21, and only builds without MOXLIN_TEST_HOOKS demand exactly 21.
TEST(CommandTable, HoldsTheTwentyOneCommandsInOrderWithTheirModes) {
  const std::vector<std::string> names = {
      "open_external",       "open_call_window",          "set_call_compact",     "open_privacy_settings",
      "store_notification",  "mac_notification_permission", "report_update_failure", "store_managed_updates",
      "screen_permission_status", "request_screen_permission", "clipboard_image", "capture_sources",
      "start_capture",       "acknowledge_capture",       "acknowledge_capture_audio", "stop_capture",
      "capture_feedback_screenshot", "upload_chunk",      "browser_sign_in",      "cancel_browser_sign_in",
      "open_checkout"};
  const std::set<std::string> async = {"mac_notification_permission", "capture_sources", "start_capture",
                                       "capture_feedback_screenshot", "upload_chunk",    "browser_sign_in",
                                       "open_checkout"};
  auto table = host_commands();
  ASSERT_GE(table.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(table[i].name, names[i]) << "position " << i;
    EXPECT_EQ(table[i].mode == shell::Mode::Async, async.contains(names[i])) << names[i];
    EXPECT_EQ(table[i].raw_body, names[i] == "upload_chunk") << names[i];
    EXPECT_TRUE(table[i].body) << names[i];
  }
#ifndef MOXLIN_TEST_HOOKS
  EXPECT_EQ(table.size(), names.size()) << "only test builds carry extra commands";
#endif
}

// One argument rejection: the command, its arguments, the key the error must name, and whether the
// shell should call it missing or malformed.
struct RejectedCall {
  const char* command;
  Json args;
  const char* key;
  bool missing;  // otherwise malformed
};

TEST_F(HostCommands, DispatcherRejectsBadArgumentsBeforeAnyBodyRuns) {
  const Json frames = {{"__channel", 1}};
  const Json audio = {{"__channel", 2}};
  // A null value counts as missing; a wrong JSON type is malformed, including the string "true"
  // for a flag and 1 for the optional compact flag. sourceId -1 and 4294967296 (2^32) fall outside
  // the unsigned 32-bit range, and frames must be a channel object, not a number.
  const RejectedCall cases[] = {
      {"open_external", Json::object(), "url", true},
      {"open_external", {{"url", nullptr}}, "url", true},
      {"open_external", {{"url", 5}}, "url", false},
      {"set_call_compact", Json::object(), "compact", true},
      {"set_call_compact", {{"compact", "true"}}, "compact", false},
      {"open_call_window", {{"project", "p"}, {"meeting", "m"}, {"account", "a"}, {"mic", true}}, "cam", true},
      {"open_call_window",
       {{"project", "p"}, {"meeting", "m"}, {"account", "a"}, {"mic", true}, {"cam", false}, {"compact", 1}},
       "compact", false},
      {"start_capture", {{"kind", "screen"}, {"sourceId", -1}, {"frames", frames}, {"audio", audio}, {"shareAudio", false}},
       "sourceId", false},
      {"start_capture",
       {{"kind", "screen"}, {"sourceId", 4294967296LL}, {"frames", frames}, {"audio", audio}, {"shareAudio", false}},
       "sourceId", false},
      {"start_capture", {{"kind", "screen"}, {"sourceId", 3}, {"frames", 1}, {"audio", audio}, {"shareAudio", false}},
       "frames", false},
      {"report_update_failure", {{"phase", "install"}}, "detail", true},
      {"mac_notification_permission", Json::object(), "request", true},
      {"store_notification", {{"title", "t"}, {"body", "b"}, {"path", 3}}, "path", false},
      {"open_privacy_settings", {{"kind", true}}, "kind", false},
      {"browser_sign_in", {{"provider", 1}}, "provider", false},
      {"open_checkout", {{"id", "1"}, {"project", "p"}, {"kind", "plan"}}, "url", true},
  };
  for (const auto& c : cases) {
    auto reply = app->invoke("main", c.command, c.args);
    ASSERT_TRUE(reply.answered) << c.command << " " << c.args;
    EXPECT_FALSE(reply.ok) << c.command << " " << c.args;
    auto expected = c.missing ? shell::core::missing_argument_error(c.command, c.key)
                              : shell::core::malformed_argument_error(c.command, c.key);
    EXPECT_EQ(reply.error, expected) << c.args;
  }
  // open_external is the case that reaches the opener, so an empty list shows its body never ran.
  EXPECT_TRUE(app->opener_fake.opened.empty()) << "a body ran despite a rejected argument";
}

TEST_F(HostCommands, UnknownNamesAreRejectedByTheShell) {
  // Names match exactly: a different case, an extra letter, an unregistered name and the empty
  // string are all unknown.
  for (const char* name : {"Open_External", "open_externals", "show_main_window", ""}) {
    auto reply = app->invoke("main", name, {{"url", "https://example.com/"}});
    ASSERT_TRUE(reply.answered) << name;
    EXPECT_EQ(reply.error, shell::core::unknown_command_error(name));
  }
  EXPECT_TRUE(app->opener_fake.opened.empty());
}

TEST_F(HostCommands, CommandsOfLaterWorkDecodeTheirArgumentsAndSaySoPlainly) {
  const std::pair<const char*, Json> calls[] = {
      {"capture_sources", Json::object()},
      {"start_capture",
       {{"kind", "screen"}, {"sourceId", 4294967295LL}, {"frames", {{"__channel", 1}}}, {"audio", {{"__channel", 2}}},
        {"shareAudio", true}}},
      {"acknowledge_capture", {{"id", "c1"}}},
      {"acknowledge_capture_audio", {{"id", "c1"}}},
      {"stop_capture", {{"id", "c1"}}},
  };
  for (const auto& [command, args] : calls) {
    // A caller label with the call window prefix, which the bridge accepts.
    auto reply = app->invoke("call-a-b", command, args);
    ASSERT_TRUE(reply.answered) << command;
    EXPECT_EQ(reply.error, kNotAvailableYet) << command;
  }
  // upload_chunk is built: the table's entry is the real relay, which refuses this address.
  auto upload = app->invoke_raw("main", "upload_chunk", shell::Bytes(64, 1),
                                {{"x-moxlin-upload-url", "https://storage.example.com/u/1"},
                                 {"x-moxlin-upload-range", "bytes 0-63/64"}});
  EXPECT_EQ(upload.error, "Only a Google Storage resumable upload is allowed");
}

}  // namespace
}  // namespace moxlin::host
