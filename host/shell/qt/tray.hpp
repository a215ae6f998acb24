#pragma once
// The tray icon and its menu: items in the given order, no separators; a chosen item reports its
// id on the GUI thread.
#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>

#include "moxlin/shell/services.hpp"

namespace moxlin::shell::qt {

class Tray {
 public:
  // On the GUI thread. Fails when there is no icon to show.
  static Result<std::unique_ptr<Tray>> build(const TrayConfig& config, const QIcon& icon, const std::string& product_name);

 private:
  Tray() = default;
  QMenu menu_;
  QSystemTrayIcon icon_;
};

}  // namespace moxlin::shell::qt
