#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt: the copyright and licence texts of everything linked into
pogoda.exe, taken from the copyright files of the Debian packages whose libraries are linked.

Usage: make_notices.py OUTPUT

Debian's machine-readable copyright files are read as paragraphs ("Files:", "Copyright:",
"License:" fields); the GCC one is plain text, read between fixed headings. A file or heading
that is missing fails the build: a release without its notices must not be made.
"""

import re
import subprocess
import sys

DOC = "/usr/share/doc"
IJG_STATEMENT = "This software is based in part on the work of the Independent JPEG Group."


class Missing(Exception):
    pass


def package_version(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout:
        raise Missing(f"the Debian package {package} is not installed")
    return result.stdout


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as error:
        raise Missing(f"cannot read {path}: {error.strerror}") from None


def paragraphs(text):
    """The paragraphs of a machine-readable copyright file as lists of (field, value) pairs;
    a value keeps its continuation lines ("." lines are blank lines)."""
    result = []
    for block in re.split(r"\n[ \t]*\n", text):
        fields = []
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and fields:
                body = line.strip()
                fields[-1][1].append("" if body == "." else line[1:].rstrip())
            elif ":" in line:
                name, _, value = line.partition(":")
                fields.append((name.strip(), [value.strip()]))
        if fields:
            result.append(fields)
    return result


def field(paragraph, name):
    for key, value in paragraph:
        if key == name:
            return value
    return None


def dep5_notice(path, wanted):
    """Copyright lines of the Files paragraphs whose patterns wanted() accepts, and the full text
    of every licence they name."""
    paras = paragraphs(read(path))
    texts = {}
    for p in paras:
        lic = field(p, "License")
        if lic and len(lic) > 1:
            texts.setdefault(lic[0], "\n".join(lic[1:]).strip("\n"))
    holders, licences = [], []
    for p in paras:
        files = field(p, "Files")
        if not files or not wanted(" ".join(files).split()):
            continue
        for line in field(p, "Copyright") or []:
            line = line.strip()
            if line and line not in holders:
                holders.append(line)
        name = field(p, "License")[0]
        if name not in licences:
            licences.append(name)
    if not holders:
        raise Missing(f"{path}: no paragraph for the linked files")
    out = ["Copyright:"] + [f"  {h}" for h in holders]
    for name in licences:
        # "A and B" names two licences that both apply.
        for part in re.split(r"\s+and\s+", name):
            if part not in texts:
                raise Missing(f"{path}: no text for the licence {part}")
            out += ["", f"License {part}:", "", texts[part]]
    return "\n".join(out)


def between(path, first, last):
    """The lines of path from the one starting with first to the one starting with last."""
    lines = read(path).splitlines()
    try:
        start = next(i for i, l in enumerate(lines) if l.startswith(first))
        end = next(i for i in range(start, len(lines)) if lines[i].startswith(last))
    except StopIteration:
        raise Missing(f"{path}: no text from '{first}' to '{last}'") from None
    return "\n".join(lines[start:end + 1]).rstrip()


def any_file(prefixes, excluded=()):
    def wanted(patterns):
        return any(p == "*" and "*" in prefixes or any(p.startswith(x) for x in prefixes if x != "*")
                   for p in patterns) and not any(p.startswith(x) for p in patterns for x in excluded)
    return wanted


def sections():
    zlib = "libz-mingw-w64-dev"
    jpeg = "libjpeg62-turbo-dev"
    mingw = "mingw-w64-i686-dev"
    gcc = "gcc-mingw-w64-i686-posix-runtime"
    return [
        ("zlib (inflate, for PNG pictures)", zlib,
         dep5_notice(f"{DOC}/{zlib}/copyright", any_file(["*"]))),
        ("libjpeg-turbo (the libjpeg API, for JPEG pictures)", jpeg,
         IJG_STATEMENT + "\n\n"
         + dep5_notice(f"{DOC}/{jpeg}/copyright",
                       any_file(["j", "simd/i386/", "simd/jsimd.h", "simd/nasm/", "cderror.h",
                                 "cdjpeg", "jconfig", "jsimd", "jpeg"],
                                excluded=["java/", "jpegtran", "fuzz/", "doc/", "testimages/"]))),
        ("MinGW-w64 runtime (the C runtime start-up and support code)", mingw,
         dep5_notice(f"{DOC}/{mingw}/copyright", any_file(["*", "mingw-w64-crt/"]))),
        ("winpthreads (POSIX threads for the C++ runtime)", mingw,
         dep5_notice(f"{DOC}/{mingw}/copyright",
                     any_file(["mingw-w64-libraries/winpthreads/"],
                              excluded=["mingw-w64-libraries/winpthreads/tests_pthread/"]))),
        ("libstdc++ and libgcc (the GCC runtime libraries)", gcc,
         between(f"{DOC}/{gcc}/copyright", "GCC is Copyright (C)", " - libvtv") + "\n\n"
         + between(f"{DOC}/{gcc}/copyright", "GCC RUNTIME LIBRARY EXCEPTION",
                   "requirements of the license of GCC.")
         + "\n\nGNU GENERAL PUBLIC LICENSE, version 3, from /usr/share/common-licenses/GPL-3:\n\n"
         + read("/usr/share/common-licenses/GPL-3").strip("\n")),
    ]


def main():
    if len(sys.argv) != 2:
        print("usage: make_notices.py OUTPUT", file=sys.stderr)
        return 2
    try:
        parts = sections()
        versions = {package: package_version(package) for _, package, _ in parts}
    except Missing as missing:
        print(f"make_notices.py: {missing}", file=sys.stderr)
        return 1
    rule = "=" * 78
    text = ["Pogoda: third-party notices", "",
            "pogoda.exe is statically linked with the libraries below. Their copyright notices and",
            "licence texts follow, as Debian's packages of them state them.", "",
            IJG_STATEMENT]
    for title, package, body in parts:
        text += ["", rule, title, f"(Debian package {package} {versions[package]})", rule, "", body]
    data = ("\n".join(text) + "\n").replace("\n", "\r\n")
    with open(sys.argv[1], "w", encoding="utf-8-sig", newline="") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
