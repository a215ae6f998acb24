// upload_chunk through the fake shell as the web application calls it, against a real HTTPS
// storage stand-in on loopback (its own CA, any port), reading what reached the storage and what
// was written to the error stream.
#include "upload/upload_relay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/fake_app.hpp"
#include "upload/storage_server_fixture.hpp"
#include "upload/upload_commands.hpp"

namespace moxlin::host::upload {
namespace {

using shell::Bytes;
using shell::Json;
using shell::testing::FakeApp;
using shell::testing::PageReply;
using test_support::ScriptedAnswer;
using test_support::StorageServer;
using test_support::TestCertificates;

// The lines a relay wrote in place of standard error.
struct ErrorLines {
  std::mutex mutex;
  std::vector<std::string> lines;
  // Hands back the lines so far and empties the list, so each check sees only lines written since
  // the previous one.
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
  }
};

// The endpoint is the loopback server's host and port, so its session URLs pass the destination
// check. The callback appends under the same mutex that taken() locks.
RelaySettings loopback_settings(int port, std::string ca_file, const std::shared_ptr<ErrorLines>& errors) {
  return {.storage = {.host = "127.0.0.1", .port = static_cast<std::uint16_t>(port)},
          .transport = {.ca_file = std::move(ca_file)},
          .write_error_line = [errors](std::string_view line) {
            std::lock_guard lock(errors->mutex);
            errors->lines.emplace_back(line);
          }};
}

// A loopback port nothing listens on: a server's, after it stopped.
int closed_port() {
  // The server binds a port, and its destructor stops it on return. Nothing listens there
  // afterwards unless another process takes the port.
  StorageServer gone;
  return gone.port();
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Names are lowercased so comparisons do not depend on how the client wrote them. A name seen
// twice keeps its last value.
std::map<std::string, std::string> lower_case_names(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::map<std::string, std::string> out;
  for (auto [name, value] : headers) {
    // The byte goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    out[name] = value;
  }
  return out;
}

// One page calling upload_chunk, relayed to `port` trusting `ca_file`.
class Page {
 public:
  // Each page builds its own upload_chunk command, and so its own relay and client. The build is
  // only EXPECTed, so a failed build still lets later calls run and fail visibly.
  Page(int port, std::string ca_file) {
    shell::Builder builder;
    builder.commands({upload_chunk_command(loopback_settings(port, std::move(ca_file), errors))});
    auto built = app.build(std::move(builder));
    EXPECT_TRUE(built) << built.error();
  }
  // The piece goes as the raw body; the destination and the range travel as the two headers the
  // relay reads.
  PageReply upload(const std::string& url, const std::string& range, Bytes body) {
    return app.invoke_raw("main", "upload_chunk", std::move(body),
                          {{"x-moxlin-upload-url", url}, {"x-moxlin-upload-range", range}});
  }

  // Shared with the relay's callback, so the page can still read the lines after the command
  // copied the callback.
  std::shared_ptr<ErrorLines> errors = std::make_shared<ErrorLines>();
  FakeApp app;
};

class UploadRelay : public ::testing::Test {
 protected:
  StorageServer storage;
  // Declared after storage, so the server and its port exist when the page is built.
  Page page{storage.port(), TestCertificates::get().ca.string()};
};

TEST_F(UploadRelay, PutsThePieceWithOnlyItsRangeAndReusesTheConnection) {
  // The storage's Range text comes back unchanged, even though its "bytes=" form differs from the
  // request's.
  storage.script({.status = 308, .range = "bytes=0-4"});
  auto reply = page.upload(storage.session_url(), "bytes 0-4/12", bytes_of("hello"));
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, (Json{{"status", 308}, {"range", "bytes=0-4"}}));

  // The status query: an empty PUT.
  storage.script({.status = 308, .range = "bytes=0-4"});
  reply = page.upload(storage.session_url("upload_id=U1&uploadType=resumable&name=x"), "bytes */12", {});
  ASSERT_TRUE(reply.ok) << reply.error;

  const auto puts = storage.received();
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].target, std::string(test_support::kSessionPath) + "?uploadType=resumable&upload_id=U1");
  EXPECT_EQ(puts[0].body, "hello");
  // Only these three headers reach the storage; the call's own x-moxlin headers are not among
  // them.
  EXPECT_EQ(lower_case_names(puts[0].headers),
            (std::map<std::string, std::string>{{"host", "127.0.0.1:" + std::to_string(storage.port())},
                                                {"content-range", "bytes 0-4/12"},
                                                {"content-length", "5"}}));
  EXPECT_EQ(puts[1].body, "");
  EXPECT_EQ(lower_case_names(puts[1].headers).at("content-range"), "bytes */12");
  EXPECT_EQ(lower_case_names(puts[1].headers).at("content-length"), "0");
  // Equal client ports show the shared transport kept the first connection open for the second
  // request.
  EXPECT_EQ(puts[0].remote_port, puts[1].remote_port) << "the second piece should reuse the first one's connection";
  EXPECT_TRUE(page.errors->taken().empty());
}

