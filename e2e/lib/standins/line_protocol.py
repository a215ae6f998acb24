# The stand-ins' conversation with the test that started them: one JSON object per line. The
# test writes commands ({"id": n, "cmd": ...}) on standard input; the stand-in writes replies
# ({"id": n, ...}) and what it saw ({"event": ...}) on standard output.
import json
import sys

from gi.repository import GLib


def say(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()


def serve_commands(handlers):
    """Runs `handlers[cmd](command)` for each command line; its dict is the reply."""

    def on_input(source, condition):
        line = source.readline()
        if not line:
            GLib.MainLoop().quit()
            sys.exit(0)
        command = json.loads(line)
        try:
            reply = handlers[command["cmd"]](command)
        except Exception as error:  # the test reads the reason instead of a silent stand-in
            reply = {"error": f"{type(error).__name__}: {error}"}
        say({"id": command.get("id"), **reply})
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
