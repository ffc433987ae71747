# SPDX-License-Identifier: MIT
"""boxtext.py TITLE: prints what the program's message box of that title says,
as a screen reader reads it over AT-SPI: its title on the first line, then
the text of each of its labels. The box's text cannot be read through X.

Run inside a D-Bus session of its own, with the program started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
"""

import sys
import time

import pyatspi

APP_NAME = "q9editor"


def labels(node, out):
    if node.getRole() == pyatspi.ROLE_LABEL and node.name:
        out.append(node.name)
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            labels(child, out)
    return out


def main():
    title = sys.argv[1]
    deadline = time.time() + 20
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != APP_NAME:
                continue
            for window in app:
                if window is not None and window.name == title and \
                        window.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
                    print(window.name)
                    for text in labels(window, []):
                        print(text)
                    return 0
        time.sleep(0.2)
    print(f"boxtext.py: no box '{title}' of {APP_NAME} on the accessibility bus", file=sys.stderr)
    return 1


sys.exit(main())
