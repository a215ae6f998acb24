#pragma once
// The release description the update endpoint publishes, read against the running version and
// this build's platform: either nothing to offer, or the release with its installer's address and
// detached signature.
#include <optional>
#include <string>
#include <string_view>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

struct ReleaseTarget {
  std::string platform;        // operating system and architecture, e.g. "linux-x86_64"
  std::string installer_kind;  // e.g. "appimage": the entry "<platform>-<kind>" wins over "<platform>"
};

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;  // RFC 3339, as published
  std::string url;                  // the installer's download address
  std::string signature;            // Base64 of the installer's detached signature file
};

// The platform this program was built for, in the description's naming.
ReleaseTarget this_build_target();

// `status` and `body` are the endpoint's answer. 204, or a version that is not newer than
// `running_version`: nothing. Another status outside 2xx, or a description that cannot be used,
// is an error; a description's error names the field.
Result<std::optional<Release>> read_release(int status, std::string_view body, std::string_view running_version,
                                            const ReleaseTarget& target);

}  // namespace moxlin::shell::core
