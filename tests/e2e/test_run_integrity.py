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


def killed_run(cwd, file, nth):
    """Runs affilnet in `cwd` under strace, which sends it SIGKILL as it
    starts its `nth` write to `file`, a real kill at a chosen point."""
    return subprocess.run(
        [STRACE, "-f", "-qq", "-o", "/dev/null", "-P",
         os.path.join(os.path.realpath(cwd), file), "-e", "trace=pwrite64",
         "-e", "inject=pwrite64:signal=SIGKILL:when=%d" % nth, BIN],
        cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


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

    def check_read_error(self, cwd, process, os_text,
                         absent=("mtrx.net", "fmtrx.net", "core.dbf",
                                 "cs1.dbf")):
        out, err = process.communicate(timeout=300)
        self.assertEqual(process.returncode, 1, err)
        self.assertIn(b"Error BASE/1010  Read error: data.txt" + os_text +
                      b"\nCalled from ISI(", err)
        for name in absent:
            self.assertFalse(os.path.exists(os.path.join(cwd, name)), name)

    def test_injected_read_error(self):
        export = generated_export(self, "2M")
        for when in ("1", "10", "18"):
            with self.subTest(read=when):
                cwd = scratch_dir(self, export)
                self.check_read_error(
                    cwd, strace_run(cwd, "error=EIO:when=" + when),
                    b" (DOS Error 5)")
        # Where an earlier run finished, its network files go as well: none
        # stands beside the tables of the failed run.
        cwd = scratch_dir(self, SAMPLE)
        self.assertEqual(run_plain(cwd, None).returncode, 0)
        shutil.copyfile(export, os.path.join(cwd, "data.txt"))
        self.check_read_error(cwd, strace_run(cwd, "error=EIO:when=10"),
                              b" (DOS Error 5)", ("mtrx.net", "fmtrx.net"))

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


@unittest.skipUnless(STRACE, "strace is not installed")
class KilledRunTest(unittest.TestCase):
    """SIGKILL at points of the network stage (while cs1 is copied and
    rewritten, at words, edgelist, both.ntx, mtrx.net and fmtrx.net), in a
    fresh directory and in one where an earlier run finished: the report
    refuses every such run, naming the network stage that did not finish,
    where it used to count half-rewritten rows; a run that finished is
    read."""

    GENERATED_POINTS = (("cs1.dbf", 2), ("cs1.dbf", 20), ("words.dbf", 1),
                        ("edgelist.dbf", 1), ("both.ntx", 3),
                        ("mtrx.net", 1), ("fmtrx.net", 1))
    # A real export whose network files take several writes each.
    SHARED = "decolonizing_citing_eu_01.txt"
    SHARED_POINTS = (("mtrx.net", 2), ("fmtrx.net", 2), ("fmtrx.net", 3))

    def check_refused(self, cwd):
        from report_e2e import REPORT_BIN
        done = subprocess.run([REPORT_BIN, "--out",
                               os.path.join(scratch_dir(self), "out"), cwd],
                              capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn(b"the network stage", done.stderr)
        self.assertIn(b"run affilnet here again", done.stderr)

    def kill_at(self, export, points, earlier):
        for file, nth in points:
            for first in (None, earlier):
                with self.subTest(file=file, write=nth,
                                  earlier_run=first is not None):
                    cwd = scratch_dir(self, first or export)
                    if first is not None:
                        self.assertEqual(run_plain(cwd, None).returncode, 0)
                        shutil.copyfile(export, os.path.join(cwd, "data.txt"))
                    done = killed_run(cwd, file, nth)
                    self.assertEqual(done.returncode, -9,
                                     "not killed: " + repr(done.stderr))
                    self.check_refused(cwd)
                    # Run again to its end, the same directory is read.
                    self.assertEqual(run_plain(cwd, None).returncode, 0)
                    from report_e2e import REPORT_BIN
                    self.assertEqual(subprocess.run(
                        [REPORT_BIN, "--out", os.path.join(cwd, "out"), cwd],
                        capture_output=True).returncode, 0)

    def test_kill_in_the_network_stage_of_a_generated_export(self):
        from report_e2e import need_binaries
        need_binaries()
        self.kill_at(generated_export(self, "4M"), self.GENERATED_POINTS,
                     generated_export(self, "3M", seed=2))

    def test_kill_while_the_network_files_are_written(self):
        from report_e2e import SHARED_WOS, need_binaries
        need_binaries()
        self.kill_at(os.path.join(SHARED_WOS, self.SHARED),
                     self.SHARED_POINTS, SAMPLE)


class NetworkStageFailedTest(unittest.TestCase):
    """A run whose network stage stops in an error, in a directory where an
    earlier run finished: a full disk at an index of the stage, and more
    institutions than a vertex label numbers. Its network files used to
    stay from the earlier run and the report took the run for a whole one;
    now it refuses it, naming the network stage."""

    def refused(self, cwd):
        from report_e2e import REPORT_BIN
        done = subprocess.run([REPORT_BIN, "--out",
                               os.path.join(scratch_dir(self), "out"), cwd],
                              capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn(b"fmtrx.net: missing: the network stage of this run "
                      b"did not finish", done.stderr)

    @unittest.skipUnless(STRACE, "strace is not installed")
    def test_full_disk_in_the_network_stage(self):
        from report_e2e import need_binaries
        need_binaries()
        cwd = scratch_dir(self, SAMPLE)
        self.assertEqual(run_plain(cwd, None).returncode, 0)
        # Every write to both.ntx finds the disk full: cs1 and words
        # are whole by then.
        done = subprocess.run(
            [STRACE, "-f", "-qq", "-o", "/dev/null", "-P",
             os.path.join(os.path.realpath(cwd), "both.ntx"),
             "-e", "trace=pwrite64",
             "-e", "inject=pwrite64:error=ENOSPC:when=1+", BIN],
            cwd=cwd, input=b"y", capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn(b"Write error: both.ntx", done.stderr)
        self.refused(cwd)

    def test_too_many_institutions(self):
        from report_e2e import need_binaries
        from test_hostile import write_address_table
        need_binaries()
        cwd = scratch_dir(self, SAMPLE)
        self.assertEqual(run_plain(cwd, None).returncode, 0)
        # One record at the end pairs vertex 1 with vertex 100,001.
        addresses = [(b"n%d" % (i + 1), 1, b"Inst%06d, X, Y." % i)
                     for i in range(1, 100001)]
        addresses += [(b"n0", 1, b"Inst000000, X, Y."),
                      (b"n0", 2, b"Inst100000, X, Y.")]
        write_address_table(os.path.join(cwd, "cs.dbf"), addresses)
        done = run_plain(cwd, b"y")
        self.assertEqual(done.returncode, 1)
        self.assertIn(b"Data width error", done.stderr)
        self.refused(cwd)


class TablesOfAnotherRunTest(unittest.TestCase):
    """Two finished runs of real exports; one table of the one copied into
    the other: csau, af, and a core with fewer records than the other
    tables name. The report refuses each, naming the table and that the
    tables come from different runs."""

    def test_a_table_of_another_run(self):
        from report_e2e import (REPORT_BIN, make_run, need_binaries,
                                shared_export)
        need_binaries()
        scratch = scratch_dir(self)
        small = make_run(os.path.join(scratch, "small"),
                         shared_export("bibliometrix_fixture_newformat.txt"))
        big = make_run(os.path.join(scratch, "big"),
                       shared_export("refsplitr_example_cp1252.txt"))
        for table, source, target in (("csau.dbf", big, small),
                                      ("af.dbf", big, small),
                                      ("csau.dbf", small, big),
                                      ("core.dbf", small, big)):
            with self.subTest(table=table, into=os.path.basename(target)):
                mixed = os.path.join(scratch, "mixed")
                shutil.rmtree(mixed, ignore_errors=True)
                shutil.copytree(target, mixed)
                shutil.copyfile(os.path.join(source, table),
                                os.path.join(mixed, table))
                done = subprocess.run(
                    [REPORT_BIN, "--out", os.path.join(scratch, "out"),
                     mixed], capture_output=True, timeout=300)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(b"(the tables come from different runs)",
                              done.stderr)


class EscapesOnATerminalTest(unittest.TestCase):
    """An address holding an escape sequence (ESC ] 0 ; ... BEL sets a
    terminal's window title): run with standard output on a terminal and
    standard input not (`affilnet </dev/null` at a shell), the network echo
    reaches the terminal with its control bytes as blanks, so that nothing
    of the data acts on it; to a pipe the bytes go as they are."""

    ADDRESS = (b"C1 [Smith, J] Univ \x1b]0;PWNED\x07 Evil\x1b[2J, Dept, City, "
               b"Peru.")

    def export(self):
        return (b"FN Clarivate Analytics Web of Science\nVR 1.0\nPT J\n"
                b"AU Smith, J\n" + self.ADDRESS + b"\n"
                b"   Univ B, Dept, City, Peru.\nER\nEF\n")

    def test_escape_sequences_in_the_data(self):
        import fcntl
        import struct
        import termios

        import pyte
        cwd = scratch_dir(self)
        with open(os.path.join(cwd, "data.txt"), "wb") as f:
            f.write(self.export())
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", 25, 80, 0, 0))
        process = subprocess.Popen([BIN], cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=slave, stderr=subprocess.PIPE)
        os.close(slave)
        raw = b""
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            raw += data
        os.close(master)
        self.assertEqual(process.wait(timeout=300), 0)
        process.stderr.close()
        screen = pyte.Screen(80, 25)
        pyte.ByteStream(screen).feed(raw)
        self.assertEqual(screen.title, "")
        self.assertNotIn(b"\x1b", raw)
        self.assertNotIn(b"\x07", raw)
        self.assertIn(b'"Univ ]0;pwned Evil [2j"', raw)

        # To a pipe: the bytes as the files hold them.
        again = scratch_dir(self)
        with open(os.path.join(again, "data.txt"), "wb") as f:
            f.write(self.export())
        done = run_plain(again, None)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"Univ\x1b]0;pwned\x07Evil\x1b[2j", done.stdout)
        self.assertIn(b"Univ\x1b]0;pwned\x07Evil\x1b[2j",
                      read(again, "mtrx.net"))


def labels_of(path):
    """The vertex labels of a Pajek file as networkx and as igraph read
    them, by vertex number."""
    import igraph
    import networkx
    graph = networkx.read_pajek(path, encoding="latin-1")
    by_number = {int(graph.nodes[v]["id"]): v for v in graph.nodes}
    nx_labels = [by_number[k] for k in sorted(by_number)]
    ig = igraph.Graph.Read_Pajek(path)
    ig_labels = [v.encode("latin-1", "surrogateescape").decode("latin-1")
                 if isinstance(v, str) else v for v in ig.vs["id"]]
    return nx_labels, ig_labels


class PajekLabelTest(unittest.TestCase):
    """A real export with an institution named with double quotes (a
    hospital written with its name in quotes) and two with backslashes, one
    at the end of the name: networkx and igraph read every network file of
    the run and of the report back with one label per vertex, the double
    quote as a single quote and the backslash as a slash; the tables keep
    the names as they are."""

    NAMES = (b'Hosp "San Raffaele"', b"Inst A\\B", b"Lab C\\")
    FOUND = (b'Hosp"sanRaffaele"', b"InstA\\b", b"LabC\\")

    def export(self):
        from report_e2e import shared_export
        data = shared_export("sci2_scientometrics_newformat.txt")
        for old, new in zip((b"C1 [Teixeira, AAC] Univ Porto,",
                             b"C1 Western Washington Univ,",
                             b"C1 [Rogge, N] Hogesch Univ Brussel,"),
                            self.NAMES):
            self.assertIn(old, data)
            data = data.replace(old, old[:old.rindex(b"]") + 2
                                         if b"]" in old else 3] + new + b",", 1)
        return data

    def check_readers(self, path, names):
        expected = [n.decode("latin-1").replace('"', "'").replace("\\", "/")
                    for n in names]
        nx_labels, ig_labels = labels_of(path)
        self.assertEqual(nx_labels, expected, path)
        self.assertEqual(ig_labels, expected, path)

    def test_quotes_and_backslashes_in_names(self):
        from report_e2e import (REPORT_BIN, make_run, need_binaries, words,
                                split_export)
        need_binaries()
        from dbfread import DBF
        scratch = scratch_dir(self)
        run = make_run(os.path.join(scratch, "run"), self.export())
        names = words(run)
        for found in self.FOUND:
            self.assertIn(found, names)
        table = [r["WORD"].encode("latin-1") for r in DBF(
            os.path.join(run, "words.dbf"), encoding="latin-1")]
        for found in self.FOUND:
            self.assertIn(found, table)
        labels = [n[:50].rstrip(b" ") for n in names]
        for name in ("mtrx.net", "fmtrx.net"):
            self.check_readers(os.path.join(run, name), labels)

        # The report's institution networks, combined from two parts.
        export = os.path.join(scratch, "export.txt")
        with open(export, "wb") as f:
            f.write(self.export())
        parts = split_export(export, os.path.join(scratch, "parts"), 2)
        for part in parts:
            make_run(part)
        out = os.path.join(scratch, "out")
        done = subprocess.run([REPORT_BIN, "--out", out] + parts,
                              capture_output=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in ("institutions.net", "finstitutions.net"):
            path = os.path.join(out, name)
            nx_labels, ig_labels = labels_of(path)
            self.assertEqual(nx_labels, ig_labels, name)
            for found in self.FOUND:
                mended = found.decode("latin-1").replace('"', "'").replace(
                    "\\", "/")
                self.assertIn(mended, nx_labels, name)


if __name__ == "__main__":
    unittest.main()
