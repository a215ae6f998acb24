#pragma once
// The raw byte body of a call. Its length is announced with the call and its bytes follow in
// one or more pieces, so an async command may start while they are still arriving and pass
// them on as they come (the upload relay's PUT does). The bytes are held once, in one buffer
// of the announced length that never moves: spans handed out stay valid for the body's life.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace moxlin::shell {

class RawBody {
 public:
  // A body of `size` bytes still to arrive. The buffer is left uninitialised: every byte of it
  // is written by append before a reader may see it.
  explicit RawBody(std::size_t size) : size_(size), data_(size > 0 ? new std::uint8_t[size] : nullptr) {}

  // A body that is whole already (tests, and backends that receive a body in one piece).
  explicit RawBody(std::span<const std::uint8_t> whole) : RawBody(whole.size()) { append(whole); }

  RawBody(const RawBody&) = delete;
  RawBody& operator=(const RawBody&) = delete;

  std::size_t size() const { return size_; }

  // Waits until bytes at `offset` have arrived, or the body is whole, and returns the bytes
  // received from `offset` on (empty at the end). Empty optional: the body was cut off before
  // it was whole (the page went away or broke the framing), so it will never be complete.
  std::optional<std::span<const std::uint8_t>> wait_from(std::size_t offset) const {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return cut_off_ || received_ > offset || received_ == size_; });
    if (cut_off_) return std::nullopt;
    if (offset >= received_) return std::span<const std::uint8_t>();
    return std::span<const std::uint8_t>(data_.get() + offset, received_ - offset);
  }

  // Waits for every byte; empty optional when the body was cut off.
  std::optional<std::span<const std::uint8_t>> wait_whole() const {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return cut_off_ || received_ == size_; });
    if (cut_off_) return std::nullopt;
    return std::span<const std::uint8_t>(data_.get(), size_);
  }

  // The transport's side. Takes at most what is still missing and returns how many bytes it took.
  std::size_t append(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (cut_off_) return 0;
    const std::size_t taken = std::min(bytes.size(), size_ - received_);
    if (taken > 0) std::memcpy(data_.get() + received_, bytes.data(), taken);
    received_ += taken;
    arrived_.notify_all();
    return taken;
  }

  // No more bytes will come; waiting readers give up. A whole body stays whole.
  void cut_off() {
    std::lock_guard lock(mutex_);
    if (received_ == size_) return;
    cut_off_ = true;
    arrived_.notify_all();
  }

  bool whole() const {
    std::lock_guard lock(mutex_);
    return received_ == size_;
  }

 private:
  const std::size_t size_;
  const std::unique_ptr<std::uint8_t[]> data_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::size_t received_ = 0;
  bool cut_off_ = false;
};

}  // namespace moxlin::shell
