"""Whole runs of affilnet, and the report on what they leave, when the
world around the run misbehaves: standard descriptors closed at the start,
read errors and a data.txt cut short under the import, a run killed part
way through the network stage, and escape sequences in the data on a
terminal."""
import os
import shutil
import subprocess
import sys
import time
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


HERE = os.path.dirname(os.path.abspath(__file__))
GEN_EXPORT = os.path.join(HERE, "..", "..", "bench", "gen_export.py")
STRACE = shutil.which("strace")


def generated_export(test, size, seed=1):
    """The path of a generated export of about `size` (e.g. "2M")."""
    path = os.path.join(scratch_dir(test), "export.txt")
    subprocess.run([sys.executable, GEN_EXPORT, size, path, "--seed",
                    str(seed)], check=True, capture_output=True)
    return path


def strace_run(cwd, inject):
    """Starts affilnet in `cwd` without a terminal under strace, which
    changes the reads of data.txt as `inject` says (strace's -e inject)."""
    return subprocess.Popen(
        [STRACE, "-f", "-qq", "-o", "/dev/null", "-P", "data.txt",
         "-e", "trace=pread64", "-e", "inject=pread64:" + inject, BIN],
        cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE)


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


@unittest.skipUnless(STRACE, "strace is not installed")
class ExportReadFaultTest(unittest.TestCase):
    """data.txt that cannot be read whole: a read that fails in the system,
    or the file cut or replaced while the first step reads it. Either ends
    in the Read error report and status 1, with no network written; the
    part read never passes for the export."""

    NO_NETWORK = ("mtrx.net", "fmtrx.net", "core.dbf", "cs1.dbf")

    def check_read_error(self, cwd, process, os_text):
        out, err = process.communicate(timeout=300)
        self.assertEqual(process.returncode, 1, err)
        self.assertIn(b"Error BASE/1010  Read error: data.txt" + os_text +
                      b"\nCalled from ISI(", err)
        for name in self.NO_NETWORK:
            self.assertFalse(os.path.exists(os.path.join(cwd, name)), name)

    def test_injected_read_error(self):
        export = generated_export(self, "2M")
        for when in ("1", "10", "18"):
            with self.subTest(read=when):
                cwd = scratch_dir(self, export)
                self.check_read_error(
                    cwd, strace_run(cwd, "error=EIO:when=" + when),
                    b" (DOS Error 5)")

    def test_export_cut_or_replaced_while_read(self):
        export = generated_export(self, "2M")
        other = generated_export(self, "2M", seed=2)

        def cut(path):
            os.truncate(path, 1 << 20)

        def replace(path):
            # Another file of the same size under the name.
            with open(other, "rb") as f:
                data = f.read()
            size = os.path.getsize(path)
            with open(path + ".new", "wb") as f:
                f.write(data[:size].ljust(size, b"\n"))
            os.rename(path + ".new", path)

        def grow(path):
            with open(path, "ab") as f:
                f.write(b"PT J\nAU Late, A\nER\n")

        for change in (cut, replace, grow):
            with self.subTest(change=change.__name__):
                cwd = scratch_dir(self, export)
                # The tenth read waits 3 s; the file changes meanwhile.
                process = strace_run(cwd, "delay_enter=3000000:when=10")
                time.sleep(1)
                change(os.path.join(cwd, "data.txt"))
                self.check_read_error(cwd, process, b"")


if __name__ == "__main__":
    unittest.main()
