#!/usr/bin/env python3
"""The release as a user gets it: the ZIP and SHA256SUMS hold what was tested, and the installer
goes through a silent install, a start of the installed program and a silent uninstall under
Wine, in a fresh prefix on a private Xvfb display.

Usage: installer_test.py PROGRAM RELEASE_DIR RELEASE_NAME WINE_RUN
PROGRAM is the pogoda.exe the other GUI tests run; RELEASE_DIR holds RELEASE_NAME.zip,
RELEASE_NAME.exe and SHA256SUMS (cmake --build --preset win32 --target package).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import Failure, Program, WineSession, check, xdo  # noqa: E402

RELEASE_FILES = ["pogoda.exe", "readme-ru.txt", "readme-en.txt", "THIRD-PARTY-NOTICES.txt"]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pogoda"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_packages(args, shipped):
    zip_path = os.path.join(args.release_dir, args.release_name + ".zip")
    installer = os.path.join(args.release_dir, args.release_name + ".exe")
    for path in (zip_path, installer):
        if not os.path.exists(path):
            raise Failure(f"{path} is missing: build the release first (--target package)")
    with zipfile.ZipFile(zip_path) as archive:
        check(sorted(archive.namelist()) == sorted(RELEASE_FILES),
              f"the ZIP holds {', '.join(RELEASE_FILES)} and nothing else")
        check(archive.read("pogoda.exe") == shipped, "the ZIP's pogoda.exe is the tested file, byte for byte")
        notices = archive.read("THIRD-PARTY-NOTICES.txt").decode("utf-8-sig")
    for part in ("zlib", "libjpeg-turbo", "Independent JPEG Group", "MinGW-w64", "winpthreads",
                 "GCC RUNTIME LIBRARY EXCEPTION"):
        check(part in notices, f"the notices cover {part}")
    sums = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=args.release_dir,
                          capture_output=True, text=True)
    check(sums.returncode == 0 and sums.stdout.count(": OK") == 2,
          "SHA256SUMS matches the ZIP and the installer")
    return installer


def reg_query(wine_run, env, key):
    return subprocess.run([wine_run, "reg", "query", key], env=env, capture_output=True,
                          text=True, errors="replace")


def wait_idle(env):
    # The installer and uninstaller may start copies of themselves: wait for every process.
    wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
    subprocess.run([wineserver, "-w"], env=env, timeout=120)


def run(args, env, prefix):
    shipped = read(args.program)
    installer = check_packages(args, shipped)

    subprocess.run([args.wine_run, installer, "/S"], env=env, timeout=180, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_idle(env)
    folder = os.path.join(prefix, "drive_c", "Program Files", "Pogoda")
    shortcut = os.path.join(prefix, "drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu",
                            "Programs", "Pogoda.lnk")
    check(all(os.path.exists(os.path.join(folder, f)) for f in RELEASE_FILES + ["uninstall.exe"]),
          "a silent install puts the program, readmes, notices and uninstaller in Program Files")
    check(read(os.path.join(folder, "pogoda.exe")) == shipped, "the installed pogoda.exe is the tested file")
    check(os.path.exists(shortcut), "the Start menu has the entry Pogoda")
    registered = reg_query(args.wine_run, env, UNINSTALL_KEY)
    check(registered.returncode == 0 and "uninstall.exe" in registered.stdout
          and "Pogoda" in registered.stdout, "the uninstaller is registered with Windows")

    program = Program(os.path.join(folder, "pogoda.exe"), args.wine_run, env)
    try:
        check(True, "the installed program starts and shows its window")
        xdo("windowactivate", "--sync", program.main, check=False)
        xdo("key", "--window", program.main, "alt+F4")
        check(program.ended(), "and ends when its window is closed")
    finally:
        program.kill()
    wait_idle(env)

    subprocess.run([args.wine_run, os.path.join(folder, "uninstall.exe"), "/S"], env=env, timeout=180,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_idle(env)
    check(not os.path.exists(folder), "a silent uninstall removes the program's folder")
    check(not os.path.exists(shortcut), "and the Start menu entry")
    check(reg_query(args.wine_run, env, UNINSTALL_KEY).returncode != 0, "and the uninstall registration")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("release_dir")
    parser.add_argument("release_name")
    parser.add_argument("wine_run")
    args = parser.parse_args()

    # A fresh prefix each time: an install left from an earlier run would hide a failed one.
    work = tempfile.mkdtemp(prefix="installer-test.", dir=os.path.dirname(os.path.abspath(args.program)))
    prefix = os.path.join(work, "wineprefix")
    try:
        with WineSession(prefix) as session:
            run(args, session.env, prefix)
        print("PASS")
        return 0
    except (Failure, subprocess.SubprocessError) as failure:
        print("FAIL:", failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
