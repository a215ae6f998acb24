# Stands in for the desktop's tray (a StatusNotifierItem watcher and host on the session bus),
# which this machine lacks. Applications register their tray items with it; the test reads an
# item's tooltip and menu and clicks menu entries, as a user would in a desktop's tray.
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

from line_protocol import say, serve_commands

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
INTROSPECTABLE = "org.freedesktop.DBus.Introspectable"

# Written out because dbus-python does not describe properties, and Qt reads the watcher's
# IsStatusNotifierHostRegistered only when the description names it.
WATCHER_DESCRIPTION = f"""<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="{PROPERTIES}">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
  </interface>
  <interface name="{INTROSPECTABLE}">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []  # (bus name, object path)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Items name either their bus name (object at /StatusNotifierItem) or their object path.
        item = (str(sender), str(service)) if service.startswith("/") else (str(service), "/StatusNotifierItem")
        self.items.append(item)
        say({"event": "registered", "service": item[0], "path": item[1]})
        self.StatusNotifierItemRegistered(f"{item[0]}{item[1]}")

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array([f"{s}{p}" for s, p in self.items], signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()

    @dbus.service.method(INTROSPECTABLE, in_signature="", out_signature="s")
    def Introspect(self):
        return WATCHER_DESCRIPTION

    # --- what the host part of the tray does with an item ---

    def item_properties(self):
        if not self.items:
            raise RuntimeError("no tray item has registered")
        service, path = self.items[-1]
        return service, dbus.Interface(self.bus.get_object(service, path), PROPERTIES).GetAll(ITEM)

    def describe(self, _command):
        service, props = self.item_properties()
        menu = dbus.Interface(self.bus.get_object(service, props["Menu"]), MENU)
        _revision, (_root, _root_props, children) = menu.GetLayout(0, -1, [])
        entries = []
        for child_id, child_props, _grandchildren in children:
            entries.append({
                "id": int(child_id),
                "label": str(child_props.get("label", "")),
                "type": str(child_props.get("type", "standard")),
                "enabled": bool(child_props.get("enabled", True)),
                "visible": bool(child_props.get("visible", True)),
                "shortcut": [[str(k) for k in keys] for keys in child_props.get("shortcut", [])],
            })
        tooltip = props.get("ToolTip")
        return {
            "title": str(props.get("Title", "")),
            "tooltip": {"title": str(tooltip[2]), "text": str(tooltip[3])} if tooltip else None,
            "iconPixmaps": len(props.get("IconPixmap", [])),
            "iconName": str(props.get("IconName", "")),
            "menu": entries,
        }

    def click(self, command):
        service, props = self.item_properties()
        menu = dbus.Interface(self.bus.get_object(service, props["Menu"]), MENU)
        _revision, (_root, _root_props, children) = menu.GetLayout(0, -1, [])
        for child_id, child_props, _grandchildren in children:
            if str(child_props.get("label", "")) == command["label"]:
                menu.AboutToShow(0)
                # The entry may end the program: no reply is awaited.
                menu.Event(child_id, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0), ignore_reply=True)
                return {"ok": True}
        raise RuntimeError(f"no menu entry labelled {command['label']!r}")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    watcher = Watcher(bus)
    serve_commands({"describe": watcher.describe, "click": watcher.click})
    say({"event": "ready", "name": name.get_name()})
    GLib.MainLoop().run()


main()
