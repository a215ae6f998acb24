#include "checkout/checkout_window.hpp"

#include "checkout/checkout_navigation.hpp"
#include "checkout/checkout_request.hpp"

namespace moxlin::host::checkout {
namespace {

shell::NavigationPolicy navigation_policy(shell::AppHandle& app, std::shared_ptr<CheckoutRecord> record,
                                          const std::string& web_host) {
  ReturnAddress expected{.web_host = web_host, .project = record->project(), .kind = record->kind()};
  return [&app, record = std::move(record), expected = std::move(expected)](const std::string& target) {
    switch (judge_checkout_navigation(target, expected)) {
      case CheckoutNavigation::Returned:
        // Claimed here, so a close racing in cannot turn a finished payment into a closed one;
        // announced from the event loop, outside the webview's navigation callback, because it
        // closes this very window.
        if (record->claim_ending()) app.runtime().post([&app, record] { announce_ending(app, *record, true); });
        return false;
      case CheckoutNavigation::Allow:
        return true;
      case CheckoutNavigation::Block:
        return false;
    }
    return false;
  };
}

shell::WindowOptions checkout_window_options(shell::AppHandle& app, const std::shared_ptr<CheckoutRecord>& record,
                                             const std::string& web_host, std::string label, std::string url) {
  // No permission policy: the provider's page gets the webview's default handling, never the
  // application's automatic grants. Frames inside the provider's pages (a bank's page) follow
  // the same rules as the window itself.
  auto policy = navigation_policy(app, record, web_host);
  return {
      .label = std::move(label),
      .url = std::move(url),
      .title = kCheckoutWindowTitle,
      .inner_size = kCheckoutWindowSize,
      .min_inner_size = kCheckoutWindowMinSize,
      .navigation_policy = policy,
      .frame_navigation_policy = policy,
      .new_window_policy =
          [&app, record, web_host](const shell::NewWindowRequest& request) {
            return open_checkout_popup(app, record, web_host, request);
          },
  };
}

}  // namespace

shell::Result<std::shared_ptr<shell::Window>> open_checkout_window(shell::AppHandle& app,
                                                                   std::shared_ptr<CheckoutRecord> record,
                                                                   const std::string& web_host,
                                                                   const std::string& url) {
  auto options = checkout_window_options(app, record, web_host, record->first_window_label(), url);
  options.event_handler = [&app, record](shell::Window&, shell::WindowEvent& event) {
    if (event.kind == shell::WindowEventKind::Destroyed) end_checkout(app, *record, /*returned=*/false);
  };
  record->add_window(options.label);
  return app.create_window(options);
}

std::shared_ptr<shell::Window> open_checkout_popup(shell::AppHandle& app, std::shared_ptr<CheckoutRecord> record,
                                                   const std::string& web_host,
                                                   const shell::NewWindowRequest& request) {
  if (record->has_ended()) return nullptr;
  auto url = shell::core::parse_url(request.url);
  if (!url || !is_secure_web_address(*url)) return nullptr;
  // The popup's page replaces the blank start once the webview hands it over.
  auto options = checkout_window_options(app, record, web_host, record->new_popup_label(), "about:blank");
  options.position = request.position;
  if (request.size) options.inner_size = *request.size;
  auto created = app.create_window(options);
  if (!created) return nullptr;
  record->add_window(options.label);
  return *created;
}

}  // namespace moxlin::host::checkout
