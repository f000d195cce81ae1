"""Whole runs of the real binary on real exports: the record table and the
author tables, read back with dbfread, against an independent reading of
the input's tagged lines."""

import os
import shutil
import tempfile
import unittest

from dbfread import DBF

import affilnet_e2e
from affilnet_e2e import BIN, SHARED_WOS as WOS

# What the input normalisation drops: whole UTF-8 byte-order marks, then the
# bytes 0xFF and 0xFE (UTF-16 marks, never part of UTF-8 text). Lone 0xED,
# 0xBB and 0xBF are text and stay.
def clean(text):
    return text.replace(b"\xef\xbb\xbf", b"").translate(None, b"\xff\xfe")


def records(data):
    """The input's records as lists of (tag, text) lines, split at any line
    end; a record runs from a "PT " line to the line before the next one."""
    lines = data.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n")
    result = []
    for line in lines:
        line = clean(line)
        if line[:3] == b"PT ":
            result.append([])
        if result:
            result[-1].append((line[:3].ljust(3), line[3:]))
    return result


def occurrences(record, tag):
    """Every occurrence of a tag in the record, each as the texts of its
    line and its continuation lines (a record joined to the one before it,
    as in concatenated exports, can hold a tag twice)."""
    found = []
    for i, (t, text) in enumerate(record):
        if t == tag:
            texts = [text]
            for t2, more in record[i + 1:]:
                if t2 != b"   ":
                    break
                texts.append(more)
            found.append(texts)
    return found


def field(record, tag):
    """The texts of the tag's last occurrence: a later one replaces an
    earlier one in the single-line and multi-line fields."""
    found = occurrences(record, tag)
    return found[-1] if found else None


def first_line(record, tag):
    texts = field(record, tag)
    return texts[0] if texts else None


def text_of(raw):
    return raw.decode("latin-1").rstrip(" ")


def long_title_export():
    """Records whose titles stand on one line of up to 700 bytes, so that
    the input normalisation cuts them into several pieces at varying
    places; the words are long so that a stray blank at a join shows."""
    lines = [b"FN Clarivate Analytics Web of Science", b"VR 1.0"]
    for k in range(12):
        words = [(b"%c" % (97 + (k + i) % 26)) * (5 + (i * 7 + k) % 13)
                 for i in range(8 + k * 6)]
        lines += [b"PT J", b"AU Author%d, A" % k, b"TI " + b" ".join(words),
                  b"PY 2020", b"ER", b""]
    return b"\n".join(lines + [b"EF"]) + b"\n"


