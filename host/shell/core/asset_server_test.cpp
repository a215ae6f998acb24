// Serving the embedded web application from a small table built here: lookup and fallbacks,
// content types, the policy and its nonce, and the policy written into documents.
#include "asset_server.hpp"

#include <brotli/encode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace moxlin::shell::core {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Compresses test text at quality 5 into a buffer of worst-case size, then shrinks it to the bytes
// written. A failed compression is recorded, but the buffer is still returned.
std::vector<std::uint8_t> brotli(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// Owns the bytes and strings a hand-made AssetTable points into.
class TestTable {
 public:
  // Compresses `contents` so that the entry holds the same kind of bytes the real table holds.
  TestTable& add(std::string_view path, std::string_view contents, std::vector<std::string_view> hashes = {}) {
    add_raw(path, brotli(contents), std::move(hashes));
    return *this;
  }
  // Stores the bytes exactly as given, so tests can add truncated or non-Brotli entries.
  TestTable& add_raw(std::string_view path, std::vector<std::uint8_t> bytes, std::vector<std::string_view> hashes = {}) {
    // std::deque keeps existing elements in place on push_back, so the views each AssetEntry holds
    // into paths_, bytes_ and hashes_ stay valid as more entries are added.
    paths_.emplace_back(path);
    bytes_.push_back(std::move(bytes));
    hashes_.push_back(std::move(hashes));
    entries_.push_back({paths_.back(), bytes_.back(), hashes_.back()});
    return *this;
  }
  // Rebuilds table_ on every call so it includes every entry added so far. The returned reference
  // stays valid as long as this TestTable lives.
  const AssetTable& table() {
    table_ = {entries_, "", "", injected_};
    return table_;
  }

 private:
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> bytes_;
  std::deque<std::vector<std::string_view>> hashes_;
  std::vector<AssetEntry> entries_;
  // Two injected hashes, which appear in every page's policy after the inline ones.
  std::vector<std::string_view> injected_ = {"sha256-SHIM", "sha256-START"};
  AssetTable table_;
};

// Two identity-provider hosts, which the policy appends to script-src after its fixed sources.
const CspConfig kCsp{{"https://idp.example", "https://static.idp.example"}};

// Already base64, so is_usable_nonce accepts it and the tests can predict the exact output.
std::string fixed_nonce() { return "Tk9OQ0U="; }

class AssetServer : public ::testing::Test {
 protected:
  // Five entries: an entry document with both nonce placeholders and one inline hash, and a page
  // reachable without its extension. There is also a script carrying a placeholder, a nested
  // index.html that is never used for its folder, and binary bytes that include a NUL.
  AssetServer() {
    tables_.add("/index.html",
                "<html><head><script nonce=\"__MOXLIN_SCRIPT_NONCE__\">boot()</script>"
                "<style nonce=\"__MOXLIN_STYLE_NONCE__\">a{}</style></head><body></body></html>",
                {"sha256-BOOT"})
        .add("/about.html", "<p>about</p>")
        .add("/assets/app-1a2b.js", "export const nonce = '__MOXLIN_SCRIPT_NONCE__';")
        .add("/docs/index.html", "<p>docs</p>")
        .add("/media/chime.mp3", std::string_view("\xff\xfb\x90\x00", 4));
  }
  Result<ServedAsset> serve(std::string_view path) { return serve_asset(tables_.table(), path, kCsp, fixed_nonce); }

  TestTable tables_;
};

// The requests differ from the keys in case, slashes, dot segments, backslashes and an embedded
// NUL. Lookup compares whole keys only, so each of these falls back to /index.html.
TEST_F(AssetServer, LooksUpThePathThenWithHtmlThenFallsBackToTheEntryDocument) {
  // Each pair is a request and the entry path expected to be served; only an exact key, with at
  // most one trailing slash dropped or ".html" added, avoids the fallback.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/app-1a2b.js", "/assets/app-1a2b.js"},
      {"/assets/app-1a2b.js/", "/assets/app-1a2b.js"},  // one trailing "/" is dropped
      {"/assets/app-1a2b.js//", "/index.html"},         // only one
      {"/about", "/about.html"},
      {"/about/", "/about.html"},
      {"/about.html", "/about.html"},
      {"/docs", "/index.html"},  // a folder's own index.html is not looked for
      {"/p/1a2b3c4d/home", "/index.html"},
      {"assets/app-1a2b.js", "/index.html"},  // keys are absolute
      {"/assets/../about.html", "/index.html"},
      {"/assets\\app-1a2b.js", "/index.html"},
      {std::string("/about.html\0.js", 15), "/index.html"},
      {"/ABOUT.HTML", "/index.html"},
  };
  // ASSERT stops at the first failing case, so served is never dereferenced when it holds an
  // error.
  for (const auto& [request, expected] : cases) {
    const auto served = serve(request);
    ASSERT_TRUE(served) << request << ": " << served.error();
    EXPECT_EQ(served->path, expected) << request;
  }
}

