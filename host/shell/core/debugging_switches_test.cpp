/*
 * Checks that the remote-debugging switches leave both the flag text and the argument list, while
 * every other switch, quoted value and argument stays as written.
 */
#include "core/debugging_switches.hpp"

#include <gtest/gtest.h>

namespace moxlin::shell::core {
namespace {

TEST(DebuggingSwitches, TakesEveryRemoteDebuggingSwitchOutOfTheFlagVariable) {
  const struct {
    const char* flags;
    const char* kept;
  } cases[] = {
      {"--remote-debugging-port=9222", ""},
      {"-remote-debugging-port=9222 --remote-debugging-pipe", ""},
      {"--disable-gpu  --remote-debugging-port=9222\t--remote-debugging-address=0.0.0.0 --no-sandbox",
       "--disable-gpu --no-sandbox"},
      // Quoted values stay as written; a quoted debugging switch is still one.
      {"--host-resolver-rules=\"MAP localhost 127.0.0.1:4433\" \"--remote-debugging-port=9222\"",
       "--host-resolver-rules=\"MAP localhost 127.0.0.1:4433\""},
      {"--host-resolver-rules=\"MAP x --remote-debugging-port=1\"", "--host-resolver-rules=\"MAP x --remote-debugging-port=1\""},
      {"--user-data-dir=/tmp/remote-debugging-port", "--user-data-dir=/tmp/remote-debugging-port"},
      {"", ""},
  };
  // Each case prints its input on failure, so a broken case can be told apart from the others.
  for (const auto& c : cases) EXPECT_EQ(flags_without_remote_debugging(c.flags), c.kept) << c.flags;
}

TEST(DebuggingSwitches, TakesThemOffTheCommandLineAndLeavesEverythingElse) {
  // The URL and "--webEngineArgs" stay, and "remote-debugging-port=1" stays because without a dash
  // it is not a switch; both dashed debugging switches go.
  EXPECT_EQ(without_remote_debugging({"/usr/bin/moxlin-desktop", "--remote-debugging-port=9222", "moxlin://open/p/1",
                                      "--webEngineArgs", "-remote-debugging-pipe", "remote-debugging-port=1"}),
            (std::vector<std::string>{"/usr/bin/moxlin-desktop", "moxlin://open/p/1", "--webEngineArgs",
                                      "remote-debugging-port=1"}));
  // With one element, that element is index 0, the program path, and it is kept even though it
  // reads as a debugging switch.
  EXPECT_EQ(without_remote_debugging({"--remote-debugging-port=1"}), std::vector<std::string>{"--remote-debugging-port=1"})
      << "the program path is never an option";
}

}  // namespace
}  // namespace moxlin::shell::core
