#!/usr/bin/env python3
"""Makes a .tar.gz of a folder the same way every time: make_tar.py OUT.tar.gz EPOCH FOLDER.

The archive holds FOLDER under its own name. Entries go in by path, sorted,
directories before what they hold; every entry is dated EPOCH (seconds since
1970, UTC) and owned by root (0/0, no names); directories and executable files
have mode 755, other files 644. The gzip header carries no name and no time.
So the archive depends on nothing but the files' names, contents, whether
each is executable, and EPOCH.
"""

import gzip
import io
import os
import sys
import tarfile


def main(out, epoch, folder):
    epoch = int(epoch)
    folder = os.path.normpath(folder)
    top = os.path.basename(folder)
    paths = [folder]
    for root, dirs, files in os.walk(folder):
        paths += [os.path.join(root, name) for name in dirs + files]
    paths.sort(key=lambda path: os.path.relpath(path, folder).split(os.sep))
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for path in paths:
            relative = os.path.relpath(path, folder)
            info = tarfile.TarInfo(top if relative == "." else f"{top}/{relative.replace(os.sep, '/')}")
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            if os.path.isdir(path):
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                tar.addfile(info)
                continue
            info.mode = 0o755 if os.access(path, os.X_OK) else 0o644
            info.size = os.path.getsize(path)
            with open(path, "rb") as source:
                tar.addfile(info, source)
    with open(out + ".part", "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0, compresslevel=9) as packed:
            packed.write(data.getvalue())
    os.replace(out + ".part", out)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[0])
    main(*sys.argv[1:])
