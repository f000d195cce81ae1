"""Combining runs: real exports cut into two and three parts, each part run
by affilnet, combined by affilnet-report, against one affilnet run over the
concatenated parts."""

import os
import re
import shutil
import tempfile
import unittest

import networkx

from affilnet_e2e import SHARED_WOS
from report_e2e import (make_run, need_binaries, read, read_pajek_numbers,
                        report, report_data, split_export)


class CombinedRunsTest(unittest.TestCase):
    EXPORTS = [
        "metaknowledge_manyauthors.txt",  # LF, 629 institutions, long lines
        "decolonizing_citing_eu_01.txt",  # a record of 650 addresses
        "sci2_fournetsci_concat_crlf.txt",  # CR LF, exports concatenated
    ]

    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-combine-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def check_cut(self, name, parts):
        base = os.path.join(self.scratch, "%s-%d" % (name, parts))
        dirs = split_export(os.path.join(SHARED_WOS, name), base, parts)
        self.assertEqual(len(dirs), parts)
        pieces = [read(os.path.join(d, "data.txt")) for d in dirs]
        for piece in pieces[:-1]:
            self.assertEqual(len(piece) % 100, 0)
        # Without the padding lines, the parts are the export.
        self.assertEqual(re.sub(rb"(?m)^ZZ x*\r?\n", b"", b"".join(pieces)),
                         read(os.path.join(SHARED_WOS, name)))
        for d in dirs:
            make_run(d)
        whole = make_run(os.path.join(base, "whole"), b"".join(pieces))
        out = os.path.join(base, "out")
        done = report(["--out", out] + dirs)
        self.assertEqual(done.returncode, 0, done.stderr)

        # The integer network byte for byte; the fractional one too, since
        # the parts' pairs are added again in the order of the whole.
        self.assertEqual(read(os.path.join(out, "institutions.net")),
                         read(os.path.join(whole, "mtrx.net")))
        self.assertEqual(read(os.path.join(out, "finstitutions.net")),
                         read(os.path.join(whole, "fmtrx.net")))

        # The report covers the whole: the same figures as a report of the
        # single run, apart from the number of runs.
        single = os.path.join(base, "single")
        done = report(["--out", single, whole])
        self.assertEqual(done.returncode, 0, done.stderr)
        combined, alone = report_data(out), report_data(single)
        self.assertEqual(combined["summary"]["runs"], parts)
        combined["summary"]["runs"] = 1
        self.assertEqual(combined["summary"], alone["summary"])
        for key in ("institutions", "top_by_strength", "top_pairs_by_count",
                    "top_pairs_by_fraction", "countries", "map",
                    "top_by_papers", "top_pairs_by_papers",
                    "top_country_pairs", "years", "communities"):
            self.assertEqual(combined[key], alone[key], key)
        # Papers, years and every table to take away.
        for file in ("country.net", "fcountry.net", "pcountry.net",
                     "pinstitutions.net", "institutions.csv", "pairs.csv",
                     "countries.csv", "country-pairs.csv", "years.csv"):
            self.assertEqual(read(os.path.join(out, file)),
                             read(os.path.join(single, file)), file)
        self.assertEqual([r["records"] for r in combined["runs"]],
                         [core_records(d) for d in dirs])

    def test_exports_cut_in_two_and_three_combine_to_the_whole(self):
        for name in self.EXPORTS:
            for parts in (2, 3):
                with self.subTest(export=name, parts=parts):
                    self.check_cut(name, parts)


def core_records(run_dir):
    """Records of a run: the row count of its core table."""
    data = read(os.path.join(run_dir, "core.dbf"))
    return int.from_bytes(data[4:8], "little")


def synthetic_export(prefix, records):
    """An export whose record i has two addresses, of institutions
    <prefix>A<i> and <prefix>B<i>: 2 * records institutions."""
    out = [b"FN Clarivate Analytics Web of Science\nVR 1.0\n"]
    for i in range(records):
        out.append(
            b"PT J\nAU Doe, J\nTI Paper %d\nC1 %sA%d Univ, Dept, Paris, "
            b"France.\n   %sB%d Inst, Lab, Lyon, France.\nER\n\n" %
            (i, prefix, i, prefix, i))
    out.append(b"EF\n")
    return b"".join(out)


class BeyondOneRunTest(unittest.TestCase):
    """One run stops at 99,999 institutions; runs combined do not."""

    def setUp(self):
        need_binaries()
        self.scratch = tempfile.mkdtemp(prefix="affilnet-combine-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def test_combined_network_may_exceed_99999_institutions(self):
        per_run = 30000  # 60,000 institutions in each run
        dirs = [make_run(os.path.join(self.scratch, p.decode()),
                         synthetic_export(p, per_run)) for p in (b"P", b"Q")]
        out = os.path.join(self.scratch, "out")
        done = report(["--out", out, "--top", "50"] + dirs)
        self.assertEqual(done.returncode, 0, done.stderr)
        n, edges = read_pajek_numbers(os.path.join(out, "institutions.net"))
        self.assertEqual(n, 4 * per_run)
        self.assertEqual(len(edges), 2 * per_run)
        self.assertEqual(set(edges.values()), {"1"})
        # Six-digit vertex numbers, each pair A<i> with B<i> of one run.
        self.assertIn((120000 - per_run, 120000), edges)
        graph = networkx.read_pajek(os.path.join(out, "institutions.net"))
        self.assertEqual(graph.number_of_nodes(), 4 * per_run)
        summary = report_data(out)["summary"]
        self.assertEqual(summary["institutions"], 4 * per_run)
        self.assertEqual(summary["components"], 2 * per_run)


if __name__ == "__main__":
    unittest.main()
