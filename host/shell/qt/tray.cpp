#include "tray.hpp"

namespace moxlin::shell::qt {

Result<std::unique_ptr<Tray>> Tray::build(const TrayConfig& config, const QIcon& icon, const std::string& product_name) {
  if (icon.isNull()) return fail(product_name + " icon: no default window icon is available for the tray.");
  std::unique_ptr<Tray> tray(new Tray());
  for (const auto& item : config.items) {
    QAction* action = tray->menu_.addAction(QString::fromStdString(item.text));
    QObject::connect(action, &QAction::triggered, action, [on_item = config.on_item, id = item.id] {
      if (on_item) on_item(id);
    });
  }
  tray->icon_.setIcon(icon);
  tray->icon_.setToolTip(QString::fromStdString(config.tooltip));
  tray->icon_.setContextMenu(&tray->menu_);
  // Shows where the desktop has a tray host; elsewhere the icon simply is not seen.
  tray->icon_.show();
  return tray;
}

}  // namespace moxlin::shell::qt
