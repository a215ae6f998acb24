#include "desktop_auth/pending.hpp"

#include <gtest/gtest.h>

namespace moxlin::host::desktop_auth {
namespace {

TEST(Pending, GoesWaitingCancellingIdleAndFiresItsSignalOnce) {
  Pending pending;
  int fired = 0;
  pending.cancel();  // nothing waits: nothing happens
  EXPECT_EQ(pending.state(), Pending::State::Idle);

  ASSERT_TRUE(pending.begin("token-1", [&] { ++fired; }));
  EXPECT_EQ(pending.state(), Pending::State::Waiting);
  EXPECT_FALSE(pending.begin("token-2", [&] { fired += 100; })) << "a second sign-in replaced the first";

  pending.cancel();
  EXPECT_EQ(pending.state(), Pending::State::Cancelling);
  pending.cancel();  // the signal is gone: the second cancel does nothing
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(pending.begin("token-2", [] {})) << "a sign-in started while the first was still cleaning up";

  pending.clear("token-2");  // not the record's own sign-in
  EXPECT_EQ(pending.state(), Pending::State::Cancelling);
  pending.clear("token-1");
  EXPECT_EQ(pending.state(), Pending::State::Idle);
  EXPECT_TRUE(pending.begin("token-3", [] {}));
}

}  // namespace
}  // namespace moxlin::host::desktop_auth
