/*
 * Tests the version order, the RFC 3339 check, and read_release against a running version of
 * 1.0.35 on kLinux. Table-driven cases loop with a label streamed into each failure message, so a
 * failing case names itself. The description tests build JSON with nlohmann and serialize it
 * through read, so they go through the same text parse as a real server answer.
 */
#include "core/release_description.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/rfc3339.hpp"
#include "core/semantic_version.hpp"

namespace moxlin::shell::core {
namespace {

using Json = nlohmann::json;

// Matches what this_build_target gives on linux x86_64, so results do not depend on the machine
// running the tests.
const ReleaseTarget kLinux{.platform = "linux-x86_64", .installer_kind = "appimage"};

TEST(SemanticVersionTest, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* ascending[] = {"0.9.99",        "1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2",  "1.0.0-beta.11",    "1.0.0-rc.1",    "1.0.0",            "1.0.9",
                             "1.0.10",        "1.0.35",           "1.0.36-rc.1",   "1.0.36",           "1.1.0",
                             "2.0.0",         "18446744073709551615.0.0"};
  // Each neighbour is compared in both directions, so a compare that is not antisymmetric fails
  // too. The last entry carries the largest 64-bit major number.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const auto lower = parse_semantic_version(ascending[i]);
    const auto higher = parse_semantic_version(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " / " << ascending[i + 1];
    EXPECT_TRUE(compare(*lower, *higher) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare(*higher, *lower) > 0) << ascending[i + 1] << " > " << ascending[i];
  }
  // Build metadata plays no part in the order, so these two compare equal.
  EXPECT_TRUE(compare(*parse_semantic_version("1.0.35+build.7"), *parse_semantic_version("1.0.35")) == 0);
}

TEST(SemanticVersionTest, RefusesWhatIsNotASemanticVersion) {
  // Covers missing or extra numbers, a leading v, and leading zeros in the core and in numeric
  // pre-release identifiers. It also covers empty parts, an underscore, surrounding spaces, a
  // leading dash, and a major one past the 64-bit maximum.
  for (const char* text : {"", "1", "1.0", "1.0.35.0", "v1.0.36", "01.0.0", "1.00.0", "1.0.0-", "1.0.0-01",
                           "1.0.0-a..b", "1.0.0+", "1.0.0+a_b", "1.0.x", " 1.0.0", "1.0.0 ", "-1.0.0",
                           "18446744073709551616.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(text)) << '"' << text << '"';
  }
}

TEST(Rfc3339Test, AcceptsOnlyCompleteDateTimes) {
  // Accepted forms include lower case t and z, a space as separator, a leap second with a
  // six-digit fraction and a negative half-hour offset, and the 2000 leap day (divisible by 400).
  for (const char* good : {"2024-05-01T12:30:00Z", "2024-05-01t12:30:00z", "2024-05-01 12:30:00+02:00",
                           "2024-02-29T23:59:60.123456-11:30", "2000-02-29T00:00:00Z"}) {
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  }
  // Refused forms include a missing time, seconds or offset, and February 29 in 2023 and in 1900
  // (divisible by 100 but not 400). Also refused are impossible months, days, hours, minutes and
  // seconds, a dot with no fraction digits, an offset without a colon, trailing text, prose and
  // unpadded fields.
  for (const char* bad : {"", "2024-05-01", "2024-05-01T12:30Z", "2024-05-01T12:30:00", "2023-02-29T00:00:00Z",
                          "1900-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-04-31T00:00:00Z",
                          "2024-05-01T24:00:00Z", "2024-05-01T12:60:00Z", "2024-05-01T12:30:61Z",
                          "2024-05-01T12:30:00.Z", "2024-05-01T12:30:00+0200", "2024-05-01T12:30:00Z ",
                          "May 1, 2024", "2024-5-1T12:30:00Z"}) {
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
  }
}

// Dumps the JSON so read_release parses text as it would from a server, with the running version
// fixed at 1.0.35.
Result<std::optional<Release>> read(const Json& description, int status = 200) {
  return read_release(status, description.dump(), "1.0.35", kLinux);
}

// The signature is "sig-" plus the same name that ends the url, so tests can derive the expected
// signature from the url.
Json entry(const std::string& name) { return {{"url", "https://downloads.example/" + name}, {"signature", "sig-" + name}}; }

TEST(ReleaseDescriptionTest, NothingToOfferFor204OrAVersionThatIsNotNewer) {
  EXPECT_EQ(read_release(204, "", "1.0.35", kLinux), std::nullopt);
  // Not newer: nothing, even when the rest would be unusable for this platform.
  for (const char* version : {"1.0.35", "1.0.34", "1.0.36-rc.1" /* below 1.0.36 but above 1.0.35 */}) {
    const auto release = read({{"version", version}, {"platforms", {{"linux-x86_64", entry("a")}}}});
    ASSERT_TRUE(release) << version << ": " << release.error();
    EXPECT_EQ(release->has_value(), std::string(version) == "1.0.36-rc.1") << version;
  }
  // An empty platforms object would fail the installer lookup, but the version check comes first
  // and answers nothing.
  EXPECT_EQ(read({{"version", "1.0.35"}, {"platforms", Json::object()}}), std::nullopt);
}

TEST(ReleaseDescriptionTest, PicksTheInstallerOfThisPlatform) {
  struct Case {
    const char* what;
    Json description;
    std::string url;
  };
  const Json base{{"version", "1.0.36"}};
  const Case cases[] = {
      {"platform with installer kind", {{"platforms", {{"linux-x86_64-appimage", entry("kind")}, {"windows-x86_64", entry("win")}}}},
       "https://downloads.example/kind"},
      {"platform alone", {{"platforms", {{"linux-x86_64", entry("plain")}, {"windows-x86_64-nsis", entry("win")}}}},
       "https://downloads.example/plain"},
      {"installer kind wins over the plain key",
       {{"platforms", {{"linux-x86_64", entry("plain")}, {"linux-x86_64-appimage", entry("kind")}}}},
       "https://downloads.example/kind"},
      {"top level", {{"url", "https://downloads.example/top"}, {"signature", "sig-top"}}, "https://downloads.example/top"},
      {"top level beside other platforms", {{"url", "https://downloads.example/top"}, {"signature", "sig-top"},
                                            {"platforms", {{"windows-x86_64", entry("win")}}}},
       "https://downloads.example/top"},
  };
  for (const auto& c : cases) {
    Json description = base;
    // update merges the case's keys over the shared version, so each case states only its
    // installer layout.
    description.update(c.description);
    const auto release = read(description);
    ASSERT_TRUE(release && *release) << c.what << ": " << (release ? "no update" : release.error());
    EXPECT_EQ((*release)->url, c.url) << c.what;
    EXPECT_EQ((*release)->signature, "sig-" + c.url.substr(c.url.rfind('/') + 1)) << c.what;
  }
}

TEST(ReleaseDescriptionTest, KeepsVersionNotesAndDate) {
  const auto release = read({{"version", "1.0.36"},
                             {"notes", "Faster start."},
                             {"pub_date", "2024-05-01T12:30:00Z"},
                             {"platforms", {{"linux-x86_64", entry("a")}}}});
  ASSERT_TRUE(release && *release);
  EXPECT_EQ((*release)->version, "1.0.36");
  EXPECT_EQ((*release)->notes, "Faster start.");
  EXPECT_EQ((*release)->date, "2024-05-01T12:30:00Z");

  // An explicit null for notes and a missing pub_date both come back as nullopt.
  const auto bare = read({{"version", "1.0.36"}, {"notes", nullptr}, {"platforms", {{"linux-x86_64", entry("a")}}}});
  ASSERT_TRUE(bare && *bare);
  EXPECT_EQ((*bare)->notes, std::nullopt);
  EXPECT_EQ((*bare)->date, std::nullopt);
}

TEST(ReleaseDescriptionTest, UnusableDescriptionsAreErrorsNamingTheField) {
  struct Case {
    const char* what;
    Json description;
    const char* error;
  };
  const Json linux_entry{{"linux-x86_64", entry("a")}};
  // The "missing top-level signature" and "no installer at all" cases have no platforms, so the
  // description itself is the entry and its first missing field is named. "bad pub_date on an old
  // release" shows the date is checked before the version comparison, which would otherwise have
  // answered nothing.
  const Case cases[] = {
      {"missing url", {{"version", "1.0.36"}, {"platforms", {{"linux-x86_64", {{"signature", "s"}}}}}},
       "The update description does not set the field \"url\"."},
      {"missing top-level signature", {{"version", "1.0.36"}, {"url", "https://downloads.example/a"}},
       "The update description does not set the field \"signature\"."},
      {"nothing for this platform", {{"version", "1.0.36"}, {"platforms", {{"windows-x86_64", entry("w")}}}},
       "The update description has no installer for linux-x86_64."},
      {"no installer at all", {{"version", "1.0.36"}}, "The update description does not set the field \"url\"."},
      {"bad pub_date", {{"version", "1.0.36"}, {"pub_date", "yesterday"}, {"platforms", linux_entry}},
       "The update description has an invalid value for \"pub_date\": \"yesterday\" is not an RFC 3339 date and time."},
      {"bad pub_date on an old release", {{"version", "1.0.30"}, {"pub_date", "2024-02-30T00:00:00Z"}},
       "The update description has an invalid value for \"pub_date\": \"2024-02-30T00:00:00Z\" is not an RFC 3339 date and time."},
      {"missing version", {{"platforms", linux_entry}}, "The update description does not set the field \"version\"."},
      {"bad version", {{"version", "1.0"}, {"platforms", linux_entry}},
       "The update description has an invalid value for \"version\": \"1.0\" is not a semantic version."},
      {"version as a number", {{"version", 2}}, "The update description has an invalid value for \"version\": it is not text."},
      {"notes as a list", {{"version", "1.0.36"}, {"notes", {"a"}}, {"platforms", linux_entry}},
       "The update description has an invalid value for \"notes\": it is not text."},
      {"platforms as a list", {{"version", "1.0.36"}, {"platforms", {1, 2}}},
       "The update description has an invalid value for \"platforms\": it is not an object."},
      {"url not on the web", {{"version", "1.0.36"}, {"platforms", {{"linux-x86_64", {{"url", "file:///etc/passwd"}, {"signature", "s"}}}}}},
       "The update description has an invalid value for \"url\": \"file:///etc/passwd\" is not an http or https address."},
  };
  for (const auto& c : cases) {
    const auto release = read(c.description);
    ASSERT_FALSE(release) << c.what;
    EXPECT_EQ(release.error(), c.error) << c.what;
  }
}

TEST(ReleaseDescriptionTest, AnswersThatAreNotADescription) {
  // An HTML page does not parse and an array parses but is not an object; both get the same
  // sentence. The status is checked before the body is parsed, so 404 with "{}" and 500 with an
  // empty body report the status.
  EXPECT_EQ(read_release(200, "<html>maintenance</html>", "1.0.35", kLinux).error(),
            "The update description is not a JSON object.");
  EXPECT_EQ(read_release(200, "[1]", "1.0.35", kLinux).error(), "The update description is not a JSON object.");
  EXPECT_EQ(read_release(404, "{}", "1.0.35", kLinux).error(), "The update server answered with status 404.");
  EXPECT_EQ(read_release(500, "", "1.0.35", kLinux).error(), "The update server answered with status 500.");
}

}  // namespace
}  // namespace moxlin::shell::core
