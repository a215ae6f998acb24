#include "single_instance.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "test_event_loop.hpp"

namespace moxlin::shell::qt {
namespace {

namespace fs = std::filesystem;
using testing::serve_until;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::test_application();
    std::string pattern = (fs::temp_directory_path() / "moxlin-instance-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    paths_ = instance_paths("app.moxlin.desktop", dir_, dir_).value();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  InstancePaths paths_;
};

TEST_F(SingleInstanceTest, NamesItsFilesFromTheIdentifier) {
  EXPECT_EQ(paths_.lock, dir_ / "app.moxlin.desktop.lock");
  EXPECT_EQ(paths_.socket, dir_ / "app.moxlin.desktop.socket");
}

// Every user shares the temp directory: names there could be taken, or the socket reached, by
// another user, so without a runtime directory the files sit in a folder of the user's own.
TEST_F(SingleInstanceTest, WithoutARuntimeDirectoryTheFilesSitInAPrivateFolder) {
  const auto paths = instance_paths("app.moxlin.desktop", std::nullopt, dir_);
  ASSERT_TRUE(paths) << paths.error();
  const fs::path folder = dir_ / ("app.moxlin.desktop-" + std::to_string(geteuid()));
  EXPECT_EQ(paths->lock, folder / "instance.lock");
  EXPECT_EQ(paths->socket, folder / "instance.socket");
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  // A link planted under that name by someone else is not followed.
  fs::remove(folder);
  fs::create_directory(dir_ / "planted");
  fs::create_directory_symlink(dir_ / "planted", folder);
  EXPECT_FALSE(instance_paths("app.moxlin.desktop", std::nullopt, dir_));
}

TEST_F(SingleInstanceTest, TheFirstHoldsTheLockUntilItEnds) {
  auto first = InstanceGuard::acquire(paths_, [](ForwardedStart) {});
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->outcome, InstanceGuard::Outcome::First);

  auto second = InstanceGuard::acquire(paths_, [](ForwardedStart) {});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->outcome, InstanceGuard::Outcome::AlreadyRunning);
  EXPECT_EQ(second->guard, nullptr);

  first->guard.reset();
  auto after = InstanceGuard::acquire(paths_, [](ForwardedStart) {});
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->outcome, InstanceGuard::Outcome::First);
}

TEST_F(SingleInstanceTest, ALaterStartHandsOverItsDirectoryAndArguments) {
  std::vector<ForwardedStart> heard;
  auto first = InstanceGuard::acquire(paths_, [&](ForwardedStart start) { heard.push_back(std::move(start)); });
  ASSERT_TRUE(first.has_value() && first->guard);

  const ForwardedStart start{.cwd = "/home/ana", .args = {"/opt/moxlin/moxlin-desktop", "moxlin://open/p/1a2b3c4d/chat"}};
  // The later start blocks while it hands over, as a second process would; this thread keeps
  // serving the first instance's socket meanwhile.
  auto forwarded = std::async(std::launch::async, [&] { return forward_start(paths_, start); });
  ASSERT_TRUE(serve_until([&] { return forwarded.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
  EXPECT_TRUE(forwarded.get());
  ASSERT_TRUE(serve_until([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, std::vector<ForwardedStart>{start});
}

TEST_F(SingleInstanceTest, GivesUpWithinTheSearchLimitWhenNobodyListens) {
  const auto began = std::chrono::steady_clock::now();
  EXPECT_FALSE(forward_start(paths_, {.cwd = "/", .args = {"x"}}));
  const auto took = std::chrono::steady_clock::now() - began;
  // 40 tries 25 ms apart: about a second, never the 10 s send limit.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(5000));
}

}  // namespace
}  // namespace moxlin::shell::qt
