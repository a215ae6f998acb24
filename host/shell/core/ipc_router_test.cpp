#include "core/ipc_router.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/page_channel.hpp"
#include "core/wire_format.hpp"
#include "testing/fake_app.hpp"

namespace moxlin::shell::core {
namespace {

using testing::FakeApp;
using testing::FakeConnection;
using testing::PageInbox;
using testing::PageReply;
using testing::Wakeup;

constexpr const char* kAssetOrigin = "app://localhost";

// A router over a small table of test commands, with the fake application as its host and pages
// whose received frames land in one inbox.
class RouterTest : public ::testing::Test {
 protected:
  CommandTable host_table() {
    return {
        {.name = "echo",
         .args = {{"name", ArgType::Text}, {"loud", ArgType::Flag, true}, {"count", ArgType::U32, true}},
         .body = [this](CommandContext& ctx) -> CommandResult {
           ++body_runs;
           return Reply{ctx.call.args};
         }},
        {.name = "source",
         .args = {{"sourceId", ArgType::U32}},
         .body = [this](CommandContext& ctx) -> CommandResult {
           ++body_runs;
           return Reply{ctx.call.args["sourceId"]};
         }},
        {.name = "background",
         .mode = Mode::Async,
         .body = [](CommandContext& ctx) -> CommandResult {
           return Reply{Json{{"on_event_loop", ctx.app.runtime().on_event_loop()}}};
         }},
        {.name = "explodes", .body = [](CommandContext&) -> CommandResult { throw std::runtime_error("boom"); }},
        {.name = "upload",
         .raw_body = true,
         .body = [this](CommandContext& ctx) -> CommandResult {
           ++body_runs;
           return Reply{Json{{"size", ctx.call.body->size()}, {"url", ctx.call.headers.at("x-moxlin-upload-url")}}};
         }},
        {.name = "picture", .body = [](CommandContext&) -> CommandResult { return Reply{Bytes{0x89, 'P', 'N', 'G'}}; }},
        {.name = "stream",
         .args = {{"frames", ArgType::Channel}},
         .body = [this](CommandContext& ctx) -> CommandResult {
           auto& channel = *ctx.channels.at("frames");
           channel.send(Json("first"));
           channel.send(Bytes{9, 8});
           channel.close();
           sent_after_close = channel.send(Json("late"));
           return null_reply();
         }},
        {.name = "shared", .body = [](CommandContext&) -> CommandResult { return Reply{Json("host")}; }},
    };
  }

  CommandTable shell_table() {
    return {{.name = "shared", .body = [](CommandContext&) -> CommandResult { return Reply{Json("shell")}; }},
            {.name = "plugin:test|ping", .body = [](CommandContext&) -> CommandResult { return Reply{Json("pong")}; }}};
  }

  RouterConfig config() {
    return {.origin = app.asset_origin(),
            .may_use_bridge = app.context().may_use_bridge,
            .host_commands = host_table(),
            .shell_commands = shell_table()};
  }

  std::shared_ptr<FakeConnection> page(const std::string& label = "main", const std::string& origin = kAssetOrigin) {
    return std::make_shared<FakeConnection>(label, origin, inbox);
  }

  std::int64_t send(const std::string& command, Json args, const std::shared_ptr<FakeConnection>& from) {
    const std::int64_t id = next_id++;
    router.on_text(from, wire::dump(Json{{"id", id}, {"cmd", command}, {"args", std::move(args)}}));
    return id;
  }

  // Waits for a reply that may come from a worker thread.
  PageReply reply(std::int64_t id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto seen = arrivals.generation();
      if (auto answer = inbox->reply(id)) return *answer;
      arrivals.wait_past(seen, std::chrono::milliseconds(50));
    }
    return {};
  }

  PageReply call(const std::string& command, Json args = Json::object()) { return reply(send(command, args, page())); }

  Bytes binary_call(const std::string& command, const Json& headers, const Bytes& body, std::int64_t id = 1) {
    return wire::binary_frame(Json{{"id", id}, {"cmd", command}, {"headers", headers}}, body);
  }