TEST_F(AssetServer, ServesTheDecompressedBytesWithTheServedEntrysType) {
  // Bytes that include a NUL come back unchanged, which shows the body is sized by the bytes
  // written and not by a terminator.
  const auto chime = serve("/media/chime.mp3");
  ASSERT_TRUE(chime);
  EXPECT_EQ(chime->body, std::string_view("\xff\xfb\x90\x00", 4));
  EXPECT_EQ(chime->content_type, "audio/mpeg");
  EXPECT_EQ(chime->content_security_policy, std::nullopt);

  // An unknown route serves /index.html, so the type follows the entry and not the request.
  const auto route = serve("/settings/profile");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->content_type, "text/html");
}

TEST_F(AssetServer, OnlyHtmlDocumentsGetTheNonceAndThePolicy) {
  const auto script = serve("/assets/app-1a2b.js");
  ASSERT_TRUE(script);
  // The script's placeholder stays as written, because only HTML documents are rewritten.
  EXPECT_EQ(script->body, "export const nonce = '__MOXLIN_SCRIPT_NONCE__';");
  EXPECT_EQ(script->content_security_policy, std::nullopt);

  const auto page = serve("/about");
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->content_security_policy);
  // /about.html has no inline hashes of its own, so the injected hashes come directly before the
  // nonce.
  EXPECT_THAT(*page->content_security_policy, HasSubstr("'sha256-SHIM' 'sha256-START' 'nonce-Tk9OQ0U='"));
}

TEST_F(AssetServer, EntryDocumentGetsOneNonceInBothPlaceholdersAndThePolicy) {
  // "/" loses its trailing slash, and the empty path that remains means the entry document.
  const auto served = serve("/");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body,
            "<html><head><script nonce=\"Tk9OQ0U=\">boot()</script>"
            "<style nonce=\"Tk9OQ0U=\">a{}</style></head><body></body></html>");
  // The expected policy is built by the same function with the entry's one inline hash, so this
  // checks the arguments serve_asset passes to it.
  EXPECT_EQ(served->content_security_policy,
            content_security_policy(kCsp, std::vector<std::string_view>{"sha256-BOOT"},
                                    std::vector<std::string_view>{"sha256-SHIM", "sha256-START"}, "Tk9OQ0U="));
}

// random_nonce supplies the nonce here. Two serves that differ in both body and policy show that
// it is called once per response.
TEST_F(AssetServer, EachResponseGetsAFreshNonce) {
  const auto first = serve_asset(tables_.table(), "/", kCsp, random_nonce);
  const auto second = serve_asset(tables_.table(), "/", kCsp, random_nonce);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->body, second->body);
  EXPECT_NE(first->content_security_policy, second->content_security_policy);
  // No placeholder survives in the entry document.
  EXPECT_THAT(first->body, Not(HasSubstr("__MOXLIN_")));
}

