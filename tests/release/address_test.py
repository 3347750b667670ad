#!/usr/bin/env python3
"""The configure-time address check (cmake/Addresses.cmake): which addresses a build takes,
which it refuses with its message, and which make a demonstration build.

Usage: address_test.py CMAKE ADDRESSES_CMAKE
Each case configures a tiny project that includes the module, in a folder of its own.
"""

import os
import subprocess
import sys
import tempfile

# (variable, value, accepted, demonstration build)
CASES = [
    ("POGODA_INFORMER_URL", "http://informer.example.org/tobolsk/4.png", True, True),
    ("POGODA_INFORMER_URL", "http://EXAMPLE.com/a.png", True, True),
    ("POGODA_INFORMER_URL", "http://weather.tobolsk.ru/informer/4.png", True, False),
    ("POGODA_INFORMER_URL", "http://10.0.0.5:8080/a/b.png?city=tobolsk&size=4", True, False),
    ("POGODA_INFORMER_URL", "http://notexample.org/4.png", True, False),
    ("POGODA_INFORMER_URL", "https://weather.tobolsk.ru/4.png", False, None),  # no TLS in the client
    ("POGODA_INFORMER_URL", "http://weather.tobolsk.ru", False, None),         # no path
    ("POGODA_INFORMER_URL", "http://weather.tobolsk.ru:0/4.png", False, None),
    ("POGODA_INFORMER_URL", "http://weather.tobolsk.ru:65536/4.png", False, None),
    ("POGODA_INFORMER_URL", "http://user:secret@weather.tobolsk.ru/4.png", False, None),
    ("POGODA_INFORMER_URL", "http://weather.tobolsk.ru/my picture.png", False, None),
    ("POGODA_INFORMER_URL", 'http://weather.tobolsk.ru/4.png"); system("x', False, None),
    ("POGODA_INFORMER_URL", "http://weather.tobolsk.ru/a;b.png", False, None),
    ("POGODA_INFORMER_URL", "weather.tobolsk.ru/4.png", False, None),
    ("POGODA_INFORMER_URL", "", False, None),
    ("POGODA_FORECAST_URL", "https://weather.tobolsk.ru/forecast", True, True),
    ("POGODA_CITY_URL", "ftp://tobolsk.ru/", False, None),
]


def configure(cmake, module, folder, variable, value):
    source = os.path.join(folder, "src")
    os.makedirs(source, exist_ok=True)
    with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
        f.write(f"cmake_minimum_required(VERSION 3.25)\nproject(t NONE)\ninclude({module})\n"
                'message(STATUS "demo=${POGODA_DEMO_BUILD}")\n')
    return subprocess.run([cmake, "-S", source, "-B", os.path.join(folder, "build"), f"-D{variable}={value}"],
                          capture_output=True, text=True)


def main():
    cmake, module = sys.argv[1:3]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="address-test.") as work:
        for i, (variable, value, accepted, demo) in enumerate(CASES):
            result = configure(cmake, module, os.path.join(work, str(i)), variable, value)
            output = result.stdout + result.stderr
            if accepted:
                ok = result.returncode == 0 and f"demo={'ON' if demo else 'OFF'}" in output
            else:
                # The message names the variable and the form an address must have.
                ok = (result.returncode != 0 and variable in output
                      and "HOST[:PORT]/PATH" in output)
            print(("ok  " if ok else "FAIL"), variable, repr(value))
            if not ok:
                print(output)
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
