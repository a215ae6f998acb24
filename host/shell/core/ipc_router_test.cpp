/*
 * Drives IpcRouter through the fake application and fake page connections: every page made by the
 * fixture lands its received frames in one shared inbox, and `arrivals` is woken as frames arrive
 * so tests can wait for replies coming from worker threads. The test table covers plain JSON
 * commands, async ones, a throwing one, raw-body commands (sync, async streaming, and one that
 * also takes JSON), a bytes result and a channel. The tests check the access rule, table lookup
 * order, argument checks, raw bodies in any framing, cut-off bodies, ignored frames, channel
 * indexing and the event frame.
 */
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
  // The third member of loud and count marks them as allowed to be absent or null, as the argument
  // tests show; name has none and is required.
  CommandTable host_table() {
    return {
        {.name = "echo",
         .args = {{"name", ArgType::Text}, {"loud", ArgType::Flag, true}, {"count", ArgType::U32, true}},
         .body = [this](CommandContext& ctx) -> CommandResult {
           // Counts body entries so refused calls can be shown to have run nothing.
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
           // Async commands are handed to the runtime's worker pool, so this reports false.
           return Reply{Json{{"on_event_loop", ctx.app.runtime().on_event_loop()}}};
         }},
        {.name = "explodes", .body = [](CommandContext&) -> CommandResult { throw std::runtime_error("boom"); }},
        {.name = "upload",
         .raw_body = true,
         .body = [this](CommandContext& ctx) -> CommandResult {
           ++body_runs;
           // The router lower-cases header names, so a header sent as "X-Moxlin-Upload-Url" is
           // found under this key.
           return Reply{Json{{"size", ctx.call.body->size()}, {"url", ctx.call.headers.at("x-moxlin-upload-url")}}};
         }},
        // Answers the body it received as its raw result: bytes both ways.
        {.name = "echo_bytes",
         .raw_body = true,
         .body = [this](CommandContext& ctx) -> CommandResult {
           ++body_runs;
           // As a sync command this runs only after the router saw the whole body, so the wait
           // returns at once.
           const auto whole = ctx.call.body->wait_whole();
           return Reply{Bytes(whole->begin(), whole->end())};
         }},
        // Reads its body as it arrives, noting whether it started before the body was whole.
        {.name = "stream_in",
         .mode = Mode::Async,
         .raw_body = true,
         .body = [this](CommandContext& ctx) -> CommandResult {
           // Read before the first wait_from, so it shows whether the router started this body
           // before the last frame came.
           started_before_whole = !ctx.call.body->whole();
           started = true;
           arrivals.notify();
           std::size_t read = 0;
           while (read < ctx.call.body->size()) {
             // Waits for bytes past offset `read`; an empty result means the body was cut off, and
             // the "cut off" reply is what the cut-off test expects.
             const auto more = ctx.call.body->wait_from(read);
             if (!more) return fail("cut off");
             read += more->size();
           }
           return Reply{Json(read)};
         }},
        {.name = "json_or_bytes",
         .raw_body = true,
         .json_body_allowed = true,
         .body = [](CommandContext& ctx) -> CommandResult {
           // Headers are read for any raw-body command, even when the call sends JSON in place of
           // the body.
           return Reply{Json{{"args", ctx.call.args}, {"raw", ctx.call.body != nullptr}, {"headers", ctx.call.headers}}};
         }},
        {.name = "picture", .body = [](CommandContext&) -> CommandResult { return Reply{Bytes{0x89, 'P', 'N', 'G'}}; }},
        {.name = "stream",
         .args = {{"frames", ArgType::Channel}},
         .body = [this](CommandContext& ctx) -> CommandResult {
           // The channel exists because check_arguments turned {"__channel": n} into a page
           // channel for this key.
           auto& channel = *ctx.channels.at("frames");
           channel.send(Json("first"));
           channel.send(Bytes{9, 8});
           channel.close();
           // A send after close must report false; the field starts true so only that false
           // changes it.
           sent_after_close = channel.send(Json("late"));
           return null_reply();
         }},
        {.name = "shared", .body = [](CommandContext&) -> CommandResult { return Reply{Json("host")}; }},
    };
  }

  // "shared" repeats a host name, so only the host's version should ever answer.
  CommandTable shell_table() {
    return {{.name = "shared", .body = [](CommandContext&) -> CommandResult { return Reply{Json("shell")}; }},
            {.name = "plugin:test|ping", .body = [](CommandContext&) -> CommandResult { return Reply{Json("pong")}; }}};
  }

  // The fake app decides which window labels may use the bridge; its asset origin is the one the
  // router accepts.
  RouterConfig config() {
    return {.origin = app.asset_origin(),
            .may_use_bridge = app.context().may_use_bridge,
            .host_commands = host_table(),
            .shell_commands = shell_table()};
  }

  // Every page writes into the same inbox, so replies are looked up by call id, not by page.
  std::shared_ptr<FakeConnection> page(const std::string& label = "main", const std::string& origin = kAssetOrigin) {
    return std::make_shared<FakeConnection>(label, origin, inbox);
  }

  std::int64_t send(const std::string& command, Json args, const std::shared_ptr<FakeConnection>& from) {
    // Ids count up from 1; raw-body tests choose their own ids far above the few calls that use
    // these.
    const std::int64_t id = next_id++;
    router.on_text(from, wire::dump(Json{{"id", id}, {"cmd", command}, {"args", std::move(args)}}));
    return id;
  }

  // Waits for a reply that may come from a worker thread.
  PageReply reply(std::int64_t id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // The generation is taken before the inbox is checked, so a frame arriving between the check
      // and the wait ends the wait at once instead of being missed. After 5 seconds an empty reply
      // is returned, whose ok is false.
      const auto seen = arrivals.generation();
      if (auto answer = inbox->reply(id)) return *answer;
      arrivals.wait_past(seen, std::chrono::milliseconds(50));
    }
    return {};
  }

  // Each call goes over a fresh page of the main window under the asset origin.
  PageReply call(const std::string& command, Json args = Json::object()) { return reply(send(command, args, page())); }

  // The header of a raw-body call announcing `size` bytes; the bytes follow as binary frames.
  void announce(const std::shared_ptr<FakeConnection>& from, std::int64_t id, const std::string& command,
                std::size_t size, const Json& headers = Json::object()) {
    // raw_header puts the announced length under "body" in the header, which the router reads
    // before taking binary frames.
    router.on_text(from, wire::raw_header(Json{{"id", id}, {"cmd", command}, {"headers", headers}}, size));
  }

  // A whole raw-body call, its body cut into frames of the given sizes.
  void raw_call(const std::shared_ptr<FakeConnection>& from, std::int64_t id, const std::string& command,
                const Bytes& body, const std::vector<std::size_t>& frames, const Json& headers = Json::object()) {
    // The frame sizes must add up to the body's size; for {1, 998, 1} over 1000 bytes the frames
    // are [0,1), [1,999) and [999,1000).
    announce(from, id, command, body.size(), headers);
    std::size_t at = 0;
    for (const std::size_t size : frames) {
      router.on_binary(from, std::span(body).subspan(at, size));
      at += size;
    }
  }

  // Sleeps until `done` holds or five seconds passed.
  template <class Done>
  bool wait_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // As in reply(), `done` is checked again after the generation is taken, so a notify between
    // the two checks is not lost.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      const auto seen = arrivals.generation();
      if (!done()) arrivals.wait_past(seen, std::chrono::milliseconds(50));
    }
    return true;
  }

  static Bytes counting_bytes(std::size_t size) {
    Bytes bytes(size);
    // 251 is prime and does not divide the power-of-two frame sizes, so a frame sent twice,
    // dropped or out of place changes the bytes at that position.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
  }

  FakeApp app;
  Wakeup arrivals;
  std::shared_ptr<PageInbox> inbox = std::make_shared<PageInbox>(arrivals);
  // Atomic because async bodies write these from worker threads.
  std::atomic<int> body_runs{0};
  std::atomic<bool> sent_after_close{true};
  std::atomic<bool> started{false};
  std::atomic<bool> started_before_whole{false};
  std::int64_t next_id = 1;
  // Declared last so it is built after app, the inbox and the counters that config() and the
  // table's bodies use, and destroyed before them.
  IpcRouter router{app, config()};
};

