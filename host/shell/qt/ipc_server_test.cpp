/*
 * Drives IpcServer with real QWebSocket clients on the test event loop. Strangers are refused with
 * policy violation before any frame reaches the handlers. Pages with issued tokens are accepted
 * and named by their window. broadcast and send_to reach the right pages. Concurrent sends keep
 * each binary body right after its header, and a 64 MiB message passes. The fixture's handlers
 * record what arrives, so each test can assert on it.
 */
#include "ipc_server.hpp"

#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>

#include "qt_runtime.hpp"
#include "test_event_loop.hpp"

namespace moxlin::shell::qt {
namespace {

using testing::serve_until;
using testing::test_application;

// One text frame as the server's on_text handler saw it, along with the connection's label and
// origin.
struct Received {
  std::string label;
  std::string origin;
  std::string frame;
};

// A page's end of the bridge: connects, says something at once, and records what comes back.
struct PageSocket {
  // The origin is passed to the QWebSocket constructor, which sends it as the Origin header of the
  // handshake.
  explicit PageSocket(const QString& origin) : socket(origin) {
    QObject::connect(&socket, &QWebSocket::connected, &socket, [this] {
      // Speaking at once on connect lets the refusal test show that nothing was delivered even
      // though the page did send.
      socket.sendTextMessage(QStringLiteral("{\"id\":1,\"cmd\":\"anything\",\"args\":{}}"));
    });
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                     [this](const QString& text) { texts.push_back(text.toStdString()); });
    // Where each binary frame fell among the text frames, and its size.
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived, &socket, [this](const QByteArray& bytes) {
      // Storing texts.size() places each body: a value of 3 means three text frames arrived before
      // it, so its header is texts[2].
      binaries.push_back({texts.size(), static_cast<std::size_t>(bytes.size())});
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { closed = true; });
  }
  void open(std::uint16_t port, const std::string& query) {
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/%2").arg(port).arg(QString::fromStdString(query))));
  }
  QWebSocket socket;
  std::vector<std::string> texts;
  std::vector<std::pair<std::size_t, std::size_t>> binaries;  // texts before it, its size
  bool closed = false;
};

class IpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_application();
    runtime_ = std::make_unique<QtRuntime>();
    IpcServer::Handlers handlers{
        .on_text =
            [this](const std::shared_ptr<core::Connection>& from, std::string_view frame) {
              received_.push_back({from->window_label(), from->origin(), std::string(frame)});
              // Keeps the last sending connection, so a test can send on it from other threads and
              // see it refuse after closing.
              last_ = from;
            },
        .on_binary = [this](const std::shared_ptr<core::Connection>&,
                            std::span<const std::uint8_t> frame) { binary_sizes_.push_back(frame.size()); },
        .on_closed = [this](const core::Connection& from) { closed_labels_.push_back(from.window_label()); },
    };
    server_ = std::make_unique<IpcServer>(*runtime_, AssetOrigin{}, std::move(handlers));
    ASSERT_TRUE(server_->listen().has_value());
  }

  void TearDown() override {
    // The kept connection is released before the server is destroyed, and then queued runtime work
    // gets up to two seconds to finish.
    last_.reset();
    server_.reset();
    runtime_->drain(std::chrono::milliseconds(2000));
  }

  std::unique_ptr<QtRuntime> runtime_;
  std::unique_ptr<IpcServer> server_;
  std::vector<Received> received_;
  std::shared_ptr<core::Connection> last_;
  std::vector<std::size_t> binary_sizes_;
  std::vector<std::string> closed_labels_;
};

TEST_F(IpcServerTest, RefusesEveryStrangerWithPolicyViolationAndReadsNothing) {
  const std::string main_token = server_->issue_token("main");
  // A token issued and then revoked must be refused just like one never issued.
  const std::string revoked = server_->issue_token("call-1");
  server_->revoke_token(revoked);
  struct Case {
    const char* name;
    QString origin;
    std::string query;
  };
  const std::vector<Case> cases{
      {"no token", QStringLiteral("app://localhost"), ""},
      {"a guessed token", QStringLiteral("app://localhost"), "?token=" + std::string(32, '0')},
      {"a revoked token", QStringLiteral("app://localhost"), "?token=" + revoked},
      {"the right token from another origin", QStringLiteral("http://127.0.0.1:5180"), "?token=" + main_token},
      {"the right token from an opaque origin", QStringLiteral("null"), "?token=" + main_token},
      {"the right token from a look-alike origin", QStringLiteral("app://localhost.evil"), "?token=" + main_token},
      // Any local user's server on loopback port 80, not the application, on this platform.
      {"the right token from the http form of the asset origin", QStringLiteral("http://app.localhost"),
       "?token=" + main_token},
  };
  for (const auto& c : cases) {
    PageSocket page(c.origin);
    page.open(server_->port(), c.query);
    // An accepted socket would stay open, so this wait would fail for that case.
    ASSERT_TRUE(serve_until([&] { return page.closed; })) << c.name;
    EXPECT_EQ(page.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated) << c.name;
    // No text came back to the page: the server wrote nothing but the close.
    EXPECT_TRUE(page.texts.empty()) << c.name;
  }
  // A short pause gives any frame that slipped through time to reach the handlers before the
  // check.
  QTest::qWait(50);
  EXPECT_TRUE(received_.empty());
}

