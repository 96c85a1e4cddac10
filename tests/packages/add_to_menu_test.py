#!/usr/bin/env python3
"""The archive's add-to-menu.sh, run from folders a player may unpack into.

For each folder the menu entry it writes must start the game in that folder
and show its icon, read as the Desktop Entry Specification says a launcher
reads it (string escapes first, then Exec's quoting and its % codes); with
desktop-file-validate where it is installed. A folder whose name holds a line
break cannot be written in an entry: the script says so and writes nothing.
Usage: add_to_menu_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

FOLDERS = [
    "Quindle",
    "Games with spaces",
    "Tom & Jerry",
    "a|b",
    '"quoted" $HOME',
    "back\\slash",
    "100% done",
    "`tick`",
    "ünïcode ☺",
]


def string_value(raw):
    """A value of type string: \\s \\n \\t \\r and \\\\ undone."""
    out, i = [], 0
    while i < len(raw):
        if raw[i] == "\\" and i + 1 < len(raw):
            out.append({"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(raw[i + 1], "\\" + raw[i + 1]))
            i += 2
        else:
            out.append(raw[i])
            i += 1
    return "".join(out)


def exec_arguments(value):
    """Exec's arguments as a launcher splits them; fails on what the Desktop Entry Specification forbids."""
    args, i = [], 0
    while i < len(value):
        if value[i] == " ":
            i += 1
            continue
        arg = []
        if value[i] == '"':
            i += 1
            while value[i] != '"':
                if value[i] == "\\":
                    assert value[i + 1] in '"`$\\', f"an escape that Exec does not have: {value!r}"
                    i += 1
                else:
                    assert value[i] not in '`$', f"{value[i]} unescaped in a quoted argument: {value!r}"
                arg.append(value[i])
                i += 1
            i += 1
        else:
            while i < len(value) and value[i] != " ":
                assert value[i] not in '"\\`$&|;<>()\'', f"a reserved character unquoted: {value!r}"
                arg.append(value[i])
                i += 1
        text = "".join(arg)
        assert "%" not in text.replace("%%", ""), f"a field code in the path: {value!r}"
        args.append(text.replace("%%", "%"))
    return args


def entry(path):
    with open(path, encoding="utf-8") as file:
        return dict(line.rstrip("\n").split("=", 1) for line in file if "=" in line)


def main(source):
    failures = []
    validate = shutil.which("desktop-file-validate")
    with tempfile.TemporaryDirectory() as tmp:
        for number, name in enumerate(FOLDERS + ["line\nbreak"]):
            folder = os.path.join(tmp, "unpacked", name)
            data = os.path.join(tmp, f"data{number}")
            os.makedirs(folder)
            shutil.copy(os.path.join(source, "packaging/linux/add-to-menu.sh"), folder)
            shutil.copy(os.path.join(source, "packaging/org.quindle.Quindle.desktop"), folder)
            written = os.path.join(data, "applications", "org.quindle.Quindle.desktop")
            run = subprocess.run(["sh", os.path.join(folder, "add-to-menu.sh")], capture_output=True, text=True,
                                 env={**os.environ, "XDG_DATA_HOME": data})
            if "\n" in name:
                if run.returncode != 1 or "line break" not in run.stderr or os.path.exists(written):
                    failures.append(f"{name!r}: status {run.returncode}, said {run.stderr!r}, "
                                    f"entry written: {os.path.exists(written)}")
                continue
            if run.returncode != 0:
                failures.append(f"{name!r}: status {run.returncode}: {run.stderr}")
                continue
            values = entry(written)
            try:
                args = exec_arguments(string_value(values["Exec"]))
                if args != [os.path.join(folder, "quindle")]:
                    failures.append(f"{name!r}: Exec={values['Exec']} starts {args}")
            except (AssertionError, IndexError) as error:
                failures.append(f"{name!r}: Exec={values['Exec']}: {error or 'an unclosed quote'}")
            if string_value(values["Icon"]) != os.path.join(folder, "quindle.png"):
                failures.append(f"{name!r}: Icon={values['Icon']}")
            if validate:
                checked = subprocess.run([validate, written], capture_output=True, text=True)
                if checked.returncode != 0 or checked.stdout.strip():
                    failures.append(f"{name!r}: desktop-file-validate: {checked.stdout}{checked.stderr}")
    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(FOLDERS) + 1} folders, {len(failures)} failures"
          + ("" if validate else " (desktop-file-validate not installed)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
