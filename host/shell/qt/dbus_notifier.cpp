#include "dbus_notifier.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "core/html_text.hpp"

namespace moxlin::shell::qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Long enough for the service to be started on demand, short enough not to stall a caller.
constexpr int kCallTimeoutMs = 3000;

QDBusMessage call(QDBusConnection& bus, const QString& method, const QList<QVariant>& args = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  message.setArguments(args);
  return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// A service that renders markup in bodies would let a message style itself or add links; there
// the body goes as text. Asked each time: the service may have been replaced since.
QString body_for_service(QDBusConnection& bus, const std::string& body) {
  const QDBusMessage capabilities = call(bus, QStringLiteral("GetCapabilities"));
  const bool renders_markup = capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty() &&
                              capabilities.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
  return QString::fromStdString(renders_markup ? core::html_escaped(body) : body);
}

}  // namespace

DbusNotifier::DbusNotifier(std::string app_name) : app_name_(std::move(app_name)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
              SLOT(action_invoked(uint, QString)));
  bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
              SLOT(notification_closed(uint, uint)));
}

bool DbusNotifier::permission_granted() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  return call(bus, QStringLiteral("GetCapabilities")).type() == QDBusMessage::ReplyMessage;
}

Status DbusNotifier::send(const Notification& notification) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return fail("Desktop notifications are not available: there is no session bus.");
  QVariantMap hints;
  if (notification.sound) hints.insert(QStringLiteral("sound-name"), QString::fromStdString(*notification.sound));
  const QList<QVariant> args{
      QString::fromStdString(app_name_),
      uint{0},      // a new notification, replacing none
      QString(),    // no icon of its own: the service shows the application's
      QString::fromStdString(notification.title),
      body_for_service(bus, notification.body),
      QStringList{QStringLiteral("default"), QStringLiteral("Open")},
      hints,
      int{-1},      // the service's own expiry
  };
  const QDBusMessage reply = call(bus, QStringLiteral("Notify"), args);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return fail("The desktop did not show the notification: " + reply.errorMessage().toStdString());
  }
  std::lock_guard lock(mutex_);
  sent_[reply.arguments().first().toUInt()] = notification;
  return {};
}

void DbusNotifier::on_action(std::function<void(const Notification&)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void DbusNotifier::action_invoked(uint server_id, const QString&) {
  std::function<void(const Notification&)> handler;
  std::optional<Notification> clicked;
  {
    std::lock_guard lock(mutex_);
    // Other applications' notifications come through the same signal.
    const auto it = sent_.find(server_id);
    if (it == sent_.end()) return;
    clicked = it->second;
    handler = handler_;
  }
  if (handler) handler(*clicked);
}

void DbusNotifier::notification_closed(uint server_id, uint) {
  std::lock_guard lock(mutex_);
  sent_.erase(server_id);
}

}  // namespace moxlin::shell::qt
