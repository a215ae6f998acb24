// The HTTP client against a real loopback server.
#include "core/http_get.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace moxlin::shell::core {
namespace {

// Runs a loopback server on a port the system picks, in its own thread, so each test reaches it
// through url().
class HttpGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/latest.json", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(R"({"version":"1.0.36"})", "application/json");
      // Echoes the Accept header the client sent, so a test can see which headers arrived.
      response.set_header("X-Accept-Seen", request.get_header_value("Accept"));
    });
    server.Get("/none", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/installer"); });
    server.Get("/installer", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(300'000, 'x'), "application/octet-stream");
    });
    // A redirect to a file address; the test below expects the client to refuse it.
    server.Get("/to-file", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("file:///etc/passwd"); });
    port = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks, so it runs on this thread, and SetUp waits until the server
    // reports running before any test starts.
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stops the server so the listening thread returns and can be joined.
  void TearDown() override {
    server.stop();
    thread.join();
  }
  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  int port = 0;
  std::thread thread;
};

TEST_F(HttpGetTest, AnswersWithStatusAndBody) {
  const auto answer = http_get({.url = url("/latest.json"), .headers = {"Accept: application/json"}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(std::string(answer->body.begin(), answer->body.end()), R"({"version":"1.0.36"})");

  const auto none = http_get({.url = url("/none")});
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->status, 204);
  EXPECT_TRUE(none->body.empty());
  // A 404 is still an answer, not an error.
  EXPECT_EQ(http_get({.url = url("/missing")})->status, 404);
}

TEST_F(HttpGetTest, FollowsRedirectsAndReportsProgress) {
  // The outer optional tells whether on_start ran at all; the inner one is the length it was
  // given.
  std::optional<std::optional<std::uint64_t>> announced;
  std::uint64_t pieces = 0;
  const auto answer = http_get({.url = url("/moved"),
                                .max_body_bytes = 1 << 20,
                                .on_start = [&](auto length) { announced = length; },
                                .on_piece = [&](auto length) { pieces += length; }});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body.size(), 300'000u);
  // Equals 300'000, the length of /installer, the redirect's target.
  EXPECT_EQ(announced, std::optional<std::optional<std::uint64_t>>(300'000u));
  EXPECT_EQ(pieces, 300'000u);
}

TEST_F(HttpGetTest, RefusesWhatItShouldNotFetch) {
  // The 300'000-byte installer against a 100'000-byte limit fails with the size message, not a
  // transfer error.
  const auto too_large = http_get({.url = url("/installer"), .max_body_bytes = 100'000});
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(), "The answer from " + url("/installer") + " is larger than 100000 bytes.");

  // A file address is refused whether it is asked for directly or reached through the redirect
  // from /to-file.
  for (const std::string& address : {std::string("file:///etc/passwd"), url("/to-file")}) {
    const auto refused = http_get({.url = address});
    EXPECT_FALSE(refused) << address;
  }

  // Release builds: a redirect from the update server to a plain-http address is not followed.
  const auto plain = http_get({.url = url("/moved"), .https_redirects_only = true});
  ASSERT_FALSE(plain);
  EXPECT_TRUE(plain.error().starts_with(url("/moved") + " could not be fetched: ")) << plain.error();

  // With the server stopped, nothing listens on the port, so the fetch fails with the
  // could-not-be-fetched message.
  server.stop();
  const auto unreachable = http_get({.url = url("/latest.json")});
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().starts_with(url("/latest.json") + " could not be fetched: ")) << unreachable.error();
}

}  // namespace
}  // namespace moxlin::shell::core