  FakeApp app;
  Wakeup arrivals;
  std::shared_ptr<PageInbox> inbox = std::make_shared<PageInbox>(arrivals);
  std::atomic<int> body_runs{0};
  std::atomic<bool> sent_after_close{true};
  std::int64_t next_id = 1;
  IpcRouter router{app, config()};
};

TEST_F(RouterTest, PagesOutsideTheBridgeGetNoAnswerAndRunNothing) {
  struct Case {
    std::string label, origin;
  };
  for (const Case& c : {Case{"main", "https://evil.example"}, Case{"main", "app://localhost.evil"}, Case{"main", "null"},
                        Case{"settings", kAssetOrigin}, Case{"checkout-42", kAssetOrigin},
                        Case{"checkout-42", "http://app.localhost"}, Case{"main", "http://app.localhost"},
                        Case{"call-acct-meet", "http://app.localhost"}}) {
    send("echo", {{"name", "x"}}, page(c.label, c.origin));
    send("stream", {{"frames", {{"__channel", 1}}}}, page(c.label, c.origin));
    router.on_binary(page(c.label, c.origin), binary_call("upload", {{"x-moxlin-upload-url", "u"}}, {1}));
    EXPECT_TRUE(inbox->frames().empty()) << c.label << " " << c.origin;
  }
  EXPECT_EQ(body_runs, 0);
}

TEST_F(RouterTest, BridgeWindowsAreAnsweredUnderTheAssetOrigin) {
  const auto custom = reply(send("echo", {{"name", "a"}}, page("main", kAssetOrigin)));
  EXPECT_TRUE(custom.ok) << custom.error;
}

TEST_F(RouterTest, UnknownCommandIsRejectedWithTheShellsSentence) {
  const auto answer = call("open_everything");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Command open_everything was not found.");
}

TEST_F(RouterTest, HostTableIsSearchedBeforeTheShellTable) {
  EXPECT_EQ(call("shared").value, "host");
  EXPECT_EQ(call("plugin:test|ping").value, "pong");
}

TEST_F(RouterTest, BadArgumentsAreRejectedInTableOrderBeforeTheBodyRuns) {
  struct Case {
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {Json::object(), "Command echo is missing the argument name."},
      {{{"name", nullptr}}, "Command echo is missing the argument name."},
      {{{"name", 5}}, "Command echo received a malformed argument name."},
      {{{"loud", "yes"}}, "Command echo is missing the argument name."},  // name comes first
      {{{"name", "x"}, {"loud", "yes"}}, "Command echo received a malformed argument loud."},
      {{{"name", "x"}, {"count", -1}}, "Command echo received a malformed argument count."},
  };
  for (const auto& c : cases) {
    const auto answer = call("echo", c.args);
    EXPECT_FALSE(answer.ok) << c.args;
    EXPECT_EQ(answer.error, c.error) << c.args;
  }
  EXPECT_EQ(body_runs, 0);
  EXPECT_EQ(missing_argument_error("echo", "name"), "Command echo is missing the argument name.");
}

TEST_F(RouterTest, OptionalNullAndUnreadKeysAreAccepted) {
  const Json args{{"name", "x"}, {"loud", nullptr}, {"count", nullptr}, {"unread", {1, 2}}};
  const auto answer = call("echo", args);
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, args);  // the body sees the arguments as sent
}

TEST_F(RouterTest, U32ArgumentsAcceptOnlyUnsignedThirtyTwoBitIntegers) {
  for (const Json& good : {Json(0), Json(4294967295ULL)}) {
    const auto answer = call("source", {{"sourceId", good}});
    EXPECT_TRUE(answer.ok) << good;
    EXPECT_EQ(answer.value, good);
  }
  for (const Json& bad : {Json(4294967296ULL), Json(-1), Json(1.5), Json("7"), Json(true)}) {
    EXPECT_EQ(call("source", {{"sourceId", bad}}).error, "Command source received a malformed argument sourceId.")
        << bad;
  }
}

TEST_F(RouterTest, RawBodyAndHeadersReachTheBody) {
  router.on_binary(page(), binary_call("upload", {{"X-Moxlin-Upload-Url", "https://store.example/s?id=1"}},
                                       Bytes(1000, 7), 77));
  const auto answer = reply(77);
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, (Json{{"size", 1000}, {"url", "https://store.example/s?id=1"}}));
}

TEST_F(RouterTest, RawBodyMustMatchTheCommandsKind) {
  EXPECT_EQ(call("upload").error, "Command upload is missing the argument body.");
  router.on_binary(page(), binary_call("echo", Json::object(), {1, 2}, 5));
  EXPECT_EQ(reply(5).error, "Command echo does not take a raw byte body.");
  router.on_binary(page(), binary_call("upload", {{"x-moxlin-upload-url", 3}}, {1}, 6));
  EXPECT_EQ(reply(6).error, "Command upload received a malformed argument headers.");
  EXPECT_EQ(body_runs, 0);
}

TEST_F(RouterTest, BytesResultArrivesAsABinaryFrame) {
  const auto answer = call("picture");
  ASSERT_TRUE(answer.ok);
  ASSERT_TRUE(answer.bytes.has_value());
  EXPECT_EQ(*answer.bytes, (Bytes{0x89, 'P', 'N', 'G'}));
}

