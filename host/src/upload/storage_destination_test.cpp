// The destination rules as a table, against a production-like endpoint.
#include "upload/storage_destination.hpp"

#include <gtest/gtest.h>

#include <string>

namespace moxlin::host::upload {
namespace {

// The production-like endpoint every row is checked against. The ":443" row and the rows with no
// port must both pass, so the check compares the effective port, not the written one.
const StorageEndpoint kStorage{.host = "storage.googleapis.com", .port = 443};
// The session path with no query. Rows append a query, a path suffix or a fragment to it. Bare
// kSession is refused because it has neither uploadType nor upload_id.
const std::string kSession = "https://storage.googleapis.com/upload/storage/v1/b/media-bucket/o";

// One row: the URL text and the verdict check_upload_destination must give for it against
// kStorage.
struct Case {
  std::string url;
  DestinationCheck expected;
};

TEST(StorageDestination, AcceptsOnlyResumableSessionsOfTheStorageHost) {
  using enum DestinationCheck;
  // The upload_id length limit at its edges: 4096 bytes is kMaxUploadIdBytes and passes, and 4097
  // bytes fails.
  const std::string id4096(4096, 'a');
  const std::string id4097(4097, 'a');
  // The rows are grouped by the part of the URL that breaks a rule. Query order and extra
  // parameters do not matter, but a second uploadType or upload_id does. The "@evil.test" row puts
  // the endpoint's name in the user part, so the real host differs. The ".evil.test" suffix row
  // shows the host is compared whole. Only the last four rows, which do not parse as absolute
  // URLs, give NotAUrl.
  const Case cases[] = {
      {kSession + "?uploadType=resumable&upload_id=ABC", Accepted},
      {kSession + "?name=a.png&upload_id=ABC&uploadType=resumable&x=1", Accepted},
      {"https://STORAGE.googleapis.com:443/upload/storage/v1/b/media-bucket/o?uploadType=resumable&upload_id=A", Accepted},
      {kSession + "?uploadType=resumable&upload_id=" + id4096, Accepted},
      {kSession + "?uploadType=resumable&upload_id=%41", Accepted},  // one byte once decoded
      // the query
      {kSession + "?uploadType=media&upload_id=ABC", NotResumableSession},
      {kSession + "?uploadType=resumable&upload_id=ABC&upload_id=DEF", NotResumableSession},
      {kSession + "?uploadType=resumable&uploadType=resumable&upload_id=ABC", NotResumableSession},
      {kSession + "?uploadType=resumable&upload_id=", NotResumableSession},
      {kSession + "?uploadType=resumable&upload_id", NotResumableSession},
      {kSession + "?uploadType=resumable&upload_id=" + id4097, NotResumableSession},
      {kSession + "?uploadType=resumable", NotResumableSession},
      {kSession, NotResumableSession},
      // the path
      {kSession + "/extra?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {kSession + "/?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://storage.googleapis.com/upload/storage/v1/b//o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://storage.googleapis.com/upload/storage/v1/b/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://storage.googleapis.com/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      // scheme, host, port, credentials, fragment
      {"http://storage.googleapis.com/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://storage.googleapis.com:8443/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://evil.test/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://storage.googleapis.com.evil.test/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://user@storage.googleapis.com/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://:secret@storage.googleapis.com/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {"https://storage.googleapis.com@evil.test/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      {kSession + "?uploadType=resumable&upload_id=ABC#top", NotResumableSession},
      {kSession + "?uploadType=resumable&upload_id=ABC#", NotResumableSession},
      {"ftp://storage.googleapis.com/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotResumableSession},
      // not a URL at all
      {"", NotAUrl},
      {"storage.googleapis.com/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC", NotAUrl},
      {"https://", NotAUrl},
      {kSession + "?uploadType=resumable&upload_id=A" + std::string(1, '\0') + "B", NotAUrl},
  };
  // EXPECT rather than ASSERT, so one wrong row reports its URL without hiding the others.
  for (const auto& c : cases) {
    // The URL is cut to 160 characters so the 4096- and 4097-byte upload_id rows do not flood the
    // failure message.
    EXPECT_EQ(check_upload_destination(c.url, kStorage), c.expected) << c.url.substr(0, 160);
  }
}

// A dev endpoint on 9443 shows that an omitted port counts as https's 443. So both the bare URL
// and an explicit ":443" are refused here.
TEST(StorageDestination, ComparesTheEffectivePortWithTheConfiguredOne) {
  const StorageEndpoint dev{.host = "127.0.0.1", .port = 9443};
  const std::string path = "/upload/storage/v1/b/bkt/o?uploadType=resumable&upload_id=ABC";
  EXPECT_EQ(check_upload_destination("https://127.0.0.1:9443" + path, dev), DestinationCheck::Accepted);
  EXPECT_EQ(check_upload_destination("https://127.0.0.1" + path, dev), DestinationCheck::NotResumableSession);
  EXPECT_EQ(check_upload_destination("https://127.0.0.1:443" + path, dev), DestinationCheck::NotResumableSession);
  // Against the 443 endpoint, the same omitted port is the effective 443 and passes.
  EXPECT_EQ(check_upload_destination("https://storage.googleapis.com" + path, kStorage), DestinationCheck::Accepted);
}

}  // namespace
}  // namespace moxlin::host::upload
