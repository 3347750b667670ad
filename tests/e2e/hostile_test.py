#!/usr/bin/env python3
"""The program against a misbehaving informer: the shipped pogoda.exe under Wine on a private
Xvfb display, in the informer namespace (see fetch_test.py), driven with xdotool.

Usage: hostile_test.py PROGRAM WINE_RUN INFORMER_NAMESPACE DEMO_INFORMER MAKE_PICTURE
                       [--cases NAME,...] [--soak PRESSES]
For every way of answering badly (demo-informer's modes, and a listen queue that is full) a
fresh program presses the button once, then: no error box appears, the process keeps running
and answers (the tray menu hides and shows the window), its memory grew by no more than a
bound (a decoded picture's own bitmap aside), Alt+F4 ends it at most 2 s later than a close
with no fetch, and no gis.png is left. Then a soak: one program, many presses with good, HTML,
cut and refused answers in turn; every answered press reaches the informer and the memory and
open file descriptors (sockets, files) of the process stay flat. (Wine reports no GDI or USER
object counts: tests/win32/fetch_objects_test.cpp checks those.)
"""

import argparse
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import (APP_TITLE, MAIN_TITLE, Failure, Fetching, Informer, Screen, WineSession,  # noqa: E402
                    check, enter_informer_namespace, sized, wait_for)

MIB = 1024 * 1024
# What the process may grow by while a misbehaving answer is read and refused: the fetch's
# own buffers (a 2 MiB picture ceiling, 300 KiB of headers, 64 KiB of error body), the
# anti-freeze's painting, and Wine's allocator slack.
GROWTH_BOUND = 64 * MIB
LARGE_BITMAP = 9000 * 9000 * 4
# name: (informer mode, seconds to let it run, whether the request reaches the informer)
CASES = {
    "resolving": (None, 3, False),
    "full-queue": (None, 3, False),
    "hang": ("hang", 2, True),
    "headers": ("headers", 3, True),
    "endless": ("endless", 3, True),
    "interim": ("interim", 3, True),
    "trailers": ("trailers", 3, True),
    "garbage": ("garbage", 3, True),
    "error": ("error", 3, True),
    "trickle": ("trickle", 3, True),
    "redirect": ("redirect", 2, True),
    "auth": ("auth", 2, True),
    "reset": ("reset", 2, True),
    "oversize": ("oversize", 3, True),
    "bomb": ("bomb", 6, True),
    "large": ("large", 10, True),
}


class SilentNameServer:
    """For the length of a case, the informer host is not in /etc/hosts and the name server is
    a socket on the loopback that never answers, so the program's look-up hangs. The test runs
    in its own mount namespace (scripts/informer-namespace), so only it sees the change."""

    def __init__(self, folder):
        host = os.environ.get("POGODA_INFORMER_HOST", "informer.example.org")
        self.hosts = os.path.join(folder, "hosts")
        self.resolv = os.path.join(folder, "resolv.conf")
        # The namespace's /etc/hosts is a bind mount of a file already deleted, which cannot be
        # mounted over: it is kept in a copy, unmounted, and mounted again from the copy after.
        self.namespace_hosts = os.path.join(folder, "hosts.namespace")
        shutil.copy("/etc/hosts", self.namespace_hosts)
        with open(self.namespace_hosts) as f, open(self.hosts, "w") as out:
            out.writelines(line for line in f if host not in line.split())
        with open(self.resolv, "w") as out:
            out.write("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n")
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", 53))
        subprocess.run(["umount", "/etc/hosts"], check=True)
        for mine, system in ((self.hosts, "/etc/hosts"), (self.resolv, "/etc/resolv.conf")):
            subprocess.run(["mount", "--bind", mine, system], check=True)

    def asked(self):
        """Whether a query has arrived (and waits, never to be answered)."""
        return bool(select.select([self.socket], [], [], 0)[0])

    def close(self):
        for system in ("/etc/resolv.conf", "/etc/hosts"):
            subprocess.run(["umount", system], check=False)
        subprocess.run(["mount", "--bind", self.namespace_hosts, "/etc/hosts"], check=True)
        self.socket.close()


def status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            values[key] = value.strip()
    return values


class Process:
    """The Wine process running pogoda.exe, below the program's launcher."""

    def __init__(self, fetching):
        def find():
            # Under the 32-bit loader the process running the program is not below the
            # launcher; it is the pogoda.exe of this test's Wine prefix.
            prefix = "WINEPREFIX=" + fetching.env["WINEPREFIX"]
            for entry in os.listdir("/proc"):
                try:
                    if entry.isdigit() and status(entry).get("Name") == "pogoda.exe":
                        with open(f"/proc/{entry}/environ", "rb") as f:
                            if prefix.encode() in f.read().split(b"\0"):
                                return int(entry)
                except OSError:
                    pass
            return None
        self.pid = wait_for("the pogoda.exe process", find, 20)

    def kib(self, key):
        return int(status(self.pid)[key].split()[0]) * 1024

    def handles(self):
        return len(os.listdir(f"/proc/{self.pid}/fd"))


def error_box():
    return bool(sized(APP_TITLE, 60))


