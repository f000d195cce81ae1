"""Whole runs of the real binary on real exports: every file of a full run
is there, the text files have their framing, third-party readers read every
table, and the cited-reference table matches an independent reading of the
input."""

import os
import shutil
import tempfile
import unittest

from dbfread import DBF

from affilnet_e2e import BIN, SHARED_WOS, run_plain

# Every file a full run leaves in its directory.
KEPT = """data.txt data2.txt temp.dbf data.dbf core.dbf core.dbt au.dbf af.dbf
em.dbf cs.dbf csau.dbf cr.dbf rp.dbf au.ntx au8.ntx au9.ntx de.dbf id.dbf
wc.dbf nr.ntx abstract.txt wc10.dbf sc.ntx wc10.vec batch.txt cs1.dbf
country.ntx ucountry.ntx words.txt words.dbf words.ntx edgelist.dbf both.ntx
varnr.ntx mtrx.net fmtrx.net""".split()
ABSENT = ["temp.txt", "sc.dbf"]


def normalised_lines(raw):
    """The input as the import's tagged lines see it: read in blocks of 100
    bytes, each block cleaned of byte-order marks, its line ends made
    CR LF (a CR at its end dropped when the next block opens with the LF of
    the pair), and a block without a line end cut off with "|||" and
    continued on a line led by three blanks."""
    out = []
    for start in range(0, len(raw) + 1, 100):
        block = raw[start:start + 100]
        chunk = block.ljust(100)
        for mark in (b"\xef\xbb\xbf", b"\xff", b"\xfe"):
            chunk = chunk.replace(mark, b"")
        following = raw[start + 100:start + 200]
        while following[:1] in (b"\xff", b"\xfe") and following or \
                following.startswith(b"\xef\xbb\xbf"):
            following = following[3 if following[:1] == b"\xef" else 1:]
        if len(chunk) == 100 and chunk.endswith(b"\r") and \
                following.startswith(b"\n"):
            chunk = chunk[:99]
        if b"\r" in chunk and b"\r\n" not in chunk:
            chunk = chunk.replace(b"\r", b"\r\n")
        elif b"\n" in chunk and b"\r\n" not in chunk:
            chunk = chunk.replace(b"\n", b"\r\n")
        chunk = chunk.replace(b"\n", b"\r\n").replace(b"\r\r", b"\r")
        if b"\n" not in chunk:
            chunk += b"|||\r\n   "
        if len(block) < 100:
            out.append(chunk.rstrip(b" "))
            break
        out.append(chunk)
    text = b"".join(out)
    lines = text.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [(line[:3].ljust(3), line[3:]) for line in lines]


def cited_references(lines):
    """(record number, stored reference text) of every reference line that
    keeps a row: a piece cut by normalisation joined, a DOI carried to the
    next line joined (never a line that opens a record), the DOI part cut
    off, the text cut to 90 bytes."""
    rows = []
    n = len(lines)
    i = next((k for k, (tag, _) in enumerate(lines) if b"PT" in tag), n)
    record = 1
    i += 1

    def text_at(k):
        return lines[k][1] if k < n else b""

    def next_piece(k):
        """The line after k joined to it, unless it opens a record."""
        if k + 1 < n and lines[k + 1][0] == b"PT ":
            return k, b""
        return k + 1, text_at(k + 1).rstrip(b" ").lstrip(b" \t\r\n")

    def handle(k):
        t = text_at(k).rstrip(b" ")
        if b"|||" in t:
            k, piece = next_piece(k)
            t = (t + piece).replace(b"|||", b"")
        if b", DOI" in t:
            if t.endswith(b", DOI"):
                k, piece = next_piece(k)
                t += b" " + piece
            t = t[:t.index(b", DOI")]
        t = t[:90]
        if t.rstrip(b" ") and t[0] >= 0x20:
            rows.append((record, t.rstrip(b" ")))
        return k

    while i < n:
        tag = lines[i][0]
        if tag == b"PT ":
            record += 1
            i += 1
        elif tag == b"CR ":
            i = handle(i) + 1
            while i < n and lines[i][0] == b"   ":
                i = handle(i) + 1
        else:
            i += 1
    return rows


