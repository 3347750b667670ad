#!/usr/bin/env python3
"""Makes the release from files as built: NAME.zip, the installer NAME.exe and SHA256SUMS.

Usage: make_release.py --name NAME --version X.Y.Z.W --source-dir DIR --output-dir DIR
                       --installer-script NSI [--makensis PATH] FILE...

Both packages hold FILE... (flat, in the order given). Their bytes depend on the files alone:
ZIP entries carry one time (SOURCE_DATE_EPOCH when set, else the time of the source folder's
last commit), fixed permissions and no extra fields; the installer stores no file times.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile


def release_time(source_dir):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    result = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                            capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout.strip():
        sys.exit("make_release.py: the source folder is not a git clone; set SOURCE_DATE_EPOCH "
                 "to the release time (seconds since 1970)")
    return int(result.stdout.strip())


def write_zip(path, files, stamp):
    # ZIP times are local times without a zone: write the UTC time, the same on every machine.
    date_time = time.gmtime(max(stamp, 315532800))[:6]  # ZIP cannot go before 1980
    with zipfile.ZipFile(path + ".part", "w") as archive:
        for name in files:
            info = zipfile.ZipInfo(os.path.basename(name), date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix owner or mode
            info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
            with open(name, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)
    os.replace(path + ".part", path)


def write_installer(path, files, args, stage):
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    for name in files:
        shutil.copyfile(name, os.path.join(stage, os.path.basename(name)))
    command = [args.makensis, "-V2", "-INPUTCHARSET", "UTF8",
               f"-DVERSION={args.version}", f"-DSTAGE={stage}", f"-DOUTFILE={path}",
               args.installer_script]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"make_release.py: makensis failed:\n{result.stdout}{result.stderr}")


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--output-dir", required=True)
    parser.add_argument("--installer-script", required=True)
    parser.add_argument("--makensis", default="makensis")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    out = os.path.abspath(args.output_dir)
    zip_path = os.path.join(out, args.name + ".zip")
    exe_path = os.path.join(out, args.name + ".exe")
    write_zip(zip_path, args.files, release_time(args.source_dir))
    write_installer(exe_path, args.files, args, os.path.join(out, "release-stage"))
    # The sums name only this release's files; sha256sum -c SHA256SUMS checks them in place.
    with open(os.path.join(out, "SHA256SUMS"), "w") as f:
        for path in (zip_path, exe_path):
            f.write(f"{sha256(path)}  {os.path.basename(path)}\n")
    for path in (zip_path, exe_path):
        print(f"{os.path.basename(path)}: {os.path.getsize(path)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
