#pragma once
// One HTTP GET over libcurl: what the updater needs to read its release description and to
// download an installer. Blocking: run it on the worker or blocking pool.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

struct HttpGet {
  std::string url;  // http or https only; redirects are followed within those schemes
  std::vector<std::string> headers;  // "Name: value"
  std::size_t max_body_bytes = 1 << 20;
  // Redirects are followed to https addresses only; one to anything else is an error.
  bool https_redirects_only = false;
  std::chrono::seconds connect_timeout{30};
  // Gives up when the whole exchange takes longer; none: only a stalled transfer is given up.
  std::optional<std::chrono::seconds> total_timeout;
  // Once the headers are in: the announced length, when there is one.
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  // After each piece of the body.
  std::function<void(std::uint64_t piece_length)> on_piece;
};

struct HttpAnswer {
  long status = 0;
  std::vector<std::uint8_t> body;
};

// Any status is an answer; an error means no answer (unreachable, timed out, too large, ...).
Result<HttpAnswer> http_get(const HttpGet& request);

}  // namespace moxlin::shell::core
