/*
 * Tests run_blocking_within on the built host's runtime. Returned and thrown outcomes come back as
 * a Status, and a task that hangs past its limit yields a failure long before the task ends.
 */
#include "lib/blocking_call.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "lib/built_host_fixture.hpp"

namespace moxlin::host {
namespace {

using namespace std::chrono_literals;
using test_support::HostCommands;

TEST_F(HostCommands, BlockingCallPassesTheOutcomeBack) {
  EXPECT_TRUE(run_blocking_within(app->runtime(), [] { return shell::Status{}; }));
  auto failed = run_blocking_within(app->runtime(), [] { return shell::Status(shell::fail("no handler")); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no handler");
  EXPECT_FALSE(run_blocking_within(app->runtime(), []() -> shell::Status { throw std::runtime_error("boom"); }));
}

TEST_F(HostCommands, BlockingCallGivesUpOnATaskThatHangs) {
  // The shared future keeps the task blocked until after the call has already returned.
  std::promise<void> release;
  auto released = release.get_future().share();
  auto started = std::chrono::steady_clock::now();
  auto outcome = run_blocking_within(
      app->runtime(),
      [released] {
        released.wait();
        return shell::Status{};
      },
      50ms);
  EXPECT_FALSE(outcome) << "a task still running at the limit counts as a failure";
  // The 5s bound shows the 50ms limit was kept, rather than waiting for the task to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  release.set_value();
  wait_until_idle();  // the late task finishes and writes its outcome nowhere harmful
}

}  // namespace
}  // namespace moxlin::host
