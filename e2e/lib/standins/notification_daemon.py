# Stands in for the desktop's notification daemon (org.freedesktop.Notifications on the session
# bus), which this machine lacks: records every Notify call and, when the test asks, reports the
# user's click on a notification with ActionInvoked, as a daemon does.
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

from line_protocol import say, serve_commands

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def plain(value):
    """A D-Bus value as JSON."""
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return str(value)


class Daemon(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.next_id = 1
        # What the test says this daemon can do; "body-markup" makes it one that renders markup.
        self.capabilities = ["body", "actions", "sound"]

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("stand-in", "moxlin-tests", "1.0", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u", sender_keyword="sender")
    def Notify(self, app_name, replaces_id, icon, summary, body, actions, hints, timeout, sender=None):
        notification_id = self.next_id
        self.next_id += 1
        say({"event": "notify", "notification": {
            "id": notification_id, "sender": str(sender), "appName": plain(app_name), "replacesId": int(replaces_id),
            "icon": plain(icon), "summary": plain(summary), "body": plain(body), "actions": plain(actions),
            "hints": plain(hints), "timeout": int(timeout)}})
        return notification_id

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.NotificationClosed(notification_id, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    daemon = Daemon(bus)
    serve_commands({
        "click": lambda c: (daemon.ActionInvoked(c["notificationId"], c.get("action", "default")), {"ok": True})[1],
        "close": lambda c: (daemon.NotificationClosed(c["notificationId"], 2), {"ok": True})[1],
        "capabilities": lambda c: (setattr(daemon, "capabilities", list(c["capabilities"])), {"ok": True})[1],
    })
    say({"event": "ready", "name": name.get_name()})
    GLib.MainLoop().run()


main()
