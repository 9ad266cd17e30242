#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Listens on the session's accessibility bus, as a screen reader does, for the AT-SPI events named
# on the command line. Prints "ready" once registered, then one line per event, tab-separated:
# the event's type, detail1, and its source's role name, name and description as read back over
# AT-SPI from the application that sent it.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def one_line(text):
    return (text or "").replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def on_event(event):
    try:
        source = event.source
        fields = [source.get_role_name(), source.get_name(), source.get_description()]
    except gi.repository.GLib.Error as error:
        fields = ["?", str(error), ""]
    print("\t".join([event.type, str(event.detail1)] + [one_line(f) for f in fields]), flush=True)


listener = Atspi.EventListener.new(on_event)
for event_type in sys.argv[1:]:
    listener.register(event_type)
print("ready", flush=True)
Atspi.event_main()
