#!/usr/bin/env python3
"""Checks that every relative link in the project's Markdown pages (and every
picture an <img> shows there) leads somewhere: to a file or folder that exists, and to a heading that exists
where it names one. Usage: check_links.py SOURCE_DIR; prints each broken link
and exits 1 when there is one."""

import os
import re
import sys

PAGES = [
    "README.md",
    "tests/README.md",
    "bench/README.md",
    "docs/building.md",
    "docs/playing.md",
    "docs/known-limits.md",
    "docs/decisions.md",
    "deps/raylib/README.md",
]


def anchors(text):
    """The anchors a Markdown renderer gives the headings, GitHub's way."""
    headings = re.findall(r"^#+ (.*)$", text, re.M)
    return {re.sub(r"[^\w -]", "", h.strip().lower()).replace(" ", "-") for h in headings}


def broken_links(source, page):
    text = open(os.path.join(source, page), encoding="utf-8").read()
    text = re.sub(r"^( {4}|\t).*$", "", text, flags=re.M)  # code blocks hold no links
    targets = re.findall(r"\]\(([^)\s]+)\)", text) + re.findall(r'<img [^>]*src="([^"]+)"', text)
    for target in targets:
        if re.match(r"^[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        where = os.path.normpath(os.path.join(source, os.path.dirname(page), path)) if path else None
        if where and not os.path.exists(where):
            yield f"{page}: {target}: no such file"
        elif anchor:
            linked = open(where, encoding="utf-8").read() if where else text
            if anchor not in anchors(linked):
                yield f"{page}: {target}: no such heading"


def main(source):
    broken = [link for page in PAGES for link in broken_links(source, page)]
    for link in broken:
        print(link)
    print(f"{len(broken)} broken links in {len(PAGES)} pages")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
