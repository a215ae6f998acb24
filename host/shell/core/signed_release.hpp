#pragma once
// What an installer's signature vouches for besides its bytes. The release description says which
// version an installer is and for which platform, but the description itself is not signed: an
// old installer, correctly signed, could be offered as a newer version and install a downgrade
// with known flaws. So the signer names the version and the platform in the signature's trusted
// comment, and the updater compares them with the description.
//
// The trusted comment is a list of "name:value" fields separated by tabs or spaces, as minisign
// writes its own ("timestamp:1718000000<TAB>file:Moxlin-1.0.36-x86_64.AppImage"); the release
// pipeline adds "version:<version>" and "platform:<platform>".
#include <map>
#include <string>
#include <string_view>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

// The fields of a trusted comment; a field without ":" or named twice makes it unreadable.
Result<std::map<std::string, std::string, std::less<>>> trusted_comment_fields(std::string_view comment);

// Succeeds when the comment names exactly `version` and `platform`; otherwise the sentence says
// what the signature was made for instead.
Status check_signed_release(std::string_view comment, std::string_view version, std::string_view platform);

}  // namespace moxlin::shell::core