TEST_F(UploadRelay, RelaysEveryStatusAndKeepsOnlyAVisibleRangeHeader) {
  struct Case {
    ScriptedAnswer answer;
    Json expected;
  };
  // Every status comes back as a successful reply, whether 2xx, 3xx or 5xx; only the range value
  // differs.
  const Case cases[] = {
      {{.status = 308}, {{"status", 308}, {"range", nullptr}}},
      {{.status = 200, .range = "bytes=0-11"}, {{"status", 200}, {"range", "bytes=0-11"}}},
      {{.status = 503}, {{"status", 503}, {"range", nullptr}}},
      {{.status = 404, .range = "bytes=0-4 \xc3\xa9"}, {{"status", 404}, {"range", nullptr}}},
      // A redirect is an answer like any other: nothing follows it.
      {{.status = 302, .location = "/upload/storage/v1/b/other/o?uploadType=resumable&upload_id=U2"},
       {{"status", 302}, {"range", nullptr}}},
  };
  for (const auto& c : cases) {
    storage.script(c.answer);
    const auto reply = page.upload(storage.session_url(), "bytes 5-9/12", bytes_of("world"));
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, c.expected) << c.answer.status;
  }
  // One PUT per row: no retry, and no request to the 302's Location.
  EXPECT_EQ(storage.received().size(), std::size(cases));
  EXPECT_TRUE(page.errors->taken().empty());
}

TEST_F(UploadRelay, AnAnswerBodyBrokenOffIsAnError) {
  // The server announces 100 bytes, sends 10 and closes, so the transport reports the body as
  // interrupted.
  storage.script({.status = 200, .cut_body_short = true});
  const auto reply = page.upload(storage.session_url(), "bytes 0-0/1", bytes_of("x"));
  EXPECT_EQ(reply.error, "Upload response interrupted");
  // Only the relay's summary line is written; the interrupted case writes no connection detail.
  EXPECT_EQ(page.errors->taken(), std::vector<std::string>{"Moxlin upload: Upload response interrupted\n"});
}

TEST(UploadRelayTransport, NoAnswerFromTheStorageIsAConnectionFailure) {
  // Nothing listening; and a server whose certificate the relay was not told to trust.
  StorageServer untrusted;
  struct Case {
    int port;
    std::string ca_file;
  };
  // Two ways to get no answer. One is a port nothing listens on. The other is the untrusted
  // server, reached with no CA file named, so its throw-away certificate is not trusted.
  const Case cases[] = {{closed_port(), TestCertificates::get().ca.string()}, {untrusted.port(), ""}};
  for (const auto& c : cases) {
    // A fresh page per row, so each row's client starts without a connection.
    Page page(c.port, c.ca_file);
    const std::string url = "https://127.0.0.1:" + std::to_string(c.port) + test_support::kSessionPath +
                            "?uploadType=resumable&upload_id=U1";
    const auto reply = page.upload(url, "bytes 0-0/1", bytes_of("x"));
    EXPECT_EQ(reply.error, "Upload connection failed") << c.port;
    const auto lines = page.errors->taken();
    // The transport detail line comes first, then the relay's summary.
    ASSERT_EQ(lines.size(), 2u);
    // The prefix is 26 characters, so more than 27 with the newline means at least one character
    // of detail.
    EXPECT_TRUE(lines[0].starts_with("Moxlin upload connection: ") && lines[0].size() > 27 && lines[0].ends_with("\n"))
        << lines[0];
    EXPECT_EQ(lines[1], "Moxlin upload: Upload connection failed\n");
  }
  // The refused handshake means the untrusted server never read a request.
  EXPECT_TRUE(untrusted.received().empty());
}

