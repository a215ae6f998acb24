#pragma once
// The page of one shell window: asks the window's navigation policy before every top-level
// navigation, its permission policy for every permission request, and never opens a new window.
#include <QWebEnginePage>

#include <optional>

#include "moxlin/shell/window.hpp"

namespace moxlin::shell::qt {

class WebPage final : public QWebEnginePage {
 public:
  WebPage(QWebEngineProfile* profile, shell::NavigationPolicy navigation, shell::PermissionPolicy permission, QObject* parent);

  // Loads the address the host gave the window. The host chose it, so the navigation policy,
  // which guards what the page itself navigates to, is not asked about this one load.
  void open_start_url(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  void answer_permission(const QUrl& security_origin, Feature feature);

  shell::NavigationPolicy navigation_;
  shell::PermissionPolicy permission_;
  std::optional<QUrl> start_url_;
};

}  // namespace moxlin::shell::qt
