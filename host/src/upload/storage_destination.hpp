#pragma once
// Which addresses a piece may be sent to: a resumable upload session of the storage service's
// JSON API, and nothing else. The address is read with libcurl's own URL parser, the one that
// later sends the request, so what is checked is exactly where the bytes go. Plain C++ on
// purpose: the fuzz target builds it with a compiler that lacks std::expected.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace moxlin::host::upload {

inline constexpr std::size_t kMaxUploadIdBytes = 4096;

// The storage service's upload host and port (443 in production; the dev stack's own port).
struct StorageEndpoint {
  std::string host;
  std::uint16_t port = 443;
};

enum class DestinationCheck {
  Accepted,
  NotAUrl,                // the text does not parse as an absolute URL
  NotResumableSession,    // it parses, but is not a resumable upload session of the endpoint
};

// https, the endpoint's host and effective port, no user name, password or fragment, the path
// /upload/storage/v1/b/<bucket>/o, and in the query exactly one uploadType (= "resumable") and
// exactly one upload_id of 1 to kMaxUploadIdBytes bytes; other query parameters may follow.
DestinationCheck check_upload_destination(std::string_view url, const StorageEndpoint& endpoint);

}  // namespace moxlin::host::upload
