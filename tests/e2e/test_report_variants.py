"""The variant search against pairs labelled by hand, and the page's tick
boxes in headless Chromium: tick and untick, download the thesaurus, give
it back with --thesaurus, and the merged network is exactly the ticked
merges."""

import json
import os
import re
import shutil
import tempfile
import time
import unittest

from report_e2e import (CHROMIUM, DevToolsPage, csp_hash, make_run,
                        need_binaries, read, report, report_data,
                        shared_export)
from test_report_thesaurus import (assert_same_graph, network, raw_forms,
                                   read_pajek_labels, resolver,
                                   thesaurus_lines)

HERE = os.path.dirname(os.path.abspath(__file__))
PAIRS = os.path.join(HERE, "..", "data", "variant_pairs.tsv")
LABELLED = ("decolonizing_citing_eu_01.txt",
            "refsplitr_brazil_concat_oneline_header.txt",
            "blacksilicon_clarivate_nobom.txt",
            "tethnetests_genecol_1_500.txt")
# What the labelled pairs must show at the tick confidence.
MIN_RECALL = 0.85
MIN_PRECISION = 0.95


def labelled_pairs():
    out = []
    with open(PAIRS, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            verdict, a, b, reason = line.rstrip("\n").split("\t")
            out.append((verdict == "same", a, b, reason))
    return out


class LabelledPairsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-variants-")
        runs = [make_run(os.path.join(cls.scratch, str(i)),
                         shared_export(name))
                for i, name in enumerate(LABELLED)]
        cls.out = os.path.join(cls.scratch, "out")
        done = report(["--out", cls.out] + runs)
        if done.returncode != 0:
            raise AssertionError(done.stderr)
        cls.data = report_data(cls.out)
        cls.lines = thesaurus_lines(read(os.path.join(cls.out,
                                                      "variants.txt")))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_the_set_is_large_enough(self):
        pairs = labelled_pairs()
        same = sum(1 for s, *_ in pairs if s)
        self.assertGreaterEqual(len(pairs), 300)
        self.assertGreaterEqual(same, 150)
        self.assertGreaterEqual(len(pairs) - same, 100)
        self.assertEqual(len({(a, b) for _, a, b, _ in pairs}), len(pairs))

    def test_recall_and_precision_at_the_tick_confidence(self):
        rows = self.data["variants"]
        self.assertEqual(len(rows), self.data["variants_total"])
        tick = float(re.search(
            r"Rows of confidence ([0-9.]+) or more are ticked",
            read(os.path.join(self.out, "report.html")).decode()).group(1))
        # Chains are resolved: a ticked row's target is its final name.
        final = {r["name"]: r["target_name"] for r in rows
                 if r["confidence"] >= tick}
        for target in final.values():
            self.assertNotIn(target, final)
        found = same = joined = right = 0
        wrong = []
        for is_same, a, b, reason in labelled_pairs():
            together = final.get(a, a) == final.get(b, b)
            same += is_same
            joined += together
            if together and is_same:
                right += 1
            elif together:
                wrong.append("%s / %s: %s" % (a, b, reason))
        recall = right / same
        precision = right / joined if joined else 1
        print("\nlabelled pairs at confidence %.2f: recall %.3f (%d of %d), "
              "precision %.3f (%d of %d)" % (tick, recall, right, same,
                                             precision, right, joined))
        self.assertGreaterEqual(precision, MIN_PRECISION, wrong)
        self.assertGreaterEqual(recall, MIN_RECALL)


class TickBoxesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        if not os.path.exists(CHROMIUM):
            raise unittest.SkipTest("no chromium")
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-ticks-")
        cls.work = make_run(os.path.join(cls.scratch, "run"), shared_export(
            "refsplitr_brazil_concat_oneline_header.txt"))
        cls.out = os.path.join(cls.scratch, "out")
        done = report(["--out", cls.out, cls.work])
        if done.returncode != 0:
            raise AssertionError(done.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_policy_names_the_variants_script(self):
        html = read(os.path.join(self.out, "report.html")).decode("utf-8")
        policy = re.search(r'http-equiv="Content-Security-Policy" '
                           r'content="([^"]*)"', html).group(1)
        scripts = re.findall(r"<script>(.*?)</script>", html, re.S)
        self.assertEqual(len(scripts), 3)
        for script in scripts:
            self.assertIn("'%s'" % csp_hash(script), policy)

    def test_ticked_rows_download_as_a_thesaurus_that_merges_them(self):
        page = DevToolsPage()
        self.addCleanup(page.close)
        url = "file://" + os.path.join(self.out, "report.html")
        page.open(url)
        downloads = os.path.join(self.scratch, "downloads")
        os.makedirs(downloads)
        page.send("Browser.setDownloadBehavior",
                  {"behavior": "allow", "downloadPath": downloads},
                  session=False)
        data = report_data(self.out)
        rows = data["variants"]
        boxes = "document.querySelectorAll('input.variant-tick')"
        ticked = page.evaluate(
            "Array.from(%s).map(b => b.checked)" % boxes)
        self.assertEqual(len(ticked), len(rows))
        self.assertIn(True, ticked)
        self.assertIn(False, ticked)
        # Untick the first ticked row, tick the first unticked one.
        on, off = ticked.index(True), ticked.index(False)
        page.evaluate("(() => { const b = %s; b[%d].click(); b[%d].click(); "
                      "})()" % (boxes, on, off))
        ticked[on], ticked[off] = False, True
        self.assertEqual(page.evaluate(
            "Array.from(%s).map(b => b.checked)" % boxes), ticked)
        self.assertEqual(
            page.evaluate("document.getElementById('thesaurus-count')"
                          ".textContent"),
            "%d of %d ticked" % (sum(ticked), len(rows)))
        page.evaluate("document.getElementById('thesaurus-download').click()")
        path = os.path.join(downloads, "thesaurus.txt")
        deadline = time.monotonic() + 30
        while not os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(page.problems(url), [])
        text = read(path)
        want = [(r["name"].encode(), r["target_name"].encode())
                for r, t in zip(rows, ticked) if t]
        self.assertTrue(text.startswith(b"label\treplace by\n"))
        self.assertEqual(thesaurus_lines(text), want)
        # Fed back, the names merge exactly by the ticked lines.
        merged = os.path.join(self.scratch, "merged")
        done = report(["--out", merged, "--thesaurus", path, self.work])
        self.assertEqual(done.returncode, 0, done.stderr)
        labels, _ = read_pajek_labels(os.path.join(self.work, "mtrx.net"))
        final = resolver(want, set(labels), raw_forms(self.work))
        expected = network(os.path.join(self.work, "mtrx.net"),
                           os.path.join(self.work, "fmtrx.net"), final)
        got = network(os.path.join(merged, "institutions.net"),
                      os.path.join(merged, "finstitutions.net"))
        assert_same_graph(self, got, expected)
        self.assertEqual(expected.number_of_nodes(),
                         len(labels) - len(want))


if __name__ == "__main__":
    unittest.main()
