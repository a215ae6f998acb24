// Integration: the sign-in return listener answering real HTTP requests over loopback while a
// browser_sign_in waits, as the browser page (or anything else on this computer) would reach it.
#include "desktop_auth/return_listener.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "desktop_auth/sign_in_fixture.hpp"

namespace moxlin::host::desktop_auth {
namespace {

using shell::Json;
using test_support::BrowserSignIn;
using test_support::form_body;
using test_support::kGoodLink;
using test_support::kTestSettings;
using test_support::kWebOrigin;
using test_support::SignInAddress;

using SignInReturnOverLoopback = BrowserSignIn;

// A valid form padded with an ignored field to exactly `bytes` bytes.
std::string form_of_bytes(const SignInAddress& to, std::size_t bytes) {
  // Callers pass sizes larger than this unpadded form, so the difference is the count of 'p' bytes
  // after "pad="; the extra field is ignored, which keeps the padded form valid.
  std::string body = form_body("uid-1", to.state, "ada@example.com", kGoodLink) + "&pad=";
  body.append(bytes - body.size(), 'p');
  return body;
}

TEST_F(SignInReturnOverLoopback, RefusesForeignRequestsAndKeepsWaiting) {
  SignInAddress address;
  const auto id = start(Json::object(), address);
  const auto good = form_body("uid-1", address.state, "ada@example.com", kGoodLink);
  const std::string localhost = "localhost:" + std::to_string(address.port);

  // An empty header list sends no Origin, so even the right state is refused.
  EXPECT_EQ(status_of(post(address, good, {})), 403) << "no Origin";
  EXPECT_EQ(status_of(post(address, good, {{"Origin", "https://evil.test"}})), 403) << "another Origin";
  // The Host must equal address() exactly; "localhost" on the same port reaches the same socket
  // but still gets 403.
  EXPECT_EQ(status_of(post(address, good, {{"Origin", kWebOrigin}, {"Host", localhost}})), 403) << "Host localhost";
  EXPECT_EQ(status_of(post(address, form_body("uid-1", std::string(64, '0'), "ada@example.com", kGoodLink))), 403)
      << "another state";
  EXPECT_EQ(status_of(post(address, good, {{"Origin", kWebOrigin}}, "text/plain")), 415);
  // A form with only uid and state lacks the other fields and gets 400.
  EXPECT_EQ(status_of(post(address, "uid=u&state=s", {{"Origin", kWebOrigin}})), 400);

  // The raw client reaches methods and paths that post() does not: GET on the route gets 405, a
  // POST elsewhere 404.
  httplib::Client client("127.0.0.1", address.port);
  auto get = client.Get("/callback", {{"Origin", kWebOrigin}});
  EXPECT_EQ(status_of(get), 405);
  EXPECT_EQ(status_of(client.Post("/other", {{"Origin", kWebOrigin}}, good, "application/x-www-form-urlencoded")), 404);

  // 20,001 bytes never reach the checks, whether the length is declared or not; 20,000 do.
  EXPECT_EQ(status_of(post(address, form_of_bytes(address, 20001))), 413);
  // Held in a shared_ptr so every copy of the provider lambda the client keeps reads the same live
  // body.
  const auto chunked_body = std::make_shared<std::string>(form_of_bytes(address, 20001));
  auto chunked = client.Post(
      "/callback", {{"Origin", kWebOrigin}},
      [chunked_body](size_t offset, httplib::DataSink& sink) {
        // Hands the body over in pieces of at most 4096 bytes with no declared length, so the 413
        // must come from counting bytes as they arrive.
        if (offset < chunked_body->size()) sink.write(chunked_body->data() + offset, std::min<size_t>(4096, chunked_body->size() - offset));
        else sink.done();
        return true;
      },
      "application/x-www-form-urlencoded");
  EXPECT_EQ(status_of(chunked), 413) << "a chunked body over the limit reached the checks";

  // None of the refusals above settled the ending, so the sign-in still waits.
  EXPECT_EQ(pending->state(), Pending::State::Waiting) << "a refused request ended the sign-in";
  // Exactly kMaxReturnBodyBytes is within the limit, so this form passes every check and ends the
  // wait.
  auto accepted = post(address, form_of_bytes(address, 20000));
  EXPECT_EQ(status_of(accepted), 200);
  EXPECT_TRUE(app.wait_reply(id).ok);
}

TEST_F(SignInReturnOverLoopback, AcceptsOneFormWithTheReturnPageThenAnswersGone) {
  SignInAddress address;
  const auto id = start(Json::object(), address);
  auto first = post_good_form(address);
  ASSERT_EQ(status_of(first), 200);
  EXPECT_EQ(first->body, kReturnPage);
  // Pins the page's byte length, so any edit to kReturnPage shows up here too.
  EXPECT_EQ(first->body.size(), 177u);
  EXPECT_EQ(first->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(first->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(first->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_EQ(first->get_header_value("Content-Security-Policy"), "default-src 'none'; frame-ancestors 'none'");

  EXPECT_TRUE(app.wait_reply(id).ok);
}

TEST_F(SignInReturnOverLoopback, AfterAnAcceptedFormASecondIdenticalPostIsGone) {
  // Drive the listener on its own so that it is certainly still serving for the second form.
  auto bound = ReturnListener::bind();
  ASSERT_TRUE(bound) << bound.error();
  auto& listener = **bound;
  EXPECT_TRUE(listener.address().starts_with("127.0.0.1:")) << listener.address();
  const std::string token(64, 'd');
  auto ending = std::make_shared<SignInEnding>();
  listener.start({.state_token = token, .origin = kWebOrigin, .host = listener.address(), .link_hosts = kTestSettings.link_hosts},
                 ending);
  SignInAddress address{.port = std::stoi(listener.address().substr(10)), .state = token};

  EXPECT_EQ(status_of(post_good_form(address)), 200);
  auto second = post_good_form(address);
  // The first form already settled the ending, so an identical repeat gets 410 with an empty body.
  EXPECT_EQ(status_of(second), 410);
  EXPECT_TRUE(second && second->body.empty());
  // A zero limit still yields the outcome because the ending is already settled.
  auto outcome = ending->wait_for(std::chrono::seconds(0));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(std::get<ReturnForm>(*outcome).uid, "uid-1");

  listener.shutdown(std::chrono::seconds(2));
  // status_of gives -1 when no connection could be made, which shows the port closed.
  EXPECT_EQ(status_of(post_good_form(address)), -1) << "the port stayed open after shutdown";
}

TEST_F(SignInReturnOverLoopback, SimultaneousFormsDeliverExactlyOnce) {
  SignInAddress address;
  const auto id = start(Json::object(), address);
  std::atomic<int> accepted{0}, gone{0}, other{0};
  std::vector<std::thread> browsers;
  // Six clients post the same valid form at once; exactly one may be delivered.
  for (int i = 0; i < 6; ++i)
    browsers.emplace_back([&] {
      const int status = status_of(post_good_form(address));
      // A request that arrives once the listener has gone cannot connect: also not delivered.
      (status == 200 ? accepted : status == 410 || status == -1 ? gone : other)++;
    });
  for (auto& browser : browsers) browser.join();
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(gone, 5);
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(app.wait_reply(id).ok);
}

TEST(SteadyWaitTimer, SettlesAsTimedOutWhenTheLimitPassesFirst) {
  SignInEnding ending;
  // With a zero limit the timer settles the ending as TimedOut itself, so the later settle finds
  // it taken and returns false.
  auto outcome = steady_wait_timer()->wait(ending, std::chrono::seconds(0));
  EXPECT_TRUE(std::holds_alternative<TimedOut>(outcome));
  EXPECT_FALSE(ending.settle(Cancelled{})) << "the ending was left open";

  SignInEnding settled;
  settled.settle(Cancelled{});
  // An ending settled beforehand comes back at once, whatever the limit.
  EXPECT_TRUE(std::holds_alternative<Cancelled>(steady_wait_timer()->wait(settled, std::chrono::seconds(300))));
}

}  // namespace
}  // namespace moxlin::host::desktop_auth
