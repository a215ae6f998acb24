#include "lib/navigation_policy.hpp"

#include "lib/external_address.hpp"
#include "core/url.hpp"

namespace moxlin::host {

bool is_asset_address(std::string_view address, const shell::AssetOrigin& origin) {
  const std::string custom_prefix = origin.custom_form() + "/";
  if (address.starts_with(custom_prefix) || address.starts_with("blob:" + custom_prefix)) return true;
  // Where the http form is not the platform's, it is someone else's server on loopback.
  if (!origin.http_form_is_ours) return false;
  // The http form is compared as an origin, so a default port or upper-case host still matches
  // and blob addresses made by these pages carry it too.
  auto url = shell::core::parse_url(address);
  return url && url->origin() == origin.http_form();
}

NavigationVerdict judge_navigation(std::string_view destination, const shell::AssetOrigin& origin) {
  if (is_asset_address(destination, origin)) return NavigationVerdict::Allow;
  auto url = shell::core::parse_url(destination);
  if (!url) return NavigationVerdict::Deny;
  if (url->scheme == "http" || url->scheme == "https" || url->scheme == "mailto")
    return NavigationVerdict::OpenExternally;
  return NavigationVerdict::Deny;
}

shell::PermissionAnswer judge_permission(const std::optional<std::string>& requesting_origin, shell::PermissionKind kind,
                                         const shell::AssetOrigin& origin) {
  if (!requesting_origin || !shell::core::parse_url(*requesting_origin)) return shell::PermissionAnswer::Deny;
  std::string_view serialised = *requesting_origin;
  if (serialised.ends_with('/')) serialised.remove_suffix(1);
  if (!origin.is_ours(serialised)) return shell::PermissionAnswer::Default;
  bool media = kind == shell::PermissionKind::Microphone || kind == shell::PermissionKind::Camera;
  return media ? shell::PermissionAnswer::Grant : shell::PermissionAnswer::Default;
}

shell::NavigationPolicy navigation_policy(shell::AssetOrigin origin, std::shared_ptr<BackgroundOpener> opener) {
  return [origin = std::move(origin), opener = std::move(opener)](const std::string& destination) {
    switch (judge_navigation(destination, origin)) {
      case NavigationVerdict::Allow:
        return true;
      case NavigationVerdict::OpenExternally:
        // The page stays where it is; the link opens in the user's browser or mail program.
        if (auto url = shell::core::parse_url(destination)) opener->open(external_address(std::move(*url)));
        return false;
      case NavigationVerdict::Deny:
        return false;
    }
    return false;
  };
}

shell::PermissionPolicy permission_policy(shell::AssetOrigin origin) {
  return [origin = std::move(origin)](const std::optional<std::string>& requesting_origin, shell::PermissionKind kind) {
    return judge_permission(requesting_origin, kind, origin);
  };
}

}  // namespace moxlin::host
