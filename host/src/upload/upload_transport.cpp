#include "upload/upload_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "moxlin/shell/log.hpp"

namespace moxlin::host::upload {
namespace {

// Idle handles kept for reuse; calls beyond this many at once get handles that are dropped after.
constexpr std::size_t kMaxIdleHandles = 4;

bool curl_ready() {
  static const bool ready = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
    const auto* version = curl_version_info(CURLVERSION_NOW);
    return version != nullptr && (version->features & CURL_VERSION_SSL) != 0;
  }();
  return ready;
}

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool header_named(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  return std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// One exchange's state, seen by libcurl's callbacks.
struct Exchange {
  const shell::RawBody& body;
  std::size_t sent = 0;
  long status = 0;             // of the latest status line
  bool headers_complete = false;  // a final (non-1xx) answer's headers have all arrived
  std::optional<std::string> range;
};

// Waits for the page's next bytes when libcurl has sent all that arrived so far.
std::size_t read_body(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const auto available = exchange.body.wait_from(exchange.sent);
  if (!available) return CURL_READFUNC_ABORT;
  const std::size_t length = std::min(size * count, available->size());
  if (length > 0) std::memcpy(buffer, available->data(), length);
  exchange.sent += length;
  return length;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new answer (after an interim 1xx one): only the final answer's headers count.
    const auto space = line.find(' ');
    exchange.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    exchange.headers_complete = false;
    exchange.range.reset();
  } else if (trim(line).empty()) {
    if (exchange.status >= 200) exchange.headers_complete = true;
  } else if (header_named(line, "range") && !exchange.range) {
    exchange.range = std::string(trim(line.substr(6)));
  }
  return size * count;
}

// The answer's body is read to its end and dropped: nothing in it matters to the relay.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

HeaderList request_headers(const std::string& range) {
  HeaderList list(nullptr, curl_slist_free_all);
  // Content-Range is ours. "Accept:" and "Expect:" with no value stop libcurl from adding its
  // defaults, so the storage sees nothing but the range and the message framing.
  for (const std::string& line : {"Content-Range: " + range, std::string("Accept:"), std::string("Expect:")}) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return HeaderList(nullptr, curl_slist_free_all);
    (void)list.release();
    list.reset(grown);
  }
  return list;
}

}  // namespace

struct UploadTransport::Handle {
  CURL* curl = nullptr;
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

UploadTransport::UploadTransport(TransportSettings settings) : settings_(std::move(settings)) {}
UploadTransport::~UploadTransport() = default;

shell::Result<std::unique_ptr<UploadTransport>> UploadTransport::create(TransportSettings settings) {
  if (!curl_ready()) return shell::fail("libcurl could not be initialised with TLS support.");
  if (!settings.ca_file.empty() && !std::ifstream(settings.ca_file).good())
    return shell::fail("The storage CA file " + settings.ca_file + " cannot be read.");
  std::unique_ptr<UploadTransport> transport(new UploadTransport(std::move(settings)));
  auto first = std::make_unique<Handle>();
  first->curl = curl_easy_init();
  if (first->curl == nullptr) return shell::fail("libcurl could not make a transfer handle.");
  transport->idle_.push_back(std::move(first));
  return transport;
}

std::unique_ptr<UploadTransport::Handle> UploadTransport::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto handle = std::move(idle_.back());
      idle_.pop_back();
      // Options go back to their defaults; the handle's live connections stay for reuse.
      curl_easy_reset(handle->curl);
      return handle;
    }
  }
  auto handle = std::make_unique<Handle>();
  handle->curl = curl_easy_init();
  return handle->curl != nullptr ? std::move(handle) : nullptr;
}

void UploadTransport::release(std::unique_ptr<Handle> handle) {
  std::lock_guard lock(mutex_);
  if (idle_.size() < kMaxIdleHandles) idle_.push_back(std::move(handle));
}

std::expected<StorageAnswer, PutFailure> UploadTransport::put(const std::string& url, const std::string& range,
                                                              const shell::RawBody& body) {
  auto handle = acquire();
  if (!handle) return std::unexpected(PutFailure{PutFailure::Kind::NoAnswer, "no transfer handle could be made"});
  auto headers = request_headers(range);
  if (!headers) {
    release(std::move(handle));
    return std::unexpected(PutFailure{PutFailure::Kind::NoAnswer, "out of memory for the request headers"});
  }

  Exchange exchange{.body = body};
  char error[CURL_ERROR_SIZE] = {};
  CURL* h = handle->curl;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);  // PUT with a body of known length
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_READFUNCTION, read_body);
  curl_easy_setopt(h, CURLOPT_READDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard_body);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings_.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(settings_.request_timeout.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker threads: no alarm signals
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  if (!settings_.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings_.ca_file.c_str());

  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The handle outlives this call in the pool: it must not point at this call's buffers.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  release(std::move(handle));

  if (code != CURLE_OK) {
    std::string detail = error[0] != '\0' ? error : curl_easy_strerror(code);
    const auto kind = exchange.headers_complete ? PutFailure::Kind::BodyInterrupted : PutFailure::Kind::NoAnswer;
    return std::unexpected(PutFailure{kind, std::move(detail)});
  }
  return StorageAnswer{.status = status, .range = std::move(exchange.range)};
}

UploadTransport* SharedTransport::get() {
  std::call_once(once_, [this] {
    auto made = UploadTransport::create(settings_);
    if (made) {
      transport_ = std::move(*made);
    } else {
      shell::log::warn("app_lib", "Upload transport: " + made.error());
    }
  });
  return transport_.get();
}

}  // namespace moxlin::host::upload
