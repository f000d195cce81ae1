#!/usr/bin/python3
"""Rewrites the Content-Security-Policy hashes in src/report/page/page_assets.cc
from the blocks they name: each kNameHash becomes the base64 SHA-256 of the
raw string kName, byte for byte. With --check it changes nothing and exits
1 when a hash is stale. Run it after editing the style or a script (a merge
of two edits included).

Usage: tools/page_hashes.py [--check] [PAGE_ASSETS_CC]
"""

import base64
import hashlib
import os
import re
import sys

DEFAULT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                       "src", "report", "page", "page_assets.cc")


def main(argv):
    check = "--check" in argv
    paths = [a for a in argv if a != "--check"]
    path = paths[0] if paths else DEFAULT
    with open(path, encoding="utf-8") as f:
        text = f.read()
    blocks = dict(re.findall(
        r'const std::string_view (k\w+) = R"(\w*)\(', text))
    stale = []
    for name, tag in blocks.items():
        body = re.search(r'const std::string_view %s = R"%s\((.*?)\)%s";'
                         % (name, tag, tag), text, re.S).group(1)
        digest = "sha256-" + base64.b64encode(
            hashlib.sha256(body.encode("utf-8")).digest()).decode()
        pattern = r'(const std::string_view %sHash =\s*")([^"]*)(";)' % name
        found = re.search(pattern, text)
        if found is None:
            continue
        if found.group(2) != digest:
            stale.append(name)
            text = re.sub(pattern, lambda m: m.group(1) + digest + m.group(3),
                          text)
    if check:
        for name in stale:
            print("%s: the hash of %s is stale" % (path, name))
        return 1 if stale else 0
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    for name in stale:
        print("%s: rewrote the hash of %s" % (path, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
