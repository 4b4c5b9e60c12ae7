#!/usr/bin/env python3
"""Writes the browser site's files.json: the size and Adler-32 sum of each file the page fetches
itself, so that the page can tell a damaged download from a good one and name the file.

    file_sums.py SITE_DIR stockade.wasm stockade.data
"""
import json
import os
import sys
import zlib


def main():
    if len(sys.argv) < 3:
        print("usage: file_sums.py SITE_DIR FILE...", file=sys.stderr)
        return 2
    site = sys.argv[1]
    sums = {}
    for name in sys.argv[2:]:
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        sums[name] = {"size": len(data), "adler32": zlib.adler32(data)}
    temp = os.path.join(site, "files.json.tmp")
    with open(temp, "w") as f:
        json.dump(sums, f, indent=1, sort_keys=True)
        f.write("\n")
    os.replace(temp, os.path.join(site, "files.json"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
