#!/usr/bin/python3
"""Cuts one large Web of Science export into parts for separate affilnet
runs, which affilnet-report then combines.

A part ends where a record starts (a "PT " line); the lines before the
first record (the FN and VR header) stay with the first part. Every part but
the last is padded with one line of the unused tag "ZZ" to a multiple of 100
bytes. affilnet reads its input in blocks of 100 bytes counted from the start
of the file and cuts long lines at the block edges; padded parts start on
such an edge of the whole file, so their long lines are cut at the same
places as in one run over the whole (the parts concatenated), and the
combined networks are byte for byte those of that one run.

The export is read line by line: memory does not grow with its size.

Usage: split_export.py EXPORT OUT_DIR (--parts N | --records N) [--no-pad]
Writes OUT_DIR/part001/data.txt, OUT_DIR/part002/data.txt, ... and prints
the part directories, one per line.
"""

import argparse
import os
import sys

PAD_TAG = b"ZZ "  # a tag that no import step reads
BLOCK = 100


def padding(length, line_end):
    """The "ZZ" line that makes `length` bytes a multiple of 100."""
    short = -length % BLOCK
    if short < len(PAD_TAG) + len(line_end) + 1:
        short += BLOCK
    return PAD_TAG + b"x" * (short - len(PAD_TAG) - len(line_end)) + line_end


def split(export, out_dir, parts=None, records=None, padded=True):
    """Writes the parts; returns their directories. Give `parts` (parts of
    about equal size) or `records` (records per part)."""
    size = os.path.getsize(export)
    dirs = []
    out = None
    written = 0      # bytes of the current part
    offset = 0       # bytes of the export read so far
    in_part = 0      # records in the current part
    line_end = None

    def open_part():
        nonlocal out, written, in_part
        directory = os.path.join(out_dir, "part%03d" % (len(dirs) + 1))
        os.makedirs(directory, exist_ok=True)
        dirs.append(directory)
        out = open(os.path.join(directory, "data.txt"), "wb")
        written = 0
        in_part = 0

    def close_part(last):
        if padded and not last:
            out.write(padding(written, line_end or b"\n"))
        out.close()

    open_part()
    with open(export, "rb") as source:
        for line in source:
            if line_end is None and line.endswith(b"\n"):
                line_end = b"\r\n" if line.endswith(b"\r\n") else b"\n"
            if line.startswith(b"PT "):
                if parts is not None:
                    due = in_part > 0 and offset >= size * len(dirs) // parts
                else:
                    due = in_part >= records
                if due:
                    close_part(last=False)
                    open_part()
                in_part += 1
            out.write(line)
            written += len(line)
            offset += len(line)
    close_part(last=True)
    return dirs


def main():
    parser = argparse.ArgumentParser(
        description="Cut a tagged export into parts for separate runs.")
    parser.add_argument("export")
    parser.add_argument("out_dir")
    size = parser.add_mutually_exclusive_group(required=True)
    size.add_argument("--parts", type=int, help="number of parts")
    size.add_argument("--records", type=int, help="records per part")
    parser.add_argument("--no-pad", action="store_true",
                        help="leave the parts as cut (not padded)")
    args = parser.parse_args()
    if (args.parts or args.records) < 1:
        parser.error("--parts and --records take a number of at least 1")
    for directory in split(args.export, args.out_dir, args.parts,
                           args.records, not args.no_pad):
        print(directory)


if __name__ == "__main__":
    sys.exit(main())