def answers(f):
    """The tray menu hides and shows the main window."""
    f.program.tray_menu("Спрятать")
    hidden = wait_for("the main window to hide", lambda: not sized(MAIN_TITLE), 10)
    f.program.tray_menu("Показать")
    shown = wait_for("the main window again", lambda: sized(MAIN_TITLE), 10)
    return hidden and bool(shown)


def idle_close(f):
    f.start()
    took = f.close_and_time()
    check(took is not None, f"a close with no fetch ends the program ({took} s)")
    return took


def hostile_case(f, args, name, idle):
    mode, settle, reaches = CASES[name]
    queue = None
    names = None
    if name == "resolving":
        names = SilentNameServer(tempfile.mkdtemp(prefix="names.", dir=os.path.dirname(f.work)))
    elif mode is None:
        f.informer.stop()
        queue = subprocess.Popen([args.demo_informer, "--full-queue", "--port", "80"],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        queue.stdout.readline()
    else:
        f.informer.set_mode(mode)
    try:
        f.start()
        process = Process(f)
        base = process.kib("VmRSS")
        count = len(f.informer.requests())
        f.press()
        if reaches:
            wait_for("the informer to get the request", lambda: len(f.informer.requests()) > count, 20)
        time.sleep(settle)
        if names:
            check(names.asked(), f"{name}: the look-up waits for the name server")
        check(not error_box(), f"{name}: no error box")
        check(f.program.process.poll() is None, f"{name}: the process keeps running")
        check(answers(f), f"{name}: the tray menu hides and shows the window")
        check(not error_box(), f"{name}: still no error box")
        growth = process.kib("VmHWM") - base
        bound = GROWTH_BOUND + (LARGE_BITMAP if name == "large" else 0)
        check(growth <= bound, f"{name}: peak memory grew by {growth / MIB:.0f} MiB (bound {bound / MIB:.0f})")
        took = f.close_and_time()
        check(took is not None and took <= idle + 2.0,
              f"{name}: Alt+F4 ends the program in {took} s (idle close {idle} s)")
        check(not f.weather_file(), f"{name}: no gis.png is left")
        print(f"figures: {name} close {took} s, peak growth {growth / MIB:.1f} MiB")
    finally:
        if f.program:
            f.program.kill()
        if names:
            names.close()
        if queue:
            queue.kill()
            queue.wait()
            f.informer.start(f.picture, "png", prepare=True)


def soak(f, presses):
    """good, HTML, cut and refused answers in turn, in one run of the program."""
    f.informer.set_mode("png")
    f.start()
    process = Process(f)
    turns = ["png", "html", "cut", "refused"]
    samples = []
    for press in range(presses):
        turn = turns[press % len(turns)]
        if turn == "refused":
            f.informer.stop()
        elif f.informer.process is None:
            f.informer.start(f.picture, turn)
        else:
            f.informer.set_mode(turn)
        count = len(f.informer.requests())
        f.press()
        if turn == "refused":
            time.sleep(0.5)
        else:
            wait_for(f"press {press + 1} to reach the informer", lambda: len(f.informer.requests()) > count, 20)
            time.sleep(0.3)
        if press % 40 == 39:
            samples.append((press + 1, process.kib("VmRSS"), process.handles()))
    check(not error_box(), f"soak: no error box after {presses} presses")
    check(f.program.process.poll() is None, "soak: the process keeps running")
    if f.informer.process is None:
        f.informer.start(f.picture, "png")
    print("figures: soak (presses, RSS MiB, open handles):",
          ", ".join(f"({p}, {r / MIB:.1f}, {h})" for p, r, h in samples))
    first, last = samples[0], samples[-1]
    check(last[1] - first[1] <= 8 * MIB,
          f"soak: memory flat, {first[1] / MIB:.1f} MiB after {first[0]} presses, {last[1] / MIB:.1f} after {last[0]}")
    check(last[2] - first[2] <= 4, f"soak: open handles flat, {first[2]} then {last[2]}")
    took = f.close_and_time()
    check(took is not None, "soak: the close ends the program")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("wine_run")
    parser.add_argument("informer_namespace")
    parser.add_argument("demo_informer")
    parser.add_argument("make_picture")
    parser.add_argument("--cases", default=",".join(CASES))
    parser.add_argument("--soak", type=int, default=300)
    args = parser.parse_args()
    enter_informer_namespace(args.informer_namespace)

    folder = tempfile.mkdtemp(prefix="hostile-test.")
    prefix = os.path.join(os.path.dirname(os.path.abspath(args.program)), "wineprefix-hostile")
    informer = Informer(args.demo_informer, folder)
    fetching = None
    try:
        with WineSession(prefix, stop_first=True) as session:
            try:
                picture = os.path.join(folder, "4.png")
                subprocess.run([args.make_picture, picture], check=True)
                informer.start(picture, "png", prepare=True)
                fetching = Fetching(args.program, args.wine_run, folder, Screen(folder), informer,
                                    session.env)
                fetching.picture = picture
                idle = idle_close(fetching)
                for name in [c for c in args.cases.split(",") if c]:
                    hostile_case(fetching, args, name, idle)
                if args.soak > 0:
                    soak(fetching, args.soak)
            finally:
                if fetching and fetching.program:
                    fetching.program.kill()
                informer.stop()
        print("PASS")
        return 0
    except Failure as failure:
        print("FAIL:", failure)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