TEST(UploadRelayTransport, AClientThatCouldNotBeMadeIsNotTriedAgain) {
  StorageServer storage;
  // The CA path does not exist when the page is built, so the shared client cannot be made.
  const auto ca = TestCertificates::get().dir / "arrives-later.pem";
  std::filesystem::remove(ca);
  Page page(storage.port(), ca.string());
  // Destination and range are valid here, so the failure comes from the transport check that
  // follows them.
  EXPECT_EQ(page.upload(storage.session_url(), "bytes 0-0/1", bytes_of("x")).error, "Could not start upload transport");

  // The CA file appears: the failed start is still what every later call gets.
  std::filesystem::copy_file(TestCertificates::get().ca, ca);
  // A failed client is not rebuilt, so the CA file now existing changes nothing.
  EXPECT_EQ(page.upload(storage.session_url(), "bytes 0-0/1", bytes_of("x")).error, "Could not start upload transport");
  EXPECT_TRUE(storage.received().empty());
  // One summary line per call and no connection detail, since no PUT was tried.
  EXPECT_EQ(page.errors->taken(), std::vector<std::string>(2, "Moxlin upload: Could not start upload transport\n"));
}

TEST_F(UploadRelay, RefusesBadCallsBeforeSendingAnything) {
  // A valid session URL on the server's port; most rows change only one thing next to it.
  const std::string good = storage.session_url();
  struct Case {
    std::map<std::string, std::string> headers;
    Bytes body;
    std::string error;
  };
  const Case cases[] = {
      {{{"x-moxlin-upload-range", "bytes 0-0/1"}}, {1}, "Missing upload destination"},
      {{{"x-moxlin-upload-url", good + "\x7f"}, {"x-moxlin-upload-range", "bytes 0-0/1"}}, {1}, "Missing upload destination"},
      {{{"x-moxlin-upload-url", "not a url"}, {"x-moxlin-upload-range", "bytes 0-0/1"}}, {1}, "Invalid upload destination"},
      {{{"x-moxlin-upload-url", "https://127.0.0.1:" + std::to_string(storage.port()) + test_support::kSessionPath +
                                    "?uploadType=media&upload_id=U1"},
        {"x-moxlin-upload-range", "bytes 0-0/1"}},
       {1},
       "Only a Google Storage resumable upload is allowed"},
      {{{"x-moxlin-upload-url", "https://127.0.0.1" + std::string(test_support::kSessionPath) +
                                    "?uploadType=resumable&upload_id=U1"},
        {"x-moxlin-upload-range", "bytes 0-0/1"}},
       {1},
       "Only a Google Storage resumable upload is allowed"},
      {{{"x-moxlin-upload-url", good}}, {1}, "Missing upload range"},
      {{{"x-moxlin-upload-url", good}, {"x-moxlin-upload-range", "bytes 0-0/1\n"}}, {1}, "Missing upload range"},
      {{{"x-moxlin-upload-url", good}, {"x-moxlin-upload-range", "bytes 0-1/2"}}, {1}, "Invalid upload chunk or range"},
      {{{"x-moxlin-upload-url", good}, {"x-moxlin-upload-range", "bytes */2"}}, {1}, "Invalid upload chunk or range"},
      {{{"x-moxlin-upload-url", good}, {"x-moxlin-upload-range", "bytes 0-0/1"}}, {}, "Invalid upload chunk or range"},
  };
  for (const auto& c : cases) {
    const auto reply = page.app.invoke_raw("main", "upload_chunk", c.body, c.headers);
    EXPECT_EQ(reply.error, c.error);
    // Every refusal writes exactly one summary line with the same message the reply carries.
    EXPECT_EQ(page.errors->taken(), std::vector<std::string>{"Moxlin upload: " + c.error + "\n"}) << c.error;
  }
  // No row sent anything to the storage.
  EXPECT_TRUE(storage.received().empty());
}

