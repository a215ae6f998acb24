// libFuzzer target: the upload destination check, the input being the address text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "upload/storage_destination.hpp"

using namespace moxlin::host::upload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const StorageEndpoint endpoint{.host = "storage.googleapis.com", .port = 443};
  if (check_upload_destination(text, endpoint) != DestinationCheck::Accepted) return 0;
  // Anything accepted names the session path where libcurl will send the request: in the parsed
  // address, whose dot segments are resolved as URL parsing resolves them (so "v1//../b/" is
  // still the session path), not in the text as written.
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  const std::string owned(text);
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) __builtin_trap();
  char* path = nullptr;
  if (curl_url_get(url.get(), CURLUPART_PATH, &path, 0) != CURLUE_OK || path == nullptr) __builtin_trap();
  const bool session_path = std::string_view(path).starts_with("/upload/storage/v1/b/");
  curl_free(path);
  if (!session_path) __builtin_trap();
  // And it carries no fragment or NUL.
  if (text.find('#') != std::string_view::npos || text.find('\0') != std::string_view::npos) __builtin_trap();
  return 0;
}
