#!/usr/bin/env python3
"""Derives the word abbreviations of Web of Science addresses from its own records.

Usage: tools/wos_abbreviations.py EXPORT.txt... [--min N]
       (plain-text or tab-delimited exports)

A modern record names each organisation twice: in full on its C3 line
("University of Bern; Max Planck Society") and abbreviated as the first field
of its C1 addresses ("Univ Bern, Inst Zool, ..."). For every C3 name this
aligns its words, in order, with the words of one C1 organisation of the same
record: a full word pairs with an equal word or with an abbreviation of it
(same first letter, its letters a subsequence of the full word's), "and"
pairs with "&", and a full word may be left out (that is how "of", "the",
"de" go). A name aligns only when every C1 word is used and at most the
small words are left out. The pairs that differ are counted over all
records; a word abbreviated one way in most of its occurrences (and at least
N times, default 2) is printed as a row of the table in
src/convert/wos_names.cc, with its counts; words left out are printed too.
"""
import collections
import re
import sys

SMALL = {"of", "the", "for", "de", "di", "der", "des", "du", "la", "le", "y",
         "da", "do", "dos", "das", "del", "degli", "della", "in", "at", "and",
         "et", "und", "a", "an", "on"}


def tab_records(data):
    """The records of a tab-delimited export: C1 (its addresses parted at
    "; " outside brackets) and C3, under either header style."""
    lines = [l for l in data.split("\n") if l.strip()]
    header = lines[0].lstrip("\ufeff").split("\t")
    names = {"Addresses": "C1", "Affiliations": "C3"}
    columns = {names.get(h, h): i for i, h in enumerate(header)}
    for line in lines[1:]:
        cells = line.split("\t")
        rec = {}
        if "C1" in columns and columns["C1"] < len(cells):
            parts, depth, start, c1 = [], 0, 0, cells[columns["C1"]]
            for i, c in enumerate(c1):
                depth += (c == "[") - (c == "]")
                if c1.startswith("; ", i) and depth == 0:
                    parts.append(c1[start:i])
                    start = i + 2
            parts.append(c1[start:])
            rec["C1"] = [p for p in parts if p.strip()]
        if "C3" in columns and columns["C3"] < len(cells):
            rec["C3"] = [cells[columns["C3"]]]
        yield rec


def records(path):
    raw = open(path, "rb").read()
    if raw.startswith((b"\xff\xfe", b"\xfe\xff")):
        data = raw.decode("utf-16")
    else:
        data = raw.decode("utf-8", "replace")
    data = data.replace("\r\n", "\n").replace("\r", "\n")
    if "\t" in data.split("\n", 1)[0]:
        yield from tab_records(data)
        return
    rec, tag = {}, None
    for line in data.split("\n"):
        line = line.lstrip("\ufeff")
        if line.startswith("ER"):
            yield rec
            rec, tag = {}, None
        elif line[:2].strip() and len(line) > 2 and line[2] == " ":
            tag = line[:2]
            rec.setdefault(tag, []).append(line[3:])
        elif line.startswith("   ") and tag:
            rec[tag].append(line[3:])


def words(text):
    return [w for w in re.split(r"[\s/,()\-]+", text) if w]


def abbreviates(full, short):
    f, s = full.lower(), short.lower()
    if f == s:
        return True
    if not s or s[0] != f[0] or len(s) >= len(f):
        return False
    it = iter(f)
    return all(c in it for c in s)


def align(full, short):
    """The pairs (full word, short word or None) of the best alignment, or None."""
    n, m = len(full), len(short)
    best = {}

    def go(i, j):
        if (i, j) in best:
            return best[(i, j)]
        if j == m:
            rest = full[i:]
            res = [(w, None) for w in rest] if all(w.lower() in SMALL for w in rest) else None
        elif i == n:
            res = None
        else:
            res = None
            f, s = full[i], short[j]
            if (f.lower() == "and" and s == "&") or abbreviates(f, s):
                tail = go(i + 1, j + 1)
                if tail is not None:
                    res = [(f, s)] + tail
            if res is None and f.lower() in SMALL:
                tail = go(i + 1, j)
                if tail is not None:
                    res = [(f, None)] + tail
        best[(i, j)] = res
        return res

    return go(0, 0)


def main(argv):
    minimum = 2
    paths = []
    args = iter(argv)
    for a in args:
        if a == "--min":
            minimum = int(next(args))
        else:
            paths.append(a)
    pairs = collections.defaultdict(collections.Counter)
    dropped = collections.Counter()
    aligned = tried = 0
    for path in paths:
        for rec in records(path):
            if "C3" not in rec or "C1" not in rec:
                continue
            names = [n.strip() for n in " ".join(rec["C3"]).split(";") if n.strip()]
            orgs = set()
            for line in rec["C1"]:
                line = re.sub(r"^\[[^\]]*\]\s*", "", line)
                orgs.add(line.split(",")[0].strip())
            for name in names:
                tried += 1
                full = words(name)
                for org in orgs:
                    result = align(full, words(org))
                    if result:
                        aligned += 1
                        for f, s in result:
                            if s is None:
                                dropped[f.lower()] += 1
                            else:
                                pairs[f.lower()][s.lower()] += 1
                        break
    print(f"# {aligned} of {tried} C3 names aligned with a C1 organisation")
    for full in sorted(pairs):
        counter = pairs[full]
        short, count = counter.most_common(1)[0]
        total = sum(counter.values())
        if short != full and count >= minimum and count * 2 > total:
            print(f"{full}\t{short}\t{count}/{total}")
    print("# left out:", ", ".join(f"{w} {c}" for w, c in dropped.most_common()))


if __name__ == "__main__":
    main(sys.argv[1:])