class ImportRestTest(unittest.TestCase):
    # (export, bytes put in front of it)
    EXPORTS = [
        ("cishell_garfield_isi_crlf.txt", b""),  # CR LF, references over lines
        ("bibliometrix_fixture_newformat.txt", b""),  # newest format, DOIs
        ("sci2_scientometrics_newformat.txt", b""),  # byte-order mark, 6595 CR
        # A stray byte right before the first "PT" (no header lines).
        ("wostools_single_article_noheader.txt", b"\xef"),
    ]

    @classmethod
    def setUpClass(cls):
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("AFFILNET_BIN not set")
        cls.runs = {}
        for name, prefix in cls.EXPORTS:
            cls.runs[name] = cls.run_on(os.path.join(SHARED_WOS, name), prefix)

    @classmethod
    def tearDownClass(cls):
        for work in getattr(cls, "runs", {}).values():
            shutil.rmtree(work, ignore_errors=True)

    @staticmethod
    def run_on(path, prefix):
        work = tempfile.mkdtemp(prefix="affilnet-import-rest-")
        with open(path, "rb") as src, \
                open(os.path.join(work, "data.txt"), "wb") as dst:
            dst.write(prefix + src.read())
        done = run_plain(work, stdin=None)
        if done.returncode != 0:
            raise AssertionError("run on %s ended with %d: %s" % (
                path, done.returncode, done.stderr.decode("latin-1")))
        return work

    def read(self, work, name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read()

    def test_a_full_run_leaves_exactly_its_files(self):
        for name, work in self.runs.items():
            with self.subTest(export=name):
                for kept in KEPT:
                    self.assertTrue(
                        os.path.isfile(os.path.join(work, kept)), kept)
                for absent in ABSENT:
                    self.assertFalse(
                        os.path.exists(os.path.join(work, absent)), absent)

    def test_every_table_reads_back_whole(self):
        for name, work in self.runs.items():
            for table in sorted(f for f in os.listdir(work)
                                if f.endswith(".dbf")):
                with self.subTest(export=name, table=table):
                    dbf = DBF(os.path.join(work, table), encoding="latin-1",
                              lowernames=True)
                    rows = list(dbf)
                    self.assertEqual(len(rows), len(dbf))

    def test_category_vector_has_224_values_and_its_end_mark(self):
        for name, work in self.runs.items():
            with self.subTest(export=name):
                vec = self.read(work, "wc10.vec")
                self.assertTrue(vec.endswith(b"\r\n\x1a"))
                lines = vec[:-3].split(b"\r\n")
                self.assertEqual(len(lines), 226)
                self.assertEqual(lines[:2], [b"", b"*Vertices 224"])
                profile = list(DBF(os.path.join(work, "wc10.dbf"),
                                   lowernames=True))
                self.assertEqual(len(profile), 224)
                self.assertEqual([int(v) for v in lines[2:]],
                                 [row["number"] or 0 for row in profile])

    def test_batch_list_and_abstracts_have_one_line_per_record(self):
        for name, work in self.runs.items():
            with self.subTest(export=name):
                core = list(DBF(os.path.join(work, "core.dbf"),
                                encoding="latin-1", lowernames=True))
                batch = self.read(work, "batch.txt")
                self.assertTrue(batch.endswith(b"\x1a"))
                lines = batch[:-1].split(b"\r\n")
                self.assertEqual(lines[0], b"")
                self.assertEqual(len(lines) - 1, len(core))
                for k, line in enumerate(lines[1:], start=1):
                    self.assertTrue(line.endswith(b"|n%d|" % k), line)
                    self.assertEqual(line.count(b"|"), 6, line)

                abstracts = self.read(work, "abstract.txt")
                with_abstract = [row for row in core
                                 if row["ab"] and row["ab"][0] > " "]
                if not with_abstract:
                    self.assertEqual(abstracts, b"")
                    continue
                lines = abstracts.split(b"\r\n")
                self.assertEqual(len(lines), len(with_abstract))
                for line, row in zip(lines, with_abstract):
                    self.assertTrue(
                        line.startswith(row["nr"].ljust(8).encode() + b"| "))

    def test_cited_references_match_an_independent_reading(self):
        for name, work in self.runs.items():
            with self.subTest(export=name):
                want = cited_references(
                    normalised_lines(self.read(work, "data.txt")))
                self.assertGreater(len(want), 0)
                got = [(row["nr"].rstrip(b" "), row["cr"].rstrip(b" ")) for row in
                       DBF(os.path.join(work, "cr.dbf"), raw=True,
                           lowernames=True)]
                self.assertEqual(len(got), len(want))
                self.assertEqual(got, [(b"n%d" % k, t) for k, t in want])


if __name__ == "__main__":
    unittest.main()