// Each pair fails either the window-label rule or the origin match. A refused page gets no frame
// at all, not even an error, for a JSON call, a channel call or a raw-body call, and no body runs.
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
    raw_call(page(c.label, c.origin), 3, "upload", {1}, {1}, {{"x-moxlin-upload-url", "u"}});
    EXPECT_TRUE(inbox->frames().empty()) << c.label << " " << c.origin;
  }
  EXPECT_EQ(body_runs, 0);
}

TEST_F(RouterTest, BridgeWindowsAreAnsweredUnderTheAssetOrigin) {
  const auto custom = reply(send("echo", {{"name", "a"}}, page("main", kAssetOrigin)));
  EXPECT_TRUE(custom.ok) << custom.error;
}

// The error text comes from unknown_command_error.
TEST_F(RouterTest, UnknownCommandIsRejectedWithTheShellsSentence) {
  const auto answer = call("open_everything");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Command open_everything was not found.");
}

// Both tables go into one map with emplace, host first, so the shell's later "shared" is not
// inserted; the plugin entry has no rival and is found.
TEST_F(RouterTest, HostTableIsSearchedBeforeTheShellTable) {
  EXPECT_EQ(call("shared").value, "host");
  EXPECT_EQ(call("plugin:test|ping").value, "pong");
}