TEST_F(RouterTest, AsyncCommandRunsOffTheEventLoopAndIsAnswered) {
  const auto answer = call("background");
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, (Json{{"on_event_loop", false}}));
}

TEST_F(RouterTest, ThrowingBodyBecomesAnErrorAndTheRouterKeepsWorking) {
  const auto answer = call("explodes");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Command explodes failed unexpectedly.");
  EXPECT_TRUE(call("echo", {{"name", "still here"}}).ok);
}

TEST_F(RouterTest, FramesWithoutAReadableIdAreIgnored) {
  for (const std::string frame : {"not json", "[1,2]", R"({"cmd":"echo","args":{"name":"x"}})",
                                  R"({"id":"7","cmd":"echo","args":{"name":"x"}})",
                                  R"({"id":1.5,"cmd":"echo","args":{"name":"x"}})"}) {
    router.on_text(page(), frame);
  }
  const auto from = page();
  router.on_binary(from, Bytes{1, 0, 0});
  router.on_binary(from, Bytes{200, 0, 0, 0, '{', '}'});
  router.on_binary(from, Bytes{3, 0, 0, 0, 'n', 'o', 't'});
  EXPECT_TRUE(inbox->frames().empty());
  EXPECT_EQ(body_runs, 0);
}

TEST_F(RouterTest, FramesWithAnIdButNoUsableCallAreAnswered) {
  router.on_text(page(), R"({"id":9})");
  router.on_text(page(), R"({"id":10,"cmd":7})");
  router.on_text(page(), R"({"id":11,"cmd":"echo","args":[1]})");
  EXPECT_EQ(reply(9).error, "The call did not name a command.");
  EXPECT_EQ(reply(10).error, "The call did not name a command.");
  EXPECT_EQ(reply(11).error, "Command echo received arguments that are not an object.");
  EXPECT_EQ(body_runs, 0);
}

TEST_F(RouterTest, ChannelCarriesIndexedMessagesAndEndsOnce) {
  ASSERT_TRUE(call("stream", {{"frames", {{"__channel", 7}}}}).ok);
  const auto frames = inbox->channel_frames(7);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], (Json{{"channel", 7}, {"index", 0}, {"message", "first"}}));
  EXPECT_EQ(frames[1]["index"], 1);
  EXPECT_EQ(static_cast<const Bytes&>(frames[1]["bytes"].get_binary()), (Bytes{9, 8}));
  EXPECT_EQ(frames[2], (Json{{"channel", 7}, {"index", 2}, {"end", true}}));
  EXPECT_FALSE(sent_after_close);
}

TEST_F(RouterTest, MalformedChannelArgumentIsRejected) {
  for (const Json& bad : {Json(7), Json{{"__channel", "7"}}, Json{{"id", 7}}}) {
    EXPECT_EQ(call("stream", {{"frames", bad}}).error, "Command stream received a malformed argument frames.") << bad;
  }
}

TEST(PageChannelTest, ConcurrentSendersGetDistinctIndexesInWireOrder) {
  Wakeup arrivals;
  auto inbox = std::make_shared<PageInbox>(arrivals);
  auto channel = make_page_channel(std::make_shared<FakeConnection>("main", kAssetOrigin, inbox), 3);
  constexpr int kThreads = 4, kEach = 50;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&channel, t] {
      for (int i = 0; i < kEach; ++i) channel->send(Json{{"from", t}, {"n", i}});
    });
  }
  for (auto& sender : senders) sender.join();
  channel->close();
  const auto frames = inbox->channel_frames(3);
  ASSERT_EQ(frames.size(), std::size_t{kThreads * kEach + 1});
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i]["index"], i);
  EXPECT_EQ(frames.back().value("end", false), true);
}

TEST(PageChannelTest, SendReportsFalseOnceThePageIsGone) {
  Wakeup arrivals;
  auto page = std::make_shared<FakeConnection>("main", kAssetOrigin, std::make_shared<PageInbox>(arrivals));
  auto channel = make_page_channel(page, 1);
  EXPECT_TRUE(channel->send(Json(1)));
  page->disconnect();
  EXPECT_FALSE(channel->send(Json(2)));
}

TEST(EventFrameTest, CarriesNameAndPayload) {
  const Json links = Json::array({"moxlin://open/x"});
  EXPECT_EQ(Json::parse(event_frame("deep-link://new-url", links)),
            (Json{{"event", "deep-link://new-url"}, {"payload", links}}));
}

}  // namespace
}  // namespace moxlin::shell::core
