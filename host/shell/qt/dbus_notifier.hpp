#pragma once
// Desktop notifications through the freedesktop notification service on the session bus.
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "moxlin/shell/services.hpp"

namespace moxlin::shell::qt {

class DbusNotifier final : public QObject, public Notifier {
  Q_OBJECT

 public:
  // Construct on the GUI thread: clicks are reported there.
  explicit DbusNotifier(std::string app_name);

  bool permission_granted() override;
  Status send(const Notification& notification) override;
  void on_action(std::function<void(const Notification&)> handler) override;

 private Q_SLOTS:
  void action_invoked(uint server_id, const QString& action_key);
  void notification_closed(uint server_id, uint reason);

 private:
  std::string app_name_;
  std::mutex mutex_;
  std::map<uint, Notification> sent_;  // by the id the service gave it
  std::function<void(const Notification&)> handler_;
};

}  // namespace moxlin::shell::qt