// Arguments are checked in the table's order, so with only a bad "loud" the missing "name" is
// reported first; a null required argument counts as missing.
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
  // A key the table does not name passes through untouched, and optional nulls are not dropped.
  EXPECT_EQ(answer.value, args);  // the body sees the arguments as sent
}

TEST_F(RouterTest, U32ArgumentsAcceptOnlyUnsignedThirtyTwoBitIntegers) {
  // 4294967295 is 2^32 - 1, the largest value accepted; 2^32, negative, fractional, text and
  // boolean values are refused.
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
  raw_call(page(), 77, "upload", Bytes(1000, 7), {1000}, {{"X-Moxlin-Upload-Url", "https://store.example/s?id=1"}});
  const auto answer = reply(77);
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, (Json{{"size", 1000}, {"url", "https://store.example/s?id=1"}}));
}

// A 0-byte body is whole as soon as it is announced, so the command runs without any frame; the
// larger cases cross 1 MiB frames and end one byte past 3 MiB.
TEST_F(RouterTest, RawBodiesCrossInAnyFramingAndComeBackWhole) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> frames;
  };
  const std::vector<Case> cases{
      {0, {}}, {1, {1}}, {1000, {1000}}, {1000, {1, 998, 1}}, {3 << 20, {1 << 20, 1 << 20, 1 << 20}},
      {(3 << 20) + 1, {1 << 20, 1 << 20, 1 << 20, 1}},
  };
  std::int64_t id = 100;
  for (const auto& c : cases) {
    const Bytes body = counting_bytes(c.size);
    raw_call(page(), ++id, "echo_bytes", body, c.frames);
    const auto answer = reply(id);
    ASSERT_TRUE(answer.ok) << c.size << ": " << answer.error;
    ASSERT_TRUE(answer.bytes.has_value()) << c.size;
    EXPECT_TRUE(*answer.bytes == body) << c.size << " bytes in " << c.frames.size() << " frames";
  }
}

TEST_F(RouterTest, SyncRawCommandRunsOnlyOnceItsBodyIsWhole) {
  const auto from = page();
  const Bytes body = counting_bytes(10);
  announce(from, 5, "echo_bytes", body.size());
  // 9 of 10 bytes leave one missing, so the sync body has not run and nothing was sent.
  router.on_binary(from, std::span(body).first(9));
  EXPECT_EQ(body_runs, 0);
  EXPECT_FALSE(inbox->reply(5).has_value());
  // More than announced: the rest is not part of the body.
  router.on_binary(from, Bytes{9, 0xee, 0xee});
  ASSERT_TRUE(reply(5).bytes.has_value());
  EXPECT_EQ(*reply(5).bytes, body);
}

