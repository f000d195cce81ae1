"""Helpers for whole runs of the real affilnet binary.

run_plain() runs it without a terminal (keys piped to standard input);
PtyRun runs it in a pseudo-terminal of 80 by 25 read by the pyte terminal
emulator, so tests see the screen a user would see.
"""
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

import fcntl
import struct
import termios

import pyte
from dbfread import DBF

BIN = os.environ.get("AFFILNET_BIN", "")
TEST_DATA = os.environ.get("AFFILNET_TEST_DATA", "")
SHARED_WOS = os.environ.get("AFFILNET_SHARED_WOS", "")
SAMPLE = os.path.join(TEST_DATA, "sample_export.txt")

ROWS = 25
COLS = 80


def scratch_dir(test, input_file=None):
    """A temporary directory removed after `test`; with `input_file`
    copied into it as data.txt."""
    tmp = tempfile.TemporaryDirectory(prefix="affilnet-e2e-")
    test.addCleanup(tmp.cleanup)
    if input_file is not None:
        shutil.copyfile(input_file, os.path.join(tmp.name, "data.txt"))
    return tmp.name


def run_plain(cwd, stdin=b"", timeout=600):
    """Runs affilnet in `cwd` with `stdin` (bytes, or None for /dev/null)
    as its keys. Returns the CompletedProcess (stdout and stderr as bytes)."""
    if stdin is None:
        with open(os.devnull, "rb") as null:
            return subprocess.run([BIN], cwd=cwd, stdin=null,
                                  capture_output=True, timeout=timeout)
    return subprocess.run([BIN], cwd=cwd, input=stdin, capture_output=True,
                          timeout=timeout)


class PtyRun:
    """affilnet in a pseudo-terminal; `screen` is the pyte screen."""

    def __init__(self, cwd):
        self.screen = pyte.Screen(COLS, ROWS)
        self.stream = pyte.ByteStream(self.screen)
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.master = master
        self.process = subprocess.Popen(
            [BIN], cwd=cwd, stdin=slave, stdout=slave,
            stderr=subprocess.PIPE, start_new_session=True,
            env=dict(os.environ, TERM="xterm"))
        os.close(slave)
        self.raw = b""
        self.stderr = b""

    def _pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:  # the child closed the terminal
            data = b""
        if not data:
            return False
        self.raw += data
        self.stream.feed(data)
        return True

    def row(self, row):
        """Text of a screen row, all 80 columns."""
        return "".join(self.screen.buffer[row][c].data for c in range(COLS))

    def cell(self, row, col):
        return self.screen.buffer[row][col]

    def text(self):
        return "\n".join(self.row(r) for r in range(ROWS))

    def wait_for(self, predicate, timeout=30):
        """Reads output until predicate(self) is true; fails on timeout."""
        deadline = time.monotonic() + timeout
        while not predicate(self):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("screen never matched:\n" + self.text())
            if not self._pump(min(left, 0.2)) and \
                    self.process.poll() is not None:
                # Drain what is left, then check one last time.
                while self._pump(0.05):
                    pass
                if not predicate(self):
                    raise AssertionError(
                        "affilnet ended (status %s) before the screen "
                        "matched:\n%s" % (self.process.returncode,
                                          self.text()))
        return self

    def wait_text(self, text, timeout=30):
        return self.wait_for(lambda s: text in s.text(), timeout)

    def send(self, data, pause=0.1):
        """Types `data` (bytes); a pause after it lets a lone ESC be told
        apart from an escape sequence."""
        os.write(self.master, data)
        time.sleep(pause)

    def wait_exit(self, timeout=600):
        """Waits for the end of the run, keeps the last screen, returns the
        exit status."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            if time.monotonic() > deadline:
                self.kill()
                raise AssertionError("affilnet did not end:\n" + self.text())
            self._pump(0.1)
        while self._pump(0.05):
            pass
        self.stderr = self.process.stderr.read()
        self.close()
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.close()

    def close(self):
        if self.master is not None:
            os.close(self.master)
            self.master = None
        if self.process.stderr and not self.process.stderr.closed:
            self.process.stderr.close()


def pty_run(test, cwd):
    """A PtyRun that is killed when `test` ends, whatever happened."""
    run = PtyRun(cwd)
    test.addCleanup(run.kill)
    return run


def read(cwd, name):
    with open(os.path.join(cwd, name), "rb") as f:
        return f.read()


def assert_tables_sound(test, cwd):
    """Every .dbf in `cwd` is exactly header, records and 0x1A with the
    header's record count, and reads back whole, memo texts included."""
    for name in os.listdir(cwd):
        if not name.endswith(".dbf") or not os.path.isfile(
                os.path.join(cwd, name)):
            continue
        data = read(cwd, name)
        count, header_length, record_length = struct.unpack(
            "<IHH", data[4:12])
        test.assertEqual(len(data), header_length + count * record_length + 1,
                         name)
        test.assertEqual(data[-1], 0x1A, name)
        rows = list(DBF(os.path.join(cwd, name), encoding="latin-1",
                        char_decode_errors="replace"))
        test.assertEqual(len(rows), count, name)
