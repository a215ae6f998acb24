/*
 * Emits the Unity launcher-entry Update signal for the application's desktop entry, carrying a
 * count and a visibility flag.
 */
#include "launcher_badge.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace moxlin::shell::qt {

Status send_launcher_badge(const std::string& identifier, std::optional<std::int64_t> count) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return {};
  // Listeners match the signal by the application URI, not by the object path.
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/moxlin"),
                                                   QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                   QStringLiteral("Update"));
  // An absent or non-positive count hides the badge. For example, 5 sends count 5 with
  // count-visible true, while none sends count 0 with count-visible false.
  const QVariantMap properties{
      {QStringLiteral("count"), QVariant::fromValue<qint64>(count.value_or(0))},
      {QStringLiteral("count-visible"), count.has_value() && *count > 0},
  };
  signal << QString::fromStdString("application://" + identifier + ".desktop") << properties;
  // send only queues the signal, so true does not mean any dock received it.
  if (!bus.send(signal)) return fail("The badge count could not be sent to the desktop.");
  return {};
}

}  // namespace moxlin::shell::qt
