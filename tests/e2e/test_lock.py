"""One run per directory (issue 16: a second run started while the first
worked emptied the first run's tables, and the first still ended with
status 0). A run holds a lock on its directory from its start to its end; a
second run started meanwhile reports the directory in use, changes no file
and ends with status 1, or, answered "Retry" until the first has ended,
then runs as usual.

The first run works on a generated export of several megabytes. Once it
has made its tables it is stopped with SIGSTOP, so that the second run
meets it mid-work however loaded the machine is; SIGCONT lets it finish."""
import fcntl
import hashlib
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from affilnet_e2e import BIN, pty_run, run_plain

GEN_EXPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                          "..", "..", "bench", "gen_export.py")
EXPORT_SIZE = "8M"
MESSAGE = "Error BASE/1032  Directory in use by another run"
BOX = (MESSAGE + "\n(DOS Error 32)\n[Quit]  Retry\n").encode()
REPORT = ("\n" + MESSAGE + " (DOS Error 32)\nCalled from MAIN(1)  ").encode()
INTRO = b"Analysis of institutional collaboration"


def digest(path, blank_date):
    """SHA-256 of the file; with `blank_date`, bytes 1-3 (a table header's
    date) count as zeros."""
    h = hashlib.sha256()
    with open(path, "rb") as f:
        first = True
        while True:
            block = f.read(1 << 20)
            if not block:
                return h.hexdigest()
            if first and blank_date:
                block = block[:1] + b"\0\0\0" + block[4:]
            first = False
            h.update(block)


def outputs(cwd):
    """Every file of the directory by its bytes, table header dates aside."""
    return {name: digest(os.path.join(cwd, name), name.endswith(".dbf"))
            for name in sorted(os.listdir(cwd))}


def state(cwd):
    """Every file's size, modification time and bytes, and the directory's
    own modification time (a file created or erased changes it)."""
    files = {".": os.stat(cwd).st_mtime_ns}
    for name in sorted(os.listdir(cwd)):
        path = os.path.join(cwd, name)
        st = os.stat(path)
        files[name] = (st.st_size, st.st_mtime_ns, digest(path, False))
    return files


