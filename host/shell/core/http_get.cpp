/*
 * Performs one blocking GET with a libcurl easy handle. A Transfer records the request, the
 * growing body and two flags. libcurl calls on_body for each piece, which enforces the size limit,
 * announces the start once and reports progress. After the transfer, the too-large flag is checked
 * before libcurl's code, so a refused body reports its size, and the status is read only on
 * success.
 */
#include "core/http_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>


namespace moxlin::shell::core {
namespace {

// A transfer that moves less than this many bytes per second for this long has stalled.
constexpr long kStallBytesPerSecond = 1;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 5;

// Lives on http_get's stack and is reached from on_body through CURLOPT_WRITEDATA; `request`
// refers to the caller's request for the whole call.
struct Transfer {
  const HttpGet& request;
  CURL* handle = nullptr;
  HttpAnswer answer;
  bool started = false;
  bool too_large = false;
};

// Runs at most once per transfer; a length of -1 from libcurl means none was announced and becomes
// nullopt.
void announce_start(Transfer& transfer) {
  if (transfer.started) return;
  transfer.started = true;
  if (!transfer.request.on_start) return;
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  transfer.request.on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Checked before appending: with a limit of 100000, a piece that would take the body from 99000
  // to 115000 bytes stops the transfer, and nothing of that piece is kept.
  if (transfer.answer.body.size() + length > transfer.request.max_body_bytes) {
    transfer.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  announce_start(transfer);
  transfer.answer.body.insert(transfer.answer.body.end(), data, data + length);
  if (transfer.request.on_piece) transfer.request.on_piece(length);
  return length;
}

void ensure_curl_initialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

}  // namespace

Result<HttpAnswer> http_get(const HttpGet& request) {
  ensure_curl_initialised();
  CurlHandle handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return fail("The HTTP client could not be started.");
  HeaderList headers(nullptr, curl_slist_free_all);
  // curl_slist_append returns the list's new head, so the old head is released and the returned
  // one is owned again.
  for (const auto& header : request.headers) headers.reset(curl_slist_append(headers.release(), header.c_str()));

  Transfer transfer{.request = request, .handle = handle.get()};
  char error[CURL_ERROR_SIZE] = {};
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, request.https_redirects_only ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // whatever the library can decode
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
  if (request.total_timeout) curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(request.total_timeout->count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no alarm signals
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(h);
  // Checked before the code: returning the write error makes libcurl fail too, and this message
  // names the size limit instead of libcurl's error.
  if (transfer.too_large) {
    return fail("The answer from " + request.url + " is larger than " + std::to_string(request.max_body_bytes) + " bytes.");
  }
  if (code != CURLE_OK) {
    const std::string reason = error[0] != '\0' ? error : curl_easy_strerror(code);
    return fail(request.url + " could not be fetched: " + reason + ".");
  }
  announce_start(transfer);  // an empty body still had its headers
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.answer.status);
  return std::move(transfer.answer);
}

}  // namespace moxlin::shell::core
