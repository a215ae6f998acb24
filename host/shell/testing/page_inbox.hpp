#pragma once
// What the fake's pages received from the host: replies, and channel messages, as frames.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/ipc_router.hpp"
#include "testing/fake_runtime.hpp"

namespace moxlin::shell::testing {

// The outcome of one call as the page saw it. `answered` stays false when the host sent nothing.
struct PageReply {
  bool answered = false;
  bool ok = false;
  Json value;                  // the JSON result
  std::optional<Bytes> bytes;  // a raw result (a header frame and its binary frame)
  std::string error;           // the error sentence
};

class PageInbox {
 public:
  explicit PageInbox(Wakeup& wakeup) : wakeup_(wakeup) {}

  void receive_text(const std::string& frame);
  // A header frame announcing raw bytes and the binary frame that carries them.
  void receive_raw(const std::string& header, Bytes body);

  std::optional<PageReply> reply(std::int64_t id) const;
  // Frames of one channel in arrival order: text frames as sent; a raw message as its header with
  // the bytes under "bytes" (a JSON binary value).
  std::vector<Json> channel_frames(std::uint32_t channel) const;
  std::vector<Json> frames() const;  // everything, in arrival order, in the same form

 private:
  Wakeup& wakeup_;
  mutable std::mutex mutex_;
  std::vector<Json> frames_;  // parsed; raw messages carry their bytes under "bytes"
};

// One page connection of a window: the router's view of a webview.
class FakeConnection final : public core::Connection {
 public:
  FakeConnection(std::string label, std::string origin, std::shared_ptr<PageInbox> inbox)
      : label_(std::move(label)), origin_(std::move(origin)), inbox_(std::move(inbox)) {}

  const std::string& window_label() const override { return label_; }
  const std::string& origin() const override { return origin_; }
  bool send_text(std::string frame) override;
  bool send_raw(std::string header, Bytes body) override;

  // The page went away (its window was destroyed): later sends report false.
  void disconnect();

 private:
  const std::string label_;
  const std::string origin_;
  std::shared_ptr<PageInbox> inbox_;
  std::atomic<bool> connected_{true};
};

}  // namespace moxlin::shell::testing