def lock_held(cwd):
    """True when a run holds the directory: a shared lock, as a reader of
    the tables takes it, is refused."""
    fd = os.open(cwd, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
    except BlockingIOError:
        return True
    finally:
        os.close(fd)
    return False


def end(process):
    """Kills `process` if it still runs (stopped or not) and reaps it."""
    if process.poll() is None:
        process.kill()
    process.communicate()


class DirectoryLockTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="affilnet-e2e-lock-")
        cls.export = os.path.join(cls.work, "export.txt")
        subprocess.run(["/usr/bin/python3", GEN_EXPORT, EXPORT_SIZE,
                        cls.export, "--seed", "1"], check=True,
                       capture_output=True)
        solo = os.path.join(cls.work, "solo")
        os.mkdir(solo)
        shutil.copyfile(cls.export, os.path.join(solo, "data.txt"))
        done = run_plain(solo, None)
        assert done.returncode == 0, done.stderr
        cls.solo = outputs(solo)
        shutil.rmtree(solo)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def directory(self):
        cwd = tempfile.mkdtemp(prefix="run-", dir=self.work)
        self.addCleanup(shutil.rmtree, cwd, ignore_errors=True)
        shutil.copyfile(self.export, os.path.join(cwd, "data.txt"))
        return cwd

    def first_run_stopped_mid_work(self, cwd):
        """Starts a run without a terminal and stops it once it has made
        its tables. Its output goes to files outside `cwd`."""
        logs = tempfile.mkdtemp(prefix="logs-", dir=self.work)
        with open(os.path.join(logs, "out"), "wb") as out, \
                open(os.path.join(logs, "err"), "wb") as err:
            first = subprocess.Popen([BIN], cwd=cwd, stdin=subprocess.DEVNULL,
                                     stdout=out, stderr=err)
        self.addCleanup(end, first)
        while not os.path.exists(os.path.join(cwd, "core.dbf")):
            self.assertIsNone(first.poll(), "the first run ended early")
            time.sleep(0.001)
        os.kill(first.pid, signal.SIGSTOP)
        # kill returns before every thread has stopped: a call in flight
        # may still finish. The stop is reported once all have.
        _, status = os.waitpid(first.pid, os.WUNTRACED)
        self.assertTrue(os.WIFSTOPPED(status),
                        "the first run ended before it could be stopped")
        self.assertTrue(lock_held(cwd))
        self.assertTrue(os.path.exists(os.path.join(cwd, "data2.txt")))
        return first

    def finish(self, first, cwd):
        """Lets the stopped first run go on; it ends as a solo run does."""
        os.kill(first.pid, signal.SIGCONT)
        self.assertEqual(first.wait(timeout=600), 0)
        self.assertEqual(outputs(cwd), self.solo)

    def test_second_run_reports_the_directory_in_use_and_changes_nothing(self):
        cwd = self.directory()
        first = self.first_run_stopped_mid_work(cwd)
        before = state(cwd)

        # Without a terminal the end of input answers Quit.
        second = run_plain(cwd, None, timeout=120)
        self.assertEqual(second.returncode, 1)
        self.assertEqual(second.stdout, BOX)
        self.assertEqual(second.stderr, REPORT)

        # In a terminal: the box with Quit and Retry; "q" quits.
        run = pty_run(self, cwd)
        run.wait_text(MESSAGE)
        box = run.text()
        self.assertIn("(DOS Error 32)", box)
        self.assertIn(" Quit    Retry ", box)
        self.assertNotIn("Default", box)
        row = next(r for r in range(25) if MESSAGE in run.row(r))
        cell = run.cell(row, run.row(row).index(MESSAGE))
        self.assertEqual((cell.fg, cell.bg, cell.bold), ("white", "red", True))
        run.send(b"q")
        self.assertEqual(run.wait_exit(), 1)
        self.assertEqual(run.stderr, REPORT)

        self.assertEqual(state(cwd), before)
        self.finish(first, cwd)

    def test_retry_until_the_first_run_has_ended_then_runs(self):
        cwd = self.directory()
        first = self.first_run_stopped_mid_work(cwd)
        second = subprocess.Popen([BIN], cwd=cwd, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
        self.addCleanup(end, second)
        shown = b""

        def next_box_or_run(boxes):
            """Reads the second run's output until it shows box number
            `boxes` + 1, or goes on past the lock, or ends."""
            nonlocal shown
            deadline = time.monotonic() + 600
            while shown.count(BOX) <= boxes and \
                    INTRO not in shown.rpartition(BOX)[2]:
                self.assertLess(time.monotonic(), deadline, shown)
                ready, _, _ = select.select([second.stdout], [], [], 0.1)
                if ready:
                    data = os.read(second.stdout.fileno(), 65536)
                    if not data:
                        break
                    shown += data
            return shown.count(BOX) > boxes

        # Refused while the first run is stopped, and again after a Retry.
        answered = 0
        while answered < 2:
            self.assertTrue(next_box_or_run(answered), shown)
            second.stdin.write(b"r")
            second.stdin.flush()
            answered += 1
        # The first goes on; each box is answered "Retry", at a typist's
        # pace, until the lock is free. The end of input then passes the
        # dialogue.
        os.kill(first.pid, signal.SIGCONT)
        while next_box_or_run(answered):
            time.sleep(0.05)
            second.stdin.write(b"r")
            second.stdin.flush()
            answered += 1
        out, err = second.communicate(timeout=600)
        shown += out
        self.assertEqual(first.wait(timeout=600), 0)
        self.assertEqual(second.returncode, 0, err)
        self.assertEqual(err, b"")
        self.assertIn(INTRO, shown.rpartition(BOX)[2])
        self.assertEqual(outputs(cwd), self.solo)


if __name__ == "__main__":
    unittest.main()
