#pragma once
// What every window of the application lets its webview do: which top-level navigations it
// follows (its own pages only; web and mail links go to the user's browser or mail program) and
// which permission requests it answers itself (microphone and camera for its own pages).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/background_opener.hpp"
#include "moxlin/shell/app.hpp"
#include "moxlin/shell/window.hpp"

namespace moxlin::host {

enum class NavigationVerdict { Allow, OpenExternally, Deny };
// What leaves with OpenExternally goes through external_address (lib/external_address.hpp).

// An address of the application's own pages (custom scheme, and the http form where the
// platform's webview serves the application there), blob addresses of those pages included.
bool is_asset_address(std::string_view address, const shell::AssetOrigin& origin);

NavigationVerdict judge_navigation(std::string_view destination, const shell::AssetOrigin& origin);
// `requesting_origin` is the origin of the frame that asks (see shell::PermissionPolicy).
shell::PermissionAnswer judge_permission(const std::optional<std::string>& requesting_origin, shell::PermissionKind kind,
                                         const shell::AssetOrigin& origin);

// The policies as windows install them. Denied web and mail links are handed to `opener`.
shell::NavigationPolicy navigation_policy(shell::AssetOrigin origin, std::shared_ptr<BackgroundOpener> opener);
shell::PermissionPolicy permission_policy(shell::AssetOrigin origin);

}  // namespace moxlin::host
