#!/usr/bin/python3
"""Reads the program output of end-to-end runs made with
WINEDEBUG=+event,+menu (e2e-output-windows/halora.log) and prints, for each
case, the X focus, mapping and button events Wine handled and the menus it
tracked, in order, one line per case:

    scripts/focus-trace.py [-a] LOG...

    -a   every case (grep it for a failed case's name); without it, only
         the cases where something took the X focus from the program while
         one of its menus was open: Wine ends a menu when its owner loses
         the focus

Tokens: Map/Unmap/FocusIn/FocusOut/Press/Release:HWND, FocusIn/FocusOut
with (detail,mode); Take:HWND (the window manager's WM_TAKE_FOCUS, fg= the
foreground window then); Track (a menu opened), End (it closed); LostFg
(Wine gave the foreground to the desktop).
"""

import argparse
import re

EVENT = re.compile(r'call_event_handler \d+ (FocusIn|FocusOut|MapNotify|UnmapNotify|ButtonPress|ButtonRelease) '
                   r'for hwnd/window (\S+?)/')
FOCUS = re.compile(r'X11DRV_Focus(?:In|Out) win \S+ xwin \S+ detail=Notify(\S+) mode=Notify(\S+)')
TAKE = re.compile(r'got take focus msg for (\S+?),.* fg=(\S+?),')


def cases(path):
    """(case, tokens) for each case of a log, in order."""
    case, tokens = None, []
    with open(path, errors='replace') as log:
        for line in log:
            if line.startswith('---- '):
                if case:
                    yield case, tokens
                case, tokens = line[5:].split(':', 1)[0], []
            elif m := EVENT.search(line):
                kind = m.group(1).replace('Notify', '').replace('Button', '')
                tokens.append(f'{kind}:{m.group(2)}')
            elif (m := FOCUS.search(line)) and tokens:
                tokens[-1] += f'({m.group(1)},{m.group(2)})'
            elif m := TAKE.search(line):
                tokens.append(f'Take:{m.group(1)} fg={m.group(2)}')
            elif 'NtUserTrackPopupMenuEx' in line:
                tokens.append('Track')
            elif 'exit_tracking' in line:
                tokens.append('End')
            elif 'lost focus, setting fg to desktop' in line:
                tokens.append('LostFg')
    if case:
        yield case, tokens


def focus_left_a_menu(tokens):
    open_menu = False
    for token in tokens:
        if token == 'Track':
            open_menu = True
        elif token == 'End':
            open_menu = False
        elif open_menu and token.startswith('FocusOut:'):
            return True
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('-a', action='store_true', dest='every')
    parser.add_argument('logs', nargs='+')
    args = parser.parse_args()
    for path in args.logs:
        for case, tokens in cases(path):
            if args.every or focus_left_a_menu(tokens):
                print(f'{path}: {case} | {" ".join(tokens)}')


if __name__ == '__main__':
    main()
