#include "core/page_channel.hpp"

#include <mutex>

#include "core/wire_format.hpp"

namespace moxlin::shell::core {
namespace {

// Index allocation and the send happen under one lock, so frames also leave in index order and
// nothing can slip out after the end marker; the page still reorders by index as a safeguard.
class PageChannel final : public Channel {
 public:
  PageChannel(std::shared_ptr<Connection> page, std::uint32_t id) : page_(std::move(page)), id_(id) {}

  bool send(const Json& message) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    return page_->send_text(wire::dump(Json{{"channel", id_}, {"index", next_index_++}, {"message", message}}));
  }

  bool send(Bytes message) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    const std::size_t size = message.size();
    return page_->send_raw(wire::raw_header(Json{{"channel", id_}, {"index", next_index_++}}, size), std::move(message));
  }

  void close() override {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    page_->send_text(wire::dump(Json{{"channel", id_}, {"index", next_index_++}, {"end", true}}));
  }

  std::uint32_t id() const override { return id_; }

 private:
  std::shared_ptr<Connection> page_;
  const std::uint32_t id_;
  std::mutex mutex_;
  std::uint32_t next_index_ = 0;
  bool closed_ = false;
};

}  // namespace

std::shared_ptr<Channel> make_page_channel(std::shared_ptr<Connection> page, std::uint32_t id) {
  return std::make_shared<PageChannel>(std::move(page), id);
}

}  // namespace moxlin::shell::core
