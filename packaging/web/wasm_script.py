#!/usr/bin/env python3
"""Writes the game's WebAssembly as a script: where the page's origin is opaque
(a frame sandboxed without allow-same-origin), no file can be fetched, but a
script still loads. The bytes go in one string, each byte the character of
its code (written as UTF-8, with a BOM so that no host's charset can change
that), escaped only where a string needs it, which keeps the repeats that
gzip finds: base64 would add a quarter to the gzipped download.
Usage: wasm_script.py IN.wasm OUT.js"""
import sys

ESCAPES = {0x5C: "\\\\", 0x22: '\\"', 0x0A: "\\n", 0x0D: "\\r"}

wasm = open(sys.argv[1], "rb").read()
text = []
for i, byte in enumerate(wasm):
    if byte in ESCAPES:
        text.append(ESCAPES[byte])
    elif byte == 0:
        # \0 before a digit would be read as an octal escape.
        follows_digit = i + 1 < len(wasm) and 0x30 <= wasm[i + 1] <= 0x39
        text.append("\\x00" if follows_digit else "\\0")
    else:
        text.append(chr(byte))
script = (
    "\ufeff// quindle.wasm, for a page whose origin is opaque.\n"
    "(function (s) { var b = new Uint8Array(s.length); for (var i = 0; i < s.length; i++) b[i] = s.charCodeAt(i);"
    ' Module["wasmBinary"] = b; })("' + "".join(text) + '");\n'
)
with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as out:
    out.write(script)
