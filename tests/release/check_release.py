#!/usr/bin/python3
"""Checks the release in dist/ by unpacking, installing and starting it, and
what `cmake --install` installs.

    check_release.py zip          the zip holds Halora.exe alone, the built one
    check_release.py installer    under Wine in a fresh prefix: a folder refused (silently, by the wizard), install, start, uninstall
    check_release.py running      upgrade and uninstall while the installed Halora runs
    check_release.py upgrade      an upgrade keeps the folder chosen with /D and closes the copy there
    check_release.py deb          the package dpkg-buildpackage made: lintian on its .changes, contents,
                                  Depends, Installed-Size, debug symbols, desktop entry, metainfo,
                                  start and close (debian/tests/strip)
    check_release.py install      the README's "Build from source" on a copy of the checkout:
                                  the installed tree, as the package's
    check_release.py versions     CMake, debian/changelog, the zip, the installer and the package
                                  show one version
    check_release.py hardening    Halora.exe's PE flags and manifest; the packaged program
    check_release.py start        the README's first command on a machine with no display records a breath
    check_release.py hooks        no test hook in either shipped program (and the scan finds each
                                  variable and function of the test builds' hooks)
    check_release.py reproducible a release from a clone elsewhere gives the same bytes
    check_release.py signed       releases signed with a throwaway certificate (on a token, time-stamped;
                                  in a file) verify to the last plugin DLL, installs, runs

The installer, deb and install checks show a window: run them in a display of their
own (scripts/with-display.sh). Each check prints what it found wrong and exits 1.
"""

import argparse
import contextlib
import ctypes
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
import zipfile

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
sys.path.insert(0, os.path.join(TOP, 'scripts'))
# HALORA_WINE=10: every Wine command here is Debian 13's Wine 10 (scripts/wine10.sh).
if os.environ.get('HALORA_WINE') == '10':
    os.environ['PATH'] = os.path.join(TOP, 'scripts', 'wine10') + os.pathsep + os.environ['PATH']
from session import wine_processes, windows_of_class  # noqa: E402

DIST = os.path.join(TOP, 'dist')
BUILT_EXE = os.path.join(TOP, 'build', 'release-mingw', 'Halora.exe')
STRIP_SIZE = (14, 400)
FRAME_COLOUR = '#D5D330'  # the strip's yellow frame, as X shows it

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print('FAIL: ' + message, file=sys.stderr)
    return ok


# Now and then Wine's loader cannot reserve the shared user data page at its
# fixed address, and ends with code 1 before the program has run; it says so
# as an error of its "virtual" channel.
WINE_LOADER_GAVE_UP = 'failed to map the shared user data'


def run(args, env=None, timeout=300, **kw):
    """Runs args; returns (exit code, stdout + stderr). A Wine program whose
    loader gave up before it ran is started again, up to three times in all."""
    for _ in range(3):
        p = subprocess.run(args, env=env, timeout=timeout, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, **kw)
        if p.returncode != 1 or WINE_LOADER_GAVE_UP not in p.stdout:
            break
    return p.returncode, p.stdout


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def artefact(pattern):
    found = glob.glob(os.path.join(DIST, pattern))
    if len(found) != 1:
        sys.exit(f'expected one {pattern} in {DIST}, found {len(found)}: run scripts/release.sh')
    return found[0]


def version_of(path):
    """The version in an artefact's file name."""
    return re.search(r'[-_](\d+(?:\.\d+)+)[-_]', os.path.basename(path)).group(1)


def shows_frame(wid, pixels=1):
    """True if the window shows at least that many pixels of the strip's
    frame colour."""
    code, colours = run(['sh', '-c', f'import -silent -window {wid} png:- | convert png:- -format %c histogram:info:-'])
    m = re.search(r'^\s*(\d+):.*' + FRAME_COLOUR, colours, re.M | re.I) if code == 0 else None
    return m is not None and int(m.group(1)) >= pixels


def wait_for_strip(window_class, deadline_s=60):
    """Waits for a 14 x 400 window of the class to show the strip's frame.
    Returns a description of what was seen last."""
    end = time.monotonic() + deadline_s
    seen = 'no window of that class'
    while time.monotonic() < end:
        for wid, width, height, x, y in windows_of_class(window_class):
            seen = f'window {wid}, {width}x{height} at +{x}+{y}'
            if (width, height) != STRIP_SIZE:
                continue
            if shows_frame(wid):
                return None
            seen += f' without the frame colour {FRAME_COLOUR}'
        time.sleep(0.2)
    return seen


@contextlib.contextmanager
def started(args, env=None):
    p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield p
    finally:
        p.kill()
        p.wait()


# ---------------------------------------------------------------- zip

def check_zip(_):
    path = artefact('Halora-*-win64.zip')
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        check(names == ['Halora.exe'], f'{path}: expected Halora.exe alone, holds {names}')
        if 'Halora.exe' in names:
            check(z.read('Halora.exe') == read(BUILT_EXE),
                  f'{path}: Halora.exe differs from {BUILT_EXE}')


# ---------------------------------------------------------------- installer

UNINSTALL_KEY = r'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Halora'


def registry_keys(reg_file):
    """Names of the keys in a Wine registry file."""
    with open(reg_file, encoding='utf-8', errors='replace') as f:
        return {line.rsplit(']', 1)[0] + ']' for line in f if line.startswith('[')}


def registry_values(reg_file, key):
    """Values of one key of a Wine registry file: dwords as numbers, strings
    and string lists as text."""
    values, inside = {}, False
    with open(reg_file, encoding='utf-8', errors='replace') as f:
        for line in f:
            line = line.rstrip('\n')
            if line.startswith('['):
                inside = line.startswith('[' + key + ']')
                continue
            m = re.match(r'"((?:[^"\\]|\\.)*)"=(.*)$', line) if inside else None
            if not m:
                continue
            name, raw = m.group(1), m.group(2)
            text = re.match(r'(?:str\(\d+\):)?"(.*)"$', raw)
            if raw.startswith('dword:'):
                values[name] = int(raw[6:], 16)
            elif text:
                values[name] = re.sub(r'\\(.)', r'\1', text.group(1))
            else:
                values[name] = raw
    return values


def shortcut(path):
    """Target and icon of a Windows shortcut (.lnk): the local base path of
    its link information and its icon location string."""
    data = read(path)
    flags = struct.unpack_from('<I', data, 20)[0]
    pos = 76
    if flags & 0x1:  # a target ID list
        pos += 2 + struct.unpack_from('<H', data, pos)[0]
    target = None
    if flags & 0x2:  # link information
        size, _, _, _, base = struct.unpack_from('<IIIII', data, pos)
        target = data[pos + base:data.index(b'\0', pos + base)].decode('latin-1')
        pos += size
    unicode = bool(flags & 0x80)
    strings = {}
    for bit, name in ((0x4, 'name'), (0x8, 'relative'), (0x10, 'workdir'),
                      (0x20, 'arguments'), (0x40, 'icon')):
        if flags & bit:
            n = struct.unpack_from('<H', data, pos)[0]
            width = 2 if unicode else 1
            raw = data[pos + 2:pos + 2 + n * width]
            strings[name] = raw.decode('utf-16-le' if unicode else 'latin-1').rstrip('\0')
            pos += 2 + n * width
    return target, strings.get('icon')


def tree(folder):
    """Every file and folder under folder, relative."""
    out = set()
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            out.add(os.path.relpath(os.path.join(root, name), folder))
    return out


@contextlib.contextmanager
def fresh_prefix():
    """A new Wine prefix in a folder of its own: yields (prefix, env), or
    (None, env) if it could not be made; ends its wineserver and removes it."""
    work = tempfile.mkdtemp(prefix='halora-installer-')
    prefix = os.path.join(work, 'prefix')
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG='-all,err+virtual',
               WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d')
    try:
        code, out = run([os.path.join(TOP, 'scripts', 'wine-prefix.sh'), prefix], env=env)
        yield (prefix if check(code == 0, f'no fresh Wine prefix: {out}') else None), env
    finally:
        run(['wineserver', '-k'], env=env)
        shutil.rmtree(work, ignore_errors=True)


def install_folder(prefix):
    """The user's home and Halora's installation folder in a prefix."""
    users = os.path.join(prefix, 'drive_c', 'users')
    user = next(u for u in os.listdir(users) if u != 'Public')
    home = os.path.join(users, user)
    return home, os.path.join(home, 'AppData', 'Local', 'Programs', 'Halora')


