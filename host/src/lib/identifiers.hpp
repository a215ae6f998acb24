#pragma once
// The identifiers pages pass to the host (workspaces, meetings, accounts, checkouts): checked
// before any of them becomes part of a window label or an address.
#include <string>
#include <string_view>

namespace moxlin::host {

// A workspace id: 1 to 160 ASCII letters, digits, "-" and "_".
bool is_project_id(std::string_view text);

// A UUID in any of its standard text forms: 32 hexadecimal digits, the hyphenated 8-4-4-4-12 form,
// that form in braces, or the URN form "urn:uuid:" + the hyphenated form.
bool is_uuid(std::string_view text);

// A fresh random (version 4) UUID, hyphenated, in lower case.
std::string random_uuid();

}  // namespace moxlin::host
