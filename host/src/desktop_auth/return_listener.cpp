#include "desktop_auth/return_listener.hpp"

#include <httplib.h>

#include <atomic>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace moxlin::host::desktop_auth {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr int kPayloadTooLarge = 413;
constexpr int kForbidden = 403;
constexpr int kGone = 410;
constexpr int kMethodNotAllowed = 405;
constexpr int kBadRequest = 400;

std::optional<std::string> header(const httplib::Request& request, const char* name) {
  if (!request.has_header(name)) return std::nullopt;
  return request.get_header_value(name);  // the first, when a client sent several
}

void write_return_page(httplib::Response& response) {
  response.status = 200;
  response.set_header("cache-control", "no-store");
  response.set_header("referrer-policy", "no-referrer");
  response.set_header("content-security-policy", "default-src 'none'; frame-ancestors 'none'");
  response.set_content(std::string(kReturnPage), "text/html; charset=utf-8");
}

}  // namespace

struct ReturnListener::Serving {
  httplib::Server server;
  // Written before the serving thread starts and only read afterwards. Empty when the listener
  // was shut down without ever waiting for a form: every request is then too late.
  std::optional<CallbackExpectation> expected;
  std::mutex slot_mutex;
  std::shared_ptr<SignInEnding> slot;  // the way to the waiting sign-in; the first accepted form takes it
  std::thread thread;
  std::promise<void> ended;
  std::shared_future<void> ended_signal = ended.get_future().share();
  std::atomic<bool> serving_over{false};

  std::shared_ptr<SignInEnding> take_slot() {
    std::lock_guard lock(slot_mutex);
    return std::exchange(slot, nullptr);
  }

  void answer(const httplib::Request& request, const std::string& body, httplib::Response& response) {
    auto form = decode_return_form(request.get_header_value("Content-Type"), body);
    if (!form) {
      response.status = form.error();
      return;
    }
    if (!expected) {
      response.status = kGone;
      return;
    }
    if (refuse_callback({.origin = header(request, "Origin"), .host = header(request, "Host")}, *form, *expected)) {
      response.status = kForbidden;
      return;
    }
    auto sender = take_slot();
    if (!sender || !sender->settle(std::move(*form))) {
      response.status = kGone;
      return;
    }
    write_return_page(response);
  }
};

shell::Result<std::unique_ptr<ReturnListener>> ReturnListener::bind() {
  auto serving = std::make_shared<Serving>();
  auto& server = serving->server;
  server.set_payload_max_length(kMaxReturnBodyBytes);
  // One request per connection: the page posts once, and no idle keep-alive connection can hold
  // up the shutdown.
  server.set_keep_alive_max_count(1);
  server.new_task_queue = [] { return new httplib::ThreadPool(4); };
  // Handlers run on the server's own pool, which the serving thread joins before it lets go of
  // its share of `serving`: the pointer outlives every request.
  // The body is read here rather than by the server, which would refuse any form above its own
  // fixed limit (8,192 bytes) and would not limit a body sent without a declared length at all.
  server.Post("/callback", [self = serving.get()](const httplib::Request& req, httplib::Response& res,
                                                  const httplib::ContentReader& read) {
    try {
      std::string body;
      bool too_large = false;
      const bool complete = read([&](const char* data, std::size_t length) {
        if (body.size() + length > kMaxReturnBodyBytes) {
          too_large = true;
          return false;
        }
        body.append(data, length);
        return true;
      });
      // A declared length above the limit the server refuses by itself (413), from the header alone.
      if (too_large) res.status = kPayloadTooLarge;
      if (!complete) {
        if (res.status < 400) res.status = kBadRequest;
        return;
      }
      self->answer(req, body, res);
    } catch (const std::exception&) {
      res = httplib::Response();
      res.status = 500;
    }
  });
  const auto refuse_method = [](const httplib::Request&, httplib::Response& res) {
    res.status = kMethodNotAllowed;
    res.set_header("allow", "POST");
  };
  server.Get("/callback", refuse_method);
  server.Put("/callback", refuse_method);
  server.Patch("/callback", refuse_method);
  server.Delete("/callback", refuse_method);
  server.Options("/callback", refuse_method);

  const int port = server.bind_to_any_port(kLoopback);
  if (port < 0) return shell::fail("Could not start secure sign-in return");
  if (port == 0 || port > 65535) {
    // Bound, but not to anything a browser could reach: close it again before giving up.
    ReturnListener unusable(std::move(serving), std::string());
    return shell::fail("No sign-in return address");
  }
  return std::unique_ptr<ReturnListener>(
      new ReturnListener(std::move(serving), std::string(kLoopback) + ":" + std::to_string(port)));
}

ReturnListener::ReturnListener(std::shared_ptr<Serving> serving, std::string address)
    : serving_(std::move(serving)), address_(std::move(address)) {}

ReturnListener::~ReturnListener() { shutdown(std::chrono::seconds(2)); }

void ReturnListener::serve() {
  started_ = true;
  // The thread owns a share of the server, so a shutdown that stops waiting for it leaves it
  // nothing that could disappear under it.
  serving_->thread = std::thread([serving = serving_] {
    try {
      serving->server.listen_after_bind();
    } catch (...) {
      // Ends serving like any other stop; the ending below tells the sign-in.
    }
    // A server that stopped while the sign-in still waits has nothing left to deliver.
    if (auto sender = serving->take_slot()) sender->settle(ReturnClosed{});
    serving->serving_over = true;
    serving->ended.set_value();
  });
}

void ReturnListener::start(CallbackExpectation expected, std::shared_ptr<SignInEnding> ending) {
  if (started_ || shut_down_) return;
  serving_->expected = std::move(expected);
  serving_->slot = std::move(ending);
  serve();
}

void ReturnListener::shutdown(std::chrono::milliseconds limit) {
  if (shut_down_) return;
  shut_down_ = true;
  // The socket is bound and listening from bind() on; the server only lets go of it once it has
  // run, so a listener that never served is started here just to be stopped.
  if (!started_) serve();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // stop() only acts on a running server: wait for the thread to get there (or end).
  while (!serving_->server.is_running() && !serving_->serving_over && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  serving_->server.stop();
  if (serving_->ended_signal.wait_until(deadline) == std::future_status::ready)
    serving_->thread.join();
  else
    serving_->thread.detach();
}

}  // namespace moxlin::host::desktop_auth
