#!/usr/bin/env python3
"""Fills a release readme with the addresses the program was built with.

Usage: make_readme.py TEMPLATE OUTPUT INFORMER_URL FORECAST_URL CITY_URL DEMO

The template's bytes are kept as they are (the Russian readme is Windows-1251 text): the
@INFORMER_URL@, @FORECAST_URL@ and @CITY_URL@ markers get the addresses, and the lines between
[demo] and [/demo] stay only when DEMO is ON (a build left at the example addresses).
"""

import re
import sys


def main():
    if len(sys.argv) != 7:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    template, output, informer, forecast, city, demo = sys.argv[1:]
    with open(template, "rb") as f:
        text = f.read()
    for marker, url in ((b"@INFORMER_URL@", informer), (b"@FORECAST_URL@", forecast), (b"@CITY_URL@", city)):
        text = text.replace(marker, url.encode("ascii"))
    keep = demo.upper() in ("ON", "1", "TRUE", "YES")
    text = re.sub(rb"\[demo\]\r?\n(.*?)\[/demo\]\r?\n", rb"\1" if keep else b"", text, flags=re.S)
    if re.search(rb"@[A-Z_]+@|\[/?demo\]", text):
        print(f"make_readme.py: {template} has a marker left", file=sys.stderr)
        return 1
    with open(output, "wb") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
