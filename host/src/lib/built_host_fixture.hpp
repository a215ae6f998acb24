#pragma once
// For the modules' tests: the host assembled exactly as the start routine assembles it, built on
// the in-process fake, so commands are driven through the real table and the shell's dispatcher.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/ipc_router.hpp"
#include "lib/assembly.hpp"
#include "lib/test_hooks.hpp"
#include "moxlin/shell/log.hpp"
#include "testing/fake_app.hpp"

namespace moxlin::host::test_support {

using shell::Json;
using shell::testing::FakeApp;
using shell::testing::PageReply;

inline void set_environment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

class BuiltHost : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef MOXLIN_TEST_HOOKS
    // Test windows come from the environment; a fixture must not inherit someone else's.
    set_environment(kTestWindowsVariable, nullptr);
#endif
    auto assembly = assemble(nullptr);
    app = std::make_unique<FakeApp>(std::move(assembly.context));
    builder = std::move(assembly.builder);
  }

  // Most tests want the built application; those that change the fake first call build later.
  shell::Status build() { return app->build(std::move(builder)); }

  void TearDown() override {
    // Setup started process-wide logging into the fake's temporary directory, removed with it.
    shell::log::stop();
    app.reset();
  }

  // Waits for work the host left running in the background (links handed to the opener).
  void wait_until_idle() {
    auto& runtime = dynamic_cast<shell::testing::FakeRuntime&>(app->runtime());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (runtime.busy() && std::chrono::steady_clock::now() < deadline) {
      app->run_posted();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(runtime.busy()) << "background work did not finish";
  }

  std::unique_ptr<FakeApp> app;
  shell::Builder builder;
};

// A BuiltHost that is already built when the test starts.
class HostCommands : public BuiltHost {
 protected:
  void SetUp() override {
    BuiltHost::SetUp();
    auto built = build();
    ASSERT_TRUE(built) << built.error();
  }
};

}  // namespace moxlin::host::test_support
