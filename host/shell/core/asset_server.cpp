/*
 * Serves files from the embedded Brotli-compressed asset table. A request path is matched only
 * against the table's exact keys, with fallbacks ending at the entry document. The chosen entry is
 * decompressed, and its content type comes from the entry's own extension. HTML documents also get
 * one caller-supplied nonce written into both placeholders, plus a policy built from inline
 * hashes, injected hashes and that same nonce. with_policy_meta is a separate step: it runs a
 * small start-tag scanner over a document to place the policy in a meta element at the start of
 * the head.
 */
#include "asset_server.hpp"

#include <brotli/decode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>

#include "core/ascii_case.hpp"
#include "core/html_text.hpp"

namespace moxlin::shell::core {
namespace {

constexpr std::string_view kEntryDocument = "/index.html";


const AssetEntry* find_entry(const AssetTable& table, std::string_view path) {
  // This is an exact, case-sensitive comparison with each entry's path, and the first match wins,
  // so a later duplicate key is never served.
  const auto it = std::ranges::find(table.entries, path, &AssetEntry::path);
  return it == table.entries.end() ? nullptr : &*it;
}

// Every path the table lacks, application routes included, falls back to the entry document.
// The request path is only ever compared with the table's keys, so "..", NUL or "\" cannot
// reach anything outside it.
const AssetEntry* resolve(const AssetTable& table, std::string_view request_path) {
  std::string_view path = request_path;
  // Only one trailing slash is removed. "/about/" becomes "/about" and then matches "/about.html",
  // while "/x.js//" keeps one slash and falls back.
  if (path.ends_with('/')) path.remove_suffix(1);
  if (path.empty()) path = kEntryDocument;
  if (const auto* entry = find_entry(table, path)) return entry;
  if (const auto* entry = find_entry(table, std::string(path) + ".html")) return entry;
  // This returns nullptr only when the table has no "/index.html", which serve_asset reports as an
  // error.
  return find_entry(table, kEntryDocument);
}

// The table keeps no decompressed sizes, so the output grows until the stream ends.
Result<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return fail("The Brotli decoder could not be created.");

  // The output starts at four times the input size, with a floor of 4096 bytes: 100 compressed
  // bytes get 4096, and 3000 get 12000.
  std::string out(std::max<std::size_t>(4096, compressed.size() * 4), '\0');
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::size_t written = 0;
  for (;;) {
    // The decoder writes into the unused tail, and written is recomputed from how much of that
    // tail it left unused.
    std::size_t available_out = out.size() - written;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data()) + written;
    const auto result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      // Doubling keeps the number of passes logarithmic in the final size. The decoder state
      // remembers its position, so the next pass resumes where this one stopped.
      out.resize(out.size() * 2);
      continue;
    }
    // A truncated stream stops without SUCCESS and lands here. So does a complete stream followed
    // by extra bytes, which leaves available_in above zero.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return fail("The Brotli stream is damaged.");
    out.resize(written);
    return out;
  }
}

std::string_view extension_of(std::string_view path) {
  const auto name = path.substr(path.rfind('/') + 1);  // npos + 1 == 0: the whole path
  // Only the last dot of the final path segment counts: "/archive.tar.gz" gives "gz", and
  // "/assets.v2/readme" gives an empty extension.
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

bool is_html_document(std::string_view path) { return equals_ignoring_ascii_case(extension_of(path), "html"); }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes past the inserted text, so a replacement that itself contains `from` is not
  // replaced again.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

// The nonce goes into the policy between quotes and into attributes: only base64 may pass.
bool is_usable_nonce(std::string_view nonce) {
  // This rejects the empty string and any quote, space or semicolon, any of which could close the
  // nonce source or the attribute and add text of its own.
  return !nonce.empty() && std::ranges::all_of(nonce, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' || c == '-' || c == '_';
  });
}

// A start tag found by the scanner: its lower-cased name for comparisons, and the offset where
// scanning continues.
struct StartTag {
  std::string name;  // lower case
  std::size_t end;   // just past its ">"
};

