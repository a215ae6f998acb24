#pragma once
// For the relay's tests: a real HTTPS server on loopback standing in for the storage service,
// with a throw-away CA and a certificate for 127.0.0.1 made by the openssl tool, and a
// scripted answer for each PUT it receives.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace moxlin::host::upload::test_support {

inline constexpr const char* kSessionPath = "/upload/storage/v1/b/test-bucket/o";

// The CA and server key pair, made once per test program.
struct TestCertificates {
  std::filesystem::path dir;
  std::filesystem::path ca;
  std::filesystem::path certificate;
  std::filesystem::path key;

  static const TestCertificates& get() {
    static const TestCertificates made = make();
    static const struct Remover {
      std::filesystem::path dir;
      ~Remover() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
      }
    } remover{made.dir};
    return made;
  }

 private:
  static TestCertificates make() {
    TestCertificates c;
    c.dir = std::filesystem::temp_directory_path() / ("moxlin-upload-ca-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(c.dir);
    c.ca = c.dir / "ca.pem";
    c.certificate = c.dir / "server.pem";
    c.key = c.dir / "server.key";
    const std::string d = c.dir.string();
    const std::string script =
        "cd '" + d + "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj '/CN=Moxlin upload test CA' -addext 'basicConstraints=critical,CA:TRUE' "
        "-addext 'keyUsage=critical,keyCertSign,cRLSign' && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr "
        "-subj '/CN=127.0.0.1' && "
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf";
    const std::string command = "(" + script + ") >'" + d + "/openssl.log' 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "openssl could not make the test CA; see " << d << "/openssl.log";
    return c;
  }
};

// What the storage answers to the next PUTs.
struct ScriptedAnswer {
  int status = 308;
  std::optional<std::string> range;
  std::optional<std::string> location;
  bool cut_body_short = false;  // announce 100 bytes, send 10, close the connection
};

struct ReceivedPut {
  std::string target;   // path and query
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, without the server's own notes
  std::string body;
  std::string remote_port;  // the same for two requests on one kept-alive connection
};

class StorageServer {
 public:
  StorageServer()
      : server_(TestCertificates::get().certificate.c_str(), TestCertificates::get().key.c_str()) {
    // Read through a content reader, so the handler sees a PUT begin before its body arrives.
    server_.Put(".*", [this](const httplib::Request& request, httplib::Response& response,
                             const httplib::ContentReader& read) {
      {
        std::lock_guard lock(mutex_);
        ++started_;
      }
      started_changed_.notify_all();
      std::string body;
      read([&body](const char* data, std::size_t length) {
        body.append(data, length);
        return true;
      });
      answer(request, std::move(body), response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server already in its accept loop.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~StorageServer() {
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string session_url(const std::string& query = "uploadType=resumable&upload_id=U1") const {
    return "https://127.0.0.1:" + std::to_string(port_) + kSessionPath + "?" + query;
  }

  void script(ScriptedAnswer answer) {
    std::lock_guard lock(mutex_);
    script_ = std::move(answer);
  }
  std::vector<ReceivedPut> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // True once `count` PUTs have begun (their headers read, bodies maybe not yet sent).
  bool wait_for_puts_begun(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return started_changed_.wait_for(lock, limit, [&] { return started_ >= count; });
  }

 private:
  void answer(const httplib::Request& request, std::string body, httplib::Response& response) {
    ReceivedPut put{.target = request.target, .body = std::move(body), .remote_port = request.get_header_value("REMOTE_PORT")};
    for (const auto& [name, value] : request.headers) {
      if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
        put.headers.emplace_back(name, value);
    }
    ScriptedAnswer script;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(put));
      script = script_;
    }
    response.status = script.status;
    if (script.range) response.set_header("Range", *script.range);
    if (script.location) response.set_header("Location", *script.location);
    if (script.cut_body_short) {
      response.set_content_provider(100, "text/plain", [](std::size_t, std::size_t, httplib::DataSink& sink) {
        sink.write("0123456789", 10);
        return false;  // the server gives up: the connection closes mid-body
      });
    } else {
      response.set_content("{\"kind\":\"storage#object\"}", "application/json");
    }
  }

  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  ScriptedAnswer script_;
  std::vector<ReceivedPut> received_;
  std::size_t started_ = 0;
  std::condition_variable started_changed_;
};

}  // namespace moxlin::host::upload::test_support
