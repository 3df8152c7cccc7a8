#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in file manager on the session bus for the results list's menu
test: owns org.freedesktop.FileManager1 and appends a line to RECORD_FILE
(first argument) for each call, "METHOD URI URI ...|STARTUP_ID". With "fail"
as second argument it answers every call with an error. Prints "ready" once
the name is owned; quits after 120 seconds at most.
"""
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItemProperties">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>
"""


def main():
    record = sys.argv[1]
    failing = len(sys.argv) > 2 and sys.argv[2] == "fail"
    loop = GLib.MainLoop()

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        uris, startup_id = parameters.unpack()
        with open(record, "a", encoding="utf-8") as out:
            out.write("%s %s|%s\n" % (method, " ".join(uris), startup_id))
        if failing:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "the stand-in refuses")
        else:
            invocation.return_value(None)

    def on_bus(connection, name):
        node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
        connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)

    def on_name(connection, name):
        print("ready", flush=True)

    def on_lost(connection, name):
        print("fake-file-manager: the name could not be owned", file=sys.stderr)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                     on_lost)
    GLib.timeout_add_seconds(120, loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
