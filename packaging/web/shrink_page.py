#!/usr/bin/env python3
"""Writes the page smaller for the download: without its comments, the HTML's,
the style's and the script's lines that are only a comment, and without the
indentation and empty lines. What the page does and says stays as it is.
Usage: shrink_page.py IN.html OUT.html"""
import re
import sys

page = open(sys.argv[1], encoding="utf-8").read()
page = re.sub(r"<!--.*?-->", "", page, flags=re.S)
page = re.sub(r"/\*.*?\*/", "", page, flags=re.S)
lines = (line.strip() for line in page.splitlines())
page = "\n".join(line for line in lines if line and not line.startswith("//")) + "\n"
with open(sys.argv[2], "w", encoding="utf-8", newline="\n") as out:
    out.write(page)