// Past the ">" that closes the tag opened at `lt`; a ">" inside a quoted attribute value does not count.
std::size_t tag_end(std::string_view html, std::size_t lt) {
  // Holds the quote character that opened the current value, or 0 when outside a quoted value.
  char quote = 0;
  for (std::size_t pos = lt + 1; pos < html.size(); ++pos) {
    const char c = html[pos];
    if (quote) {
      if (c == quote) quote = 0;
    } else if ((c == '"' || c == '\'') && html[pos - 1] == '=') {
      quote = c;
    } else if (c == '>') {
      return pos + 1;
    }
  }
  // An unclosed tag runs to the end of the text.
  return html.size();
}

// The next start tag from `pos`, skipping comments, declarations and end tags.
std::optional<StartTag> next_start_tag(std::string_view html, std::size_t pos) {
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.substr(pos).starts_with("<!--")) {
      const auto close = html.find("-->", pos + 4);
      // An unterminated comment swallows the rest of the text, so a <head> inside it is never
      // found.
      pos = close == std::string_view::npos ? html.size() : close + 3;
    } else if (pos + 1 < html.size() && std::isalpha(static_cast<unsigned char>(html[pos + 1]))) {
      std::size_t name_end = pos + 1;
      while (name_end < html.size() && std::isalnum(static_cast<unsigned char>(html[name_end]))) ++name_end;
      // Names are lower-cased so that <HEAD> and <head> compare equal; the name ends at the first
      // character that is not alphanumeric.
      std::string name = ascii_lower(html.substr(pos + 1, name_end - pos - 1));
      return StartTag{std::move(name), tag_end(html, pos)};
    } else if (html.substr(pos).starts_with("<!") || html.substr(pos).starts_with("<?") ||
               html.substr(pos).starts_with("</")) {
      pos = tag_end(html, pos);
    } else {
      // A "<" followed by anything else, such as a space or a digit, is plain text, so the scan
      // moves on one byte.
      ++pos;
    }
  }
  return std::nullopt;
}

// Where to look for the next tag after `tag`: past the text of elements whose content is not markup.
std::size_t after_contents(std::string_view html, const StartTag& tag) {
  static constexpr std::array<std::string_view, 4> kRawText = {"script", "style", "title", "textarea"};
  // For ordinary elements, scanning resumes just after the start tag.
  if (std::ranges::find(kRawText, tag.name) == kRawText.end()) return tag.end;
  // This returns the offset of the matching "</" so the scanner then skips that end tag; a
  // "<head>" written inside a script's text is therefore never taken for a tag.
  for (auto pos = html.find("</", tag.end); pos != std::string_view::npos; pos = html.find("</", pos + 2))
    if (equals_ignoring_ascii_case(html.substr(pos + 2, tag.name.size()), tag.name)) return pos;
  return html.size();
}

// Just past a leading <!doctype …>, so that nothing inserted before it puts the page in quirks mode.
std::size_t after_doctype(std::string_view html) {
  // Only whitespace may come before the doctype; anything else in front means there is no doctype
  // and the insertion offset is 0.
  const auto start = html.find_first_not_of(" \t\r\n\f");
  if (start == std::string_view::npos || !equals_ignoring_ascii_case(html.substr(start, 9), "<!doctype")) return 0;
  return tag_end(html, start);
}

}  // namespace

Result<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path, const CspConfig& csp,
                                const std::function<std::string()>& nonce) {
  const AssetEntry* entry = resolve(table, request_path);
  if (!entry) return fail("The embedded web application has no /index.html.");
  auto body = brotli_decompress(entry->compressed);
  if (!body) return fail("The embedded file " + std::string(entry->path) + " is damaged and cannot be read.");

  ServedAsset served{std::string(entry->path), content_type_for(entry->path), std::move(*body), std::nullopt};
  // Non-HTML files go out exactly as decompressed, placeholders included, with no policy.
  if (!is_html_document(entry->path)) return served;

  // A missing nonce function yields an empty string, which the check below rejects.
  const std::string fresh = nonce ? nonce() : std::string();
  if (!is_usable_nonce(fresh)) return fail("No usable nonce was given for the content security policy.");
  // The same nonce fills both placeholders and the policy, so the marked scripts and styles match
  // the nonce the policy allows.
  replace_all(served.body, kScriptNoncePlaceholder, fresh);
  replace_all(served.body, kStyleNoncePlaceholder, fresh);
  served.content_security_policy =
      content_security_policy(csp, entry->inline_script_hashes, table.injected_script_hashes, fresh);
  return served;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html"},         {"js", "text/javascript"},      {"mjs", "text/javascript"},
      {"css", "text/css"},           {"json", "application/json"},   {"wasm", "application/wasm"},
      {"svg", "image/svg+xml"},      {"png", "image/png"},           {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},        {"gif", "image/gif"},           {"webp", "image/webp"},
      {"ico", "image/x-icon"},       {"woff", "font/woff"},          {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},           {"otf", "font/otf"},            {"txt", "text/plain"},
      {"map", "application/json"},   {"webmanifest", "application/manifest+json"},
      {"mp3", "audio/mpeg"},         {"wav", "audio/wav"},           {"ogg", "audio/ogg"},
      {"mp4", "video/mp4"},          {"webm", "video/webm"},         {"onnx", "application/octet-stream"},
      {"bin", "application/octet-stream"}, {"tflite", "application/octet-stream"},
  };
  const auto extension = extension_of(path);
  const auto it = std::ranges::find_if(kTypes, [&](const auto& type) { return equals_ignoring_ascii_case(type.first, extension); });
  return std::string(it == std::ranges::end(kTypes) ? "application/octet-stream" : it->second);
}

