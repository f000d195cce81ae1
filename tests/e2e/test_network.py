"""Whole runs of the real binary up to the two network files: they are read
back by networkx and python-igraph and checked against an independent
reading of the address table cs.dbf (dbfread)."""

import os
import shutil
import tempfile
import unittest

import igraph
import networkx
from dbfread import DBF

from affilnet_e2e import BIN, SHARED_WOS as WOS, pty_run, read, run_plain


def run(work, keys=b"", timeout=600):
    """Runs the binary in `work` with `keys` on standard input (the plain
    terminal); returns the finished process."""
    return run_plain(work, keys, timeout)


def institution(address):
    """The normalised institution name of an address text (bytes)."""
    comma = address.find(b",")
    raw = address[:comma].upper() if comma > 0 else b""
    raw = raw[:80]
    name = (raw[:1].upper() + raw[1:].lower()).rstrip(b" ")
    while b" " in name:
        before, after = name.split(b" ", 1)
        name = before + after[:1].upper() + after[1:].lower()
    return name.replace(b"&", b"")


def expected_network(work):
    """Distinct names, distinct 50-character labels, the integer and the
    fractional weight totals and the number of pair visits, from cs.dbf."""
    rows = [r for r in DBF(os.path.join(work, "cs.dbf"), encoding="latin-1",
                           lowernames=True) if r["csnr"] != 999]
    names = [institution(r["cs"].encode("latin-1")) for r in rows]
    sizes = []
    last = None
    for r in rows:
        key = r["nr"].rstrip(" ")
        if key == last:
            sizes[-1] += 1
        else:
            sizes.append(1)
            last = key
    pairs = sum(n * (n - 1) // 2 for n in sizes)
    fractional = sum((n - 1) / n for n in sizes)
    return (set(names), {n[:50] for n in names}, pairs, fractional)


class NetworkRunTest(unittest.TestCase):
    EXPORTS = [
        "wostools_single_article_noheader.txt",  # one record, no header
        "cishell_garfield_isi_crlf.txt",         # no bracket lists, CR LF
        "refsplitr_example_cp1252.txt",          # not UTF-8, 19 addresses
        "tethne_altman_yale_crlf_bom.txt",       # CR LF and a byte-order mark
        "dsecitan_proceedings.txt",              # every address bracketed
        "decolonizing_citing_eu_01.txt",         # a record of 650 addresses
    ]

    @classmethod
    def setUpClass(cls):
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("AFFILNET_BIN not set")
        cls.works = {}
        for name in cls.EXPORTS:
            work = tempfile.mkdtemp(prefix="affilnet-network-")
            cls.works[name] = work
            shutil.copyfile(os.path.join(WOS, name),
                            os.path.join(work, "data.txt"))
            done = run(work)
            if done.returncode != 0:
                raise AssertionError("run on %s ended with %d: %s" % (
                    name, done.returncode, done.stderr.decode("latin-1")))

    @classmethod
    def tearDownClass(cls):
        for work in getattr(cls, "works", {}).values():
            shutil.rmtree(work, ignore_errors=True)

    def test_readers_see_every_institution_and_every_pair(self):
        for name, work in self.works.items():
            with self.subTest(export=name):
                names, labels, pairs, fractional = expected_network(work)
                mtrx = os.path.join(work, "mtrx.net")
                fmtrx = os.path.join(work, "fmtrx.net")

                graph = igraph.Graph.Read_Pajek(mtrx)
                self.assertEqual(graph.vcount(), len(names))
                self.assertEqual(sum(graph.es["weight"]) if graph.ecount()
                                 else 0, pairs)
                fgraph = igraph.Graph.Read_Pajek(fmtrx)
                self.assertEqual(fgraph.vcount(), len(names))
                total = sum(fgraph.es["weight"]) if fgraph.ecount() else 0
                # Each running sum is stored with six decimals.
                self.assertLessEqual(abs(total - fractional),
                                     5e-7 * pairs + 1e-9)

                # networkx names vertices by their labels (50 characters).
                for path in (mtrx, fmtrx):
                    g = networkx.read_pajek(path, encoding="latin-1")
                    self.assertEqual(g.number_of_nodes(), len(labels))
                nx_total = sum(w for _, _, w in networkx.read_pajek(
                    mtrx, encoding="latin-1").edges(data="weight"))
                self.assertEqual(nx_total, pairs)

    def test_network_files_end_with_the_last_line_end(self):
        for name, work in self.works.items():
            for file in ("mtrx.net", "fmtrx.net"):
                with self.subTest(export=name, file=file):
                    data = read(work, file)
                    self.assertTrue(data.startswith(b"*Vertices   "))
                    self.assertTrue(data.endswith(b"\r\n"))
                    self.assertNotIn(b"\x1a", data)
            self.assertFalse(os.path.exists(os.path.join(work, "temp.txt")))

    def test_network_stage_alone_reproduces_the_files(self):
        work = self.works["refsplitr_example_cp1252.txt"]
        before = {f: read(work, f) for f in (
            "mtrx.net", "fmtrx.net", "words.txt", "words.dbf", "edgelist.dbf",
            "cs1.dbf")}
        for f in ("mtrx.net", "fmtrx.net", "words.txt", "edgelist.dbf"):
            os.remove(os.path.join(work, f))
        done = run(work, b"Y")
        self.assertEqual(done.returncode, 0, done.stderr)
        for f, data in before.items():
            self.assertEqual(read(work, f), data, f)


class StrayByteBeforeFirstRecordTest(unittest.TestCase):
    """Issue 5: a stray byte right before the first "PT" (0xEF, as a damaged
    byte-order mark leaves it; the normalisation keeps it, so the first tag
    reads 0xEF "PT") must not file the addresses of record 2 under record 1
    and lose those of record 1."""

    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.skipTest("AFFILNET_BIN not set")
        self.work = tempfile.mkdtemp(prefix="affilnet-network-stray-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_addresses_stay_with_their_records(self):
        with open(os.path.join(WOS, "wostools_single_article_noheader.txt"),
                  "rb") as f:
            record = f.read()  # starts with "PT J", ends with "ER"
        second = record.replace(b"Waseda Univ", b"Kyoto Univ")
        with open(os.path.join(self.work, "data.txt"), "wb") as f:
            f.write(b"\xef" + record + b"\n" + second + b"\n")
        done = run(self.work)
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = [(r["nr"], r["csnr"], r["cs"].split(",")[0]) for r in DBF(
            os.path.join(self.work, "cs.dbf"), encoding="latin-1",
            lowernames=True)]
        self.assertEqual(rows, [("n1", 1, "Waseda Univ"),
                                ("n1", 2, "Akita Univ"),
                                ("n2", 1, "Kyoto Univ"),
                                ("n2", 2, "Akita Univ")])
        links = [(r["nr"], r["csnr"], r["afnr"]) for r in DBF(
            os.path.join(self.work, "csau.dbf"), lowernames=True)]
        self.assertEqual(links[:4], [("n1", 1, 1), ("n1", 1, 4),
                                     ("n1", 2, 2), ("n1", 2, 3)])
        self.assertIn(b"\r\n1   3   1\r\n",
                      read(self.work, "mtrx.net"))


class NetworkStageFailureTest(unittest.TestCase):
    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.skipTest("AFFILNET_BIN not set")
        self.work = tempfile.mkdtemp(prefix="affilnet-network-empty-")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_skipping_the_import_in_an_empty_directory_reports_cs(self):
        # "Y" skips the import; the end of input answers the box with Quit.
        done = run(self.work, b"Y", timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr,
                         b"\nError DBFNTX/1001  Open error: cs.dbf"
                         b" (DOS Error 2)\nCalled from MAIN(8)  ")
        self.assertEqual(os.listdir(self.work), [])


class NetworkScreenTest(unittest.TestCase):
    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.skipTest("AFFILNET_BIN not set")
        self.work = tempfile.mkdtemp(prefix="affilnet-network-tty-")
        shutil.copyfile(os.path.join(WOS, "refsplitr_example_cp1252.txt"),
                        os.path.join(self.work, "data.txt"))

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def test_the_end_of_fmtrx_net_is_on_the_screen(self):
        run = pty_run(self, self.work)
        # Enter keeps "N" (the import runs); any key passes its introduction.
        run.wait_text("Do you wish to skip the database management? (Y/N)")
        run.send(b"\r")
        run.wait_text("Any key >")
        run.send(b" ")
        self.assertEqual(run.wait_exit(), 0, run.stderr)

        shown = [run.row(r).rstrip() for r in range(25)]
        lines = read(self.work, "fmtrx.net").decode("latin-1").split("\r\n")
        last = [line for line in lines if line][-5:]
        self.assertEqual(len(last), 5)
        start = shown.index(last[0]) if last[0] in shown else -1
        self.assertGreaterEqual(start, 0, "\n".join(shown))
        self.assertEqual(shown[start:start + len(last)], last)


if __name__ == "__main__":
    unittest.main()
