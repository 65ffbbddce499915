#!/usr/bin/python3
"""Runs the end-to-end tests again and again with busy loops beside them and
prints, for each test, how often it passed: a check that waits on the screen
the wrong way fails only when the machine is busy, and only now and then.

    scripts/under-load.py [-n RUNS] [-m LOOPS] [-b TESTS] [-d DIR] [-w DIR] [-o DIR] [FILTER]

    -n RUNS    runs of each test (default 10)
    -m LOOPS   busy loops beside them, each a process that spins on a core
               for as long as the runs last (default 2, one per core of
               the build machines; 0 for none)
    -b TESTS   which of ctest's end-to-end tests: windows (Halora.exe under
               the machine's Wine, as ctest's e2e_windows runs it), wine10
               (under Debian 13's Wine 10, as e2e_windows_wine10, configured
               with -DHALORA_WINE10=ON), linux (as e2e_linux), both (windows
               and linux, the default), or ctest's names and patterns,
               comma-separated: 'e2e_*' for every desktop of both builds,
               'e2e_linux_*' for the Linux build's other desktops
    -d DIR     the native build tree (default build/native), built first
               with scripts/build.sh --all
    -w DIR     where the Halora.exe under test is: a mingw build tree, or a
               folder with another Halora.exe beside links to a build tree's
               tests/ and testhooks/ (default: the one the native tree was
               configured with)
    -o DIR     where the runs' folders go (default build/under-load)
    FILTER     a gtest filter, e.g. '*KeyboardMenu*' (default: every test
               that ctest runs; on a desktop of its own, the cases written
               for that desktop that also match FILTER)

The runs are the ctest tests' own commands and environments, each run in a
folder of its own, <-o DIR>/<test>-<run>/, where its output, its
pictures and its logs stay; the tests take turns within a run. Exits 0 only
when every test passed every run.
One at a time on a build tree, and not beside its ctest e2e_windows: the
Windows runs share the tree's Wine prefix.
"""

import argparse
import fcntl
import fnmatch
import json
import os
import shutil
import signal
import subprocess
import sys
import time
from xml.etree import ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHORT_NAMES = {'windows': ['e2e_windows'], 'wine10': ['e2e_windows_wine10'], 'linux': ['e2e_linux'],
               'both': ['e2e_windows', 'e2e_linux']}
# What makes the Wine prefix of a Windows test (and, for Wine 10, its root first).
PREFIX_TESTS = {'': ['wine_prefix'], '_wine10': ['wine10_root', 'wine_prefix_wine10']}