TEST_F(RouterTest, AsyncRawCommandStartsWhileItsBodyIsArriving) {
  const auto from = page();
  const Bytes body = counting_bytes(4096);
  announce(from, 8, "stream_in", body.size());
  // A quarter of the body is enough for the async command to start.
  router.on_binary(from, std::span(body).first(1024));
  ASSERT_TRUE(wait_until([&] { return started.load(); }));
  EXPECT_TRUE(started_before_whole);
  EXPECT_FALSE(inbox->reply(8).has_value());
  router.on_binary(from, std::span(body).subspan(1024));
  EXPECT_EQ(reply(8).value, Json(4096));
}

// A text frame arriving first cuts off the body in progress: the sync call is answered with the
// cut-off sentence, the new frame is dispatched as a call, and later binary frames find no body
// and are dropped. Only echo runs, so body_runs is 1.
TEST_F(RouterTest, ABodyCutOffFailsItsCallAndTheConnectionGoesOn) {
  const auto from = page();
  // A sync command that waited for its body is answered with the shell's sentence; the frame
  // that broke in is read as the next call.
  announce(from, 1, "echo_bytes", 10);
  router.on_binary(from, Bytes(4, 1));
  router.on_text(from, wire::dump(Json{{"id", 9}, {"cmd", "echo"}, {"args", {{"name", "next"}}}}));
  router.on_binary(from, Bytes(6, 1));  // too late: dropped
  EXPECT_EQ(reply(1).error, "The raw body of echo_bytes was cut off before it was whole.");
  EXPECT_TRUE(reply(9).ok);
  EXPECT_EQ(body_runs, 1);

  // An async command that already runs sees its body end short, also when the page goes away.
  announce(from, 2, "stream_in", 10);
  router.on_binary(from, Bytes(4, 1));
  // Even a frame that is not JSON cuts off the body, since the cut comes before parsing.
  router.on_text(from, "not json");
  EXPECT_EQ(reply(2).error, "cut off");
  announce(from, 3, "stream_in", 10);
  router.on_closed(*from);
  EXPECT_EQ(reply(3).error, "cut off");
}

TEST_F(RouterTest, RawBodyMustMatchTheCommandsKind) {
  const auto from = page();
  // A raw-body command called without a body reports "body" as a missing argument; a JSON command
  // given a body, a header that is not text, and announced lengths that are negative, fractional,
  // text or over the limit are all refused before any body runs.
  EXPECT_EQ(call("upload").error, "Command upload is missing the argument body.");
  raw_call(from, 5, "echo", {1, 2}, {2});
  EXPECT_EQ(reply(5).error, "Command echo does not take a raw byte body.");
  raw_call(from, 6, "upload", {1}, {1}, {{"x-moxlin-upload-url", 3}});
  EXPECT_EQ(reply(6).error, "Command upload received a malformed argument headers.");
  std::int64_t id = 10;
  for (const Json& size : {Json(-1), Json(1.5), Json("10"), Json(wire::kMaxRawBodyBytes + 1)}) {
    router.on_text(from, wire::dump(Json{{"id", ++id}, {"cmd", "upload"}, {"headers", Json::object()}, {"body", size}}));
    EXPECT_EQ(reply(id).error, "The call announced a raw body the desktop bridge does not accept (at most 256 MiB).")
        << size;
  }
  EXPECT_EQ(body_runs, 0);
}

TEST_F(RouterTest, ACommandThatAllowsItMayTakeJsonInPlaceOfItsBody) {
  const Json headers{{"x-moxlin-upload-range", "bytes */5"}};
  // An array is passed on as sent since this command takes JSON in place of its body; the headers
  // are read all the same.
  router.on_text(page(), wire::dump(Json{{"id", 1}, {"cmd", "json_or_bytes"}, {"args", Json::array()}, {"headers", headers}}));
  EXPECT_EQ(reply(1).value, (Json{{"args", Json::array()}, {"raw", false}, {"headers", headers}}));
  raw_call(page(), 2, "json_or_bytes", {4}, {1}, headers);
  // A raw call sets no args, and the body sees them as an empty object.
  EXPECT_EQ(reply(2).value, (Json{{"args", Json::object()}, {"raw", true}, {"headers", headers}}));
}

