#!/usr/bin/env python3
"""Zips a folder the same way every time: make_zip.py OUT.zip EPOCH FOLDER.

Entries go in by path, sorted, directories before what they hold; every entry
is dated EPOCH (seconds since 1970, UTC), directories have mode 755 and files
644, and no entry carries an owner, a second time or any other extra field. So
the zip depends on nothing but the files' names and contents and EPOCH.
"""

import os
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01, the earliest time a zip entry can hold
UNIX = 3  # "made by" system, so that unzip applies the modes


def entry(name, epoch, mode):
    info = zipfile.ZipInfo(name, time.gmtime(max(epoch, DOS_EPOCH))[:6])
    info.create_system = UNIX
    info.external_attr = mode << 16
    return info


def main(out, epoch, folder):
    epoch = int(epoch)
    names = []
    for root, dirs, files in os.walk(folder):
        relative = os.path.relpath(root, folder)
        if relative != ".":
            names.append(relative.replace(os.sep, "/") + "/")
        names += [os.path.join(relative, f).replace(os.sep, "/").removeprefix("./") for f in files]
    names.sort()
    with zipfile.ZipFile(out + ".part", "w") as zip_file:
        for name in names:
            if name.endswith("/"):
                zip_file.writestr(entry(name, epoch, 0o40755), b"")
                continue
            with open(os.path.join(folder, name), "rb") as source:
                data = source.read()
            zip_file.writestr(entry(name, epoch, 0o100644), data, zipfile.ZIP_DEFLATED, 9)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[0])
    main(*sys.argv[1:])