def user_temp(prefix):
    """The user's temporary folder as GetTempPath finds it, TMP or else TEMP
    of the user's environment in the prefix, relative to drive_c/users and
    ending in a separator."""
    environment = registry_values(os.path.join(prefix, 'user.reg'), 'Environment')
    temp = environment.get('TMP') or environment.get('TEMP', '')
    m = re.match(r'(?i)c:\\users\\(.+)$', temp)
    if not check(m, f"the user's TEMP is not in C:\\users: {temp!r}"):
        return os.sep * 2  # a folder no file is in
    return m.group(1).replace('\\', os.sep).rstrip(os.sep) + os.sep


def windows_path(prefix, path):
    return 'C:\\' + os.path.relpath(path, os.path.join(prefix, 'drive_c')).replace('/', '\\')


class CreatedIn:
    """The names made in a folder (not below it) while this watches it
    (inotify: IN_CREATE, IN_MOVED_TO)."""

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(), 0x100 | 0x80) < 0:
            sys.exit(f'cannot watch {folder}: errno {ctypes.get_errno()}')
        self.seen = []

    def names(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.seen
            at = 0
            while at + 16 <= len(data):
                _, _, _, length = struct.unpack_from('iIII', data, at)
                self.seen.append(data[at + 16:at + 16 + length].rstrip(b'\0').decode())
                at += 16 + length

    def close(self):
        os.close(self.fd)


def check_installer(_):
    setup = artefact('Halora-*-win64-setup.exe')
    version = version_of(setup)
    built = read(BUILT_EXE)
    with fresh_prefix() as (prefix, env):
        if prefix is None:
            return
        users = os.path.join(prefix, 'drive_c', 'users')
        files_before = tree(users)
        keys_before = registry_keys(os.path.join(prefix, 'user.reg'))

        # A folder the user cannot write into is refused before anything is
        # written, and the reason given: one on a read-only mount, as Program
        # Files is to a user without elevation on Windows (where the wizard's
        # page says so and keeps Next disabled).
        locked = os.path.join(prefix, 'drive_c', 'Locked')
        os.makedirs(locked)
        read_only = 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"'
        code, out = run(['unshare', '-m', 'sh', '-c', read_only, 'sh', locked, 'wine', setup, '/S',
                         '/D=' + windows_path(prefix, os.path.join(locked, 'Halora'))], env=env)
        run(['wineserver', '-w'], env=env)
        check(code == 2, f'silent install into a read-only folder exited with {code}, not 2: {out}')
        check(not os.listdir(locked), f'written into the read-only folder: {os.listdir(locked)}')
        check(not registry_values(os.path.join(prefix, 'user.reg'), UNINSTALL_KEY),
              'an uninstall entry after the refused install')

        # With the wizard the folder is tried when the user leaves its page,
        # the way the install writes (a folder, a file in it), never while
        # the page shows or its text changes: the read-only one is refused by
        # a box and the page stays; into a folder that may be written nothing
        # is written, not even into the folder above it, before Next.
        program = os.path.basename(setup).lower()
        for case, folder, refused in (('the wizard, a read-only folder', locked, True),
                                      ('the wizard, the folder page left by Cancel', users, False)):
            made = CreatedIn(folder)
            wizard = subprocess.Popen(['unshare', '-m', 'sh', '-c', read_only, 'sh', locked, 'wine', setup,
                                       '/D=' + windows_path(prefix, os.path.join(folder, 'Halora'))],
                                      env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            page = wait_for_window(program, SETUP_BOX + ' ')
            if check(page is not None, f'{case}: no wizard "{SETUP_BOX} "'):
                if refused:
                    # Next (Return) until the page takes it: a key that comes
                    # before the page is ready is lost.
                    box = None
                    end = time.monotonic() + STOPPED_AT
                    while box is None and time.monotonic() < end:
                        press(page, 'Return')
                        box = wait_for_window(program, SETUP_BOX, deadline_s=5)
                    if check(box is not None, f'{case}: Next gave no box saying why'):
                        press(box, 'Return')
                        check(wait_until(lambda: not [w for w, n in top_windows(program) if n == SETUP_BOX]),
                              f'{case}: the box did not close')
                # The folder's text changed and changed back.
                for key in ('End', 'x', 'BackSpace'):
                    press(page, key)
                # Cancel (Escape) until the wizard takes it.
                end = time.monotonic() + STOPPED_AT
                while wizard.poll() is None and time.monotonic() < end:
                    press(page, 'Escape')
                    wait_until(lambda: wizard.poll() is not None, deadline_s=5)
            if not check(wizard.poll() is not None, f'{case}: the wizard still runs after Cancel'):
                wizard.kill()
                wizard.wait()
            run(['wineserver', '-w'], env=env)
            check(not made.names(), f'{case}: written into {folder}: {made.names()}')
            made.close()
        check(not os.listdir(locked), f'written into the read-only folder: {os.listdir(locked)}')
        check(not registry_values(os.path.join(prefix, 'user.reg'), UNINSTALL_KEY),
              'an uninstall entry after the wizard was cancelled')

        days = {time.strftime('%Y%m%d')}
        code, out = run(['wine', setup, '/S'], env=env)
        run(['wineserver', '-w'], env=env)
        check(code == 0, f'silent install exited with {code}: {out}')
        days.add(time.strftime('%Y%m%d'))  # the install may have run over midnight

        home, instdir = install_folder(prefix)
        exe = os.path.join(instdir, 'Halora.exe')

        def windows(path):
            return windows_path(prefix, path)

        installed = sorted(os.listdir(instdir)) if os.path.isdir(instdir) else []
        check(installed == ['Halora.exe', 'Uninstall.exe'],
              f'{instdir}: expected Halora.exe and Uninstall.exe, found {installed}')
        check(os.path.isfile(exe) and read(exe) == built, f'{exe} differs from {BUILT_EXE}')

        lnk = os.path.join(home, 'AppData', 'Roaming', 'Microsoft', 'Windows', 'Start Menu',
                           'Programs', 'Halora.lnk')
        if check(os.path.isfile(lnk), f'no Start-menu shortcut {lnk}'):
            target, icon = shortcut(lnk)
            check(target == windows(exe), f'shortcut target: expected {windows(exe)}, got {target}')
            check(icon == windows(exe), f'shortcut icon: expected {windows(exe)}, got {icon}')

        uninstaller = windows(os.path.join(instdir, 'Uninstall.exe'))
        size_kib = sum(os.path.getsize(os.path.join(instdir, f)) for f in installed) // 1024
        expected = {
            'DisplayName': 'Halora',
            'DisplayVersion': version,
            'Publisher': 'Kolmeta',
            'DisplayIcon': windows(exe) + ',0',
            'InstallLocation': windows(instdir),
            'UninstallString': f'"{uninstaller}"',
            'QuietUninstallString': f'"{uninstaller}" /S',
            'EstimatedSize': size_kib,
            'NoModify': 1,
            'NoRepair': 1,
            'URLInfoAbout': 'https://kolmeta.ru',
        }
        values = registry_values(os.path.join(prefix, 'user.reg'), UNINSTALL_KEY)
        check(values.get('InstallDate') in days,
              f'uninstall entry InstallDate: expected one of {sorted(days)}, got {values.get("InstallDate")!r}')
        expected['InstallDate'] = values.get('InstallDate')
        for name in sorted(set(expected) | set(values)):
            check(values.get(name) == expected.get(name),
                  f'uninstall entry {name}: expected {expected.get(name)!r}, got {values.get(name)!r}')

        with started(['wine', exe], env=env):
            seen = wait_for_strip('halora.exe')
            check(seen is None, f'the installed Halora.exe showed no strip; last seen: {seen}')
        run(['wineserver', '-k'], env=env)
        run(['wineserver', '-w'], env=env)

        code, out = run(['wine', os.path.join(instdir, 'Uninstall.exe'), '/S'], env=env)
        run(['wineserver', '-w'], env=env)
        check(code == 0, f'silent uninstall exited with {code}: {out}')
        # The uninstaller runs from a copy in the user's temporary folder
        # (AppData\Local\Temp under Wine 10, as on Windows; Temp in the
        # home folder under Wine 8), which it leaves to be deleted at the
        # next restart.
        temp = user_temp(prefix)
        left = sorted(tree(users) - files_before)
        check(not [p for p in left if not p.startswith(temp)], f'left after uninstalling: {left}')
        # CurrentControlSet is a link to ControlSet001 under Wine 10, as on
        # Windows, and the values are kept there; Wine 8 keeps them in it.
        pending = ''.join(registry_values(os.path.join(prefix, 'system.reg'),
                                          rf'System\\{control_set}\\Control\\Session Manager')
                          .get('PendingFileRenameOperations', '')
                          for control_set in ('CurrentControlSet', 'ControlSet001'))
        for p in left:
            if p.startswith(temp):
                check(windows(os.path.join(users, p)) in pending,
                      f'left after uninstalling, not deleted at restart: {p} (renames at restart: {pending!r})')
        keys = sorted(k for k in registry_keys(os.path.join(prefix, 'user.reg')) - keys_before)
        check(not keys, f'registry keys left after uninstalling: {keys}')


# ---------------------------------------------------------------- running

# The captions of the wizards and of their boxes: the wizard's ends with a space.
SETUP_BOX = 'Установка Halora'
UNINSTALL_BOX = 'Удаление Halora'
STOPPED_AT = 30  # seconds for Halora to end or a box to show


def top_windows(cls):
    """(id, name) of every window of a Wine program, by its class."""
    _, tree = run(['xwininfo', '-root', '-tree'])
    return [(line.split()[0], m.group(1)) for line in tree.splitlines()
            if (m := re.search(r'^\s*0x[0-9a-f]+ "(.*)": \("' + re.escape(cls) + '"', line))]


def wait_for_window(cls, name, deadline_s=STOPPED_AT):
    """The window of the class with exactly that name, or None at the deadline."""
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        found = [wid for wid, n in top_windows(cls) if n == name]
        if found:
            return found[0]
        time.sleep(0.2)
    return None


def press(wid, key):
    run(['xdotool', 'windowactivate', '--sync', wid, 'key', '--clearmodifiers', key])


def wait_until(condition, deadline_s=STOPPED_AT):
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def check_running(_):
    """Upgrading and uninstalling while Halora, started from its installation
    folder, runs: silently, and with the wizard answering the box."""
    setup = artefact('Halora-*-win64-setup.exe')
    built = read(BUILT_EXE)
    with fresh_prefix() as (prefix, env):
        if prefix is None:
            return
        def install():
            code, out = run(['wine', setup, '/S'], env=env)
            run(['wineserver', '-w'], env=env)
            return check(code == 0, f'silent install exited with {code}: {out}')

        if not install():
            return
        _, instdir = install_folder(prefix)
        exe = os.path.join(instdir, 'Halora.exe')
        uninstaller = windows_path(prefix, os.path.join(instdir, 'Uninstall.exe'))

        def installed():
            """Installs again unless both files are there."""
            present = sorted(os.listdir(instdir)) if os.path.isdir(instdir) else []
            return present == ['Halora.exe', 'Uninstall.exe'] or install()

        def entry():
            code, _ = run(['wine', 'reg', 'query', 'HKCU\\' + UNINSTALL_KEY.replace('\\\\', '\\')], env=env)
            return code == 0

        def start_halora(case):
            p = subprocess.Popen(['wine', windows_path(prefix, exe)], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seen = wait_for_strip('halora.exe')
            check(seen is None, f'{case}: Halora showed no strip; last seen: {seen}')
            return p

        def ended(p, case):
            """Halora's process ended by itself with exit code 0."""
            try:
                code = p.wait(timeout=STOPPED_AT)
            except subprocess.TimeoutExpired:
                return check(False, f'{case}: Halora still runs {STOPPED_AT} s later')
            return check(code == 0, f'{case}: Halora ended with exit code {code}, not 0')

        def end_all():
            run(['wineserver', '-k'], env=env)
            run(['wineserver', '-w'], env=env)

        def answer_box(program, caption, key, case):
            """Waits for the wizard, goes on from its page, then answers the box."""
            wizard = wait_for_window(program, caption + ' ')
            if not check(wizard is not None, f'{case}: no wizard "{caption} "'):
                return False
            press(wizard, 'Return')
            box = wait_for_window(program, caption)
            if not check(box is not None, f'{case}: no box asking to close Halora'):
                return False
            press(box, key)
            return True

        def finish_wizard(program, caption):
            """Closes the wizard on its last page."""
            wizard = wait_for_window(program, caption + ' ', deadline_s=5)
            if wizard:
                press(wizard, 'Return')

        def uninstaller_ended():
            """Waits for the uninstaller's copy in the temporary folder to start and end."""
            wait_until(lambda: wine_processes(prefix, 'un.exe'), deadline_s=5)
            wait_until(lambda: not wine_processes(prefix, 'un.exe'))

        # Upgrades: an older copy runs; the new installer replaces it.
        for case, interactive in (('silent upgrade', False), ('upgrade with the wizard', True)):
            with open(exe, 'ab') as f:
                f.write(b'an older copy')
            halora = start_halora(case)
            program = os.path.basename(setup).lower()
            installer = subprocess.Popen(['wine', setup] + ([] if interactive else ['/S']), env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not interactive or answer_box(program, SETUP_BOX, 'Return', case):
                ended(halora, case)
            if interactive:
                # The finish page shows Halora's own picture, the strip: its
                # frame has some 2000 pixels of the colour, the header's icon
                # on the other pages a hundred.
                finish = wait_for_window(program, SETUP_BOX + ' ')
                check(finish is not None and wait_until(lambda: shows_frame(finish, pixels=1000)),
                      f"{case}: the finish page shows no strip's frame colour {FRAME_COLOUR}")
                finish_wizard(program, SETUP_BOX)  # which starts Halora again
            try:
                code = installer.wait(timeout=STOPPED_AT)
            except subprocess.TimeoutExpired:
                code = 'none: still running'
            check(code == 0, f'{case}: the installer exited with {code}')
            check(read(exe) == built, f'{case}: {exe} is not the new Halora.exe')
            check(entry(), f'{case}: no uninstall entry')
            end_all()

        # Uninstalls: nothing half-removed, whatever the answer.
        for case, args, key, goes in (('silent uninstall', ['/S'], None, True),
                                      ('uninstall, the box answered OK', [], 'Return', True),
                                      ('uninstall, the box answered Cancel', [], 'Escape', False)):
            if not installed():
                return
            halora = start_halora(case)
            subprocess.run(['wine', uninstaller] + args, env=env, timeout=STOPPED_AT,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if key and not answer_box('un.exe', UNINSTALL_BOX, key, case):
                end_all()
                continue
            if goes:
                ended(halora, case)
            if key:
                finish_wizard('un.exe', UNINSTALL_BOX)
            uninstaller_ended()
            left = os.listdir(instdir) if os.path.isdir(instdir) else []
            if goes:
                check(not left, f'{case}: left in {instdir}: {left}')
                check(not entry(), f'{case}: the uninstall entry stays')
            else:
                check(halora.poll() is None, f'{case}: Halora ended though the box said Cancel')
                check(sorted(left) == ['Halora.exe', 'Uninstall.exe'], f'{case}: {instdir} holds {left}')
                check(entry(), f'{case}: the uninstall entry is gone')
            end_all()

        # Halora.exe held by a Halora the installers do not take for theirs:
        # the same file started through another path (drive Z: is the
        # machine's root). Neither may leave a half-replaced or half-removed
        # Halora: both stop and say so.
        case = 'Halora.exe held through another path'
        if not installed():
            return
        with open(exe, 'ab') as f:
            f.write(b'an older copy')
        older = read(exe)
        holder = subprocess.Popen(['wine', 'Z:' + exe.replace('/', '\\')], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen = wait_for_strip('halora.exe')
        check(seen is None, f'{case}: Halora showed no strip; last seen: {seen}')
        try:
            code, _ = run(['wine', setup, '/S'], env=env, timeout=STOPPED_AT * 2)
        except subprocess.TimeoutExpired:
            code = 'none: it still runs (a box?)'
        check(code == 2, f'{case}: the installer exited with {code}, not 2 (stopped)')
        check(read(exe) == older, f'{case}: the installer changed the Halora.exe it could not replace')
        run(['wine', uninstaller, '/S'], env=env)
        uninstaller_ended()
        left = sorted(os.listdir(instdir))
        check(left == ['Halora.exe', 'Uninstall.exe'], f'{case}: the uninstaller left {left} of {instdir}')
        check(entry(), f'{case}: the uninstall entry is gone while {left} remain')
        check(holder.poll() is None, f'{case}: a Halora not started from the installation folder was closed')


def check_upgrade(_):
    """An upgrade of a copy installed into a folder of the user's choice:
    the new installer, run silently as package managers run it, closes the
    copy running from there and replaces it in that folder."""
    setup = artefact('Halora-*-win64-setup.exe')
    with fresh_prefix() as (prefix, env):
        if prefix is None:
            return
        drive = os.path.join(prefix, 'drive_c')
        chosen = os.path.join(drive, 'Tools', 'Halora')
        exe = os.path.join(chosen, 'Halora.exe')
        code, out = run(['wine', setup, '/S', '/D=' + windows_path(prefix, chosen)], env=env)
        run(['wineserver', '-w'], env=env)
        if not check(code == 0 and os.path.isfile(exe), f'install with /D exited with {code}, '
                                                       f'{exe} {"is" if os.path.isfile(exe) else "is not"} there: {out}'):
            return

        def location():
            return registry_values(os.path.join(prefix, 'user.reg'), UNINSTALL_KEY).get('InstallLocation')

        chosen_location = location()
        check(chosen_location == windows_path(prefix, chosen),
              f'install with /D: InstallLocation {chosen_location!r}, expected {windows_path(prefix, chosen)!r}')
        with open(exe, 'ab') as f:
            f.write(b'an older copy')
        halora = subprocess.Popen(['wine', windows_path(prefix, exe)], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            seen = wait_for_strip('halora.exe')
            check(seen is None, f'Halora started from {chosen} showed no strip; last seen: {seen}')
            code, out = run(['wine', setup, '/S'], env=env, timeout=STOPPED_AT * 2)
            check(code == 0, f'the upgrade exited with {code}: {out}')
            try:
                ended = halora.wait(timeout=STOPPED_AT)
            except subprocess.TimeoutExpired:
                ended = 'none: it still runs'
            check(ended == 0, f'the running copy ended with exit code {ended}, not 0')
        finally:
            halora.kill()
            halora.wait()
        run(['wineserver', '-k'], env=env)
        run(['wineserver', '-w'], env=env)
        copies = sorted(os.path.join(root, f) for root, _, files in os.walk(drive)
                        for f in files if f.lower() == 'halora.exe')
        check(copies == [exe], f'after the upgrade: expected {exe} alone, found {copies}')
        check(os.path.isfile(exe) and read(exe) == read(BUILT_EXE), f'{exe} is not the new Halora.exe')
        check(location() == chosen_location,
              f'the upgrade moved InstallLocation from {chosen_location!r} to {location()!r}')


# ---------------------------------------------------------------- deb, install, versions

DEBIAN_OUT = os.path.join(TOP, 'build', 'debian')  # what packaging/linux/debian-build.sh made
ICON_SIZES = (16, 32, 48, 64, 128, 256)
# What `cmake --install` puts under the prefix; the Debian package holds the
# same under /usr, the manual compressed, with its two documents.
INSTALLED = [
    'bin/halora',
    'share/applications/ru.kolmeta.Halora.desktop',
    *[f'share/icons/hicolor/{n}x{n}/apps/halora.png' for n in ICON_SIZES],
    'share/man/man1/halora.1',
    'share/metainfo/ru.kolmeta.Halora.metainfo.xml',
]
DEB_FILES = sorted(['/usr/' + f + ('.gz' if f.endswith('.1') else '') for f in INSTALLED]
                   + ['/usr/share/doc/halora/changelog.gz', '/usr/share/doc/halora/copyright'])


def unpacked(deb, folder):
    code, out = run(['dpkg-deb', '-x', deb, folder])
    if code != 0:
        sys.exit(f'dpkg-deb -x {deb}: {out}')
    return folder


def files_under(folder):
    """Every file under folder (not the folders), relative, with its mode."""
    return {os.path.relpath(os.path.join(root, f), folder): os.lstat(os.path.join(root, f)).st_mode & 0o7777
            for root, _, files in os.walk(folder) for f in files}


def check_tree(usr, version, what):
    """The files of an installed Halora under usr (its /usr): the desktop
    entry and the metainfo validate, the icons are PNGs of their sizes, and
    the program, started from there, shows the strip and closes from its
    menu with exit code 0 (the package's own test, debian/tests/strip)."""
    desktop = os.path.join(usr, 'share/applications/ru.kolmeta.Halora.desktop')
    code, out = run(['desktop-file-validate', desktop])
    check(code == 0 and not out.strip(), f'{what}: desktop-file-validate: {out}')
    entry = read(desktop).decode()
    for key in ('Name=Halora', 'Comment=', 'Comment[ru]=', 'Exec=halora', 'Icon=halora'):
        check(re.search('^' + re.escape(key), entry, re.M) is not None, f'{what}: desktop entry: no {key}')
    categories = re.search(r'^Categories=(.*)$', entry, re.M)
    check(categories is not None and 'Utility' in categories.group(1).split(';'),
          f'{what}: desktop entry: not among the utilities')

    metainfo = os.path.join(usr, 'share/metainfo/ru.kolmeta.Halora.metainfo.xml')
    code, out = run(['appstreamcli', 'validate', '--no-net', metainfo])
    check(code == 0 and not re.search(r'^[EW]:', out, re.M), f'{what}: appstreamcli validate: {out}')
    component = ET.parse(metainfo).getroot()
    for path in ('summary', 'description/p', 'screenshots/screenshot/image'):
        check(component.find(path) is not None, f'{what}: metainfo: no {path}')
    release = component.find('releases/release')
    check(release is not None and release.get('version') == version,
          f'{what}: metainfo: no release {version}')

    for n in ICON_SIZES:
        png = read(os.path.join(usr, f'share/icons/hicolor/{n}x{n}/apps/halora.png'))
        check(png[12:16] == b'IHDR' and struct.unpack_from('>II', png, 16) == (n, n),
              f'{what}: icon {n}x{n}: not a {n} x {n} PNG')

    env = dict(os.environ, PATH=os.path.join(usr, 'bin') + os.pathsep + os.environ['PATH'])
    code, out = run([os.path.join(TOP, 'debian', 'tests', 'strip')], env=env, timeout=200)
    print(f'{what}, debian/tests/strip:\n{out.strip()}')
    check(code == 0, f'{what}: the installed halora failed debian/tests/strip (exit code {code})')


def control_fields(deb):
    _, out = run(['dpkg-deb', '-f', deb])
    return dict(re.findall(r'^(\S+): (.*)$', out, re.M))


def package_of(path):
    """The installed package that holds a file, by any of the names the
    file has where /lib is /usr/lib."""
    real = os.path.realpath(path)
    for name in (path, real, '/usr' + path, real[len('/usr'):] if real.startswith('/usr/') else real):
        code, out = run(['dpkg', '-S', name])
        if code == 0:
            return out.split(':')[0]
    return None


def check_deb(_):
    deb = artefact('halora_*_amd64.deb')
    version = version_of(deb)
    built = os.path.join(DEBIAN_OUT, os.path.basename(deb))
    check(os.path.isfile(built) and read(built) == read(deb),
          f'{deb} is not the package that dpkg-buildpackage made in {DEBIAN_OUT}')
    # The source package, the binary packages and the build's record, as
    # the .changes names them.
    changes = os.path.join(DEBIAN_OUT, f'halora_{version}_amd64.changes')
    listed = re.findall(r'^ [0-9a-f]{32} \d+ \S+ \S+ (\S+)$', read(changes).decode(), re.M) \
        if os.path.isfile(changes) else []
    expected = sorted([f'halora_{version}.dsc', f'halora_{version}.tar.xz', os.path.basename(deb),
                       f'halora-dbgsym_{version}_amd64.deb', f'halora_{version}_amd64.buildinfo'])
    check(sorted(listed) == expected, f'{changes} lists {sorted(listed)}, expected {expected}')
    code, out = run(['lintian', '--fail-on', 'error,warning', '--display-info', '--pedantic', changes],
                    timeout=600)
    print('lintian:\n' + (out.strip() or '(no tags)'))
    check(code == 0, f'lintian finds errors or warnings in {changes}')

    code, out = run(['dpkg-deb', '-c', deb])
    files = sorted('/' + os.path.normpath(line.split(None, 5)[5])
                   for line in out.splitlines() if not line.startswith('d'))
    check(files == DEB_FILES, f'package contents: expected {DEB_FILES}, got {files}')
    check(re.search(r'^-rwxr-xr-x root/root .* \./usr/bin/halora$', out, re.M) is not None,
          'usr/bin/halora: expected an executable owned by root')

    root = unpacked(deb, tempfile.mkdtemp(prefix='halora-deb-'))
    try:
        program = os.path.join(root, 'usr/bin/halora')
        fields = control_fields(deb)
        # Depends names the package of every library the program links.
        _, dynamic = run(['objdump', '-p', program])
        _, cache = run(['ldconfig', '-p'])
        depends = {d.split()[0] for d in fields.get('Depends', '').split(', ') if d}
        for library in re.findall(r'^\s+NEEDED\s+(\S+)$', dynamic, re.M):
            path = re.search(r'^\s+' + re.escape(library) + r' \(libc6,x86-64[^)]*\) => (\S+)$', cache, re.M)
            owner = package_of(path.group(1)) if path else None
            check(owner in depends, f'Depends {sorted(depends)} lacks {owner}, whose {library} halora links')
        # Installed-Size: the files' KiB, each rounded up, and a KiB a folder.
        entries = len(out.splitlines())
        kib = sum((os.path.getsize(os.path.join(root, f)) + 1023) // 1024 for f in files_under(root))
        size = int(fields.get('Installed-Size', '0'))
        check(kib <= size <= kib + entries, f'Installed-Size {size}, the files hold {kib} KiB in {entries} entries')
        # The debug symbols are the program's, by its build ID.
        _, notes = run(['readelf', '-n', program])
        build_id = re.search(r'Build ID: ([0-9a-f]+)', notes)
        dbgsym = os.path.join(DEBIAN_OUT, f'halora-dbgsym_{version}_amd64.deb')
        _, listing = run(['dpkg-deb', '-c', dbgsym])
        wanted = f'./usr/lib/debug/.build-id/{build_id.group(1)[:2]}/{build_id.group(1)[2:]}.debug' \
            if build_id else 'a build ID in halora'
        check(wanted in listing, f'{dbgsym} holds no {wanted}: {listing[-500:]}')

        check_tree(os.path.join(root, 'usr'), version, 'the package')
    finally:
        shutil.rmtree(root, ignore_errors=True)

    # --reinstall: where this version is installed already, apt-get would
    # otherwise resolve nothing ("already the newest version"); with it, the
    # package's dependencies are resolved either way.
    code, out = run(['apt-get', '-s', '-o', 'Debug::NoLocking=1', 'install', '--reinstall',
                     os.path.abspath(deb)])
    check(code == 0 and re.search(r'^Inst halora ', out, re.M) is not None,
          f'apt-get -s install does not resolve: {out[-2000:]}')


def build_from_source_commands():
    """The packages and the commands of the README's "Build from source"."""
    text = read(os.path.join(TOP, 'README.md')).decode()
    m = re.search(r'^## Build from source\n.*?^```sh\n(.*?)^```', text, re.M | re.S)
    if not m:
        sys.exit('README.md has no "Build from source" section with a sh block')
    lines = [line.split('#')[0].strip() for line in m.group(1).splitlines()]
    packages = next((line.split()[3:] for line in lines if line.startswith('sudo apt install ')), [])
    return packages, [line for line in lines if line and not line.startswith('sudo ')]


def check_install(_):
    """The README's "Build from source" on a copy of the checkout: its
    packages are the source package's Build-Depends, its configure needs
    nothing of the tests or of the Windows build, and the files it installs
    (DESTDIR, prefix /usr) are where they belong and work."""
    packages, commands = build_from_source_commands()
    control = read(os.path.join(TOP, 'debian', 'control')).decode()
    depends = re.search(r'^Build-Depends:(.*?)^\S', control, re.M | re.S).group(1)
    wanted = {d.strip().split()[0] for d in depends.split(',') if d.strip()} - {'debhelper-compat'}
    check(wanted <= set(packages), f'README: the packages to install {packages} lack {sorted(wanted - set(packages))}')
    check(len(commands) == 3 and commands[2].startswith('DESTDIR='),
          f'README: expected three commands, the last installing into DESTDIR, got {commands}')

    work = tempfile.mkdtemp(prefix='halora-install-')
    try:
        source = os.path.join(work, 'source')
        code, out = run([os.path.join(TOP, 'scripts', 'source-tree.sh'), source])
        if not check(code == 0, f'scripts/source-tree.sh: {out}'):
            return
        stage = os.path.join(work, 'stage')
        env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL='2')
        env.pop('DESTDIR', None)
        for command in commands:
            if command.startswith('DESTDIR='):
                command = command.split(None, 1)[1]
                env['DESTDIR'] = stage
            started_at = time.monotonic()
            code, out = run(['sh', '-ec', command], env=env, cwd=source, timeout=900)
            print(f'{command}: {time.monotonic() - started_at:.0f} s')
            if not check(code == 0, f'{command} exited with {code}: {out[-3000:]}'):
                return
        cache = read(os.path.join(source, 'build', 'CMakeCache.txt')).decode()
        found = sorted({m.group(0) for m in re.finditer(r'(?i)gtest|googletest|wine|mingw', cache)})
        check(not found, f'the plain configure looked for what only the tests need: {found}')

        usr = os.path.join(stage, 'usr')
        installed = files_under(stage)
        expected = {os.path.join('usr', f): 0o755 if f.startswith('bin/') else 0o644 for f in INSTALLED}
        check(installed == expected, 'installed: ' + ', '.join(f'{f} {m:o}' for f, m in sorted(installed.items()))
              + '; expected: ' + ', '.join(f'{f} {m:o}' for f, m in sorted(expected.items())))
        version = re.search(r'^CMAKE_PROJECT_VERSION:STATIC=(.*)$', cache, re.M).group(1)
        if os.path.isfile(os.path.join(usr, 'bin', 'halora')):
            check_tree(usr, version, 'the installed tree')
    finally:
        shutil.rmtree(work, ignore_errors=True)


def fixed_version(data):
    """The product version in a Windows program's VS_FIXEDFILEINFO."""
    at = data.find(struct.pack('<I', 0xFEEF04BD))
    if at < 0:
        return None
    high, low = struct.unpack_from('<II', data, at + 16)
    return f'{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}'


def check_versions(_):
    """One version everywhere: CMake's, the Debian changelog's, and what the
    zip, the installer and the Debian package show."""
    zip_path, setup, deb = (artefact(p) for p in ('Halora-*-win64.zip', 'Halora-*-win64-setup.exe',
                                                  'halora_*_amd64.deb'))
    cache = read(os.path.join(TOP, 'build', 'release-mingw', 'CMakeCache.txt')).decode()
    with zipfile.ZipFile(zip_path) as z:
        zipped = z.read('Halora.exe') if 'Halora.exe' in z.namelist() else b''
    shown = {
        'CMake': re.search(r'^CMAKE_PROJECT_VERSION:STATIC=(.*)$', cache, re.M).group(1),
        'debian/changelog': run(['dpkg-parsechangelog', '-l', os.path.join(TOP, 'debian', 'changelog'),
                                 '-S', 'Version'])[1].strip(),
        'the zip\'s name': version_of(zip_path),
        'the zip\'s Halora.exe': fixed_version(zipped),
        'the installer\'s name': version_of(setup),
        'the installer': fixed_version(read(setup)),
        'the package\'s name': version_of(deb),
        'the package': control_fields(deb).get('Version'),
    }
    print('\n'.join(f'{where}: {version}' for where, version in shown.items()))
    check(len(set(shown.values())) == 1, f'different versions: {shown}')


# ---------------------------------------------------------------- hardening

SUPPORTED_OS = {
    '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}',  # Windows 7
    '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}',  # Windows 8
    '{1f676c76-80e1-4239-95bb-83d0f6d0da78}',  # Windows 8.1
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}',  # Windows 10 and 11
}


def manifest_of(exe, headers):
    """The bytes of the RT_MANIFEST resource with id 1, located through
    objdump's listing of the resource directory and section table."""
    m = re.search(r'Entry: ID: 0x000018,.*?\n.*?Entry: ID: 0x000001,.*?Leaf: Addr: (0x[0-9a-f]+), '
                  r'Size: (0x[0-9a-f]+)', headers, re.S)
    if not m:
        return None
    rva, size = int(m.group(1), 16), int(m.group(2), 16)
    _, sections = run(['x86_64-w64-mingw32-objdump', '-h', exe])
    base = int(re.search(r'^ImageBase\s+([0-9a-f]+)', headers, re.M).group(1), 16)
    for line in sections.splitlines():
        f = line.split()
        if len(f) >= 6 and f[1] == '.rsrc':
            vma, offset = int(f[3], 16) - base, int(f[5], 16)
            return read(exe)[offset + rva - vma:offset + rva - vma + size]
    return None


def check_hardening(_):
    code, headers = run(['x86_64-w64-mingw32-objdump', '-p', BUILT_EXE])
    if not check(code == 0, f'objdump -p {BUILT_EXE}: {headers}'):
        return
    m = re.search(r'^DllCharacteristics\s+([0-9a-f]+)', headers, re.M)
    flags = int(m.group(1), 16) if m else 0
    for bit, name in ((0x20, 'HIGH_ENTROPY_VA'), (0x40, 'DYNAMIC_BASE'), (0x100, 'NX_COMPAT'),
                      (0x8000, 'TERMINAL_SERVER_AWARE')):
        check(flags & bit, f'Halora.exe: DllCharacteristics {flags:#x} lacks {name}')
    m = re.search(r'^Time/Date\s+(.*)$', headers, re.M)
    check(m and m.group(1).strip() == 'Thu Jan  1 00:00:00 1970',
          f'Halora.exe carries a link time stamp: {m.group(1) if m else "?"}')

    manifest = manifest_of(BUILT_EXE, headers)
    if check(manifest is not None, 'Halora.exe: no application manifest (RT_MANIFEST, id 1)'):
        doc = ET.fromstring(manifest)
        ns = {'v1': 'urn:schemas-microsoft-com:asm.v1', 'v3': 'urn:schemas-microsoft-com:asm.v3',
              'c': 'urn:schemas-microsoft-com:compatibility.v1',
              'ws': 'http://schemas.microsoft.com/SMI/2005/WindowsSettings',
              'ws16': 'http://schemas.microsoft.com/SMI/2016/WindowsSettings'}
        level = doc.find('.//v3:requestedExecutionLevel', ns)
        check(level is not None and level.get('level') == 'asInvoker',
              'manifest: execution level is not asInvoker')
        ids = {e.get('Id') for e in doc.findall('.//c:supportedOS', ns)}
        check(ids == SUPPORTED_OS, f'manifest: supported Windows {sorted(ids)}, expected {sorted(SUPPORTED_OS)}')
        aware = doc.find('.//ws:dpiAware', ns)
        check(aware is not None and aware.text.strip() == 'true',
              'manifest: not aware of the screen resolution (dpiAware true)')
        modes = doc.find('.//ws16:dpiAwareness', ns)
        check(modes is not None and modes.text.split(',')[0].strip() == 'PerMonitorV2',
              'manifest: not aware of each monitor\'s resolution first (dpiAwareness PerMonitorV2)')

    # The installer's wizard is drawn at the screen's resolution.
    setup = artefact('Halora-*-win64-setup.exe')
    code, headers = run(['x86_64-w64-mingw32-objdump', '-p', setup])
    manifest = manifest_of(setup, headers) if code == 0 else None
    if check(manifest is not None, f'{setup}: no application manifest'):
        aware = ET.fromstring(manifest).find('.//{http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware')
        check(aware is not None and aware.text.strip().lower() == 'true',
              'installer manifest: not aware of the screen resolution (ManifestDPIAware true)')

    deb = artefact('halora_*_amd64.deb')
    root = unpacked(deb, tempfile.mkdtemp(prefix='halora-hardening-'))
    try:
        program = os.path.join(root, 'usr/bin/halora')
        _, out = run(['hardening-check', program])
        print(out.strip())
        # Two lines depend on more than the program (see the notes): the
        # C runtime start files of Debian 12 carry no control-flow marking,
        # and a program whose only string and memory calls take sizes known
        # only at run time has nothing to fortify.
        for line, wanted in (('Position Independent Executable', 'yes'),
                             ('Stack protected', 'yes'),
                             ('Read-only relocations', 'yes'),
                             ('Immediate binding', 'yes')):
            m = re.search('^ ' + re.escape(line) + r': (.*)$', out, re.M)
            check(m is not None and m.group(1).startswith(wanted),
                  f'hardening-check {line}: {m.group(1) if m else "missing"}')
        m = re.search(r'^ Stack clash protection: (.*)$', out, re.M)
        check(m is not None and not m.group(1).startswith('no'),
              f'hardening-check Stack clash protection: {m.group(1) if m else "missing"}')
    finally:
        shutil.rmtree(root, ignore_errors=True)


# ---------------------------------------------------------------- reproducible

# ---- the first command with no display ---------------------------------------------

def check_start(_):
    """scripts/start.sh where there is no display: it exits 0 and names an
    animated and a still picture of the strip during a breath."""
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'HALORA_X_DISPLAY')}
    code, out = run([os.path.join(TOP, 'scripts', 'start.sh')], env=env, timeout=600, cwd=TOP)
    if not check(code == 0, f'scripts/start.sh with no display exited {code}: {out[-2000:]}'):
        return
    pictures = dict(re.findall(r'^\s*(animated|still):\s*(\S+)$', out, re.M))
    if not check(set(pictures) == {'animated', 'still'}, f'scripts/start.sh names no pictures: {out[-2000:]}'):
        return
    for kind, path in pictures.items():
        if not check(os.path.isfile(path), f'the {kind} picture {path} is not there'):
            continue
        # Every frame shows the frame's yellow; the still one, taken in the
        # rise, green too.
        code, frames = run(['identify', '-format', '%n\n', path])
        check(code == 0 and int(frames.split()[0]) >= (2 if kind == 'animated' else 1),
              f'the {kind} picture {path} has too few frames: {frames}')
        code, colours = run(['convert', path + '[0]', '-format', '%c', 'histogram:info:-'])
        check(re.search(FRAME_COLOUR, colours, re.I), f'the {kind} picture {path} shows no strip')
        if kind == 'still':
            greens = [c for c in re.findall(r'#([0-9A-F]{6})', colours, re.I)
                      if int(c[2:4], 16) > int(c[0:2], 16) + 40 and int(c[2:4], 16) > int(c[4:6], 16) + 40]
            check(greens, f'the still picture {path} shows no green column')


# ---- no test hook in a shipped program ---------------------------------------------

def hook_names():
    """What the test builds' hooks leave in a program, by the folder of their
    sources (windows, linux): the environment variables the sources read
    (HALORA_...), and the functions their headers declare for the test build
    (between #ifdef HALORA_TEST_HOOKS and #else) that are defined out of line;
    an inline or constexpr one is compiled into its callers and leaves no name."""
    names = {}
    for folder in ('windows', 'linux'):
        sources = glob.glob(os.path.join(TOP, folder, '**', 'TestHooks.*'), recursive=True)
        variables, functions = set(), set()
        for path in sources:
            text = read(path).decode('utf-8')
            variables |= set(re.findall(r'\bHALORA_[A-Z0-9_]+\b', text)) - {'HALORA_TEST_HOOKS'}
            if path.endswith('.h'):
                for block in re.findall(r'#ifdef HALORA_TEST_HOOKS\n(.*?)\n#else', text, re.S):
                    for line in re.sub(r'//.*', '', block).splitlines():
                        if not re.match(r'\s*(constexpr|inline)\b', line):
                            functions |= set(re.findall(r'\b([A-Z][A-Za-z0-9]*)\s*\(', line))
        names[folder] = (sources, variables, functions)
    return names


def function_names_in(program):
    """The names of the functions in a program, demangled, or None where
    there are none to read. Halora.exe is stripped as it is linked: its
    names are those of the linker's map written beside it by the same link
    (from its memory map on: the map first lists what it discarded). A Linux
    program's are those of its symbol table, which a stripped one lacks."""
    if program.lower().endswith('.exe'):
        path = os.path.splitext(program)[0] + '.map'
        # A map older than the program is another link's.
        if not os.path.exists(path) or os.path.getmtime(path) + 60 < os.path.getmtime(program):
            return None
        text = read(path).decode('utf-8', 'replace')
        at = text.find('Linker script and memory map')
        return text[at:] if at >= 0 else None
    code, out = run(['nm', '-C', program])
    return out if code == 0 and re.search(r'^[0-9a-f]+ [Tt] ', out, re.M) else None


def hooks_in(program, variables, functions, symbols_of=None):
    """The hooks found in a program, by half: 'variables', the names of the
    environment variables among its strings, narrow and wide; 'functions',
    the hook functions among the names of its functions (those of
    `symbols_of`, a program with the same code, where the program itself is
    stripped), or None where it has no names to read."""
    strings = '\n'.join(run(args)[1] for args in (['strings', '-a', program],
                                                 ['strings', '-a', '-e', 'l', program]))
    names = function_names_in(symbols_of or program)
    return {'variables': {v for v in variables if v in strings},
            'functions': None if names is None else
            {f for f in functions if re.search(r'\bhooks::(\w+::)*' + f + r'\b', names)}}


def debug_file_of(program, root):
    """The debug file, under the unpacked debug-symbols package `root`, that
    carries the build ID of `program` (and with it that program's symbol
    table), or None."""
    _, notes = run(['readelf', '-n', program])
    build_id = re.search(r'Build ID: ([0-9a-f]+)', notes)
    if not build_id:
        return None
    path = os.path.join(root, 'usr/lib/debug/.build-id', build_id.group(1)[:2], build_id.group(1)[2:] + '.debug')
    return path if os.path.exists(path) else None


def check_hooks(_):
    names = hook_names()
    for folder, (sources, variables, functions) in names.items():
        if not check(sources and variables and functions,
                     f'no test hooks of {folder}/ found to look for (sources {sources}, variables {variables}, '
                     f'functions {functions})'):
            return
    # The scan itself, half by half: in each test build it finds every
    # variable that its hooks read and every hook function it defines.
    test_builds = {'windows': os.path.join(TOP, 'build', 'mingw', 'testhooks', 'Halora.exe'),
                   'linux': os.path.join(TOP, 'build', 'native', 'linux', 'halora-testhooks')}
    for folder, program in test_builds.items():
        if not check(os.path.exists(program), f'{program} is missing: run scripts/build.sh --all'):
            continue
        _, variables, functions = names[folder]
        found = hooks_in(program, variables, functions)
        check(found['variables'] == variables,
              f'the scan of strings misses variables in the test build {program}: '
              f'{", ".join(sorted(variables - found["variables"]))}')
        check(found['functions'] == functions,
              f'the scan of function names misses hooks in the test build {program}: ' +
              ('it has no names to read' if found['functions'] is None
               else ', '.join(sorted(functions - found['functions']))))

    variables = set().union(*(v for _, v, _ in names.values()))
    functions = set().union(*(f for _, _, f in names.values()))
    deb = artefact('halora_*_amd64.deb')
    root = unpacked(deb, tempfile.mkdtemp(prefix='halora-hooks-'))
    symbols = tempfile.mkdtemp(prefix='halora-hooks-dbgsym-')
    try:
        # The package's program is stripped: its function names are read in
        # its debug file, which the debug-symbols package carries under the
        # program's build ID.
        packaged = os.path.join(root, 'usr/bin/halora')
        dbgsym = glob.glob(os.path.join(os.path.dirname(deb), 'halora-dbgsym_*_amd64.deb')) or \
            glob.glob(os.path.join(DEBIAN_OUT, 'halora-dbgsym_*_amd64.deb'))
        debug = debug_file_of(packaged, unpacked(dbgsym[0], symbols)) if dbgsym else None
        check(debug is not None, f'no debug file with the build ID of the Debian package\'s program in {dbgsym}')
        shipped = {'Halora.exe of the zip and the installer': (BUILT_EXE, None),
                   'halora of the Debian package': (packaged, debug)}
        for name, (program, symbols_of) in shipped.items():
            found = hooks_in(program, variables, functions, symbols_of)
            check(found['functions'] is not None, f'no function names to read for {name}')
            hooks = found['variables'] | (found['functions'] or set())
            check(not hooks, f'{name} carries test hooks: {", ".join(sorted(hooks))}')
    finally:
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(symbols, ignore_errors=True)


def release_in_clone(folder, **extra_env):
    """Clones the commit into folder and runs the release there, with
    extra_env added to the environment; returns its dist/, its Halora.exe
    and what the release printed."""
    code, out = run(['git', 'clone', '--quiet', '--shared', '--no-checkout', TOP, folder])
    if code == 0:
        head = run(['git', '-C', TOP, 'rev-parse', 'HEAD'])[1].strip()
        code, out = run(['git', '-C', folder, 'checkout', '--quiet', head])
    if code != 0:
        sys.exit(f'cannot clone {TOP}: {out}')
    env = {k: v for k, v in os.environ.items() if k != 'SOURCE_DATE_EPOCH'}
    env.update(extra_env)
    code, out = run([os.path.join(folder, 'scripts', 'release.sh')], env=env, timeout=1200)
    if code != 0:
        sys.exit(f'release in {folder} failed:\n{out[-3000:]}')
    return os.path.join(folder, 'dist'), os.path.join(folder, 'build', 'release-mingw', 'Halora.exe'), out


def check_reproducible(_):
    work = tempfile.mkdtemp(prefix='halora-reproducible-')
    try:
        dirty = run(['git', '-C', TOP, 'status', '--porcelain', '--untracked-files=no'])[1].strip()
        if dirty:
            # dist/ is not the commit's: build the commit twice elsewhere.
            print('uncommitted changes: comparing two clones of the commit')
            first = release_in_clone(os.path.join(work, 'one'))
        else:
            first = (DIST, BUILT_EXE, '')
        started_at = time.monotonic()
        second = release_in_clone(os.path.join(work, 'two', 'deeper'))
        print(f'release in a clone: {time.monotonic() - started_at:.0f} s')
        # Without a key the last line says what unsigned files mean for users.
        last = second[2].strip().splitlines()[-1] if second[2].strip() else ''
        check(last.startswith('The Windows files are UNSIGNED') and 'Smart App Control' in last,
              f'an unsigned release ends with {last!r}')
        pairs = [(first[1], second[1])]
        pairs += [(os.path.join(first[0], n), os.path.join(second[0], n)) for n in sorted(os.listdir(first[0]))]
        check(sorted(os.listdir(first[0])) == sorted(os.listdir(second[0])),
              f'different artefacts: {sorted(os.listdir(first[0]))} and {sorted(os.listdir(second[0]))}')
        for a, b in pairs:
            if not os.path.isfile(b):
                continue
            da, db = read(a), read(b)
            differing = [i for i in range(min(len(da), len(db))) if da[i] != db[i]]
            check(da == db, f'{os.path.basename(a)} differs between {a} and {b}: sizes {len(da)}, {len(db)}, '
                            f'{len(differing)} bytes differ, first at offsets {differing[:8]}')
            if da == db:
                print(f'same: {os.path.basename(a)} ({len(da)} bytes)')
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ---------------------------------------------------------------- signed

NSIS_MARK = b'\xef\xbe\xad\xdeNullsoftInst'  # where the data of an NSIS program begins
SOFTHSM_MODULE = '/usr/lib/softhsm/libsofthsm2.so'

TSA_CONFIG = '''\
[req]
distinguished_name = dn
[dn]
[tsa_cert]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
[tsa]
default_tsa = test_tsa
[test_tsa]
serial = {serial}
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
ess_cert_id_alg = sha256
accuracy = secs:1
'''


@contextlib.contextmanager
def timestamp_server(folder):
    """An RFC 3161 time-stamping server on 127.0.0.1 with a throwaway
    certificate of its own: OpenSSL's ts command answers each request.
    Yields (its address, its certificate)."""
    import http.server
    import threading
    config, key, cert = (os.path.join(folder, n) for n in ('tsa.cnf', 'tsa-key.pem', 'tsa-cert.pem'))
    with open(config, 'w') as f:
        f.write(TSA_CONFIG.format(serial=os.path.join(folder, 'tsa-serial')))
    code, out = run(['openssl', 'req', '-config', config, '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2',
                     '-subj', '/CN=Halora test time-stamps', '-extensions', 'tsa_cert', '-keyout', key, '-out', cert])
    if code != 0:
        sys.exit(f'no certificate for the time-stamping server: {out}')

    class Answer(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers['Content-Length']))
            p = subprocess.run(['openssl', 'ts', '-reply', '-config', config, '-queryfile', '/dev/stdin',
                                '-inkey', key, '-signer', cert, '-out', '/dev/stdout'],
                               input=query, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.send_response(200 if p.returncode == 0 else 500)
            self.send_header('Content-Type', 'application/timestamp-reply')
            self.send_header('Content-Length', str(len(p.stdout)))
            self.end_headers()
            self.wfile.write(p.stdout)

        def log_message(self, *_):
            pass

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Answer)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f'http://127.0.0.1:{server.server_port}', cert
    finally:
        server.shutdown()
        server.server_close()


def token_holding(folder, key, cert):
    """A SoftHSM2 token in folder holding the key: the environment that
    signs with it through PKCS#11."""
    conf = os.path.join(folder, 'softhsm2.conf')
    os.makedirs(os.path.join(folder, 'tokens'))
    with open(conf, 'w') as f:
        f.write(f'directories.tokendir = {os.path.join(folder, "tokens")}\nobjectstore.backend = file\n')
    pin = '2718'
    env = dict(os.environ, SOFTHSM2_CONF=conf)
    for args in (['--init-token', '--free', '--label', 'Halora release', '--so-pin', '3141', '--pin', pin],
                 ['--import', key, '--token', 'Halora release', '--label', 'code signing', '--id', '01',
                  '--pin', pin]):
        code, out = run(['softhsm2-util'] + args, env=env)
        if code != 0:
            sys.exit(f'softhsm2-util {args[0]}: {out}')
    return {'SOFTHSM2_CONF': conf, 'HALORA_SIGN_PKCS11_MODULE': SOFTHSM_MODULE,
            'HALORA_SIGN_PKCS11_KEY': 'pkcs11:token=Halora%20release;object=code%20signing;type=private',
            'HALORA_SIGN_CERTS': cert, 'HALORA_SIGN_PASSWORD': pin}


def windows_files(dist, folder):
    """Every file of the Windows release in dist, unpacked into folder:
    {where: path} for the zip's members, the installer, and, unpacked with
    7-Zip, everything each NSIS program among them carries (the installer's
    Halora.exe, uninstaller and plugin DLLs, the uninstaller's plugins)."""
    files = {}
    zip_path = glob.glob(os.path.join(dist, 'Halora-*-win64.zip'))[0]
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(os.path.join(folder, 'zip'))
        for name in z.namelist():
            files[f'{os.path.basename(zip_path)}/{name}'] = os.path.join(folder, 'zip', name)
    setup = glob.glob(os.path.join(dist, 'Halora-*-win64-setup.exe'))[0]
    pending = [(os.path.basename(setup), setup)]
    while pending:
        where, path = pending.pop()
        files[where] = path
        if NSIS_MARK not in read(path):
            continue
        out = os.path.join(folder, str(len(files)))
        code, text = run(['7zz', 'x', '-y', '-o' + out, path])
        if not check(code == 0, f'7-Zip cannot unpack {where}: {text[-1500:]}'):
            continue
        pending += [(f'{where}/{name}', os.path.join(out, name)) for name in sorted(tree(out))
                    if os.path.isfile(os.path.join(out, name))]
    return files


def is_program(path):
    return read(path)[:2] == b'MZ'


def without_signatures(files, folder):
    """{where: bytes} of windows_files with every signature removed
    (osslsigncode remove-signature). An NSIS program is cut to its own
    image with the checksum field cleared: its data holds the programs it
    carries, signed, and they are compared one by one."""
    found = {}
    for where, path in files.items():
        data = read(path)
        if is_program(path):
            bare = os.path.join(folder, f'{len(found)}.bare')
            # An unsigned one (which the checks of the signatures report)
            # is compared as it is.
            if run(['osslsigncode', 'remove-signature', '-in', path, '-out', bare])[0] == 0:
                data = read(bare)
            if NSIS_MARK in data:
                checksum = struct.unpack_from('<I', data, 0x3c)[0] + 24 + 64
                data = data[:checksum] + bytes(4) + data[checksum + 4:data.index(NSIS_MARK) - 4]
        found[where] = data
    return found


def same_without_signatures(a, b, folder, what):
    """Checks that two Windows releases differ in their signatures alone."""
    mine, theirs = (without_signatures(windows_files(d, os.path.join(folder, n)), os.path.join(folder, n))
                    for d, n in ((a, 'a'), (b, 'b')))
    check(sorted(mine) == sorted(theirs), f'{what}: different files: {sorted(mine)} and {sorted(theirs)}')
    differing = sorted(w for w in mine if w in theirs and mine[w] != theirs[w])
    check(not differing, f'{what}: with the signatures removed, these differ: {differing}')


def check_signed(_):
    """Releases signed with a throwaway self-signed certificate: its key on
    a SoftHSM2 token, time-stamped by a server on this machine, and in a
    PKCS#12 file. Every Windows program in them, the ones the installer
    carries and unpacks included, verifies; signed again they differ in
    their signatures alone, and without a time-stamp not at all; the signed
    installer installs and the signed Halora.exe runs under Wine."""
    work = tempfile.mkdtemp(prefix='halora-signed-')
    try:
        key, cert, pkcs12 = (os.path.join(work, n) for n in ('key.pem', 'cert.pem', 'sign.p12'))
        password = 'throwaway'
        for args in (['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Halora test',
                      '-keyout', key, '-out', cert],
                     ['pkcs12', '-export', '-inkey', key, '-in', cert, '-out', pkcs12,
                      '-passout', 'pass:' + password]):
            code, out = run(['openssl'] + args)
            if not check(code == 0, f'openssl {args[0]}: {out}'):
                return
        token = token_holding(os.path.join(work, 'token'), key, cert)
        os.remove(key)  # from here on, the key is on the token or in the PKCS#12 file
        clone = os.path.join(work, 'clone')

        def sign_again(name, **signing):
            """make-dist.sh on the clone's Halora.exe with another key or address."""
            env = {k: v for k, v in os.environ.items() if k != 'SOURCE_DATE_EPOCH'}
            env.update(signing)
            folder = os.path.join(work, name)
            code, out = run([os.path.join(clone, 'packaging', 'windows', 'make-dist.sh'),
                             os.path.join(clone, 'build', 'release-mingw', 'Halora.exe'), version_of(setup),
                             folder, os.path.join(work, 'stage')], env=env)
            return folder if check(code == 0, f'{name}: make-dist.sh fails: {out[-3000:]}') else None

        def all_verified(dist, what, tsa_cert=None):
            """Every Windows program of a release verifies against the
            certificate, with the server's time-stamp if tsa_cert is given.
            Returns the files."""
            files = windows_files(dist, os.path.join(work, what.replace(' ', '-')))
            for where in ('Halora.exe', 'Uninstall.exe', '$PLUGINSDIR/System.dll', '$PLUGINSDIR/nsDialogs.dll',
                          'Uninstall.exe/$PLUGINSDIR/System.dll'):
                check(any(w.endswith('-setup.exe/' + where) for w in files),
                      f'{what}: the installer carries no {where}; it carries {sorted(files)}')
            for where, path in sorted(files.items()):
                if not is_program(path):
                    continue
                args = ['-TSA-CAfile', tsa_cert] if tsa_cert else []
                code, out = run(['osslsigncode', 'verify', '-CAfile', cert, *args, '-in', path])
                if check(code == 0, f'{what}, {where}: osslsigncode verify fails: {out[-1500:]}') and tsa_cert:
                    stamp = [line.strip() for line in out.splitlines() if 'imestamp' in line]
                    check('Timestamp Server Signature verification: ok' in out,
                          f'{what}, {where}: no time-stamp: {stamp}')
            return files

        with timestamp_server(work) as (url, tsa_cert):
            dist, _, printed = release_in_clone(clone, HALORA_SIGN_TIMESTAMP_URL=url, **token)
            check(f'signed with {token["HALORA_SIGN_PKCS11_KEY"]}, time-stamped by {url}' in printed,
                  f'the release does not say it is signed on the token and time-stamped: {printed[-500:]}')
            setup = glob.glob(os.path.join(dist, 'Halora-*-win64-setup.exe'))[0]
            files = all_verified(dist, 'key on the token, time-stamped', tsa_cert)
            code, out = run(['sha256sum', '-c', 'SHA256SUMS'], cwd=dist)
            check(code == 0, f'SHA256SUMS does not match the signed files: {out}')
            again = sign_again('again', HALORA_SIGN_TIMESTAMP_URL=url, **token)
            if again:
                same_without_signatures(dist, again, os.path.join(work, 'compared'),
                                        'time-stamped twice')

        # A key in a file, without a time-stamp: the same bytes every time.
        p12 = {'HALORA_SIGN_PKCS12': pkcs12, 'HALORA_SIGN_PASSWORD': password}
        once, twice = sign_again('p12-once', **p12), sign_again('p12-twice', **p12)
        if once and twice:
            all_verified(once, 'key in a file')
            for name in sorted(os.listdir(once)):
                check(read(os.path.join(once, name)) == read(os.path.join(twice, name)),
                      f'{name} signed again with the same key in a file differs')
            same_without_signatures(dist, once, os.path.join(work, 'compared-p12'), 'token and file')

        zipped = next(p for w, p in files.items() if w.endswith('.zip/Halora.exe'))
        with fresh_prefix() as (prefix, env):
            if prefix is None:
                return
            code, out = run(['wine', setup, '/S'], env=env)
            run(['wineserver', '-w'], env=env)
            check(code == 0, f'the signed installer exited with {code}: {out}')
            _, instdir = install_folder(prefix)
            exe = os.path.join(instdir, 'Halora.exe')
            if not check(os.path.isfile(exe), f'the signed installer installed no {exe}'):
                return
            check(read(exe) == read(zipped), f"the installed Halora.exe is not the zip's signed one")
            installed = next(p for w, p in files.items() if w.endswith('-setup.exe/Uninstall.exe'))
            check(read(os.path.join(instdir, 'Uninstall.exe')) == read(installed),
                  'the installed uninstaller is not the one checked in the installer')
            with started(['wine', exe], env=env):
                seen = wait_for_strip('halora.exe')
                check(seen is None, f'the signed Halora.exe showed no strip; last seen: {seen}')
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('check', choices=['zip', 'installer', 'running', 'upgrade', 'deb', 'install', 'versions',
                                          'hardening', 'hooks', 'start', 'reproducible', 'signed'])
    args = parser.parse_args()
    globals()['check_' + args.check](args)
    if failures:
        print(f'{len(failures)} failed', file=sys.stderr)
        return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
