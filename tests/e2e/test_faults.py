"""Whole runs of affilnet when the file system fails it: a disk that fills
up (a file-size limit, so that the write fails with EFBIG), a directory
standing where an output file goes, and data.txt taken away while the
import waits for a key."""
import os
import resource
import shutil
import signal
import subprocess
import unittest

from affilnet_e2e import (BIN, SAMPLE, assert_tables_sound, pty_run, read,
                          run_plain, scratch_dir)

EFBIG = 27
EISDIR = 21


def write(cwd, name, data):
    with open(os.path.join(cwd, name), "wb") as f:
        f.write(data)


def run_limited(cwd, limit, keys=b""):
    """Runs affilnet without a terminal with no file allowed to grow past
    `limit` bytes (ulimit -f). The signals are as a shell leaves them
    (subprocess restores SIGXFSZ, which Python ignores, to its default), so
    the limit would kill a run that did not ignore SIGXFSZ itself."""
    def limit_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run([BIN], cwd=cwd, input=keys, capture_output=True,
                          preexec_fn=limit_files, restore_signals=True,
                          timeout=300)


def long_abstract_export():
    """One record whose abstract runs over 200 continuation lines: the memo
    file receives each joined value anew and outgrows every other file."""
    lines = ["FN Clarivate Analytics Web of Science", "VR 1.0", "PT J",
             "AU Smith, J", "TI A title",
             "C1 [Smith, J] Univ A, Dept X, City, Country.",
             "AB " + "word " * 15]
    lines += ["   " + "abstract words continue here " * 2] * 200
    lines += ["ER", "EF"]
    return ("\n".join(lines) + "\n").encode()


class DiskFullTest(unittest.TestCase):
    """A write that does not fit (a file-size limit: the run ignores SIGXFSZ
    and the write fails with EFBIG, as on a full disk): the report names the
    file and the OS code, offers only Quit, the run ends with status 1 and
    the tables left behind are whole."""

    def check_write_error(self, cwd, done, subsystem, name, routines):
        message = "Error %s/1011  Write error: %s" % (subsystem, name)
        self.assertNotEqual(done.returncode, -signal.SIGXFSZ,
                            "killed by the file-size limit")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(
            done.stderr.decode(),
            "\n%s (DOS Error %d)" % (message, EFBIG) +
            "".join("\nCalled from %s  " % r for r in routines))
        # The report as shown: its two lines and Quit as the only button.
        self.assertIn("%s\n(DOS Error %d)\n[Quit]\n" % (message, EFBIG),
                      done.stdout.decode("latin-1"))
        assert_tables_sound(self, cwd)

    def test_text_table_and_memo_writes(self):
        sample = read(os.path.dirname(SAMPLE), os.path.basename(SAMPLE))
        cases = (
            # input, limit, the file that does not fit, its subsystem, routines
            (sample, 20000, "data2.txt", "BASE", ("ISI(5)", "MAIN(6)")),
            (sample, 100000, "data.dbf", "DBFNTX", ("ISI(8)", "MAIN(6)")),
            (long_abstract_export(), 120000, "core.dbt", "DBFNTX",
             ("ISI(10)", "MAIN(6)")),
        )
        for data, limit, name, subsystem, routines in cases:
            with self.subTest(file=name):
                cwd = scratch_dir(self)
                write(cwd, "data.txt", data)
                done = run_limited(cwd, limit)
                self.check_write_error(cwd, done, subsystem, name, routines)
                self.assertFalse(os.path.exists(os.path.join(cwd, "mtrx.net")))
                self.assertLessEqual(os.path.getsize(os.path.join(cwd, name)),
                                     limit)
                self.assertEqual(read(cwd, "data.txt"), data)

    def test_index_write_in_the_network_stage(self):
        # A full run leaves three one-address tables; the network stage run
        # alone then meets the limit at its first index, which needs two
        # pages where cs1.dbf needs fewer bytes.
        cwd = scratch_dir(self)
        write(cwd, "data.txt", b"PT J\nAU A, B\nC1 Univ A, X, Y.\n"
              b"   Univ B, X, Y.\n   Univ C, X, Y.\nER\nEF\n")
        self.assertEqual(run_plain(cwd, None).returncode, 0)
        self.assertLess(os.path.getsize(os.path.join(cwd, "cs1.dbf")), 1500)
        done = run_limited(cwd, 1500, b"y")
        self.check_write_error(cwd, done, "DBFNTX", "country.ntx",
                               ("MAIN(8)",))