TEST_F(AssetServer, RefusesAnUnusableNonce) {
  // An empty nonce, one with a quote that could close the source and add a keyword, and one with a
  // double quote; each is refused with the same message.
  for (const std::string bad : {"", "a' 'unsafe-inline", "x\"y"}) {
    const auto served = serve_asset(tables_.table(), "/", kCsp, [&] { return bad; });
    ASSERT_FALSE(served) << bad;
    EXPECT_EQ(served.error(), "No usable nonce was given for the content security policy.");
  }
  // A null nonce function is treated like an empty nonce and refused.
  EXPECT_FALSE(serve_asset(tables_.table(), "/", kCsp, nullptr));
}

TEST(AssetServerErrors, DamagedEntryOrMissingEntryDocumentIsAnError) {
  TestTable damaged;
  // Half of a valid stream and a few arbitrary bytes must both fail to decode, so each path
  // reports the damage.
  auto truncated = brotli("a longer text that compresses into more than a few bytes, surely");
  truncated.resize(truncated.size() / 2);
  damaged.add_raw("/index.html", truncated).add_raw("/junk.js", {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11});
  for (const auto* path : {"/", "/junk.js"}) {
    const auto served = serve_asset(damaged.table(), path, kCsp, fixed_nonce);
    ASSERT_FALSE(served) << path;
    EXPECT_THAT(served.error(), HasSubstr("is damaged and cannot be read"));
  }

  TestTable without_entry_document;
  without_entry_document.add("/app.js", "x");
  // None of "/missing", "/missing.html" or "/index.html" exists, so resolve finds nothing and the
  // entry-document error is returned.
  const auto served = serve_asset(without_entry_document.table(), "/missing", kCsp, fixed_nonce);
  ASSERT_FALSE(served);
  EXPECT_EQ(served.error(), "The embedded web application has no /index.html.");
}

