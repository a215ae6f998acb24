#include "web_page.hpp"

#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

#include <vector>

#include "core/frame_navigation.hpp"
#include "guarded_call.hpp"
#include "permission_mapping.hpp"
#include "qt_window.hpp"

namespace moxlin::shell::qt {
namespace {

// A page asked to open in a new window that never navigates (window.open() with no address) is
// dropped after this long.
constexpr int kUnusedNewWindowMs = 30000;

std::string url_text(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

// Stands in for the new window a page asked for: it learns the address the new window would
// have loaded, puts it through the opener's navigation policy (which may hand it to the user's
// browser) and then goes away without ever showing or loading anything.
class NewWindowCatcher final : public QWebEnginePage {
 public:
  NewWindowCatcher(QWebEngineProfile* profile, NavigationPolicy policy, QObject* parent)
      : QWebEnginePage(profile, parent), policy_(std::move(policy)) {
    QTimer::singleShot(kUnusedNewWindowMs, this, &QObject::deleteLater);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) override {
    if (!is_main_frame || url.isEmpty() || url.toString() == QLatin1String("about:blank")) return true;
    if (!caught_) {
      caught_ = true;
      if (policy_) policy_(url_text(url));
      deleteLater();
    }
    return false;
  }

 private:
  NavigationPolicy policy_;
  bool caught_ = false;
};

// The engine reports a position or size the page did not ask for as zero.
NewWindowRequest new_window_request(const QWebEngineNewWindowRequest& request) {
  const QRect geometry = request.requestedGeometry();
  NewWindowRequest out{.url = url_text(request.requestedUrl())};
  if (geometry.topLeft() != QPoint(0, 0)) out.position = Point{geometry.x(), geometry.y()};
  if (geometry.width() > 0 && geometry.height() > 0) out.size = Size{geometry.width(), geometry.height()};
  return out;
}

}  // namespace

WebPage::WebPage(QWebEngineProfile* profile, Policies policies, QObject* parent)
    : QWebEnginePage(profile, parent),
      navigation_(std::move(policies.navigation)),
      frame_navigation_(std::move(policies.frame_navigation)),
      permission_(std::move(policies.permission)),
      new_window_(std::move(policies.new_window)) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebPage::answer_permission);
  connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::answer_new_window);
}

void WebPage::open_start_url(const QUrl& url) {
  start_url_ = url;
  load(url);
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (!is_main_frame) {
    const std::string destination = url_text(url);
    return frame_navigation_ ? frame_navigation_(destination) : core::default_frame_navigation_allowed(destination);
  }
  // Only a load() reports itself as typed; a page cannot produce one.
  if (start_url_ && type == NavigationTypeTyped && url == *start_url_) {
    start_url_.reset();
    return true;
  }
  return !navigation_ || navigation_(url_text(url));
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  // With a new-window policy the engine goes on to newWindowRequested, which carries the address
  // and the geometry the policy decides on.
  if (new_window_) return nullptr;
  return new NewWindowCatcher(profile(), navigation_, this);
}

void WebPage::answer_new_window(QWebEngineNewWindowRequest& request) {
  if (!new_window_) return;
  std::shared_ptr<Window> window;
  call_guarded("The new-window policy", [&] { window = new_window_(new_window_request(request)); });
  // A request left unanswered here is refused by the engine: it must be adopted before returning.
  auto* target = dynamic_cast<QtWindow*>(window.get());
  if (target && target->view()) request.openIn(target->view()->page());
}

void WebPage::answer_permission(const QUrl& security_origin, Feature feature) {
  if (!permission_) return;
  // The frame that asks, not the page around it: a frame of another site asks as that site.
  const std::optional<std::string> requesting_origin =
      security_origin.isValid() && !security_origin.isEmpty() ? std::optional(url_text(security_origin)) : std::nullopt;
  std::vector<PermissionAnswer> answers;
  for (PermissionKind kind : permission_kinds(feature)) answers.push_back(permission_(requesting_origin, kind));
  switch (combined_answer(answers)) {
    case PermissionAnswer::Grant:
      setFeaturePermission(security_origin, feature, PermissionGrantedByUser);
      break;
    case PermissionAnswer::Deny:
      setFeaturePermission(security_origin, feature, PermissionDeniedByUser);
      break;
    case PermissionAnswer::Default:
      break;  // left to the webview's own handling
  }
}

}  // namespace moxlin::shell::qt