std::string content_security_policy(const CspConfig& csp, std::span<const std::string_view> inline_hashes,
                                    std::span<const std::string_view> injected_hashes, std::string_view nonce) {
  const std::string nonce_source = "'nonce-" + std::string(nonce) + "'";
  std::string script_src = "script-src 'self' 'wasm-unsafe-eval' blob:";
  for (const auto& host : csp.identity_provider_hosts) script_src += " " + host;
  // The order within script-src is: the fixed sources, the identity-provider hosts, the document's
  // inline hashes, the injected scripts' hashes, then the nonce.
  for (const auto hashes : {inline_hashes, injected_hashes})
    for (const auto hash : hashes) script_src += " '" + std::string(hash) + "'";
  script_src += " " + nonce_source;

  const std::array<std::string, 11> directives = {
      "default-src 'self'",
      script_src,
      "style-src 'self' 'unsafe-inline' " + nonce_source,
      "img-src 'self' asset: http://asset.localhost data: blob: https:",
      "font-src 'self' data:",
      "connect-src 'self' ipc: http://ipc.localhost https: wss: http://localhost:* http://127.0.0.1:* "
      "ws://localhost:* ws://127.0.0.1:*",
      "media-src 'self' blob: data: https:",
      "worker-src 'self' blob:",
      "frame-src https:",
      "object-src 'none'",
      "base-uri 'self'",
  };
  std::string policy;
  // Directives are joined with "; ", with no separator before the first or after the last.
  for (const auto& directive : directives) policy += (policy.empty() ? "" : "; ") + directive;
  return policy;
}

std::string with_policy_meta(std::string html, std::string_view policy) {
  const std::string meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + html_escaped(policy) + "\">";
  std::optional<std::size_t> after_html;
  // Walks the start tags from the top, skipping raw-text contents. It returns as soon as it
  // inserts, so offsets taken from the unchanged text are never used after the change.
  for (auto tag = next_start_tag(html, 0); tag; tag = next_start_tag(html, after_contents(html, *tag))) {
    if (tag->name == "head") {
      html.insert(tag->end, meta);
      return html;
    }
    // Only leading <html> tags are passed over; the first other element, such as <body> or
    // <header>, ends the search.
    if (tag->name != "html") break;  // content before any <head>: the document has none of its own
    // Remembers where the first <html> tag ends, so that a created head goes directly inside it.
    if (!after_html) after_html = tag->end;
  }
  // With no head of its own, a new one goes after <html>, otherwise after a leading doctype,
  // otherwise at offset 0. For "<!DOCTYPE html>\n<p>" it goes before the newline.
  html.insert(after_html.value_or(after_doctype(html)), "<head>" + meta + "</head>");
  return html;
}

std::string random_nonce() {
  // randombytes_buf works before sodium_init too; initialising picks the best source once.
  [[maybe_unused]] static const int initialised = sodium_init();
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());

  constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
  // ENCODED_LEN counts the terminating NUL, so 16 bytes get room for 25 characters; the resize
  // then trims the string to its 24 base64 characters.
  std::string nonce(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(nonce.data(), nonce.size(), bytes.data(), bytes.size(), variant);
  nonce.resize(nonce.find('\0'));
  return nonce;
}

}  // namespace moxlin::shell::core
