"""affilnet-report under faults around it: special files in place of
tables, a file-size limit, a full standard output, signals, a report that
was killed outright, two reports into one output directory, and a run
directory that can be searched but not listed. Each ends in a clear
message or in a whole set of outputs, never in a hang, a mixed set or
temporary files left behind."""

import fcntl
import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from report_e2e import (REPORT_BIN, REPORT_OUTPUTS, make_run, need_binaries,
                        read, report, shared_export, success_line)

OUTPUTS = REPORT_OUTPUTS
PERIOD_STEMS = ("institutions", "finstitutions", "pinstitutions", "country",
                "fcountry", "pcountry")
STRACE = shutil.which("strace")
SETPRIV = shutil.which("setpriv")
NOBODY = 65534


def untraced_leak_check():
    """The environment for a sanitizer build under strace: the leak check
    cannot run under ptrace."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [
        env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    return env


def listing(path):
    return sorted(os.listdir(path))


def contents(out):
    return {name: read(os.path.join(out, name)) for name in os.listdir(out)}


class ReportFaultTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-report-faults-")
        os.chmod(cls.scratch, 0o755)  # searchable by the unprivileged user
        cls.good = make_run(os.path.join(cls.scratch, "good"),
                            shared_export("refsplitr_example_cp1252.txt"))
        cls.other = make_run(os.path.join(cls.scratch, "other"),
                             shared_export("wostools_single_article_noheader"
                                           ".txt"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def out_dir(self):
        return tempfile.mkdtemp(dir=self.scratch)

    def fresh(self, name):
        path = os.path.join(self.scratch, name)
        shutil.rmtree(path, ignore_errors=True)
        shutil.copytree(self.good, path)
        return path

    def reference(self, run, *extra):
        """The outputs of a plain report of `run`."""
        out = self.out_dir()
        done = report(["--out", out] + list(extra) + [run])
        self.assertEqual(done.returncode, 0, done.stderr)
        return contents(out)

    # --- Special files in place of tables -------------------------------

    def test_a_fifo_or_device_in_place_of_a_table_is_refused(self):
        for table, make in [("cs.dbf", "fifo"), ("core.dbf", "fifo"),
                            ("af.dbf", "device")]:
            with self.subTest(table=table, make=make):
                run = self.fresh("special")
                path = os.path.join(run, table)
                os.remove(path)
                if make == "fifo":
                    os.mkfifo(path)
                else:
                    os.symlink("/dev/zero", path)
                out = self.out_dir()
                done = report(["--out", out, run], timeout=60)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.decode(),
                                 "affilnet-report: %s: not a regular file\n"
                                 % path)
                self.assertEqual(os.listdir(out), [])
                # The run's lock is let go: a reader of it ends at once.
                fd = os.open(run, os.O_RDONLY)
                try:
                    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                finally:
                    os.close(fd)

    # --- A file-size limit: the set is not half replaced ----------------

    def test_a_file_size_limit_ends_in_cannot_write_and_keeps_the_old_set(self):
        out = self.out_dir()
        before = self.reference(self.other)
        done = report(["--out", out, self.other])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(contents(out), before)
        sizes = {n: len(b) for n, b in self.reference(self.good).items()}
        # Room for every network and variants.txt of the good run, not for
        # its page: the failure comes at report.html, the last one written.
        limit = max(size for name, size in sizes.items()
                    if name != "report.html") + 1
        self.assertLess(limit, sizes["report.html"])

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        done = subprocess.run([REPORT_BIN, "--out", out, self.good],
                              capture_output=True, timeout=300,
                              preexec_fn=limited)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr.decode(),
                         "affilnet-report: %s/report.html: cannot write "
                         "(File too large)\n" % out)
        self.assertEqual(contents(out), before)  # no new network, no temp

    # --- The set as a whole ---------------------------------------------

    def test_outputs_of_an_earlier_report_that_this_one_does_not_write_go(self):
        out = self.out_dir()
        thesaurus = os.path.join(self.scratch, "thesaurus.txt")
        with open(thesaurus, "w") as f:
            f.write("Univ Fed Amapa\tUniv Fed Pernambuco\n")
        done = report(["--out", out, "--thesaurus", thesaurus, "--period",
                       "5", self.good])
        self.assertEqual(done.returncode, 0, done.stderr)
        periods = {name for name in listing(out)
                   if re.fullmatch(r"(%s)-\d{4}-\d{4}\.net"
                                   % "|".join(PERIOD_STEMS), name)}
        self.assertEqual(len(periods) % len(PERIOD_STEMS), 0)
        self.assertTrue(periods)
        whole = OUTPUTS | {"institutions.net", "finstitutions.net"} | periods
        self.assertEqual(set(listing(out)), whole)
        self.assertTrue(done.stderr.endswith(success_line(out, len(whole))),
                        done.stderr)
        # Files of the user's beside them, and names like the temporary
        # files of others, are not the report's.
        for name in ("notes.txt", ".data.txt.Ab12Cd", "report.html.bak"):
            with open(os.path.join(out, name), "w") as f:
                f.write("mine")
        done = report(["--out", out, self.good])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(set(listing(out)), OUTPUTS | {
            "notes.txt", ".data.txt.Ab12Cd", "report.html.bak"})

    def test_temporary_files_of_a_killed_report_go_at_the_next_start(self):
        out = self.out_dir()
        stale = [".report.html.Xy12Za", ".country.net.000000",
                 ".finstitutions.net.aBcDeF"]
        kept = [".report.html.tooLong1", ".elsewhere.txt.Xy12Za"]
        for name in stale + kept:
            with open(os.path.join(out, name), "w") as f:
                f.write("left by a report killed with SIGKILL")
        done = report(["--out", out, self.good])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(set(listing(out)), OUTPUTS | set(kept))

    def test_a_report_waits_for_another_into_the_same_directory(self):
        out = self.out_dir()
        holder = os.open(out, os.O_RDONLY)
        self.addCleanup(os.close, holder)
        fcntl.flock(holder, fcntl.LOCK_EX)
        done = report(["--out", out, self.good])
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode().splitlines(), [
            "affilnet-report: %s: waiting for the report or affilnet run in "
            "this directory to end" % out,
            "affilnet-report: %s: another report or affilnet run is using "
            "this directory (waited 5 s)" % out])
        self.assertEqual(os.listdir(out), [])
        timer = threading.Timer(1.0, fcntl.flock, (holder, fcntl.LOCK_UN))
        timer.start()
        self.addCleanup(timer.cancel)
        done = report(["--out", out, self.good])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(set(listing(out)), OUTPUTS)

    def test_a_report_into_the_run_directory_it_reads(self):
        # Its exclusive lock on the output directory stands for the shared
        # one on the run it reads there (which would wait for it).
        run = self.fresh("in-place")
        tables = set(listing(run))
        done = report(["--out", run, run])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, success_line(run, len(OUTPUTS)))
        self.assertEqual(set(listing(run)), tables | OUTPUTS)
        done = report([], cwd=run)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(set(listing(run)), tables | OUTPUTS)

    def slow_report(self, out, run, delay_us):
        """affilnet-report under strace, each flush to the disk taking
        `delay_us`; returns the strace process once the report writes its
        first output under its temporary name."""
        traced = subprocess.Popen(
            [STRACE, "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync",
             "-e", "inject=fsync:delay_exit=%d" % delay_us,
             REPORT_BIN, "--out", out, run],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=untraced_leak_check())
        self.addCleanup(traced.kill)
        deadline = time.monotonic() + 60
        while True:
            temps = [n for n in os.listdir(out)
                     if re.fullmatch(r"\..*\.[A-Za-z0-9]{6}", n)]
            if temps:
                return traced
            self.assertLess(time.monotonic(), deadline)
            self.assertIsNone(traced.poll())
            time.sleep(0.01)

    def test_two_reports_into_one_directory_leave_one_whole_set(self):
        if STRACE is None:
            self.skipTest("strace is not installed")
        sets = [self.reference(self.good), self.reference(self.other)]
        out = self.out_dir()
        # The first is slow to write (a tenth of a second a flush, for the
        # twenty-odd outputs well inside the second's 5 s wait); the second
        # starts in the middle.
        first = self.slow_report(out, self.good, 100000)
        second = report(["--out", out, self.other])
        self.assertEqual(second.returncode, 0, second.stderr)
        _, err = first.communicate(timeout=300)
        self.assertEqual(first.returncode, 0, err)
        self.assertEqual(contents(out), sets[1])
        self.assertIn(b"waiting for the report or affilnet run",
                      second.stderr)

    # --- A run directory readable by name only (mode 711) ---------------

    def unprivileged(self):
        """The prefix that runs a command as a user without root's right to
        list any directory, or None."""
        if os.geteuid() != 0:
            return []
        if SETPRIV is None:
            return None
        return [SETPRIV, "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                "--clear-groups", "--"]

    def test_a_run_directory_that_cannot_be_listed_is_read_unlocked(self):
        prefix = self.unprivileged()
        if prefix is None:
            self.skipTest("running as root without setpriv: root lists any "
                          "directory")
        run = self.fresh("searchable-only")
        for name in os.listdir(run):
            os.chmod(os.path.join(run, name), 0o644)
        os.chmod(run, 0o711)
        out = self.out_dir()
        if os.geteuid() == 0:
            os.chown(out, NOBODY, NOBODY)
        done = subprocess.run(prefix + [REPORT_BIN, "--out", out, run],
                              capture_output=True, timeout=300)
        self.assertEqual(done.stderr.decode(),
                         "affilnet-report: %s: cannot lock the directory "
                         "(Permission denied); reading it without the lock\n"
                         % run + success_line(out, len(OUTPUTS)).decode())
        self.assertEqual(done.returncode, 0)
        self.assertEqual(contents(out), self.reference(self.good))

    # --- Standard output that cannot be written -------------------------

    def test_help_and_version_into_a_full_device_fail(self):
        for option in ("--help", "--version"):
            with self.subTest(option=option), open("/dev/full", "wb") as full:
                done = subprocess.run([REPORT_BIN, option], stdout=full,
                                      stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(done.stderr.decode(),
                                 "affilnet-report: cannot write to standard "
                                 "output (No space left on device)\n")

    # --- Signals --------------------------------------------------------

    def test_a_signal_while_the_outputs_are_written_leaves_no_temporary(self):
        if STRACE is None:
            self.skipTest("strace is not installed")
        before = self.reference(self.other)
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP,
                    signal.SIGKILL):
            with self.subTest(signal=sig.name):
                out = self.out_dir()
                done = report(["--out", out, self.other])
                self.assertEqual(done.returncode, 0, done.stderr)
                # Every flush to the disk takes a second: the signal comes
                # while an output is written under its temporary name.
                traced = self.slow_report(out, self.good, 1000000)
                time.sleep(0.3)
                child = int(subprocess.run(
                    ["pgrep", "-P", str(traced.pid)], capture_output=True,
                    text=True).stdout.split()[0])
                os.kill(child, sig)
                traced.communicate(timeout=60)
                if sig == signal.SIGKILL:
                    self.assertGreater(set(listing(out)), OUTPUTS)
                    done = report(["--out", out, self.other])
                    self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(contents(out), before)


if __name__ == "__main__":
    unittest.main()
