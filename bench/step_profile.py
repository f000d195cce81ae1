#!/usr/bin/env python3
"""Turns a trace written by bench/io_trace.cc into the per-step table and
the per-file write amplification of one whole run.

A step begins at the open of its first file (MARKERS: file name and which
open of that name it is). For each step: wall, user and sys seconds, bytes
the kernel read from disk, bytes dirtied for the disk (what GNU time's %O
counts, in bytes) and the most Dirty and Writeback memory seen meanwhile.
For each file: bytes passed to write calls, the part that went over bytes
written before (rewrites), bytes read, and the final size.

Usage: bench/step_profile.py TRACE
"""
import collections
import sys

MARKERS = [
    ('normalise (data2.txt)', 'data.txt', 1),
    ('empty tables', 'temp.dbf', 1),
    ('tagged lines (data)', 'data.dbf', 2),
    ('core records', 'core.dbf', 2),
    ('multi-line fields, au.ntx', 'au.dbf', 2),
    ('addresses, au8/au9.ntx', 'cs.dbf', 2),
    ('cited references (cr)', 'cr.dbf', 2),
    ('keywords, core.cr, nr.ntx', 'au.dbf', 4),
    ('abstract.txt', 'temp.txt', 1),
    ('category profile, batch.txt', 'wc10.dbf', 1),
    ('network: cs1, words', 'cs1.dbf', 1),
    ('network: edges', 'edgelist.dbf', 1),
    ('network files', 'mtrx.net', 1),
]

GB = 1e9


def main():
    opens, samples, files = [], [], []
    end = None
    for line in open(sys.argv[1]):
        p = line.split()
        if p[0] == 'open':
            opens.append((float(p[1]), p[2], float(p[3]), float(p[4]),
                          int(p[5]), int(p[6]), int(p[7])))
        elif p[0] == 'sample':
            samples.append((float(p[1]), int(p[2]), int(p[3]), float(p[4]),
                            float(p[5]), int(p[6])))
        elif p[0] == 'end':
            end = (float(p[1]), float(p[2]), float(p[3]), int(p[4]),
                   int(p[5]), int(p[6]))
        elif p[0] == 'file':
            files.append((p[1], *map(int, p[2:])))
    seen = collections.Counter()
    starts = []  # (name, open index)
    want = {(f, n): name for name, f, n in MARKERS}
    for i, o in enumerate(opens):
        seen[o[1]] += 1
        name = want.get((o[1], seen[o[1]]))
        if name and not any(s[0] == name for s in starts):
            starts.append((name, i))
    print(f"{'step':30} {'wall':>7} {'user':>6} {'sys':>6} {'disk rd':>8} "
          f"{'dirtied':>8} {'max Dirty':>9} {'max WB':>7}")
    for k, (name, i) in enumerate(starts):
        a = opens[i]
        if k + 1 < len(starts):
            b = opens[starts[k + 1][1]]
            bt, bu, bs, br, bw = b[0], b[2], b[3], b[4], b[5]
        else:
            bt, bu, bs, br, bw = end[0], end[1], end[2], end[3], end[4]
        within = [s for s in samples if a[0] <= s[0] < bt] or [(0, 0, 0)]
        print(f'{name:30} {bt - a[0]:7.1f} {bu - a[2]:6.1f} {bs - a[3]:6.1f} '
              f'{(br - a[4]) / GB:7.2f}G {(bw - a[5]) / GB:7.2f}G '
              f'{max(s[1] for s in within) / 1e6:8.2f}G '
              f'{max(s[2] for s in within) / 1e6:6.2f}G')
    print(f"{'whole run':30} {end[0]:7.1f} {end[1]:6.1f} {end[2]:6.1f} "
          f'{end[3] / GB:7.2f}G {end[4] / GB:7.2f}G   (cancelled '
          f'{end[5] / GB:.2f}G)')
    print()
    print(f"{'file':16} {'written':>9} {'rewritten':>9} {'x size':>6} "
          f"{'read':>9} {'final size':>10}")
    tw = tr = ts = 0
    for path, written, rewritten, read, _w, _r, size in sorted(
            files, key=lambda f: -f[1]):
        if written == 0:
            continue
        tw += written
        tr += rewritten
        ts += max(size, 0)
        ratio = f'{written / size:6.2f}' if size > 0 else '   gone'
        print(f'{path:16} {written / GB:8.3f}G {rewritten / GB:8.3f}G {ratio} '
              f'{read / GB:8.3f}G {max(size, 0) / GB:9.3f}G')
    print(f"{'all files':16} {tw / GB:8.3f}G {tr / GB:8.3f}G "
          f'{tw / max(ts, 1):6.2f} {"":9} {ts / GB:9.3f}G')


if __name__ == '__main__':
    main()
