// The fake's own promises that other modules' tests rely on.
#include "testing/fake_app.hpp"

#include <gtest/gtest.h>

namespace moxlin::shell::testing {
namespace {

// An async command that reaches a window from a worker thread, as real commands do.
CommandSpec window_opening_command() {
  // The body runs on a worker thread, so create_window and set_decorations are forwarded to the
  // event loop and wait there. The reply only arrives because invoke runs posted work while it
  // waits.
  return {.name = "open_side_window",
          .mode = Mode::Async,
          .body = [](CommandContext& ctx) -> CommandResult {
            auto created = ctx.app.create_window({.label = "call-x-y", .url = "/p/x/meetings/y"});
            if (!created) return std::unexpected(created.error());
            if (auto changed = (*created)->set_decorations(false); !changed) return std::unexpected(changed.error());
            return null_reply();
          }};
}

// Starts a producer that sends on the channel until the page is gone, then raises `stopped`.
CommandSpec streaming_command(std::shared_ptr<std::atomic<bool>> stopped) {
  return {.name = "stream_until_gone",
          .args = {{"frames", ArgType::Channel}},
          .body = [stopped](CommandContext& ctx) -> CommandResult {
            // The producer runs on the blocking pool, so the command replies at once while sending
            // continues. send returns false once the page's connection is cut, and that ends the
            // loop.
            ctx.app.runtime().spawn_blocking([channel = ctx.channels.at("frames"), stopped] {
              while (channel->send(Json("frame"))) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              stopped->store(true);
            });
            return null_reply();
          }};
}

// Polls for up to five seconds and runs posted tasks between checks, so work forwarded to the
// event loop can progress. On timeout it returns false and leaves the failure to the caller.
template <class Condition>
bool eventually(FakeApp& app, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    app.run_posted();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(FakeAppTest, InvokeRunsWorkPostedToTheEventLoopUntilTheReply) {
  FakeApp app;
  Builder builder;
  builder.commands({window_opening_command()});
  ASSERT_TRUE(app.build(std::move(builder)));
  const auto answer = app.invoke("main", "open_side_window", {});
  ASSERT_TRUE(answer.ok) << answer.error;
  ASSERT_NE(app.fake_window("call-x-y"), nullptr);
  EXPECT_EQ(app.fake_window("call-x-y")->operations, std::vector<std::string>{"set_decorations(false)"});
  EXPECT_FALSE(app.fake_window("call-x-y")->decorations);
}

TEST(FakeAppTest, DestroyingAWindowCutsItsPagesOff) {
  FakeApp app;
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  Builder builder;
  builder.commands({streaming_command(stopped)});
  std::vector<std::string> destroyed;
  builder.on_window_event([&](Window& w, WindowEvent& e) {
    if (e.kind == WindowEventKind::Destroyed) destroyed.push_back(w.label());
  });
  ASSERT_TRUE(app.build(std::move(builder)));
  ASSERT_TRUE(app.create_window({.label = "call-a-b"}));
  // The page names the channel as {"__channel": 2}. Every frame the producer sends then reaches
  // the inbox tagged with channel 2.
  ASSERT_TRUE(app.invoke("call-a-b", "stream_until_gone", {{"frames", {{"__channel", 2}}}}).ok);
  ASSERT_TRUE(eventually(app, [&] { return !app.channel_messages(2).empty(); }));
  // Before destruction the producer is still sending, so any later change in `stopped` can only
  // come from the Destroyed event.
  EXPECT_FALSE(stopped->load());

  // Destroyed runs the builder's handler, removes the window and disconnects its pages, so the
  // producer's next send fails and it raises `stopped`.
  app.fire_window_event("call-a-b", WindowEventKind::Destroyed);
  EXPECT_EQ(destroyed, std::vector<std::string>{"call-a-b"});
  EXPECT_EQ(app.window("call-a-b"), nullptr);
  EXPECT_TRUE(eventually(app, [&] { return stopped->load(); }));
}

TEST(FakeAppTest, CloseRequestRunsTheHandlerWhichMayCancelIt) {
  FakeApp app;
  Builder builder;
  builder.on_window_event([](Window& w, WindowEvent& e) {
    if (e.kind == WindowEventKind::CloseRequested && w.label() == "main") {
      e.prevent_close = true;
      (void)w.hide();
    }
  });
  ASSERT_TRUE(app.build(std::move(builder)));
  // fire_window_event returns the event after the handlers ran, so the flag the handler set is
  // visible here.
  EXPECT_TRUE(app.fire_window_event("main", WindowEventKind::CloseRequested).prevent_close);
  EXPECT_FALSE(app.fake_window("main")->visible);
  app.fire_window_event("main", WindowEventKind::Focused);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].target_label, "main");
  EXPECT_EQ(app.events[0].event, "shell://window-focus");
  EXPECT_EQ(app.events[0].payload, true);
}

TEST(FakeAppTest, CallsBeforeBuildAreNeverAnswered) {
  FakeApp app;
  // Without build the host has nothing to answer with, so invoke returns an unanswered reply
  // instead of blocking.
  EXPECT_FALSE(app.invoke("main", "plugin:app|version", {}).answered);
}

}  // namespace
}  // namespace moxlin::shell::testing
