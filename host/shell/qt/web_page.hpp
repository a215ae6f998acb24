#pragma once
// The page of one shell window: asks the window's navigation policy before every top-level
// navigation, its frame policy (or the shell's default rule) before every navigation of a frame
// inside the page, and its permission policy for every permission request. A new window opens only
// when the window has a new-window policy and that policy hands over a window for it.
#include <QWebEnginePage>

#include <optional>

#include "moxlin/shell/window.hpp"

namespace moxlin::shell::qt {

class WebPage final : public QWebEnginePage {
 public:
  struct Policies {
    shell::NavigationPolicy navigation;
    shell::NavigationPolicy frame_navigation;
    shell::PermissionPolicy permission;
    shell::NewWindowPolicy new_window;
  };

  WebPage(QWebEngineProfile* profile, Policies policies, QObject* parent);

  // Loads the address the host gave the window. The host chose it, so the navigation policy,
  // which guards what the page itself navigates to, is not asked about this one load.
  void open_start_url(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  void answer_permission(const QUrl& security_origin, Feature feature);
  void answer_new_window(QWebEngineNewWindowRequest& request);

  shell::NavigationPolicy navigation_;
  shell::NavigationPolicy frame_navigation_;
  shell::PermissionPolicy permission_;
  shell::NewWindowPolicy new_window_;
  std::optional<QUrl> start_url_;
};

}  // namespace moxlin::shell::qt
