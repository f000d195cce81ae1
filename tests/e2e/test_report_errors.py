"""affilnet-report on bad usage, bad run directories and bad output places:
status 2 for usage, status 1 with the directory, file and problem named,
never a partial file under a final name; and the shared lock it takes on a
run directory while it reads."""

import fcntl
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import unittest

from affilnet_e2e import BIN
from report_e2e import (REPORT_BIN, REPORT_OUTPUTS, make_run, need_binaries,
                        read, report, report_data, shared_export,
                        success_line)

OUTPUTS = REPORT_OUTPUTS


def damage(path, how):
    data = bytearray(read(path))
    if how == "cut in a record":
        data = data[:len(data) - 40]
    elif how == "cut in the header":
        data = data[:10]
    elif how == "empty":
        data = b""
    elif how == "version byte":
        data[0] = 0x42
    elif how == "deletion flag":
        header_length = struct.unpack("<H", data[8:10])[0]
        data[header_length] = ord("#")
    elif how == "key changed":
        header_length, record_length = struct.unpack("<HH", data[8:12])
        at = header_length + 2 * record_length + 1  # nr of row 3
        data[at:at + 8] = b"n999999 "
    with open(path, "wb") as f:
        f.write(data)


class BadInputTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-report-bad-")
        cls.good = make_run(os.path.join(cls.scratch, "good"),
                            shared_export("refsplitr_example_cp1252.txt"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def fresh(self, name):
        """A copy of the good run."""
        path = os.path.join(self.scratch, name)
        shutil.rmtree(path, ignore_errors=True)
        shutil.copytree(self.good, path)
        return path

    def out_dir(self):
        path = tempfile.mkdtemp(dir=self.scratch)
        return path

    def assertFailsWith(self, args, status, message, out):
        done = report(args)
        self.assertEqual(done.returncode, status, done.stderr)
        lines = done.stderr.decode().splitlines()
        self.assertEqual(lines[0], "affilnet-report: " + message)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(os.listdir(out), [])  # nothing, not even a temp
        return lines

    def test_bad_usage_ends_with_status_2(self):
        out = self.out_dir()
        cases = [
            (["--bogus"], "unknown option '--bogus'"),
            (["-x"], "unknown option '-x'"),
            (["--top", "0"],
             "option '--top' needs a whole number from 1 to 10000, not '0'"),
            (["--top=many"], "option '--top' needs a whole number from 1 to "
                             "10000, not 'many'"),
            (["--top"], "option '--top' needs a number"),
            (["--out"], "option '--out' needs a directory"),
            (["--help=yes"], "option '--help' takes no value"),
            ([self.good, self.good + "/."],
             "run directory '%s/.' is the same as '%s'" % (self.good,
                                                          self.good)),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                lines = self.assertFailsWith(["--out", out] + args, 2,
                                             message, out)
                self.assertEqual(lines[1:], [
                    "Try 'affilnet-report --help' for more information."])

    def test_help_and_version(self):
        done = report(["--help"])
        self.assertEqual(done.returncode, 0)
        self.assertTrue(done.stdout.startswith(b"Usage: affilnet-report "))
        self.assertEqual(done.stderr, b"")
        done = report(["--version"])
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout.decode(),
                         r"^affilnet-report \d+\.\d+\.\d+\n$")

    def test_bad_run_directories_end_with_status_1_naming_what_is_wrong(self):
        cases = [
            ("cs1.dbf", "missing", None, "missing"),
            ("core.dbf", "missing", None, "missing"),
            ("cs.dbf", "directory", None,
             "cannot open (Is a directory)"),
            ("cs1.dbf", "damage", "cut in a record",
             "damaged: the header counts 236 records, the file holds 235"),
            ("cs.dbf", "damage", "cut in the header",
             "damaged: cut short inside its header"),
            ("cs.dbf", "damage", "empty",
             "damaged: cut short inside its header"),
            ("core.dbf", "damage", "version byte",
             "damaged: not a table (bad header or field list)"),
            ("cs.dbf", "damage", "deletion flag",
             "damaged: record 1 has no deletion flag"),
            ("cs1.dbf", "damage", "key changed",
             "does not match cs.dbf: its row 3 is not a copy of row 3 of "
             "cs.dbf (the network stage did not finish on these tables)"),
            ("cs1.dbf", "words", None, "damaged: it has no field nr"),
            ("csau.dbf", "missing", None, "missing"),
            ("af.dbf", "damage", "deletion flag",
             "damaged: record 1 has no deletion flag"),
            ("af.dbf", "words", None, "damaged: it has no field nr"),
        ]
        for file, action, how, problem in cases:
            with self.subTest(file=file, action=action, how=how):
                run = self.fresh("bad")
                path = os.path.join(run, file)
                if action == "missing":
                    os.remove(path)
                elif action == "directory":
                    os.remove(path)
                    os.mkdir(path)
                elif action == "damage":
                    damage(path, how)
                elif action == "words":
                    shutil.copyfile(os.path.join(run, "words.dbf"), path)
                out = self.out_dir()
                self.assertFailsWith(["--out", out, run], 1,
                                     "%s: %s" % (path, problem), out)

    def test_missing_run_directory(self):
        out = self.out_dir()
        missing = os.path.join(self.scratch, "nowhere")
        self.assertFailsWith(["--out", out, missing], 1,
                             missing + ": no such directory", out)
        a_file = os.path.join(self.good, "data.txt")
        self.assertFailsWith(["--out", out, a_file], 1,
                             a_file + ": not a directory", out)

    def test_a_failed_report_keeps_the_last_good_one(self):
        out = self.out_dir()
        done = report(["--out", out, self.good])
        self.assertEqual(done.returncode, 0, done.stderr)
        before = {f: read(os.path.join(out, f)) for f in OUTPUTS}
        run = self.fresh("bad-later")
        damage(os.path.join(run, "cs1.dbf"), "cut in a record")
        done = report(["--out", out, run])
        self.assertEqual(done.returncode, 1)
        self.assertEqual({f: read(os.path.join(out, f)) for f in OUTPUTS},
                         before)

    def test_outputs_that_cannot_be_written(self):
        a_file = os.path.join(self.good, "data.txt")
        done = report(["--out", a_file, self.good])
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(), "affilnet-report: %s: is not "
                         "a directory\n" % a_file)
        out = self.out_dir()
        os.mkdir(os.path.join(out, "report.html"))
        done = report(["--out", out, self.good])
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode(),
                         "affilnet-report: %s/report.html: cannot replace "
                         "(Is a directory)\n" % out)
        # The networks written before stay whole; no temporary file stays.
        self.assertEqual(set(os.listdir(out)), OUTPUTS)

    def test_a_run_without_addresses_still_renders(self):
        empty = make_run(os.path.join(self.scratch, "empty"), b"")
        out = self.out_dir()
        done = report(["--out", out, empty])
        self.assertEqual(done.returncode, 0, done.stderr)
        page = read(os.path.join(out, "report.html")).decode()
        self.assertIn('id="input-notice"', page)
        self.assertIn("tab-delimited", page)
        self.assertIn("affilnet-report: notice: the runs hold 0 records and "
                      "no addresses", done.stderr.decode())
        self.assertIn("No institutions: there is no network to draw.", page)
        self.assertEqual(report_data(out)["summary"]["addresses"], 0)
        for file in ("country.net", "fcountry.net"):
            self.assertEqual(read(os.path.join(out, file)),
                             b"*Vertices   0\r\n*Edges\r\n")

    def test_exports_in_the_wrong_format_give_a_notice(self):
        shared = os.environ.get("AFFILNET_SHARED_DATA", "")
        tab = os.path.join(shared, "wos-tab", "wosfile_utf16le_crlf.txt")
        if not os.path.exists(tab):
            self.skipTest("no shared data")
        plain = shared_export("tethne_altman_yale_crlf_bom.txt")
        for name, export in (
                ("tab-delimited UTF-16", read(tab)),
                ("UTF-16", plain.decode("utf-8-sig").encode("utf-16")),
                ("CSV", b"Authors,Title,Year\nDoe J,A title,2020\n")):
            with self.subTest(input=name):
                work = make_run(os.path.join(self.scratch, name), export)
                out = self.out_dir()
                done = report(["--out", out, work])
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 2, lines)
                self.assertRegex(lines[0], r"^affilnet-report: notice: the "
                                 r"runs hold [01] records? and no addresses: "
                                 r".*tab-delimited.*UTF-16")
                self.assertEqual(lines[1] + "\n",
                                 success_line(out, len(OUTPUTS)).decode())
                self.assertTrue(report_data(out)["summary"]
                                ["input_looks_wrong"])
        # A sound export gives no notice.
        done = report(["--out", self.out_dir(), self.good])
        self.assertNotIn(b"notice", done.stderr)

    def test_the_out_directory_is_made(self):
        out = os.path.join(self.out_dir(), "new")
        done = report(["--out", out, self.good])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(set(os.listdir(out)), OUTPUTS)


