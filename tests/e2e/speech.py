# SPDX-License-Identifier: MIT
"""What Orca says, read from its debug log (orcalaunch.py writes it).

    speech.py wait LOG OFFSET REGEX [SECONDS]
        waits until a line that Orca says after byte OFFSET of LOG matches
        REGEX (Python's re.search), then until Orca has said nothing more for
        a while; prints every line said after OFFSET. Exit status 1 when no
        line matched within SECONDS (15 unless given: under load Orca may
        wait seconds for an answer of the program's), after printing what
        was said.
    speech.py settle LOG OFFSET
        waits until Orca has said something after OFFSET and then nothing
        for a while; prints it.

Orca writes each utterance as a line "... SPEECH OUTPUT: 'TEXT'" followed by
its voice, a Python dictionary; TEXT is what a speech server would say.
"""

import re
import sys
import time

LINE = re.compile(r" - SPEECH OUTPUT: '(.*)'(?:\s*\{.*\})?\s*$")
# Orca handles the events of one key within a fraction of a second of each
# other.
QUIET = 1.0


def said(log, offset):
    """The lines said after byte offset of the log, each its TEXT, and the
    log's size."""
    try:
        with open(log, "rb") as file:
            file.seek(offset)
            data = file.read()
    except FileNotFoundError:
        return [], 0
    lines = []
    # Only whole lines: Orca may be writing the last one.
    for raw in data.split(b"\n")[:-1]:
        match = LINE.search(raw.decode("utf-8", "replace"))
        if match:
            lines.append(match.group(1))
    return lines, offset + len(data)


def wait(log, offset, pattern, seconds):
    """Waits for a line matching pattern (any line for None), then until
    Orca has written nothing more to its log for a while: it logs every
    event it handles, so that the answer to a key is whole by then."""
    deadline = time.monotonic() + seconds
    regex = re.compile(pattern if pattern is not None else "")
    found = False
    size, changed = -1, time.monotonic()
    while True:
        lines, now_size = said(log, offset)
        now = time.monotonic()
        if now_size != size:
            size, changed = now_size, now
        found = found or any(regex.search(line) for line in lines)
        quiet = now - changed >= QUIET
        if found and quiet:
            break
        # Past the wait, what came once Orca is done (or a while after, if
        # it goes on).
        if not found and now >= deadline and (quiet or now >= deadline + 5):
            break
        time.sleep(0.05)
    for line in lines:
        print(line)
    return found


def main():
    command, log, offset = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if command == "wait":
        seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 15.0
        sys.exit(0 if wait(log, offset, sys.argv[4], seconds) else 1)
    if command == "settle":
        sys.exit(0 if wait(log, offset, None, 10.0) else 1)
    sys.exit(f"speech.py: unknown command {command}")


if __name__ == "__main__":
    main()
