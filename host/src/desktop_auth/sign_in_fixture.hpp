#pragma once
// For the browser sign-in's tests: the two commands on the in-process fake shell with a real
// return listener on loopback, a wait limit the test expires by hand, and a small HTTP client
// playing the browser page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "core/url_encoding.hpp"
#include "desktop_auth/pending.hpp"
#include "desktop_auth/sign_in_commands.hpp"
#include "testing/fake_app.hpp"

namespace moxlin::host::desktop_auth::test_support {

using shell::Json;
using shell::testing::FakeApp;
using shell::testing::PageReply;

// Stands in for the 300-second limit: a sign-in waits on it until the test calls expire().
class ManualWaitTimer final : public WaitTimer {
 public:
  Ending wait(SignInEnding& ending, std::chrono::seconds limit) override {
    {
      std::lock_guard lock(mutex_);
      waiting_ = &ending;
      limits_.push_back(limit);
    }
    changed_.notify_all();
    auto outcome = ending.wait();
    std::lock_guard lock(mutex_);
    waiting_ = nullptr;
    return outcome;
  }

  // True once a sign-in waits here (everything it did before waiting is then visible).
  bool wait_until_waiting(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return waiting_ != nullptr; });
  }

  // The limit passes for the sign-in waiting now.
  void expire() {
    std::lock_guard lock(mutex_);
    if (waiting_) waiting_->settle(TimedOut{});
  }

  std::vector<std::chrono::seconds> limits() {
    std::lock_guard lock(mutex_);
    return limits_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  SignInEnding* waiting_ = nullptr;
  std::vector<std::chrono::seconds> limits_;
};

inline const SignInSettings kTestSettings{.web_app_origin = "https://app.moxlin.test",
                                          .web_host = "app.moxlin.test",
                                          .accept_local_debug_server = false,
                                          .link_hosts = {"auth.moxlin.test"}};
inline constexpr const char* kWebOrigin = "https://app.moxlin.test";
inline constexpr const char* kGoodLink = "https://auth.moxlin.test/__/auth/action?mode=signIn&oobCode=abc123&apiKey=k";

// What the browser page learned from the sign-in address.
struct SignInAddress {
  std::string url;
  int port = 0;
  std::string state;
};

inline std::string form_body(const std::string& uid, const std::string& state, const std::string& email,
                             const std::string& link) {
  using shell::core::form_encode;
  return "uid=" + form_encode(uid) + "&state=" + form_encode(state) + "&email=" + form_encode(email) +
         "&link=" + form_encode(link);
}

class BrowserSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::Builder builder;
    builder.manage(pending);
    builder.commands({browser_sign_in_command(sign_in_settings(), timer), cancel_browser_sign_in_command()});
    auto built = app.build(std::move(builder));
    ASSERT_TRUE(built) << built.error();
  }

  // The build settings the commands run with; a fixture for another preset overrides them.
  virtual SignInSettings sign_in_settings() const { return kTestSettings; }

  void TearDown() override {
    // A sign-in a failed test left waiting would keep the fake's run time from draining.
    pending->cancel();
  }

  // Starts browser_sign_in and returns once it waits for its return, with the address it sent.
  std::int64_t start(Json args, SignInAddress& address) {
    const auto id = app.start_invoke("main", "browser_sign_in", std::move(args));
    EXPECT_TRUE(timer->wait_until_waiting()) << "the sign-in never started waiting";
    address = sent_address();
    return id;
  }

  // The last "desktop-sign-in-url" event, taken apart.
  SignInAddress sent_address() {
    SignInAddress address;
    for (const auto& e : app.events)
      if (e.event == "desktop-sign-in-url") address.url = e.payload.get<std::string>();
    static const std::regex shape(R"(callback=http%3A%2F%2F127\.0\.0\.1%3A(\d+)%2Fcallback&state=([0-9a-f]{64}))");
    std::smatch match;
    if (std::regex_search(address.url, match, shape)) {
      address.port = std::stoi(match[1]);
      address.state = match[2];
    }
    EXPECT_NE(address.port, 0) << "no callback address in " << address.url;
    return address;
  }

  static httplib::Result post(const SignInAddress& to, const std::string& body, httplib::Headers headers = {{"Origin", kWebOrigin}},
                              const char* content_type = "application/x-www-form-urlencoded") {
    httplib::Client client("127.0.0.1", to.port);
    client.set_connection_timeout(std::chrono::seconds(5));
    return client.Post("/callback", headers, body, content_type);
  }

  static httplib::Result post_good_form(const SignInAddress& to) {
    return post(to, form_body("uid-1", to.state, "ada@example.com", kGoodLink));
  }

  static int status_of(const httplib::Result& result) { return result ? result->status : -1; }

  std::shared_ptr<Pending> pending = std::make_shared<Pending>();
  std::shared_ptr<ManualWaitTimer> timer = std::make_shared<ManualWaitTimer>();
  FakeApp app;
};

}  // namespace moxlin::host::desktop_auth::test_support