class ImportCoreTest(unittest.TestCase):
    # Small exports copied nowhere: read in place from the shared folder.
    EXPORTS = [
        "cishell_garfield_isi_crlf.txt",      # CR LF, wrapped lines
        "bibliometrix_fixture_newformat.txt",  # newest format, long lines
        "tethnetests_genecol_1_500.txt",       # BOM, 500 records, long FU/FX
        "refsplitr_brazil_concat_oneline_header.txt",  # records without "PT "
    ]

    @classmethod
    def setUpClass(cls):
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("AFFILNET_BIN not set")
        cls.runs = {}
        for name in cls.EXPORTS:
            cls.runs[name] = cls.run_on(os.path.join(WOS, name))
        with tempfile.NamedTemporaryFile(suffix=".txt") as synthetic:
            synthetic.write(long_title_export())
            synthetic.flush()
            cls.runs["long titles"] = cls.run_on(synthetic.name)

    @classmethod
    def tearDownClass(cls):
        for work, _ in getattr(cls, "runs", {}).values():
            shutil.rmtree(work, ignore_errors=True)

    @staticmethod
    def run_on(path):
        work = tempfile.mkdtemp(prefix="affilnet-import-core-")
        shutil.copyfile(path, os.path.join(work, "data.txt"))
        done = affilnet_e2e.run_plain(work, stdin=None)
        if done.returncode != 0:
            raise AssertionError("run on %s ended with %d: %s" % (
                path, done.returncode, done.stderr.decode("latin-1")))
        with open(path, "rb") as f:
            return work, records(f.read())

    def table(self, work, name):
        return list(DBF(os.path.join(work, name + ".dbf"), encoding="latin-1",
                        lowernames=True))

    def test_one_core_row_per_record_with_its_single_line_fields(self):
        for name, (work, recs) in self.runs.items():
            with self.subTest(export=name):
                core = self.table(work, "core")
                self.assertEqual(len(core), len(recs))
                for k, (row, rec) in enumerate(zip(core, recs), start=1):
                    self.assertEqual(row["nr"], "n%d" % k)
                    for tag, key, width in ((b"PY ", "py", 10),
                                            (b"UT ", "ut", 30),
                                            (b"LA ", "la", 10),
                                            (b"VL ", "vl", 10),
                                            (b"DI ", "doi", 90)):
                        raw = first_line(rec, tag)
                        want = text_of(raw[:width]) if raw else ""
                        self.assertEqual(row[key], want, (k, key))
                    for tag, key in ((b"TC ", "tc"), (b"NR ", "nref"),
                                     (b"Z9 ", "z9")):
                        raw = first_line(rec, tag)
                        digits = raw.strip().split(b" ")[0] if raw else b""
                        want = int(digits) if digits.isdigit() else 0
                        self.assertEqual(row[key], want, (k, key))

    def test_titles_are_rejoined_from_their_lines(self):
        for name, (work, recs) in self.runs.items():
            with self.subTest(export=name):
                core = self.table(work, "core")
                for k, (row, rec) in enumerate(zip(core, recs), start=1):
                    texts = field(rec, b"TI ")
                    if not texts:
                        continue
                    joined = b" ".join(t.rstrip(b" ") for t in texts)
                    self.assertEqual(row["ti"], text_of(joined[:254]), k)

    def test_multi_line_fields_join_their_lines_with_one_blank(self):
        # Fields whose lines are all short enough to have come through the
        # input normalisation whole; `ab` keeps the padding of its last line.
        def joined(texts):
            value = texts[0]
            for more in texts[1:]:
                value = value.rstrip(b" ") + b" " + more.ljust(210)
            return value

        checked = 0
        for name, (work, recs) in self.runs.items():
            with self.subTest(export=name):
                core = self.table(work, "core")
                for k, (row, rec) in enumerate(zip(core, recs), start=1):
                    for tag, key, width in ((b"SO ", "so", 154),
                                            (b"SE ", "se", 154),
                                            (b"SC ", "sc", 254),
                                            (b"WC ", "wc", 254),
                                            (b"ID ", "id", 254),
                                            (b"FU ", "fu", 254),
                                            (b"FX ", "fx", 254),
                                            (b"AB ", "ab", None)):
                        texts = field(rec, tag)
                        if not texts or any(len(t) + 3 >= 99 for t in texts):
                            continue
                        checked += 1
                        value = joined(texts)
                        if width is None:
                            want = value.ljust(210).decode("latin-1")
                            self.assertEqual(row[key], want, (k, key))
                            continue
                        self.assertEqual(row[key], text_of(value[:width]),
                                         (k, key))
                        if key in ("fu", "fx"):
                            long_text = (text_of(value) if len(texts) > 1
                                         else "")
                            # An empty memo reads as None.
                            self.assertEqual(row[key + "_long"] or "",
                                             long_text, (k, key))
        self.assertGreater(checked, 1000)

    def test_author_lists_have_one_row_per_line_numbered_from_one(self):
        # A line of 99 bytes or more may have been cut by the input
        # normalisation and then gives one row per piece: records with such
        # a line are left out of the comparison.
        for name, (work, recs) in self.runs.items():
            for table, tag in (("au", b"AU "), ("af", b"AF "),
                               ("em", b"EM ")):
                with self.subTest(export=name, table=table):
                    want, checked = [], set()
                    for k, rec in enumerate(recs, start=1):
                        lists = occurrences(rec, tag)
                        if any(len(t) + 3 >= 99 for ts in lists for t in ts):
                            continue
                        checked.add("n%d" % k)
                        for texts in lists:
                            for n, text in enumerate(texts, start=1):
                                want.append(("n%d" % k,
                                             text_of(text.rstrip(b" ")[:80]),
                                             n))
                    got = [(r["nr"], r["au"], r["aunr"])
                           for r in self.table(work, table)
                           if r["nr"] in checked]
                    self.assertEqual(got, want)
                    self.assertGreater(len(checked), len(recs) // 2)
            with self.subTest(export=name, file="au.ntx"):
                self.assertTrue(os.path.isfile(os.path.join(work, "au.ntx")))

if __name__ == "__main__":
    unittest.main()
