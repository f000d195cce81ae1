"""Whole runs of affilnet, and the report on what they leave, when the
world around the run misbehaves: standard descriptors closed at the start,
read errors and a data.txt cut short under the import, a run killed part
way through the network stage, and escape sequences in the data on a
terminal."""
import os
import shutil
import subprocess
import unittest

from affilnet_e2e import (BIN, SAMPLE, assert_tables_sound, read, run_plain,
                          scratch_dir)


def run_closed(cwd, program, args=(), closed="0 1 2"):
    """Runs `program` in `cwd` with the descriptors in `closed` closed, as
    `prog <&- >&- 2>&-` typed at a shell starts it."""
    redirects = " ".join("%s>&-" % fd if fd != "0" else "<&-"
                         for fd in closed.split())
    return subprocess.run(
        ["/bin/sh", "-c", 'exec "$@" ' + redirects, "sh", program] +
        list(args), cwd=cwd, capture_output=True, timeout=300)


def same_tables(test, a, b):
    """Every file of directory a is in b with the same bytes (the date of
    a .dbf header aside), and b has no other file."""
    test.assertEqual(sorted(os.listdir(a)), sorted(os.listdir(b)))
    for name in os.listdir(a):
        x, y = read(a, name), read(b, name)
        if name.endswith(".dbf"):
            x, y = x[:1] + x[4:], y[:1] + y[4:]
        test.assertEqual(x, y, name)


class ClosedStandardStreamsTest(unittest.TestCase):
    """Started with 0, 1 and 2 closed, the program must not take them for
    its own files: the screen text would land in the tables."""

    def test_affilnet_with_closed_descriptors_writes_the_same_files(self):
        expected = scratch_dir(self, SAMPLE)
        self.assertEqual(run_plain(expected, None).returncode, 0)
        for closed in ("0 1 2", "0 1", "1", "2"):
            with self.subTest(closed=closed):
                cwd = scratch_dir(self, SAMPLE)
                done = run_closed(cwd, BIN, closed=closed)
                self.assertEqual(done.returncode, 0, done.stderr)
                assert_tables_sound(self, cwd)
                same_tables(self, expected, cwd)

    def test_report_with_closed_descriptors(self):
        from report_e2e import REPORT_BIN, make_run, need_binaries
        need_binaries()
        scratch = scratch_dir(self)
        run = make_run(os.path.join(scratch, "run"),
                       read(os.path.dirname(SAMPLE), os.path.basename(SAMPLE)))
        done = run_closed(scratch, REPORT_BIN, ["--out", "out", run])
        self.assertEqual(done.returncode, 0)
        self.assertEqual(
            subprocess.run([REPORT_BIN, "--out", "again", run],
                           cwd=scratch).returncode, 0)
        same_tables(self, os.path.join(scratch, "again"),
                    os.path.join(scratch, "out"))


if __name__ == "__main__":
    unittest.main()
