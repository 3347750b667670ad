#!/usr/bin/env python3
"""The program as a person sees it: pogoda.exe under Wine on a private Xvfb display, driven
with xdotool and read with screenshots.

Usage: program_test.py PROGRAM WINE_RUN [--screenshots DIR]
Alt+F4 stands in for the close box (see driver.py).
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import (ABOUT_TITLE, APP_TITLE, MAIN_TITLE, SCREEN, TRAY_TITLE, Failure, Program,  # noqa: E402
                    WineSession, check, geometry, sized, wait_for, windows, xdo)


def tray_icon_shown():
    # The system tray window exists (and is mapped) only while it holds an icon.
    return bool(windows(TRAY_TITLE))


def run(args, env, shots):
    program = Program(args.program, args.wine_run, env)
    try:
        x, y, w, h = geometry(program.main)
        cx, cy = SCREEN[0] // 2, SCREEN[1] // 2
        # The X window is the client area; Windows centres the whole window, caption included.
        check(abs(x + w // 2 - cx) <= 2 and 0 <= cy - (y + h // 2) + 15 <= 30,
              f"main window is centred ({x},{y} {w}x{h})")
        check(w >= 160 and h >= 215, "main window has the client size 165 x 220")
        check(tray_icon_shown(), "tray icon is shown")
        if shots:
            subprocess.run(["import", "-window", "root", os.path.join(shots, "main-window.png")], check=True)

        program.tray_menu("Спрятать")
        # Wine waits for a window manager to acknowledge a captioned window before it unmaps
        # it; with none on this display that wait runs out after about two seconds.
        check(wait_for("the main window to hide", lambda: not sized(MAIN_TITLE), 10),
              "'Спрятать' hides the main window")
        program.tray_menu("Показать")
        shown = wait_for("the main window again", lambda: sized(MAIN_TITLE))[0]
        check(geometry(shown)[:2] == (x, y), "'Показать' brings it back where it was")

        program.tray_menu("О программе")
        about = wait_for("the About window", lambda: sized(ABOUT_TITLE))[0]
        check(True, "'О программе' opens the About window")
        program.tray_menu("О программе")  # again: refused
        box = wait_for("the error box", lambda: sized(APP_TITLE, 60))[0]
        check(bool(box), "a second 'О программе' gives the error box")
        check(bool(sized(ABOUT_TITLE)), "the About window stays open")
        xdo("windowactivate", "--sync", box, check=False)
        xdo("key", "--window", box, "Return")
        wait_for("the error box to close", lambda: not sized(APP_TITLE, 60), 10)
        xdo("windowactivate", "--sync", about, check=False)
        xdo("key", "--window", about, "alt+F4")
        wait_for("the About window to close", lambda: not sized(ABOUT_TITLE), 10)
        check(True, "closing the About window hides it")

        xdo("windowactivate", "--sync", shown, check=False)
        xdo("key", "--window", shown, "alt+F4")
        check(program.ended(), "closing the main window ends the process")
        check(wait_for("the tray icon to go", lambda: not tray_icon_shown(), 10),
              "the tray icon is gone")
    finally:
        program.kill()

    program = Program(args.program, args.wine_run, env)
    try:
        program.tray_menu("О программе")
        wait_for("the About window", lambda: sized(ABOUT_TITLE))
        if shots:
            tray = windows(TRAY_TITLE)[0]
            xdo("mousemove", "--window", tray, "8", "8")
            xdo("click", "3")
            time.sleep(1.0)
            subprocess.run(["import", "-window", "root", os.path.join(shots, "tray-menu.png")], check=True)
            xdo("key", "Escape")
            time.sleep(0.5)
        program.tray_menu("Выход")  # while the About window is open
        check(program.ended(), "'Выход' while the About window is open ends the process")
        check(wait_for("the tray icon to go", lambda: not tray_icon_shown(), 10),
              "the tray icon is gone")
    finally:
        program.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("wine_run")
    parser.add_argument("--screenshots")
    args = parser.parse_args()

    prefix = os.path.join(os.path.dirname(os.path.abspath(args.program)), "wineprefix-e2e")
    try:
        with WineSession(prefix) as session:
            run(args, session.env, args.screenshots)
        print("PASS")
        return 0
    except Failure as failure:
        print("FAIL:", failure)
        return 1


if __name__ == "__main__":
    sys.exit(main())
