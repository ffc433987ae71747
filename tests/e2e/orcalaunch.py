# SPDX-License-Identifier: MIT
"""Starts Orca, Debian's screen reader, for a test: orcalaunch.py PREFS LOG

Orca's own start-up (its settings from the folder PREFS, as with orca -u
PREFS) with three changes for a test: the debug log LOG is written line by
line as Orca goes (its launcher's --debug-file buffers it), there is no
refusal to start beside another Orca of the same user (tests side by side,
each on a display and buses of its own), and a heartbeat wakes the event loop
five times a second, so that SIGTERM reaches Orca's own handler while all is
quiet (Python runs signal handlers only between its own steps).

Run with Debian's Python, whose modules Orca is; PREFS/user-settings.conf
holds the test's settings (no speech server, no braille).
"""

import sys

from orca import debug

prefs, log = sys.argv[1], sys.argv[2]
# LEVEL_INFO holds what Orca says (SPEECH OUTPUT) and the keys it is given.
debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, "w", buffering=1)

from orca import orca  # noqa: E402 (after the log is set up, as Orca's own launcher does)
from gi.repository import GLib  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(prefs, {})
sys.path.insert(0, manager.getPrefsDir())
GLib.timeout_add(200, lambda: True)
sys.exit(orca.main())
