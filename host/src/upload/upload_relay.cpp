/*
 * Relays one upload_chunk call. attempt checks the destination header, then the range header, then
 * the piece, and only then PUTs through the shared transport; each refusal becomes a failure
 * message. relay writes one report line for any failure. A reply carries the storage's status,
 * plus its Range header if that header is visible ASCII, or null otherwise.
 */
#include "upload/upload_relay.hpp"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "moxlin/build_config.hpp"
#include "upload/upload_range.hpp"

namespace moxlin::host::upload {
namespace {

// Header values a web client could have sent or received as text: printable ASCII, space and tab.
bool is_visible_ascii(std::string_view text) {
  for (const char c : text) {
    // Tab is the only control character let through. A newline, DEL or any byte above 0x7e makes
    // the header count as missing.
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  }
  return true;
}

std::optional<std::string> visible_header(const shell::Invocation& call, const char* name) {
  const auto it = call.headers.find(name);
  if (it == call.headers.end() || !is_visible_ascii(it->second)) return std::nullopt;
  return it->second;
}

// null, [] and {} stand for "no bytes"; nothing else sent as JSON is a piece.
bool is_empty_json(const shell::Json& value) {
  // A JSON body such as [1,2] or {"bytes": ...} is not empty and never stands for a piece.
  return value.is_null() || ((value.is_array() || value.is_object()) && value.empty());
}

void write_to_stderr(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

RelaySettings build_relay_settings() {
  return {.storage = {.host = build_config::kStorageHost, .port = build_config::kStoragePort},
          .transport = {.ca_file = build_config::kStorageCaFile},
          .write_error_line = write_to_stderr};
}

UploadRelay::UploadRelay(RelaySettings settings)
    : settings_(std::move(settings)), transport_(settings_.transport) {
  // Replacing an empty callback keeps relay and attempt from calling an empty std::function, which
  // would throw.
  if (!settings_.write_error_line) settings_.write_error_line = write_to_stderr;
}

shell::CommandResult UploadRelay::relay(const shell::Invocation& call) {
  auto result = attempt(call);
  // Every failed attempt is reported here exactly once. Connection failures also get an earlier
  // line carrying the transport's detail.
  if (!result) settings_.write_error_line("Moxlin upload: " + result.error() + "\n");
  return result;
}

shell::CommandResult UploadRelay::attempt(const shell::Invocation& call) {
  const auto url = visible_header(call, "x-moxlin-upload-url");
  if (!url) return shell::fail("Missing upload destination");
  switch (check_upload_destination(*url, settings_.storage)) {
    case DestinationCheck::Accepted: break;
    case DestinationCheck::NotAUrl: return shell::fail("Invalid upload destination");
    case DestinationCheck::NotResumableSession: return shell::fail("Only a Google Storage resumable upload is allowed");
  }
  const auto range = visible_header(call, "x-moxlin-upload-range");
  if (!range) return shell::fail("Missing upload range");

  // The piece may still be arriving: its announced length is all the checks need, and the PUT
  // passes the bytes on as they come.
  static const shell::RawBody kEmptyPiece(std::span<const std::uint8_t>{});
  const shell::RawBody* piece = call.body.get();
  if (piece == nullptr) {
    // Without raw bytes, a call passes only as a status query with an empty JSON body. Otherwise
    // it is refused before the range limits are checked.
    if (!is_empty_json(call.args) || !is_status_query_form(*range)) return shell::fail("Expected binary upload bytes");
    piece = &kEmptyPiece;
  }
  if (!range_matches_piece(*range, piece->size())) return shell::fail("Invalid upload chunk or range");

  auto* transport = transport_.get();
  if (transport == nullptr) return shell::fail("Could not start upload transport");
  auto answer = transport->put(*url, *range, *piece);
  if (!answer) {
    // An interrupted answer body gets its own message and writes no connection-detail line.
    if (answer.error().kind == PutFailure::Kind::BodyInterrupted) return shell::fail("Upload response interrupted");
    settings_.write_error_line("Moxlin upload connection: " + answer.error().detail + "\n");
    return shell::fail("Upload connection failed");
  }
  shell::Json range_value = nullptr;
  // A Range value with bytes outside visible ASCII becomes null, while the status is still passed
  // back.
  if (answer->range && is_visible_ascii(*answer->range)) range_value = *answer->range;
  return shell::Reply{shell::Json{{"status", answer->status}, {"range", std::move(range_value)}}};
}

}  // namespace moxlin::host::upload
