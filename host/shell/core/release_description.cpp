/*
 * Turns the update endpoint's status and JSON body into nothing to offer, a Release, or an error
 * sentence that names the field at fault. read_release checks the status and parses without
 * exceptions. It then validates version, notes and pub_date before it compares versions, so a
 * malformed date is an error even for an old release. Only a newer version goes on to
 * installer_entry, which picks the object holding url and signature. The helpers share one rule:
 * absent and null fields count alike, and every failure is returned as a value through fail, never
 * thrown.
 */
#include "core/release_description.hpp"


#include <nlohmann/json.hpp>

#include "core/ascii_case.hpp"
#include "core/rfc3339.hpp"
#include "core/semantic_version.hpp"

namespace moxlin::shell::core {
namespace {

using Json = nlohmann::json;

// Status 204 means the server has no release to offer. read_release answers it with nothing before
// it looks at the body, which may be empty.
constexpr int kNoContent = 204;

std::unexpected<std::string> field_not_set(std::string_view field) {
  return fail("The update description does not set the field \"" + std::string(field) + "\".");
}

std::unexpected<std::string> invalid_value(std::string_view field, std::string_view why) {
  return fail("The update description has an invalid value for \"" + std::string(field) + "\": " + std::string(why));
}

// Null counts as not set, so {"notes": null} behaves like a missing notes field.
bool is_set(const Json& object, const char* field) {
  const auto it = object.find(field);
  return it != object.end() && !it->is_null();
}

// An optional text field: absent and null are the same; anything but text is invalid.
Result<std::optional<std::string>> optional_text(const Json& object, const char* field) {
  if (!is_set(object, field)) return std::nullopt;
  const auto& value = object.at(field);
  if (!value.is_string()) return invalid_value(field, "it is not text.");
  return value.get<std::string>();
}

// There are two layers here. The outer Result carries a type error from optional_text, and the
// inner optional marks an absent field, which becomes a field_not_set error.
Result<std::string> required_text(const Json& object, const char* field) {
  auto value = optional_text(object, field);
  if (!value) return std::unexpected(value.error());
  if (!*value) return field_not_set(field);
  return **value;
}

// The object holding url and signature for this build: "<platform>-<kind>", then "<platform>",
// in `platforms`; the description itself when it has no `platforms`.
Result<const Json*> installer_entry(const Json& description, const ReleaseTarget& target) {
  if (!is_set(description, "platforms")) return &description;
  const auto& platforms = description.at("platforms");
  if (!platforms.is_object()) return invalid_value("platforms", "it is not an object.");
  // Keys are tried in this order, so for linux-x86_64/appimage the key "linux-x86_64-appimage"
  // wins over "linux-x86_64". A matching key whose value is not an object is an error, not a
  // reason to try the next key.
  for (const auto& key : {target.platform + "-" + target.installer_kind, target.platform}) {
    const auto it = platforms.find(key);
    if (it == platforms.end()) continue;
    if (!it->is_object()) return invalid_value("platforms." + key, "it is not an object.");
    return &*it;
  }
  // An older layout may still carry the installer at the top level beside the platforms.
  if (is_set(description, "url")) return &description;
  return fail("The update description has no installer for " + target.platform + ".");
}

// Both versions are parsed here only to check them. read_release parses them again for the
// comparison, which is why its dereferences cannot fail.
Result<std::string> checked_version(const Json& description, std::string_view running_version) {
  auto version = required_text(description, "version");
  if (!version) return version;
  if (!parse_semantic_version(*version)) return invalid_value("version", "\"" + *version + "\" is not a semantic version.");
  if (!parse_semantic_version(running_version)) {
    return fail("The running version \"" + std::string(running_version) + "\" is not a semantic version.");
  }
  return version;
}

bool is_web_address(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos || colon + 3 == url.size()) return false;
  const std::string scheme = ascii_lower(url.substr(0, colon));
  return scheme == "http" || scheme == "https";
}

}  // namespace

// The target is chosen at compile time, and a build for any other target fails to compile rather
// than naming a wrong platform.
ReleaseTarget this_build_target() {
#if defined(__linux__) && defined(__x86_64__)
  return {.platform = "linux-x86_64", .installer_kind = "appimage"};
#elif defined(__linux__) && defined(__aarch64__)
  return {.platform = "linux-aarch64", .installer_kind = "appimage"};
#else
#error "No update platform name for this target."
#endif
}

Result<std::optional<Release>> read_release(int status, std::string_view body, std::string_view running_version,
                                            const ReleaseTarget& target) {
  if (status == kNoContent) return std::nullopt;
  if (status < 200 || status > 299) return fail("The update server answered with status " + std::to_string(status) + ".");
  // With exceptions off, nlohmann returns a discarded value for unparsable text. That value is not
  // an object, so it meets the same error below as arrays and scalars.
  const auto description = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!description.is_object()) return fail("The update description is not a JSON object.");

  auto version = checked_version(description, running_version);
  if (!version) return std::unexpected(version.error());
  auto notes = optional_text(description, "notes");
  if (!notes) return std::unexpected(notes.error());
  auto date = optional_text(description, "pub_date");
  if (!date) return std::unexpected(date.error());
  if (*date && !is_rfc3339_date_time(**date)) {
    return invalid_value("pub_date", "\"" + **date + "\" is not an RFC 3339 date and time.");
  }
  // An equal or older version gives nothing. This is checked before the installer lookup, so an
  // old description's platforms never cause an error. For example, 1.0.36-rc.1 against a running
  // 1.0.35 is newer and continues.
  if (compare(*parse_semantic_version(*version), *parse_semantic_version(running_version)) <= 0) return std::nullopt;

  auto entry = installer_entry(description, target);
  if (!entry) return std::unexpected(entry.error());
  auto url = required_text(**entry, "url");
  if (!url) return std::unexpected(url.error());
  if (!is_web_address(*url)) return invalid_value("url", "\"" + *url + "\" is not an http or https address.");
  auto signature = required_text(**entry, "signature");
  if (!signature) return std::unexpected(signature.error());
  return Release{.version = std::move(*version),
                 .notes = std::move(*notes),
                 .date = std::move(*date),
                 .url = std::move(*url),
                 .signature = std::move(*signature)};
}

}  // namespace moxlin::shell::core
