/*
 * Decides whether an upload destination is a resumable upload session on the configured storage
 * endpoint, reading the address with libcurl's URL parser. check_upload_destination parses once
 * and reads each part through url_part. It accepts only when the scheme, host, effective port,
 * path shape and query all match and there are no credentials and no fragment. Text libcurl cannot
 * parse is NotAUrl, and any other refusal is NotResumableSession.
 */
#include "upload/storage_destination.hpp"

#include <curl/curl.h>

#include "core/ascii_case.hpp"
#include "core/url_encoding.hpp"

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

namespace moxlin::host::upload {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// One part of the parsed address as written (not decoded); empty when the address has none.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

// Keeps empty pieces: "a//b" gives {"a", "", "b"} and "" gives one empty piece, so a doubled or
// trailing '/' changes the segment count.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

bool is_session_path(std::string_view path) {
  if (!path.starts_with('/')) return false;
  // The leading '/' is dropped first, so "/upload/storage/v1/b/media-bucket/o" gives exactly six
  // segments, while "/upload/storage/v1/b/a/b/o" gives seven and is refused.
  const auto segments = split(path.substr(1), '/');
  return segments.size() == 6 && segments[0] == "upload" && segments[1] == "storage" && segments[2] == "v1" &&
         segments[3] == "b" && !segments[4].empty() && segments[5] == "o";
}

bool is_session_query(std::string_view query) {
  int upload_types = 0;
  int upload_ids = 0;
  bool resumable = false;
  bool id_length_ok = false;
  // Other parameters are ignored. Each of these two must appear exactly once, so a repeated
  // uploadType or upload_id refuses the query even if every copy is valid.
  for (const auto& [name, value] : shell::core::split_query(query)) {
    if (name == "uploadType") {
      ++upload_types;
      resumable = value == "resumable";
    } else if (name == "upload_id") {
      ++upload_ids;
      id_length_ok = !value.empty() && value.size() <= kMaxUploadIdBytes;
    }
  }
  return upload_types == 1 && resumable && upload_ids == 1 && id_length_ok;
}

std::optional<std::uint16_t> effective_port(CURLU* url) {
  // CURLU_DEFAULT_PORT makes libcurl supply the scheme's default when no port is written, so an
  // https address with no port reads as 443.
  const auto text = url_part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!text) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be digits, and the value must fit in 16 bits.
  if (error != std::errc() || end != text->data() + text->size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

DestinationCheck check_upload_destination(std::string_view text, const StorageEndpoint& endpoint) {
  // A NUL would end the text early for the parser, so what it read would not be what we got.
  if (text.find('\0') != std::string_view::npos) return DestinationCheck::NotAUrl;
  UrlHandle url(curl_url(), curl_url_cleanup);
  if (!url) return DestinationCheck::NotAUrl;
  // A NUL-terminated copy for the C API.
  const std::string owned(text);
  // CURLU_NON_SUPPORT_SCHEME lets libcurl parse any scheme, so a non-https address is refused by
  // the scheme check below as NotResumableSession rather than as NotAUrl.
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return DestinationCheck::NotAUrl;

  const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  const auto host = url_part(url.get(), CURLUPART_HOST);
  const auto user = url_part(url.get(), CURLUPART_USER);
  const auto password = url_part(url.get(), CURLUPART_PASSWORD);
  const auto path = url_part(url.get(), CURLUPART_PATH);
  const auto query = url_part(url.get(), CURLUPART_QUERY);
  // A port that cannot be read is nullopt, which never equals endpoint.port. The '#' test runs on
  // the raw text, so any fragment, even an empty one, refuses the address.
  const bool accepted = scheme && shell::core::equals_ignoring_ascii_case(*scheme, "https") && host && shell::core::equals_ignoring_ascii_case(*host, endpoint.host) &&
                        effective_port(url.get()) == endpoint.port && (!user || user->empty()) &&
                        (!password || password->empty()) && text.find('#') == std::string_view::npos && path &&
                        is_session_path(*path) && query && is_session_query(*query);
  return accepted ? DestinationCheck::Accepted : DestinationCheck::NotResumableSession;
}

}  // namespace moxlin::host::upload