class CreateErrorTest(unittest.TestCase):
    """A directory where an output file goes: the create report, Retry once
    the directory is gone, Default as each channel defines it."""

    @classmethod
    def setUpClass(cls):
        cls.reference = {}
        work = os.path.join(os.environ.get("TMPDIR", "/tmp"),
                            "affilnet-e2e-faults-ref-%d" % os.getpid())
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        try:
            shutil.copyfile(SAMPLE, os.path.join(work, "data.txt"))
            done = run_plain(work, None)
            assert done.returncode == 0, done.stderr
            for name in ("mtrx.net", "fmtrx.net", "abstract.txt"):
                cls.reference[name] = read(work, name)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def blocked(self, name):
        cwd = scratch_dir(self, SAMPLE)
        os.mkdir(os.path.join(cwd, name))
        return cwd

    def test_retry_after_the_directory_is_gone(self):
        cases = (("cs1.dbf", "DBFNTX/1004"), ("mtrx.net", "TERM/2013"),
                 ("temp.txt", "TERM/2014"))
        for name, code in cases:
            with self.subTest(file=name):
                cwd = self.blocked(name)
                run = pty_run(self, cwd)
                run.wait_text("Do you wish to skip the database management?")
                run.send(b"\r")
                run.wait_text("Any key >")
                run.send(b" ")
                run.wait_text("Error %s  Create error: %s" % (code, name),
                              timeout=120)
                self.assertIn("(DOS Error %d)" % EISDIR, run.text())
                for button in ("Quit", "Retry", "Default"):
                    self.assertIn(button, run.text())
                os.rmdir(os.path.join(cwd, name))
                run.send(b"r")
                self.assertEqual(run.wait_exit(), 0, run.stderr)
                self.assertEqual(run.stderr, b"")
                for out in ("mtrx.net", "fmtrx.net", "abstract.txt"):
                    self.assertEqual(read(cwd, out), self.reference[out], out)
                self.assertFalse(os.path.exists(os.path.join(cwd, "temp.txt")))

    def test_default_goes_on_without_the_file(self):
        # Enter runs the import, a blank passes its wait, "d" answers the box.
        keys = b"\n dd"
        # mtrx.net: its lines reach only the screen; fmtrx.net is written.
        cwd = self.blocked("mtrx.net")
        done = run_plain(cwd, keys)
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout.decode("latin-1")
        self.assertIn("Error TERM/2013  Create error: mtrx.net\n"
                      "(DOS Error %d)\n[Quit]  Retry  Default\n" % EISDIR, out)
        self.assertTrue(os.path.isdir(os.path.join(cwd, "mtrx.net")))
        self.assertEqual(read(cwd, "fmtrx.net"), self.reference["fmtrx.net"])
        vertices = self.reference["mtrx.net"].split(b"\r\n")[0].decode()
        self.assertEqual(out.count(vertices), 2)  # both files on the screen

        # temp.txt: the abstract lines are dropped, abstract.txt stays empty
        # and the network is built as ever.
        cwd = self.blocked("temp.txt")
        done = run_plain(cwd, keys)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("Error TERM/2014  Create error: temp.txt",
                      done.stdout.decode("latin-1"))
        self.assertEqual(read(cwd, "abstract.txt"), b"")
        self.assertTrue(os.path.isdir(os.path.join(cwd, "temp.txt")))
        for name in ("mtrx.net", "fmtrx.net"):
            self.assertEqual(read(cwd, name), self.reference[name], name)

        # cs1.dbf: the copy gives up, its open fails the same way, and the
        # first use of the empty work area ends the run.
        cwd = self.blocked("cs1.dbf")
        done = run_plain(cwd, keys)
        self.assertEqual(done.returncode, 1)
        out = done.stdout.decode("latin-1")
        self.assertIn("Error DBFNTX/1004  Create error: cs1.dbf\n"
                      "(DOS Error %d)\n[Quit]  Retry  Default\n" % EISDIR, out)
        self.assertIn("Error DBFNTX/1001  Open error: cs1.dbf\n"
                      "(DOS Error %d)\n[Quit]  Retry  Default\n" % EISDIR, out)
        self.assertEqual(done.stderr,
                         b"\nError BASE/1003  Variable does not exist: CSNR"
                         b"\nCalled from MAIN(8)  ")
        self.assertFalse(os.path.exists(os.path.join(cwd, "mtrx.net")))
        assert_tables_sound(self, cwd)


class InputFaultTest(unittest.TestCase):
    """data.txt gone at the wait: the retry prompt, and once the file is
    back the import runs as ever. (The network stage without earlier
    tables is in test_network.py.)"""

    def test_input_taken_away_at_the_wait_then_put_back(self):
        cwd = scratch_dir(self, SAMPLE)
        data = os.path.join(cwd, "data.txt")
        run = pty_run(self, cwd)
        run.wait_text("Do you wish to skip the database management?")
        run.send(b"\r")
        run.wait_text("Any key >")
        os.remove(data)
        run.send(b"x")
        run.wait_for(lambda r: r.row(11)[10:24] == " Retry? (Y/N) ")
        self.assertEqual(run.row(10)[10:36], " There is no file data.txt")
        run.send(b"y")  # still missing: asked again
        run.wait_for(lambda r: r.cell(11, 25).data == "y")
        shutil.copyfile(SAMPLE, data)
        run.send(b"y")
        self.assertEqual(run.wait_exit(), 0, run.stderr)
        assert_tables_sound(self, cwd)
        self.assertTrue(read(cwd, "mtrx.net").startswith(b"*Vertices   "))
        self.assertEqual(read(cwd, "data.txt"),
                         read(os.path.dirname(SAMPLE), os.path.basename(SAMPLE)))


if __name__ == "__main__":
    unittest.main()