TEST(ContentType, FollowsTheExtensionCaseInsensitively) {
  // Covers upper-case extensions, double extensions where only the last one counts, and a dot
  // inside a folder name. It also covers names with no extension or an unknown one, which fall
  // back to application/octet-stream.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"/index.html", "text/html"},
      {"/assets/index-1a2b.js", "text/javascript"},
      {"/assets/worklet.mjs", "text/javascript"},
      {"/assets/index-1a2b.css", "text/css"},
      {"/data.json", "application/json"},
      {"/assets/index.js.map", "application/json"},
      {"/media/rnnoise.wasm", "application/wasm"},
      {"/favicon.svg", "image/svg+xml"},
      {"/brand/logo.PNG", "image/png"},
      {"/wallpapers/a.jpg", "image/jpeg"},
      {"/wallpapers/b.jpeg", "image/jpeg"},
      {"/x.gif", "image/gif"},
      {"/x.webp", "image/webp"},
      {"/favicon.ico", "image/x-icon"},
      {"/f.woff", "font/woff"},
      {"/f.woff2", "font/woff2"},
      {"/f.ttf", "font/ttf"},
      {"/f.otf", "font/otf"},
      {"/robots.txt", "text/plain"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/assets/ring.mp3", "audio/mpeg"},
      {"/a.wav", "audio/wav"},
      {"/a.ogg", "audio/ogg"},
      {"/v.mp4", "video/mp4"},
      {"/v.webm", "video/webm"},
      {"/media/gtcrn.onnx", "application/octet-stream"},
      {"/media/model.bin", "application/octet-stream"},
      {"/media/selfie.tflite", "application/octet-stream"},
      {"/LICENSE", "application/octet-stream"},
      {"/assets.v2/readme", "application/octet-stream"},  // the dot is in a folder name
      {"/archive.tar.gz", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(Policy, ListsEveryDirectiveInOrderWithHashesAndNonce) {
  const std::vector<std::string_view> inline_hashes = {"sha256-AAA=", "sha256-BBB="};
  const std::vector<std::string_view> injected = {"sha256-SHIM", "sha256-START"};
  // Pins the exact text: the directive order, the separators, and the quoting of hashes and the
  // nonce.
  EXPECT_EQ(content_security_policy(kCsp, inline_hashes, injected, "N0NCE=="),
            "default-src 'self'; "
            "script-src 'self' 'wasm-unsafe-eval' blob: https://idp.example https://static.idp.example "
            "'sha256-AAA=' 'sha256-BBB=' 'sha256-SHIM' 'sha256-START' 'nonce-N0NCE=='; "
            "style-src 'self' 'unsafe-inline' 'nonce-N0NCE=='; "
            "img-src 'self' asset: http://asset.localhost data: blob: https:; "
            "font-src 'self' data:; "
            "connect-src 'self' ipc: http://ipc.localhost https: wss: http://localhost:* http://127.0.0.1:* "
            "ws://localhost:* ws://127.0.0.1:*; "
            "media-src 'self' blob: data: https:; "
            "worker-src 'self' blob:; "
            "frame-src https:; "
            "object-src 'none'; "
            "base-uri 'self'");
}

TEST(Nonce, IsSixteenRandomBytesInBase64) {
  const auto first = random_nonce();
  const auto second = random_nonce();
  // 16 bytes take 22 base64 characters plus two "=" pads, 24 in all.
  EXPECT_EQ(first.size(), 24u);  // 16 bytes
  EXPECT_THAT(first, ::testing::MatchesRegex("[A-Za-z0-9+/]{22}=="));
  EXPECT_NE(first, second);
}

TEST(PolicyMeta, GoesFirstIntoTheHeadCreatingOneWhereNeeded) {
  const std::string meta = R"(<meta http-equiv="Content-Security-Policy" content="P">)";
  // The cases are an existing head, and upper case with a ">" inside a quoted attribute. They also
  // include a head-like comment, a tag whose name starts with "head", and a head inside script
  // text. The rest are a head after the body, a doctype with no html tag, bare text, and empty
  // input.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<!doctype html><html><head><title>t</title></head></html>",
       "<!doctype html><html><head>" + meta + "<title>t</title></head></html>"},
      {"<HTML><HEAD data-x=\"a>b\"><TITLE>t</TITLE></HEAD>",
       "<HTML><HEAD data-x=\"a>b\">" + meta + "<TITLE>t</TITLE></HEAD>"},
      {"<!-- <head> --><html lang=en><head>", "<!-- <head> --><html lang=en><head>" + meta},
      {"<html><header>x</header></html>", "<html><head>" + meta + "</head><header>x</header></html>"},
      {"<html><body><script>'<head>'</script></body></html>",
       "<html><head>" + meta + "</head><body><script>'<head>'</script></body></html>"},
      // A <head> after the body has begun is ignored by browsers, and so is a policy inside it.
      {"<html><body><p>x</p><head></head>", "<html><head>" + meta + "</head><body><p>x</p><head></head>"},
      {"<!DOCTYPE html>\n<p>hi</p>", "<!DOCTYPE html><head>" + meta + "</head>\n<p>hi</p>"},
      {"<p>hi</p>", "<head>" + meta + "</head><p>hi</p>"},
      {"", "<head>" + meta + "</head>"},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(with_policy_meta(html, "P"), expected) << html;
}

TEST(PolicyMeta, EscapesThePolicyForTheAttribute) {
  // Double quotes, angle brackets and ampersands are escaped, while single quotes are left as they
  // are.
  EXPECT_THAT(with_policy_meta("<head>", "a 'b' \"c\" <d> &e"),
              StartsWith(R"(<head><meta http-equiv="Content-Security-Policy" content="a 'b' &quot;c&quot; &lt;d&gt; &amp;e">)"));
}

}  // namespace
}  // namespace moxlin::shell::core
