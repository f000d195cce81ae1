"""affilnet-convert on Scopus CSV exports: every real file converts, the run
on the result exits 0 and the report opens; one institution gets one label
in a Scopus export and in its Web of Science twin; a damaged file fails
with its line.
"""
import collections
import csv
import html
import os
import re
import subprocess
import unittest

from dbfread import DBF

from convert_e2e import (check_report_opens, convert, convert_ok,
                         log_entries, need_convert, run_affilnet, scratch,
                         shared)

# Records of each real export, as PROVENANCE.md counts them, and whether it
# has affiliation columns.
REAL_FILES = {
    "bibliometrix_fixture_2025.csv": (8, True),
    "scientopy_2017_oldlayout.csv": (921, True),
    "litstudy_2023_quoted.csv": (88, True),
    "dakcser_old_newlines.csv": (755, True),
    "poultry_scopus_twin.csv": (69, True),
    "tatrai_excel_semicolon.csv": (819, False),
    "rronc_chinese_header.csv": (234, False),
}

# The share of the twin's Scopus addresses whose label equals one of the
# WoS record's labels: 14 of 21 when this was written, kept with a margin
# of one address.
TWIN_SHARE_FLOOR = 13 / 21


def affiliations_per_row(path):
    """The affiliations of each row, counted here with Python's csv module:
    the "; " parts of the Affiliations cell, its HTML character references
    ("&#x2013;") read as characters first."""
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f))
    column = rows[0].index("Affiliations")
    return [len([a for a in html.unescape(r[column]).split("; ")
                 if a.strip()])
            for r in rows[1:] if len(r) > column]


def labels_by_doi(run_dir):
    """{DOI: [institution label of each address]}, from the run's core and
    cs1 tables: the labels as the network names its vertices."""
    doi = {r["NR"].strip(): r["DOI"].strip().lower()
           for r in DBF(os.path.join(run_dir, "core.dbf"), encoding="latin-1")}
    labels = collections.defaultdict(list)
    for r in DBF(os.path.join(run_dir, "cs1.dbf"), encoding="latin-1"):
        labels[doi[r["NR"].strip()]].append(r["COUNTRY"].strip())
    return labels


class ScopusRealFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def test_real_files_convert_run_and_report(self):
        folder = shared("scopus")
        csvs = sorted(n for n in os.listdir(folder) if n.endswith(".csv"))
        self.assertEqual(csvs, sorted(REAL_FILES))
        for name in csvs:
            records, has_affiliations = REAL_FILES[name]
            path = os.path.join(folder, name)
            with self.subTest(export=name):
                out = os.path.join(scratch(self), "run")
                done = convert_ok(self, ["--out", out, path])
                entry = log_entries(out)[path]
                self.assertEqual(entry["format"], "Scopus CSV")
                self.assertEqual(entry["records read"], records)
                self.assertEqual(entry["records kept"], records)
                self.assertEqual("gives no addresses and no network" in
                                 done.stderr, not has_affiliations)
                self.assertEqual(run_affilnet(out).returncode, 0)
                self.assertEqual(len(DBF(os.path.join(out, "core.dbf"), encoding="latin-1")),
                                 records)
                addresses = len(DBF(os.path.join(out, "cs.dbf"), encoding="latin-1"))
                if has_affiliations:
                    self.assertEqual(addresses,
                                     sum(affiliations_per_row(path)))
                else:
                    self.assertEqual(addresses, 0)
                check_report_opens(self, out)


class OneNameAcrossSourcesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def run_on(self, path, *options):
        out = os.path.join(scratch(self), "run")
        convert_ok(self, ["--out", out, *options, path])
        self.assertEqual(run_affilnet(out).returncode, 0)
        return labels_by_doi(out)

    def test_twin_labels_agree(self):
        scopus = self.run_on(shared("scopus", "poultry_scopus_twin.csv"))
        wos = self.run_on(shared("scopus", "poultry_wos_twin.txt"))
        both = sorted(set(scopus) & set(wos) - {""})
        self.assertEqual(len(both), 10)
        agree = total = 0
        for doi in both:
            left = collections.Counter(wos[doi])
            for label in scopus[doi]:
                total += 1
                if left[label] > 0:
                    left[label] -= 1
                    agree += 1
        self.assertGreaterEqual(agree / total, TWIN_SHARE_FLOOR,
                                f"{agree} of {total} addresses agree")

    def test_names_as_written_keeps_the_words(self):
        labels = self.run_on(shared("scopus", "poultry_scopus_twin.csv"),
                             "--names-as-written")
        names = [l for ls in labels.values() for l in ls]
        self.assertTrue(any(l.startswith("UniversityOf") for l in names))
        # "Univ" as a word of its own is the abbreviation.
        self.assertFalse(any(re.match(r"Univ[A-Z]", l) for l in names))


class DamagedScopusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def test_open_quote_at_the_end_fails_with_its_line(self):
        work = scratch(self)
        path = os.path.join(work, "cut.csv")
        with open(path, "w", encoding="utf-8") as f:
            f.write('"Authors","Title","Year","DOI","EID"\n'
                    '"Smith J.","A title","2020","10.1/x","2-s2.0-1"\n'
                    '"Jones K.","Another\ntitle","2021","10.1/y","2-s2.0-2"\n'
                    '"Brown L.","Cut off here,2022\n')
        out = os.path.join(work, "out")
        done = convert(["--out", out, path])
        self.assertEqual(done.returncode, 1)
        self.assertIn(path + ": line 5: a quoted field", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "data.txt")))


if __name__ == "__main__":
    unittest.main()
