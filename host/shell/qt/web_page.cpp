#include "web_page.hpp"

#include <QTimer>

#include <vector>

#include "permission_mapping.hpp"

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

}  // namespace

WebPage::WebPage(QWebEngineProfile* profile, shell::NavigationPolicy navigation, shell::PermissionPolicy permission,
                 QObject* parent)
    : QWebEnginePage(profile, parent), navigation_(std::move(navigation)), permission_(std::move(permission)) {
  connect(this, &QWebEnginePage::featurePermissionRequested, this, &WebPage::answer_permission);
}

void WebPage::open_start_url(const QUrl& url) {
  start_url_ = url;
  load(url);
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (!is_main_frame) return true;
  // Only a load() reports itself as typed; a page cannot produce one.
  if (start_url_ && type == NavigationTypeTyped && url == *start_url_) {
    start_url_.reset();
    return true;
  }
  return !navigation_ || navigation_(url_text(url));
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  return new NewWindowCatcher(profile(), navigation_, this);
}

void WebPage::answer_permission(const QUrl& security_origin, Feature feature) {
  if (!permission_) return;
  const QUrl current = url();
  const std::optional<std::string> page_url =
      current.isValid() && !current.isEmpty() ? std::optional(url_text(current)) : std::nullopt;
  std::vector<PermissionAnswer> answers;
  for (PermissionKind kind : permission_kinds(feature)) answers.push_back(permission_(page_url, kind));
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