class HeldLock:
    """A lock on a directory as another program holds it (an affilnet run
    holds LOCK_EX on its directory while it works)."""

    def __init__(self, path, kind):
        self.fd = os.open(path, os.O_RDONLY)
        fcntl.flock(self.fd, kind)

    def release(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


class RunLockTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-report-lock-")
        cls.work = make_run(os.path.join(cls.scratch, "run"),
                           shared_export("wostools_single_article_noheader"
                                         ".txt"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def hold(self, kind):
        lock = HeldLock(self.work, kind)
        self.addCleanup(lock.release)
        return lock

    def test_a_run_at_work_makes_the_report_wait_then_give_up(self):
        self.hold(fcntl.LOCK_EX)
        out = tempfile.mkdtemp(dir=self.scratch)
        done = report(["--out", out, self.work])
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr.decode().splitlines(), [
            "affilnet-report: %s: waiting for the affilnet run in this "
            "directory to end" % self.work,
            "affilnet-report: %s: another affilnet run is using this "
            "directory (waited 5 s)" % self.work])
        self.assertEqual(os.listdir(out), [])

    def test_the_report_goes_on_when_the_run_ends_in_time(self):
        lock = self.hold(fcntl.LOCK_EX)
        timer = threading.Timer(1.0, lock.release)
        timer.start()
        self.addCleanup(timer.cancel)
        out = tempfile.mkdtemp(dir=self.scratch)
        done = report(["--out", out, self.work])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(b"waiting for the affilnet run", done.stderr)
        self.assertIn("report.html", os.listdir(out))

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.kill()
        process.wait()
        for stream in (process.stdin, process.stdout, process.stderr):
            if stream is not None:
                stream.close()

    def start_waiting_run(self):
        """A real affilnet run in the run directory, stopped at its first
        question (its standard input left open): it holds the directory's
        lock until it is let go."""
        run = subprocess.Popen([BIN], cwd=self.work, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
        self.addCleanup(self.stop, run)
        probe = os.open(self.work, os.O_RDONLY)
        try:
            for _ in range(1000):
                try:
                    fcntl.flock(probe, fcntl.LOCK_SH | fcntl.LOCK_NB)
                    fcntl.flock(probe, fcntl.LOCK_UN)
                except BlockingIOError:
                    return run
                if run.poll() is not None:
                    break
                threading.Event().wait(0.01)
        finally:
            os.close(probe)
        raise AssertionError("the run never took its lock")

    def test_a_real_run_at_its_question_makes_the_report_give_up(self):
        run = self.start_waiting_run()
        out = tempfile.mkdtemp(dir=self.scratch)
        done = report(["--out", out, self.work])
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"another affilnet run is using this directory",
                      done.stderr)
        run.stdin.close()  # end of input: the run goes on with the import
        self.assertEqual(run.wait(timeout=120), 0, run.stderr.read())
        self.assertEqual(os.listdir(out), [])

    def test_a_report_waits_for_a_real_run_and_reads_what_it_wrote(self):
        run = self.start_waiting_run()
        out = tempfile.mkdtemp(dir=self.scratch)
        waiting = subprocess.Popen([REPORT_BIN, "--out", out, self.work],
                                   stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(self.stop, waiting)
        self.assertIn(b"waiting for the affilnet run",
                      waiting.stderr.readline())
        run.stdin.close()
        self.assertEqual(run.wait(timeout=120), 0, run.stderr.read())
        self.assertEqual(waiting.wait(timeout=120), 0)
        later = tempfile.mkdtemp(dir=self.scratch)
        done = report(["--out", later, self.work])
        self.assertEqual(done.returncode, 0, done.stderr)
        for file in OUTPUTS:
            self.assertEqual(read(os.path.join(out, file)),
                             read(os.path.join(later, file)), file)

    def test_readers_share_the_directory(self):
        self.hold(fcntl.LOCK_SH)
        out = tempfile.mkdtemp(dir=self.scratch)
        done = report(["--out", out, self.work])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(done.stderr.endswith(success_line(out, len(OUTPUTS))),
                        done.stderr)


if __name__ == "__main__":
    unittest.main()