TEST_F(RouterTest, BytesResultArrivesAsAHeaderAndItsBinaryFrame) {
  // A bytes result goes out through send_raw: a header naming its length, then one binary frame.
  const auto answer = call("picture");
  ASSERT_TRUE(answer.ok);
  ASSERT_TRUE(answer.bytes.has_value());
  EXPECT_EQ(*answer.bytes, (Bytes{0x89, 'P', 'N', 'G'}));
  // The inbox pairs a body with its header only when the header announces its length.
  EXPECT_EQ(inbox->frames().back().value("body", Json()), Json(4));
}

TEST_F(RouterTest, AsyncCommandRunsOffTheEventLoopAndIsAnswered) {
  const auto answer = call("background");
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, (Json{{"on_event_loop", false}}));
}

// run_body catches the exception, logs it and answers with a generic sentence; the next call is
// still served.
TEST_F(RouterTest, ThrowingBodyBecomesAnErrorAndTheRouterKeepsWorking) {
  const auto answer = call("explodes");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error, "Command explodes failed unexpectedly.");
  EXPECT_TRUE(call("echo", {{"name", "still here"}}).ok);
}

TEST_F(RouterTest, FramesWithoutAReadableIdAreIgnored) {
  // Not JSON, an array, no id, a text id and a fractional id all lack an integer id, so nothing is
  // answered.
  for (const std::string frame : {"not json", "[1,2]", R"({"cmd":"echo","args":{"name":"x"}})",
                                  R"({"id":"7","cmd":"echo","args":{"name":"x"}})",
                                  R"({"id":1.5,"cmd":"echo","args":{"name":"x"}})"}) {
    router.on_text(page(), frame);
  }
  // Binary frames that no header announced.
  const auto from = page();
  // No header announced a body on this page, so receive_body finds nothing and drops both frames.
  router.on_binary(from, Bytes{1, 0, 0});
  router.on_binary(from, Bytes{3, 0, 0, 0, '{', '"', 'i', 'd', '"', ':', '1', '}'});
  EXPECT_TRUE(inbox->frames().empty());
  EXPECT_EQ(body_runs, 0);
}

TEST_F(RouterTest, FramesWithAnIdButNoUsableCallAreAnswered) {
  // These carry a usable id, so each gets an error: no command, a non-text command, and arguments
  // that are not an object.
  router.on_text(page(), R"({"id":9})");
  router.on_text(page(), R"({"id":10,"cmd":7})");
  router.on_text(page(), R"({"id":11,"cmd":"echo","args":[1]})");
  EXPECT_EQ(reply(9).error, "The call did not name a command.");
  EXPECT_EQ(reply(10).error, "The call did not name a command.");
  EXPECT_EQ(reply(11).error, "Command echo received arguments that are not an object.");
  EXPECT_EQ(body_runs, 0);
}

TEST_F(RouterTest, ChannelCarriesIndexedMessagesAndEndsOnce) {
  // The channel id 7 comes from the argument. Messages take indexes 0 and 1, bytes travel under
  // "bytes" as binary, and the end frame takes the next index, 2; the send after close adds no
  // frame.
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
  // 4 threads of 50 messages plus the end frame give 201 frames, and each frame's index must equal
  // its position, so indexes are given out in the order the frames are sent.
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
  // Once the page is gone, a channel send reports false.
  page->disconnect();
  EXPECT_FALSE(channel->send(Json(2)));
}

TEST(EventFrameTest, CarriesNameAndPayload) {
  // The frame is parsed back to compare its content rather than its exact text.
  const Json links = Json::array({"moxlin://open/x"});
  EXPECT_EQ(Json::parse(event_frame("deep-link://new-url", links)),
            (Json{{"event", "deep-link://new-url"}, {"payload", links}}));
}

}  // namespace
}  // namespace moxlin::shell::core