def ctest_tests(build_dir):
    """name -> (command, environment, timeout in seconds) of ctest's tests."""
    listing = subprocess.run(['ctest', '--test-dir', build_dir, '--show-only=json-v1'], check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    tests = {}
    for test in json.loads(listing)['tests']:
        properties = {p['name']: p['value'] for p in test.get('properties', [])}
        env = dict(entry.split('=', 1) for entry in properties.get('ENVIRONMENT', []))
        tests[test['name']] = (test['command'], env, float(properties.get('TIMEOUT', 900)))
    return tests


def chosen_tests(wanted, tests):
    """The ctest names that -b names, in ctest's order."""
    patterns = SHORT_NAMES.get(wanted) or [p.strip() for p in wanted.split(',') if p.strip()]
    names = [n for n in tests if n.startswith('e2e') and any(fnmatch.fnmatchcase(n, p) for p in patterns)]
    if not names:
        sys.exit(f'no end-to-end test in the build tree matches {wanted!r}: build it first (scripts/build.sh --all)')
    return names


def matches(name, gtest_filter):
    """Whether a case's full name passes a gtest filter (POSITIVE[-NEGATIVE])."""
    positive, _, negative = gtest_filter.partition('-')
    hit = lambda patterns: any(fnmatch.fnmatchcase(name, p) for p in patterns.split(':') if p)
    return hit(positive or '*') and not hit(negative)


def own_filter(command):
    """The command's own --gtest_filter, '*' when it has none."""
    return next((a.split('=', 1)[1] for a in command if a.startswith('--gtest_filter=')), '*')


def cases_of(command, env):
    """Every case of the end-to-end program that `command` runs, listed by it."""
    program = next(a for a in command if os.path.basename(a) == 'e2e')
    listing = subprocess.run([program, '--gtest_list_tests'], env={**os.environ, **env}, check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    cases, suite = [], ''
    for line in listing.splitlines():
        line = line.split('#')[0].rstrip()
        if not line:
            continue
        if not line.startswith(' '):
            suite = line.strip()
        else:
            cases.append(suite + line.strip())
    return cases


def filter_for(command, env, user_filter):
    """The filter a run of `command` takes: its own cases that also match the
    user's filter (None: none do)."""
    own = own_filter(command)
    if user_filter == '*':
        return own
    if own == '*':
        return user_filter
    picked = [c for c in cases_of(command, env) if matches(c, own) and matches(c, user_filter)]
    return ':'.join(picked) or None


def busy_loops(count):
    """Processes that spin, each on a core, until they are ended."""
    return [subprocess.Popen(['sh', '-c', 'while :; do :; done']) for _ in range(count)]


def end(processes):
    for p in processes:
        p.kill()
        p.wait()


def read_results(path):
    """(test's full name, 'passed' | 'failed' | 'skipped', first failure's
    text) of a gtest XML report, in the order of the run."""
    for suite in ElementTree.parse(path).getroot().iter('testsuite'):
        for test in suite.iter('testcase'):
            if test.get('status') == 'notrun':
                continue
            name = f"{suite.get('name')}.{test.get('name')}"
            failure = test.find('failure')
            if failure is not None:
                yield name, 'failed', failure.get('message', '')
            elif test.get('result') == 'skipped':
                yield name, 'skipped', ''
            else:
                yield name, 'passed', ''


def run_once(name, index, command, env, timeout, gtest_filter, out_root):
    """One run of a ctest test: its results (None when it ended without a
    report) and, when the run itself went wrong, what its output ends with."""
    folder = os.path.join(out_root, f'{name}-{index}')
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    report = os.path.join(folder, 'report.xml')
    argv = [a for a in command if not a.startswith('--gtest_filter=')]
    argv += [f'--gtest_filter={gtest_filter}', f'--gtest_output=xml:{report}']
    with open(os.path.join(folder, 'output.txt'), 'w') as log:
        run = subprocess.Popen(argv, cwd=folder, env={**os.environ, **env}, stdout=log, stderr=subprocess.STDOUT,
                               start_new_session=True)
        try:
            code = run.wait(timeout)
        except subprocess.TimeoutExpired:
            code = 'timed out'
        finally:
            if run.poll() is None:  # timed out, or the script itself was ended
                os.killpg(run.pid, signal.SIGKILL)  # the run and what it started
                run.wait()
    with open(os.path.join(folder, 'output.txt')) as log:
        tail = log.read()[-600:]
    try:
        results = list(read_results(report))
    except (OSError, ElementTree.ParseError):
        return None, f'run {index} ended ({code}) without a report; its output ends:\n{tail}'
    if code != 0 and not any(outcome == 'failed' for _, outcome, _ in results):
        return results, f'run {index} ended ({code}) though no test failed; its output ends:\n{tail}'
    return results, ''


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('-n', dest='runs', type=int, default=10)
    parser.add_argument('-m', dest='loops', type=int, default=2)
    parser.add_argument('-b', dest='build', default='both')
    parser.add_argument('-d', dest='build_dir', default=os.path.join(ROOT, 'build', 'native'))
    parser.add_argument('-w', dest='windows_dir')
    parser.add_argument('-o', dest='out_root')
    parser.add_argument('filter', nargs='?', default='*')
    args = parser.parse_args()

    tests = ctest_tests(args.build_dir)
    chosen = chosen_tests(args.build, tests)
    windows = [n for n in chosen if 'HALORA_WIN_BUILD_DIR' in tests[n][1]]
    # One run at a time on a build tree: the Windows runs share its Wine
    # prefix, and each run's start ends the prefix's wineserver.
    lock = open(os.path.join(args.build_dir, 'under-load.lock'), 'w')
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        print(f'another run holds {args.build_dir}; waiting for it', flush=True)
        fcntl.flock(lock, fcntl.LOCK_EX)
    for suffix, makers in PREFIX_TESTS.items():
        if not any(n.endswith('_wine10') == (suffix == '_wine10') for n in windows):
            continue
        for name in (m for m in makers if m in tests):
            command, env, _ = tests[name]
            # Made if need be; a server that a run cut short left is the runs' own to end.
            if name.startswith('wine_prefix'):
                command = command + ['true']
            subprocess.run(command, env={**os.environ, **env}, check=True, stdout=subprocess.DEVNULL)
    for name in windows if args.windows_dir else []:
        command, env, timeout = tests[name]
        tests[name] = (command, {**env, 'HALORA_WIN_BUILD_DIR': os.path.abspath(args.windows_dir)}, timeout)
    filters = {}
    for name in chosen:
        command, env, _ = tests[name]
        filters[name] = filter_for(command, env, args.filter)
    chosen = [n for n in chosen if filters[n] is not None]
    if not chosen:
        sys.exit(f'no case of {args.build!r} matches {args.filter!r}')
    out_root = os.path.abspath(args.out_root or os.path.join(ROOT, 'build', 'under-load'))

    # name -> {'passed': n, 'failed': n, 'skipped': n, 'first': text}, per ctest test
    tally = {n: {} for n in chosen}
    broken = {n: [] for n in chosen}
    # Ended from outside, the runs still end the busy loops.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    loops = busy_loops(args.loops)
    started = time.monotonic()
    try:
        for index in range(1, args.runs + 1):
            for build in chosen:
                command, env, timeout = tests[build]
                results, why = run_once(build, index, command, env, timeout, filters[build], out_root)
                if why:
                    broken[build].append(why)
                if results is None:
                    print(f'{build} run {index}: no report', flush=True)
                    continue
                for name, outcome, text in results:
                    counts = tally[build].setdefault(name, {'passed': 0, 'failed': 0, 'skipped': 0, 'first': ''})
                    counts[outcome] += 1
                    if outcome == 'failed' and not counts['first']:
                        counts['first'] = f'run {index}: {text}'
                failed = sum(1 for _, outcome, _ in results if outcome == 'failed')
                print(f'{build} run {index}: {len(results)} tests, {failed} failed', flush=True)
    finally:
        end(loops)

    minutes = (time.monotonic() - started) / 60
    print(f'\n{args.runs} runs, {args.loops} busy loops beside them, filter {args.filter!r}, {minutes:.1f} min;'
          f' each run in {out_root}/<test>-<run>/')
    all_passed = True
    for build in chosen:
        print(f'\n{build}: passed/runs  test')
        for name, c in tally[build].items():
            ran = c['passed'] + c['failed']
            note = f'  ({c["skipped"]} skipped)' if c['skipped'] else ''
            print(f'  {c["passed"]:3d}/{ran:<3d}  {name}{note}')
            if c['failed']:
                all_passed = False
                print('           first failure, ' + c['first'].strip().replace('\n', '\n           '))
        for why in broken[build]:
            all_passed = False
            print('  ' + why.replace('\n', '\n  '))
    return 0 if all_passed else 1


if __name__ == '__main__':
    sys.exit(main())
