#!/usr/bin/env python3
"""Compares two trees made by tools/corpus_runs.sh, file by file.

Every file must be byte-identical, with one exception: bytes 1 to 3 of a
.dbf file (the date of the last update) are not compared. Prints each
difference and exits 1 when there is any, 0 when the trees agree.

Usage: tools/compare_runs.py BEFORE AFTER
"""
import os
import sys


def files(root):
    found = set()
    for dirpath, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(dirpath, name), root))
    return found


def same(path_a, path_b):
    with open(path_a, 'rb') as a, open(path_b, 'rb') as b:
        first = True
        while True:
            block_a, block_b = a.read(1 << 20), b.read(1 << 20)
            if first and path_a.lower().endswith('.dbf'):
                block_a = block_a[:1] + block_a[4:]
                block_b = block_b[:1] + block_b[4:]
            first = False
            if block_a != block_b:
                return False
            if not block_a:
                return True


def main():
    before, after = sys.argv[1], sys.argv[2]
    names_a, names_b = files(before), files(after)
    problems = [f'only in {before}: {n}' for n in sorted(names_a - names_b)]
    problems += [f'only in {after}: {n}' for n in sorted(names_b - names_a)]
    for name in sorted(names_a & names_b):
        if not same(os.path.join(before, name), os.path.join(after, name)):
            problems.append(f'differs: {name}')
    for line in problems:
        print(line)
    print(f'{len(names_a & names_b)} files compared, {len(problems)} differences')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
