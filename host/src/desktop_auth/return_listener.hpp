#pragma once
// The sign-in return listener: a short-lived HTTP server on the loopback address that takes the
// browser page's return form for one waiting sign-in. It answers a single route, POST /callback:
// 403 when a check fails, 410 when nobody waits for a form any more, 200 with the return page
// when the form was accepted. Bodies above kMaxReturnBodyBytes are refused before any check.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "desktop_auth/callback_checks.hpp"
#include "desktop_auth/sign_in_ending.hpp"
#include "moxlin/shell/result.hpp"

namespace moxlin::host::desktop_auth {

inline constexpr std::size_t kMaxReturnBodyBytes = 20000;

// The page the browser shows once its form was accepted.
inline constexpr std::string_view kReturnPage =
    "<!doctype html><html><head><title>Moxlin</title></head><body><h1>Return to Moxlin</h1>"
    "<p>Your sign-in has been sent to the desktop app. You can close this tab.</p></body></html>";

class ReturnListener {
 public:
  // Binds 127.0.0.1 on a port the system chooses, and no other interface. Errors are the sign-in
  // command's sentences.
  static shell::Result<std::unique_ptr<ReturnListener>> bind();

  ~ReturnListener();  // shuts down, if that has not happened yet
  ReturnListener(const ReturnListener&) = delete;
  ReturnListener& operator=(const ReturnListener&) = delete;

  // "127.0.0.1:<port>": the Host header a request must carry and the callback address's authority.
  const std::string& address() const { return address_; }

  // Starts serving on a thread of its own. The first form that passes every check settles
  // `ending`; once it is settled, later forms get 410.
  void start(CallbackExpectation expected, std::shared_ptr<SignInEnding> ending);

  // Stops taking connections and lets requests in flight finish, waiting for that at most
  // `limit`; a server still busy then finishes on its own. If the listener stopped serving
  // before this without delivering a form, the ending was settled as ReturnClosed.
  void shutdown(std::chrono::milliseconds limit);

 private:
  struct Serving;
  ReturnListener(std::shared_ptr<Serving> serving, std::string address);
  void serve();

  std::shared_ptr<Serving> serving_;
  std::string address_;
  bool started_ = false;
  bool shut_down_ = false;
};

}  // namespace moxlin::host::desktop_auth