TEST_F(UploadRelay, AcceptsAnEmptyJsonBodyOnlyForAStatusQuery) {
  // Sends JSON args in place of a raw body, the path on which the relay sees no raw body at all.
  const auto call = [&](Json body, const std::string& range) {
    return page.app.invoke_json_in_place_of_body(
        "main", "upload_chunk", std::move(body),
        {{"x-moxlin-upload-url", storage.session_url()}, {"x-moxlin-upload-range", range}});
  };
  storage.script({.status = 308, .range = "bytes=0-99"});
  // null, [] and {} each pass as the empty piece of a status query, and each sends an empty PUT.
  for (const Json& empty : {Json(nullptr), Json::array(), Json::object()}) {
    const auto reply = call(empty, "bytes */1000");
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, (Json{{"status", 308}, {"range", "bytes=0-99"}}));
  }
  // An empty JSON body with a piece range is refused, because only a status query may come without
  // bytes.
  EXPECT_EQ(call(Json::object(), "bytes 0-0/1000").error, "Expected binary upload bytes");
  // Non-empty JSON is refused even for a status query; its text is never taken as bytes.
  EXPECT_EQ(call(Json{{"bytes", "aGk="}}, "bytes */1000").error, "Expected binary upload bytes");
  EXPECT_EQ(call(Json::array({1, 2}), "bytes */1000").error, "Expected binary upload bytes");

  const auto puts = storage.received();
  // Three PUTs, from the three accepted calls; the three refused calls sent nothing.
  ASSERT_EQ(puts.size(), 3u);
  for (const auto& put : puts) EXPECT_EQ(put.body, "");
}

Bytes piece_of(std::size_t size) {
  Bytes bytes(size);
  // A repeating pattern rather than a constant fill, so a byte out of place changes the body.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 253);
  return bytes;
}

TEST_F(UploadRelay, StartsThePutBeforeThePiecesLastFrameArrives) {
  // 3 MiB is 3145728 bytes, which is the range 0-3145727. It is sent as a 2 MiB frame and then a 1
  // MiB frame.
  const Bytes piece = piece_of(3 * 1024 * 1024);
  const auto half = std::span(piece).first(2 * 1024 * 1024);
  storage.script({.status = 308, .range = "bytes=0-3145727"});
  // Only the piece's length is announced at the start; the bytes follow in frames.
  const auto id = page.app.start_invoke_raw("main", "upload_chunk", piece.size(),
                                            {{"x-moxlin-upload-url", storage.session_url()},
                                             {"x-moxlin-upload-range", "bytes 0-3145727/8000000"}});
  page.app.send_body_frame("main", half);
  // The server counts a PUT as begun before it reads the body. This therefore passes while the
  // second frame is still unsent, showing the relay checked the announced length and started the
  // PUT.
  ASSERT_TRUE(storage.wait_for_puts_begun(1)) << "the PUT should begin while the piece is still arriving";
  page.app.send_body_frame("main", std::span(piece).subspan(half.size()));

  const auto reply = page.app.wait_reply(id);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, (Json{{"status", 308}, {"range", "bytes=0-3145727"}}));
  const auto puts = storage.received();
  ASSERT_EQ(puts.size(), 1u);
  // Compared with == inside EXPECT_TRUE, so a mismatch does not print 3 MiB of bytes.
  EXPECT_TRUE(puts[0].body == std::string(piece.begin(), piece.end()));
  // The Content-Length is the announced length, sent before all of the bytes had arrived.
  EXPECT_EQ(lower_case_names(puts[0].headers).at("content-length"), "3145728");
}

TEST_F(UploadRelay, APageThatGoesAwayMidPieceEndsThePutWithoutAPiece) {
  const Bytes piece = piece_of(1024 * 1024);
  const auto id = page.app.start_invoke_raw("main", "upload_chunk", piece.size(),
                                            {{"x-moxlin-upload-url", storage.session_url()},
                                             {"x-moxlin-upload-range", "bytes 0-1048575/8000000"}});
  // Only the first 1000 bytes of the 1 MiB piece arrive before the page closes.
  page.app.send_body_frame("main", std::span(piece).first(1000));
  ASSERT_TRUE(storage.wait_for_puts_begun(1));
  page.app.close_page("main");

  // No reply, because the page that would receive it has closed.
  EXPECT_FALSE(page.app.wait_reply(id).answered) << "nobody is left to answer";
  const auto lines = page.errors->taken();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("Moxlin upload connection: ")) << lines[0];
  EXPECT_EQ(lines[1], "Moxlin upload: Upload connection failed\n");
  // The loop allows no recorded PUT at all; any PUT that was recorded holds fewer bytes than the
  // piece.
  for (const auto& put : storage.received()) EXPECT_NE(put.body.size(), piece.size());
}

}  // namespace
}  // namespace moxlin::host::upload
