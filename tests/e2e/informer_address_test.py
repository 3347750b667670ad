#!/usr/bin/env python3
"""A release for an informer of the test's choosing: the documented configure and package
commands with POGODA_INFORMER_URL set, and the pogoda.exe from that ZIP fetching from it.

Usage: informer_address_test.py SOURCE_DIR BUILD_DIR RELEASE_NAME WINE_RUN INFORMER_NAMESPACE
                                DEMO_INFORMER MAKE_PICTURE
RELEASE_NAME is the release's name when it is not a demonstration build; BUILD_DIR is a
build folder of its own (the win32 preset, without tests; ccache makes it cheap). The fetch
runs inside scripts/informer-namespace, where the chosen host is the loopback.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from driver import (Failure, Fetching, Informer, Screen, WineSession, check,  # noqa: E402
                    enter_informer_namespace, make_pictures, wait_for)

HOST, PORT = "weather.pogoda-test.net", 8080
URL = f"http://{HOST}:{PORT}/tobolsk/4.png"


def build_release(args):
    env = dict(os.environ, CCACHE_BASEDIR=args.source_dir, CCACHE_NOHASHDIR="1")
    log = args.build_dir + ".log"
    shutil.rmtree(args.build_dir, ignore_errors=True)  # the documented commands on a clean folder
    with open(log, "w") as out:
        for command in (["cmake", "--preset", "win32", "-B", args.build_dir, "-DPOGODA_TESTS=OFF",
                         f"-DPOGODA_INFORMER_URL={URL}"],
                        ["cmake", "--build", args.build_dir, "--target", "package"]):
            if subprocess.run(command, cwd=args.source_dir, env=env, stdout=out, stderr=out).returncode:
                raise Failure(f"{' '.join(command)} failed (log: {log})")
    check(True, f"the release builds for {URL}")
    zip_path = os.path.join(args.build_dir, args.release_name + ".zip")
    demo_path = os.path.join(args.build_dir, args.release_name + "-demo.zip")
    check(os.path.exists(zip_path) and not os.path.exists(demo_path),
          f"it is {args.release_name}.zip, not a demonstration build")
    with zipfile.ZipFile(zip_path) as archive:
        en = archive.read("readme-en.txt").decode("utf-8-sig")
        ru = archive.read("readme-ru.txt").decode("cp1251")
        check(URL in en and URL in ru and "DEMONSTRATION" not in en and "ДЕМОНСТРАЦИОННАЯ" not in ru,
              "both readmes name the informer address and call it no demonstration")
        program = os.path.join(args.build_dir, "release-test", "pogoda.exe")
        os.makedirs(os.path.dirname(program), exist_ok=True)
        with open(program, "wb") as f:
            f.write(archive.read("pogoda.exe"))
    return program


def fetch(args, program):
    folder = tempfile.mkdtemp(prefix="informer-address-test.")
    prefix = os.path.join(os.path.dirname(program), "wineprefix")
    informer = Informer(args.demo_informer, folder, port=PORT)
    fetching = None
    try:
        with WineSession(prefix, stop_first=True, WINEARCH="win32") as session:
            try:
                picture = make_pictures(args.make_picture, folder)[1]
                informer.start(picture, "png")
                fetching = Fetching(program, args.wine_run, folder, Screen(folder), informer,
                                    session.env)
                fetching.start()
                fetching.press()
                check(wait_for("the picture", lambda: fetching.shows(picture), 30),
                      f"the ZIP's pogoda.exe fetches its picture from {HOST}:{PORT}")
                check(informer.requests()[0].startswith("GET /tobolsk/4.png HTTP/1.1"),
                      "with a GET of its path")
                check(fetching.close_and_time() is not None, "and ends when its window is closed")
            finally:
                if fetching and fetching.program:
                    fetching.program.kill()
                informer.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    for name in ("source_dir", "build_dir", "release_name", "wine_run", "informer_namespace",
                 "demo_informer", "make_picture"):
        parser.add_argument(name)
    parser.add_argument("--program", help=argparse.SUPPRESS)  # set when re-run in the namespace
    args = parser.parse_args()
    try:
        program = args.program
        if program is None:
            program = build_release(args)
            os.environ["POGODA_INFORMER_HOST"] = HOST
            enter_informer_namespace(args.informer_namespace, "--program", program)
        fetch(args, program)
        print("PASS")
        return 0
    except Failure as failure:
        print("FAIL:", failure)
        return 1


if __name__ == "__main__":
    sys.exit(main())
