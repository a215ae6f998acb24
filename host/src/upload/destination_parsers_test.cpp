// The upload destination is read by libcurl's URL parser, the one that sends the piece; every
// other check in the host reads addresses with our own parser. The two are held against each
// other here over storage-like addresses: where both read an address, they must agree on where it
// leads, and where they part ways the destination check must refuse the address, so no reading
// of it can send a piece anywhere the check did not mean.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ascii_case.hpp"
#include "core/url.hpp"
#include "upload/storage_destination.hpp"

namespace moxlin::host::upload {
namespace {

const StorageEndpoint kStorage{.host = "storage.googleapis.com", .port = 443};

struct Reading {
  std::string scheme, host, path, query;
  unsigned port = 0;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
  return out << r.scheme << " " << r.host << ":" << r.port << " " << r.path << " ? " << r.query;
}

std::string curl_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string value(text);
  curl_free(text);
  return value;
}

std::optional<Reading> curl_reading(const std::string& input) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (curl_url_set(url.get(), CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  return Reading{.scheme = shell::core::ascii_lower(curl_part(url.get(), CURLUPART_SCHEME)),
                 .host = shell::core::ascii_lower(curl_part(url.get(), CURLUPART_HOST)),
                 .path = curl_part(url.get(), CURLUPART_PATH),
                 .query = curl_part(url.get(), CURLUPART_QUERY),
                 .port = static_cast<unsigned>(std::stoul("0" + curl_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)))};
}

std::optional<Reading> our_reading(const std::string& input) {
  const auto url = shell::core::parse_url(input);
  if (!url) return std::nullopt;
  const unsigned default_port = url->scheme == "https" ? 443 : url->scheme == "http" ? 80 : 0;
  return Reading{.scheme = url->scheme,
                 .host = url->host.value_or(""),
                 .path = url->path,
                 .query = url->query.value_or(""),
                 .port = url->port.value_or(default_port)};
}

TEST(DestinationParsers, AgreeOnWhereAnAddressLeadsOrTheDestinationIsRefused) {
  const std::string session = "/upload/storage/v1/b/media-bucket/o?uploadType=resumable&upload_id=ABC";
  const std::vector<std::string> inputs{
      "https://storage.googleapis.com" + session,
      "HTTPS://STORAGE.googleapis.com:443" + session,
      "https://storage.googleapis.com:0443" + session,
      "https://storage.googleapis.com/upload/storage/v1/b/a%2Fb/o?uploadType=resumable&upload_id=%41",
      "https://storage.googleapis.com/upload/storage/v1/b/x/o/../o?uploadType=resumable&upload_id=A",
      "https://storage.googleapis.com/upload/storage/v1/b/x/./o?uploadType=resumable&upload_id=A",
      "https://storage.googleapis.com/upload/storage/v1/b/x y/o?uploadType=resumable&upload_id=A",
      "https://storage.googleapis.com\\upload/storage/v1/b/x/o?uploadType=resumable&upload_id=A",
      "https:storage.googleapis.com" + session,
      "https:///storage.googleapis.com" + session,
      "https://storage.googleapis.com." + session,
      "https://storage.googleapis.com%2e" + session,
      "https://st%6Frage.googleapis.com" + session,
      "https://evil.example@storage.googleapis.com" + session,
      "https://storage.googleapis.com@evil.example" + session,
      "https://storage.googleapis.com#@evil.example" + session,
      "https://storage.googleapis.com?@evil.example" + session,
      "https://0x7f.1" + session,
      "https://[0:0::1]" + session,
      " https://storage.googleapis.com" + session,
      "https://storage.googleapis.com" + session + "\t",
      "https://storage.goo\tgleapis.com" + session,
  };
  for (const auto& input : inputs) {
    const auto curl = curl_reading(input);
    const auto ours = our_reading(input);
    if (curl && ours && *curl == *ours) continue;
    EXPECT_NE(check_upload_destination(input, kStorage), DestinationCheck::Accepted)
        << "the parsers read this differently, yet it was accepted: " << input;
  }
  // The comparison is only worth something if the plain address is read alike and accepted.
  const std::string plain = "https://storage.googleapis.com" + session;
  EXPECT_EQ(curl_reading(plain), our_reading(plain));
  EXPECT_EQ(check_upload_destination(plain, kStorage), DestinationCheck::Accepted);
}

}  // namespace
}  // namespace moxlin::host::upload
