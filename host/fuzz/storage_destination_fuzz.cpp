// libFuzzer target: the upload destination check, the input being the address text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "upload/storage_destination.hpp"

using namespace moxlin::host::upload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const StorageEndpoint endpoint{.host = "storage.googleapis.com", .port = 443};
  if (check_upload_destination(text, endpoint) != DestinationCheck::Accepted) return 0;
  // Anything accepted names the session path and carries no fragment or NUL.
  if (text.find("/upload/storage/v1/b/") == std::string_view::npos) __builtin_trap();
  if (text.find('#') != std::string_view::npos || text.find('\0') != std::string_view::npos) __builtin_trap();
  return 0;
}
