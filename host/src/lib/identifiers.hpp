#pragma once
// The identifiers pages pass to the host (workspaces, meetings, accounts, checkouts): checked
// before any of them becomes part of a window label or an address. UUIDs are core/uuid.hpp's.
#include <string_view>

namespace moxlin::host {

// A workspace id: 1 to 160 ASCII letters, digits, "-" and "_".
bool is_project_id(std::string_view text);

}  // namespace moxlin::host
