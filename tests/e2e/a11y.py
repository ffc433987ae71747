# SPDX-License-Identifier: MIT
"""What a screen reader sees of the editor, read over AT-SPI.

    a11y.py tree                      prints the accessible tree down to the table
    a11y.py check LAYOUT_PID ...      see main()
    a11y.py press TILE NAME           presses the cell; it must then be called NAME
    a11y.py places SCALE TILE:X,Y ... see places()

Run by a11y.sh inside a D-Bus session of its own, with the program started
with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# The application is known by the program's name, as its window class and
# desktop entry are; the title stays the caption of its boxes.
APP_NAME = "q9editor"


def fail(message):
    print(f"a11y.py: FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def find_app(timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP_NAME:
                return app
        time.sleep(0.2)
    fail(f"no application called '{APP_NAME}' on the accessibility bus")


def walk(node, depth=0, out=None):
    """Every node with its depth, not descending into tables (thousands of cells)."""
    if out is None:
        out = []
    out.append((depth, node))
    children = list(range(node.childCount))
    if node.getRole() == pyatspi.ROLE_TABLE:
        # Only what comes before the cells.
        table = node.queryTable()
        children = children[:node.childCount - table.nRows * table.nColumns]
    elif node.getRole() == pyatspi.ROLE_LIST:
        children = []  # the entries, counted above
    for index in children:
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def describe(node):
    return f"{node.getRoleName()} '{node.name}'"


def pump(seconds):
    context = GLib.MainContext.default()
    deadline = time.time() + seconds
    while time.time() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def press(cell, tile, after):
    """Presses the cell of tile as a screen reader does, and waits for the
    name that the press must give it."""
    action = cell.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "press" not in names and "Press" not in names:
        fail(f"tile {tile} offers the actions {names}, no press")
    action.doAction(names.index("press") if "press" in names else names.index("Press"))
    deadline = time.time() + 5
    while time.time() < deadline and cell.name != after:
        pump(0.1)
    if cell.name != after:
        fail(f"after its press, tile {tile} is named '{cell.name}', expected '{after}'")


def places(nodes, scale, points):
    """Each TILE:X,Y names a tile and the screen's device pixel at its middle,
    found on the screen. The tile's cell must report its extents in device
    pixels there (the size of a tile at the scale, its middle within a pixel
    of X,Y), and the table's getAccessibleAtPoint at X,Y must return that
    cell. Prints "TILE CX CY", the middle of the reported extents, for each."""
    tables = [n for _, n in nodes if n.getRole() == pyatspi.ROLE_TABLE]
    if len(tables) != 1:
        fail(f"{len(tables)} tables in the tree")
    table = tables[0].queryTable()
    component = tables[0].queryComponent()
    size = 24 * scale
    frame = [n for _, n in nodes if n.getRole() == pyatspi.ROLE_FRAME]
    for point in points:
        tile, place = point.split(":")
        tile = int(tile)
        x, y = (int(v) for v in place.split(","))
        cell = table.getAccessibleAt(tile // 64, tile % 64)
        if cell is None:
            fail(f"no cell of tile {tile}")
        ex, ey, ew, eh = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if abs(ew - size) >= 1 or abs(eh - size) >= 1:
            fail(f"tile {tile}: extents {ew} x {eh}, a tile is {size} device pixels at scale {scale}")
        cx, cy = ex + ew // 2, ey + eh // 2
        if abs(cx - x) > 1 or abs(cy - y) > 1:
            fail(f"tile {tile}: its extents' middle {cx},{cy} is not its middle {x},{y} on screen")
        found = component.getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
        if found is None or table.getIndexAt(tile // 64, tile % 64) != found.getIndexInParent():
            fail(f"tile {tile}: the table's object at {x},{y} is "
                 f"{describe(found) if found is not None else 'none'}, not its cell '{cell.name}'")
        # From the top, as a reader that looks from the window down: Qt's
        # own widgets above the table take logical pixels. Said, not checked.
        if frame:
            top = frame[0].queryComponent().getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
            seen = describe(top) if top is not None else "none"
            print(f"a11y.py: tile {tile}: from the window down, {x},{y} is {seen}", file=sys.stderr)
        print(f"{tile} {cx} {cy}")


def main():
    command = sys.argv[1]
    app = find_app()
    nodes = walk(app)
    if command == "places":
        places(nodes, float(sys.argv[2]), sys.argv[3:])
        return
    if command == "tree":
        for depth, node in nodes:
            extra = ""
            if node.getRole() == pyatspi.ROLE_TABLE:
                table = node.queryTable()
                extra = f" ({table.nRows} x {table.nColumns}, {node.childCount} children)"
            elif node.getRole() == pyatspi.ROLE_LIST:
                extra = f" ({node.childCount} entries)"
            print("  " * depth + describe(node) + extra)
        return

    if command == "press":
        tile, after = int(sys.argv[2]), sys.argv[3]
        tables = [n for _, n in nodes if n.getRole() == pyatspi.ROLE_TABLE]
        if len(tables) != 1:
            fail(f"{len(tables)} tables in the tree")
        cell = tables[0].queryTable().getAccessibleAt(tile // 64, tile % 64)
        if cell is None:
            fail(f"no cell at row {tile // 64}, column {tile % 64}")
        press(cell, tile, after)
        print(f"a11y.py: pressed tile {tile}: now '{cell.name}'")
        return

    # check TILE NAME_BEFORE NAME_AFTER HOVER_POINTS...: the table, the
    # picker, no lookup list; the cell's name; its press action and the
    # events it sends; no text events while the pointer names tiles.
    tile, before, after = int(sys.argv[2]), sys.argv[3], sys.argv[4]
    points = sys.argv[5:]
    tables = [n for _, n in nodes if n.getRole() == pyatspi.ROLE_TABLE]
    if len(tables) != 1:
        fail(f"{len(tables)} tables in the tree")
    table_node = tables[0]
    table = table_node.queryTable()
    if (table.nRows, table.nColumns) != (64, 64):
        fail(f"the table has {table.nRows} rows and {table.nColumns} columns")
    combos = [n for _, n in nodes if n.getRole() == pyatspi.ROLE_COMBO_BOX]
    if [c.name for c in combos] != ["Object"]:
        fail(f"combo boxes in the tree: {[describe(c) for c in combos]}; expected the picker alone, named 'Object'")
    lists = [combos[0].getChildAtIndex(i) for i in range(combos[0].childCount)]
    entries = [n.childCount for n in lists if n is not None and n.getRole() == pyatspi.ROLE_LIST]
    if entries != [78]:
        fail(f"the picker's lists hold {entries} entries; expected one list of 78")
    cell = table.getAccessibleAt(tile // 64, tile % 64)
    if cell is None:
        fail(f"no cell at row {tile // 64}, column {tile % 64}")
    if cell.name != before:
        fail(f"cell of tile {tile} is named '{cell.name}', expected '{before}'")
    if table.getIndexAt(tile // 64, tile % 64) < 0 or cell.getRole() != pyatspi.ROLE_TABLE_CELL:
        fail(f"tile {tile}: {describe(cell)} at index {table.getIndexAt(tile // 64, tile % 64)}")
    print(f"a11y.py: table {table.nRows} x {table.nColumns}; tile {tile}: '{cell.name}'")

    events = []

    def listener(event):
        events.append((event.type, event.source.name if event.source else None))

    pyatspi.Registry.registerEventListener(listener, "object:property-change",
                                           "object:text-changed", "object:text-caret-moved")
    pump(0.5)
    events.clear()

    press(cell, tile, after)
    pump(0.5)
    renamed = [e for e in events if e[0].startswith("object:property-change:accessible-name")
               and e[1] == after]
    if not renamed:
        fail(f"the press sent no name change for the cell; events: {events}")
    print(f"a11y.py: pressed tile {tile}: now '{cell.name}', events {events}")

    # Every hover sets the lookup list's entry; none of it may reach the
    # screen reader. (The caller checks that the hovers named tiles.)
    events.clear()
    for point in points:
        x, y = point.split(",")
        subprocess.run(["xdotool", "mousemove", x, y], check=True)
        pump(0.3)
    pump(0.5)
    text = [e for e in events if e[0].startswith("object:text")]
    if text:
        fail(f"hovering sent text events: {text}")
    print(f"a11y.py: {len(points)} hovers: no text events; all events: {events}")


if __name__ == "__main__":
    main()
