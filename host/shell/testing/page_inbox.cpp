/*
 * Collects every frame the host sends to the fake pages into one shared list, in arrival order.
 * Lookups by call id or channel id scan that list. Each arrival notifies the wakeup so a waiting
 * test thread checks again. FakeConnection forwards sends to the inbox until it is disconnected;
 * after that, sends report false.
 */
#include "testing/page_inbox.hpp"

#include "core/wire_format.hpp"

namespace moxlin::shell::testing {

void PageInbox::receive_text(const std::string& frame) {
  {
    std::lock_guard lock(mutex_);
    // Parsing without exceptions turns malformed text into a discarded value. That value is kept
    // but never matches an id or channel lookup.
    frames_.push_back(Json::parse(frame, nullptr, false));
  }
  wakeup_.notify();
}

void PageInbox::receive_raw(const std::string& header, Bytes body) {
  Json parsed = Json::parse(header, nullptr, false);
  // The page pairs the body with its header only when the header announces exactly its length.
  if (!parsed.is_object() || parsed.value("body", Json()) != Json(body.size())) parsed = Json::object({{"unreadable", true}});
  else parsed["bytes"] = Json::binary(std::move(body));
  {
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(parsed));
  }
  wakeup_.notify();
}

std::optional<PageReply> PageInbox::reply(std::int64_t id) const {
  std::lock_guard lock(mutex_);
  for (const auto& frame : frames_) {
    // The first frame with this id wins; later frames with the same id are ignored.
    if (!frame.is_object() || frame.value("id", Json()) != Json(id)) continue;
    PageReply reply{.answered = true};
    // err takes precedence over bytes and ok, and a non-string error is kept as its JSON text.
    if (frame.contains("err")) {
      reply.error = frame["err"].is_string() ? frame["err"].get<std::string>() : frame["err"].dump();
    } else if (frame.contains("bytes")) {
      reply.ok = true;
      reply.bytes = static_cast<const Bytes&>(frame["bytes"].get_binary());
    } else {
      reply.ok = true;
      // A frame with neither err nor ok still counts as a success, with a null value.
      reply.value = frame.value("ok", Json());
    }
    return reply;
  }
  return std::nullopt;
}

std::vector<Json> PageInbox::channel_frames(std::uint32_t channel) const {
  std::lock_guard lock(mutex_);
  std::vector<Json> out;
  for (const auto& frame : frames_) {
    if (frame.is_object() && frame.value("channel", Json()) == Json(channel)) out.push_back(frame);
  }
  return out;
}

std::vector<Json> PageInbox::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

bool FakeConnection::send_text(std::string frame) {
  // After disconnect nothing more reaches the inbox, and the sender learns the page is gone.
  if (!connected_.load()) return false;
  inbox_->receive_text(frame);
  return true;
}

bool FakeConnection::send_raw(std::string header, Bytes body) {
  if (!connected_.load()) return false;
  inbox_->receive_raw(header, std::move(body));
  return true;
}

void FakeConnection::disconnect() { connected_.store(false); }

}  // namespace moxlin::shell::testing