TEST_F(IpcServerTest, AcceptsItsPagesAndNamesTheirWindow) {
  const std::string main_token = server_->issue_token("main");
  const std::string call_token = server_->issue_token("call-a-b");
  PageSocket main_page(QStringLiteral("app://localhost"));
  PageSocket call_page(QStringLiteral("app://localhost"));
  main_page.open(server_->port(), "?token=" + main_token);
  call_page.open(server_->port(), "?token=" + call_token);
  // Both opening frames arrive in no fixed order between the two pages, hence the map keyed by
  // label.
  ASSERT_TRUE(serve_until([&] { return received_.size() == 2; }));
  std::map<std::string, std::string> origin_by_label;
  for (const auto& r : received_) {
    origin_by_label[r.label] = r.origin;
    EXPECT_EQ(r.frame, R"({"id":1,"cmd":"anything","args":{}})");
  }
  EXPECT_EQ(origin_by_label, (std::map<std::string, std::string>{{"main", "app://localhost"},
                                                                  {"call-a-b", "app://localhost"}}));

  // Events reach every page, or only the pages of one window.
  server_->broadcast("to-all");
  server_->send_to("call-a-b", "to-call");
  // call-a-b receives both frames in the order sent, while main receives only the broadcast.
  ASSERT_TRUE(serve_until([&] { return main_page.texts.size() == 1 && call_page.texts.size() == 2; }));
  EXPECT_EQ(main_page.texts, std::vector<std::string>{"to-all"});
  EXPECT_EQ(call_page.texts, (std::vector<std::string>{"to-all", "to-call"}));
}

TEST_F(IpcServerTest, RepliesFromOtherThreadsArriveInOrderWithEachBodyRightAfterItsHeader) {
  const std::string token = server_->issue_token("main");
  PageSocket page(QStringLiteral("app://localhost"));
  page.open(server_->port(), "?token=" + token);
  ASSERT_TRUE(serve_until([&] { return last_ != nullptr; }));

  // Two threads at once: text frames of one must never fall between a header and its body of
  // the other.
  auto sender = [connection = last_](char who) {
    for (int i = 0; i < 100; ++i) {
      const std::string name = who + std::to_string(i);
      // Even i send a lone text frame. Odd i send a raw reply whose text header is the name and
      // whose body holds i bytes, so "a3" heads a 3-byte body.
      if (i % 2 == 0) connection->send_text(name);
      else connection->send_raw(name, Bytes(static_cast<std::size_t>(i), 7));
    }
  };
  std::thread first(sender, 'a');
  std::thread second(sender, 'b');
  first.join();
  second.join();
  // Each thread sends 50 texts and 50 raw replies, and each raw reply adds one text header and one
  // binary, so 2 × (50 + 50) = 200 texts and 2 × 50 = 100 binaries.
  ASSERT_TRUE(serve_until([&] { return page.texts.size() == 200 && page.binaries.size() == 100; }));
  for (const auto& [texts_before, size] : page.binaries) {
    // The text just before each body must be its header, whose digits after the sender letter
    // equal the body size.
    const std::string& header = page.texts.at(texts_before - 1);
    EXPECT_EQ(std::to_string(size), header.substr(1)) << "a body of " << size << " bytes follows " << header;
  }
  std::map<char, std::vector<int>> order;
  // Grouped by sender letter, the numbers must rise, so each thread's frames kept their send
  // order.
  for (const auto& text : page.texts) order[text[0]].push_back(std::stoi(text.substr(1)));
  for (const auto& [who, numbers] : order) EXPECT_TRUE(std::ranges::is_sorted(numbers)) << who;

  page.socket.close();
  // Once the page closes, send_text on the kept connection starts returning false, and on_closed
  // must have run exactly once, for main.
  ASSERT_TRUE(serve_until([&] { return !last_->send_text("late"); }));
  EXPECT_EQ(closed_labels_, std::vector<std::string>{"main"});
}

TEST_F(IpcServerTest, CarriesMessagesOf64MiB) {
  const std::string token = server_->issue_token("main");
  PageSocket page(QStringLiteral("app://localhost"));
  page.open(server_->port(), "?token=" + token);
  ASSERT_TRUE(serve_until([&] { return !received_.empty(); }));
  // 64 MiB is a quarter of kMaxMessageBytes, so it fits both the message and frame limits set on
  // accept.
  constexpr std::size_t kSize = 64 * 1024 * 1024;
  page.socket.sendBinaryMessage(QByteArray(kSize, 'x'));
  // This wait is longer than the others because a message of this size takes longer to arrive.
  ASSERT_TRUE(serve_until([&] { return !binary_sizes_.empty(); }, 30000));
  EXPECT_EQ(binary_sizes_, std::vector<std::size_t>{kSize});
  // The page must still be open: the server did not close it because of the size.
  EXPECT_FALSE(page.closed);
}

}  // namespace
}  // namespace moxlin::shell::qt
