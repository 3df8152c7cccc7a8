#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the directory tree of the running window as an AT-SPI client (a
screen reader) sees it: the tree's role, name and number of children, then
one line a row: its text, its level (the description) and its states.

Waits up to TIMEOUT seconds (first argument, 20 by default) for a tree named
"目录树" with at least MIN_ROWS rows (second argument, 2 by default); exits
1 when there is none.

With "listen" as first argument (then TIMEOUT and STOP_FILE), listens
instead for the events a screen reader follows a tree by, printing one line
an event as it comes ("event | type | role | name | detail1 | detail2"),
after a line "listening" once the listeners are registered; stops when
STOP_FILE exists or after TIMEOUT seconds.
"""
import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TREE_NAME = "目录树"
SHOWN_STATES = [
    ("selected", Atspi.StateType.SELECTED),
    ("focused", Atspi.StateType.FOCUSED),
    ("expandable", Atspi.StateType.EXPANDABLE),
    ("expanded", Atspi.StateType.EXPANDED),
    ("collapsed", Atspi.StateType.COLLAPSED),
]


def find_tree(node, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.get_role() == Atspi.Role.TREE and node.get_name() == TREE_NAME:
            return node
        count = node.get_child_count()
    except GLib.Error:
        return None
    for index in range(count):
        try:
            found = find_tree(node.get_child_at_index(index), depth + 1)
        except GLib.Error:
            found = None
        if found is not None:
            return found
    return None


def window_tree():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None:
            continue
        application.clear_cache()
        tree = find_tree(application)
        if tree is not None:
            return tree
    return None


def describe(row):
    states = row.get_state_set()
    shown = [name for name, state in SHOWN_STATES if states.contains(state)]
    return "%s | %s | %s | %s" % (row.get_role_name(), row.get_name(), row.get_description(), ",".join(shown))


LISTENED_EVENTS = [
    "object:state-changed:expanded",
    "object:state-changed:collapsed",
    "object:state-changed:expandable",
    "object:state-changed:focused",
    "object:children-changed",
    "object:row-inserted",
    "object:row-deleted",
    "focus:",
]


def listen(timeout, stop_file):
    loop = GLib.MainLoop()

    def on_event(event):
        try:
            role = event.source.get_role_name()
            name = event.source.get_name()
        except GLib.Error:
            role, name = "?", "?"
        print("event | %s | %s | %s | %d | %d" % (event.type, role, name, event.detail1, event.detail2), flush=True)

    listener = Atspi.EventListener.new(on_event)
    for event_type in LISTENED_EVENTS:
        listener.register(event_type)
    deadline = time.monotonic() + timeout

    def check_stop():
        if os.path.exists(stop_file) or time.monotonic() > deadline:
            loop.quit()
            return False
        return True

    GLib.timeout_add(100, check_stop)
    print("listening", flush=True)
    loop.run()
    for event_type in LISTENED_EVENTS:
        listener.deregister(event_type)
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "listen":
        return listen(float(sys.argv[2]), sys.argv[3])
    timeout = float(sys.argv[1]) if len(sys.argv) > 1 else 20.0
    min_rows = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    deadline = time.monotonic() + timeout
    tree = None
    while time.monotonic() < deadline:
        tree = window_tree()
        if tree is not None and tree.get_child_count() >= min_rows:
            break
        time.sleep(0.25)
    if tree is None:
        print("atspi-probe: no tree named %s" % TREE_NAME, file=sys.stderr)
        return 1
    count = tree.get_child_count()
    print("%s | %s | %d rows" % (tree.get_role_name(), tree.get_name(), count))
    for index in range(count):
        print(describe(tree.get_child_at_index(index)))
    return 0 if count >= min_rows else 1


if __name__ == "__main__":
    sys.exit(main())
