#pragma once
// The relay's HTTP client: one per process, made once, keeping a few idle libcurl handles so
// their connections to the storage service are reused from piece to piece. Blocking: run it on
// the worker pool.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "moxlin/shell/raw_body.hpp"
#include "moxlin/shell/result.hpp"

namespace moxlin::host::upload {

struct TransportSettings {
  std::string ca_file;  // PEM bundle the storage's certificate must chain to; empty: the system's
  std::chrono::seconds connect_timeout{15};
  std::chrono::seconds request_timeout{120};  // the whole exchange, body included
};

// What the storage answered: its status and its Range header as sent (trimmed), if any.
struct StorageAnswer {
  long status = 0;
  std::optional<std::string> range;
};

struct PutFailure {
  enum class Kind { NoAnswer, BodyInterrupted } kind;
  std::string detail;  // the client's own error text
};

class UploadTransport {
 public:
  // Fails when TLS is missing from libcurl, the CA file cannot be read or no handle can be made.
  static shell::Result<std::unique_ptr<UploadTransport>> create(TransportSettings settings);
  ~UploadTransport();
  UploadTransport(const UploadTransport&) = delete;
  UploadTransport& operator=(const UploadTransport&) = delete;

  // One PUT of `body` to `url` with `Content-Range: <range>` and no other header of ours; no
  // redirect is followed and nothing is retried. The request starts at once and sends the body's
  // bytes as they arrive; a body cut off before it is whole ends the PUT unanswered. Safe to call
  // from several threads at once.
  std::expected<StorageAnswer, PutFailure> put(const std::string& url, const std::string& range,
                                                const shell::RawBody& body);

 private:
  struct Handle;
  explicit UploadTransport(TransportSettings settings);
  std::unique_ptr<Handle> acquire();
  void release(std::unique_ptr<Handle> handle);

  TransportSettings settings_;
  std::mutex mutex_;  // idle_ only
  std::vector<std::unique_ptr<Handle>> idle_;
};

// The transport made on first use, whatever the outcome: a failed creation is not tried again.
class SharedTransport {
 public:
  explicit SharedTransport(TransportSettings settings) : settings_(std::move(settings)) {}
  UploadTransport* get();  // null when creation failed

 private:
  TransportSettings settings_;
  std::once_flag once_;
  std::unique_ptr<UploadTransport> transport_;
};

}  // namespace moxlin::host::upload
