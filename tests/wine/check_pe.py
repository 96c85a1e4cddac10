#!/usr/bin/env python3
"""Checks what quindle.exe is as a Windows file: a 64-bit GUI program that
imports only Windows' own DLLs (no libstdc++, libgcc or winpthread beside it)
and carries the game's icon and its version information, and that its time
stamp is the release's time, not the build's.
Usage: check_pe.py QUINDLE_EXE VERSION EPOCH; prints one line per check and
exits 1 when one fails."""

import struct
import sys

# DLLs that every 64-bit Windows has in its system folder.
WINDOWS_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "shell32.dll",
                "winmm.dll", "opengl32.dll", "advapi32.dll", "ole32.dll", "imm32.dll"}
RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


class Pe:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine, sections, self.time_stamp, _, _, optional_size, _ = struct.unpack_from(
            "<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + 112
        self.imports_rva = struct.unpack_from("<I", data, directories + 8)[0]
        self.resources_rva = struct.unpack_from("<I", data, directories + 16)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, virtual_size, rva, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((rva, max(virtual_size, raw_size), raw))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} is in no section")

    def string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imported_dlls(self):
        dlls, at = [], self.offset(self.imports_rva)
        while True:
            name_rva = struct.unpack_from("<I", self.data, at + 12)[0]
            if name_rva == 0:
                return dlls
            dlls.append(self.string(name_rva))
            at += 20

    def resource_types(self):
        root = self.offset(self.resources_rva)
        named, ids = struct.unpack_from("<HH", self.data, root + 12)
        return {struct.unpack_from("<I", self.data, root + 16 + 8 * i)[0] for i in range(named, named + ids)}

    def resources(self):
        start = self.offset(self.resources_rva)
        for rva, size, raw in self.sections:
            if raw <= start < raw + size:
                return self.data[raw:raw + size]
        return b""


def version_value(resources, key):
    """A value of the version information: after its key and the zero
    characters that align it."""
    at = resources.find((key + "\0").encode("utf-16-le"))
    if at < 0:
        return None
    at += 2 * (len(key) + 1)
    while resources[at:at + 2] == b"\0\0":
        at += 2
    end = resources.find(b"\0\0", at)
    while end % 2 != at % 2:
        end = resources.find(b"\0\0", end + 1)
    return resources[at:end].decode("utf-16-le")


def main():
    path, version, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    pe = Pe(open(path, "rb").read())
    dlls = pe.imported_dlls()
    types = pe.resource_types()
    resources = pe.resources()
    checks = [
        ("a 64-bit x86 program (PE32+)", pe.machine == 0x8664 and pe.magic == 0x20B),
        ("a GUI program: no console window opens", pe.subsystem == 2),
        (f"imports only Windows' own DLLs: {', '.join(dlls)}",
         bool(dlls) and all(dll.lower() in WINDOWS_DLLS for dll in dlls)),
        ("carries an icon", RT_ICON in types and RT_GROUP_ICON in types),
        ("carries version information", RT_VERSION in types),
        ('its product name is "Quindle"', version_value(resources, "ProductName") == "Quindle"),
        (f"its version is {version}", version_value(resources, "ProductVersion") == version),
        (f"its time stamp is {epoch}, not the build's time", pe.time_stamp == epoch),
    ]
    failed = 0
    for label, ok in checks:
        print(f"{'ok' if ok else 'FAILED'}: {label}")
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
