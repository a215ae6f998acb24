#pragma once
// upload_chunk's work: check the storage address, the range and the piece, PUT the piece to the
// storage service through the one shared client, and answer {status, range}. The relay keeps no
// upload state and retries nothing; the web application runs the session protocol.
#include <functional>
#include <string_view>

#include "moxlin/shell/ipc.hpp"
#include "upload/storage_destination.hpp"
#include "upload/upload_transport.hpp"

namespace moxlin::host::upload {

struct RelaySettings {
  StorageEndpoint storage;
  TransportSettings transport;
  // Where the one-line reports of failed calls go (standard error unless a test listens).
  std::function<void(std::string_view line)> write_error_line;
};

// This build's storage host, port and CA, the two time-outs, and standard error.
RelaySettings build_relay_settings();

class UploadRelay {
 public:
  explicit UploadRelay(RelaySettings settings);

  // The call's headers x-moxlin-upload-url and x-moxlin-upload-range and its piece: the raw body,
  // or (no raw body) the JSON `args` as the body, which may only stand for an empty piece.
  shell::CommandResult relay(const shell::Invocation& call);

 private:
  shell::CommandResult attempt(const shell::Invocation& call);

  RelaySettings settings_;
  SharedTransport transport_;
};

}  // namespace moxlin::host::upload
