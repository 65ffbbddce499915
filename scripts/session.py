#!/usr/bin/python3
"""What the scripts, the measurements and the release checks read of a
running session: the program's windows as xwininfo lists them, and Wine's
processes from /proc.

    scripts/session.py strip <class>   prints WxH+X+Y of the strip, the window
                                       of that X class 14 pixels wide (its
                                       place absolute); exits 1 if there is none
"""

import os
import re
import subprocess
import sys

STRIP_WIDTH = 14

# A line of `xwininfo -root -tree`:
#   0x400003 "Halora": ("Halora" "Halora")  14x400+0+0  +953+340
WINDOW_LINE = re.compile(r'^\s*(0x[0-9a-f]+) .*\("[^"]*" "([^"]*)"\)\s+(\d+)x(\d+)[-+]\d+[-+]\d+\s+\+(-?\d+)\+(-?\d+)\s*$')


def windows_of_class(window_class):
    """(id, width, height, x, y) of every window whose X class is
    window_class, (x, y) its absolute place, in the order of the tree."""
    tree = subprocess.run(['xwininfo', '-root', '-tree'], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    found = []
    for line in tree.splitlines():
        m = WINDOW_LINE.match(line)
        if m and m.group(2) == window_class:
            found.append((m.group(1), *(int(m.group(i)) for i in range(3, 7))))
    return found


def strips(window_class):
    """The windows of the class as wide as the strip, of any height."""
    return [w for w in windows_of_class(window_class) if w[1] == STRIP_WIDTH]


def comm(pid):
    """The name of a process as the kernel has it (Wine: the program's), or ''."""
    try:
        with open(f'/proc/{pid}/comm') as f:
            return f.read().strip()
    except OSError:
        return ''


def _exe_name(pid):
    try:
        return os.path.basename(os.readlink(f'/proc/{pid}/exe'))
    except OSError:
        return ''


def _environ_has(pid, entry):
    try:
        with open(f'/proc/{pid}/environ', 'rb') as f:
            return entry.encode() in f.read().split(b'\0')
    except OSError:
        return False


def wine_processes(prefix, name=None):
    """Pids of Wine's live processes in the prefix: the wineserver and every
    Windows program (run by wine64 / wine-preloader); with name, only the
    program of that name as Wine names its process (its first 15
    characters, in any case)."""
    return [int(d) for d in os.listdir('/proc')
            if d.isdigit() and _exe_name(d).startswith('wine') and _environ_has(d, 'WINEPREFIX=' + prefix)
            and (name is None or comm(d).lower() == name[:15].lower())]


def main(argv):
    if len(argv) != 3 or argv[1] != 'strip':
        sys.exit('usage: scripts/session.py strip <class>')
    found = strips(argv[2])
    if not found:
        return 1
    _, width, height, x, y = found[0]
    print(f'{width}x{height}+{x}+{y}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
