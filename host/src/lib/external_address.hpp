#pragma once
// What the host hands the desktop for a web or mail link. Credentials before the host are
// dropped: they disguise where a link goes, and the browser would be handed them as written. A
// mail link loses the parameters that ask the mail program to attach files ("attach",
// "attachment"), which would send the user's own files to whoever wrote the link.
#include <string>

#include "core/url.hpp"

namespace moxlin::host {

std::string external_address(shell::core::Url url);

}  // namespace moxlin::host
