"""Papers, full and fractional counts, years and the record filters of
affilnet-report, recounted from dbfread's reading of cs.dbf, cs1.dbf and
core.dbf of real runs and compared with the CSV tables, the JSON island
and the written networks."""

import os
import shutil
import tempfile
import unittest
from collections import Counter, defaultdict

from dbfread import DBF

from report_e2e import (add_share, address_rows, country_merge, csv_rows,
                        groups, make_run, need_binaries, read_pajek_numbers,
                        report, report_data, shared_export, words)

EXPORTS = [
    "decolonizing_citing_eu_01.txt",           # dense, a 650-address record
    "metaknowledge_manyauthors.txt",           # many institutions a record
    "refsplitr_brazil_concat_oneline_header.txt",
    "tethnetests_genecol_1_500.txt",           # 500 records over decades
    "scientometrics_1956_1988_nobracket.txt",  # old upper-case countries
]


def year_of(py):
    py = py.strip()
    return int(py[:4]) if len(py) >= 4 and py[:4].isdigit() and \
        (len(py) == 4 or not py[4].isdigit()) and \
        1000 <= int(py[:4]) <= 2999 else None


class Recount:
    """Every figure of one run, counted from its tables: records as lists
    of (institution vertex, country name) with their year."""

    def __init__(self, work):
        names = words(work)
        first = {}
        for v, name in enumerate(names, 1):
            first.setdefault(name[:50].rstrip(b" "), v)
        self.labels = {v: name[:50].rstrip(b" ")
                       for v, name in enumerate(names, 1)}
        cs = address_rows(work)
        cs1 = address_rows(work, "cs1.dbf")
        assert len(cs) == len(cs1)
        merge = country_merge(Counter(r["country"].rstrip(b" ") for r in cs))
        core = DBF(os.path.join(work, "core.dbf"), encoding="latin-1",
                   lowernames=True)
        self.core_years = [year_of(r["py"]) for r in core]
        year_by_key = {r["nr"].strip().encode(): year_of(r["py"])
                       for r in core}
        self.records = []
        at = 0
        for g in groups(cs1):
            key = g[0]["nr"].rstrip(b" ")
            addresses = []
            for r in g:
                country = merge[cs[at]["country"].rstrip(b" ")]
                at += 1
                addresses.append(
                    (first[r["country"].rstrip(b" ")[:50].rstrip(b" ")],
                     country))
            self.records.append((year_by_key.get(key), addresses))

    def select(self, years=None, max_institutions=None):
        out = []
        for year, addresses in self.records:
            if years and (year is None or not
                          years[0] <= year <= years[1]):
                continue
            if max_institutions and \
                    len({v for v, _ in addresses}) > max_institutions:
                continue
            out.append((year, addresses))
        return out


def count(records, part):
    """(vertex papers, {pair: [papers, full, millionths]}) with vertices
    given by part(address): the pairs in record order, self-pairs too."""
    papers = Counter()
    pairs = defaultdict(lambda: [0, 0, 0])
    for _, addresses in records:
        items = [part(a) for a in addresses]
        n = len(items)
        for v in set(items):
            papers[v] += 1
        seen = set()
        for i in range(n):
            for j in range(i + 1, n):
                key = tuple(sorted((items[i], items[j])))
                p = pairs[key]
                if key not in seen:
                    p[0] += 1
                    seen.add(key)
                p[1] += 1
                p[2] = add_share(p[2], n)
    return papers, pairs


def strengths(pairs):
    """Sums over the pairs with others: {vertex: (papers, full, mill.)}."""
    out = defaultdict(lambda: [0, 0, 0])
    for (a, b), p in pairs.items():
        if a == b:
            continue
        for v in (a, b):
            for i in range(3):
                out[v][i] += p[i]
    return out


def millionths(text):
    whole, part = text.split(".")
    return int(whole) * 1000000 + int(part)


def country_vertices(records):
    names = sorted({c for _, a in records for _, c in a},
                   key=lambda c: c.ljust(80))
    return {c: i + 1 for i, c in enumerate(names)}


class PaperCountsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-papers-")
        cls.runs = {}
        for name in EXPORTS:
            work = make_run(os.path.join(cls.scratch, name),
                            shared_export(name))
            cls.runs[name] = (work, Recount(work))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def run_report(self, work, *args):
        out = tempfile.mkdtemp(dir=self.scratch)
        done = report(["--out", out] + list(args) + [work])
        self.assertEqual(done.returncode, 0, done.stderr)
        return out

    def check(self, out, recount, records):
        """Every CSV table and the island's papers against `records`.
        Institutions are compared by label: a report of some records
        numbers only the names they hold."""
        papers, pairs = count(records, lambda a: a[0])
        sums = strengths(pairs)

        def lab(v):
            return recount.labels[v].decode("utf-8", "replace")
        rows = csv_rows(os.path.join(out, "institutions.csv"))
        self.assertEqual(len(rows), len(papers))
        label_of = {int(r["vertex"]): r["label"] for r in rows}
        want = {lab(v): (papers[v],) + (tuple(sums[v]) if v in sums
                                        else (0, 0, 0)) for v in papers}
        self.assertEqual(
            {r["label"]: (int(r["papers"]), int(r["paper_strength"]),
                          int(r["full_count"]),
                          millionths(r["fractional_count"])) for r in rows},
            want)
        got = {(r["label_a"], r["label_b"]):
               [int(r["papers"]), int(r["full_count"]),
                millionths(r["fractional_count"])]
               for r in csv_rows(os.path.join(out, "pairs.csv"))}
        self.assertEqual(got, {(lab(a), lab(b)): p
                               for (a, b), p in pairs.items() if a != b})
        top = sorted(((a, b), p) for (a, b), p in pairs.items() if a != b)
        top.sort(key=lambda kv: (-kv[1][0], -kv[1][1]))
        data = report_data(out)
        self.assertEqual(
            [((label_of[p["low"]], label_of[p["high"]]),
              [p["papers"], p["count"], round(p["fraction"] * 1e6)])
             for p in data["top_pairs_by_papers"]],
            [((lab(a), lab(b)), p) for (a, b), p in
             top[:len(data["top_pairs_by_papers"])]])
        # The map: the institutions of most paper strength.
        shown = [label_of[data["institutions"][n["row"]]["vertex"]]
                 for n in data["map"]["nodes"]]
        self.assertEqual(shown, [lab(v) for v in sorted(
            papers, key=lambda v: (-(sums[v][0] if v in sums else 0),
                                   v))[:300]])
        for row in data["institutions"]:
            self.assertEqual(row["papers"], want[label_of[row["vertex"]]][0])

        # Communities: size, name, papers inside and to others.
        by_label = {r["label"]: r for r in rows}
        community = {v: int(by_label[lab(v)]["community"]) for v in papers}
        inside, between = Counter(), Counter()
        for _, addresses in records:
            found = Counter(community[v] for v in {v for v, _ in addresses})
            for c, n in found.items():
                inside[c] += n > 1
                between[c] += len(found) > 1
        for c in data["communities"]:
            k = c["community"]
            members = [r for r in rows if int(r["community"]) == k]
            self.assertEqual(c["size"], len(members))
            self.assertEqual((c["papers_inside"], c["papers_between"]),
                             (inside[k], between[k]), k)
            largest = sorted(members, key=lambda r: (-int(r["papers"]),
                                                     int(r["vertex"])))[:3]
            self.assertEqual(c["name"],
                             "; ".join(r["name"] for r in largest))

        number = country_vertices(records)
        c_papers, c_pairs = count(records, lambda a: number[a[1]])
        c_sums = strengths(c_pairs)
        for r in csv_rows(os.path.join(out, "countries.csv")):
            k = int(r["vertex"])
            self.assertEqual(r["country"], [
                c for c, i in number.items() if i == k][0].decode(
                    "utf-8", "replace"))
            self.assertEqual(int(r["papers"]), c_papers[k], r)
            self.assertEqual(int(r["full_count"]),
                             c_sums[k][1] if k in c_sums else 0)
            self.assertEqual(int(r["domestic_papers"]),
                             c_pairs[(k, k)][0] if (k, k) in c_pairs else 0)
        got = {(int(r["vertex_a"]), int(r["vertex_b"])):
               [int(r["papers"]), int(r["full_count"]),
                millionths(r["fractional_count"])]
               for r in csv_rows(os.path.join(out, "country-pairs.csv"))}
        self.assertEqual(got, {k: p for k, p in c_pairs.items()
                               if k[0] != k[1]})
        return pairs

    def check_years(self, out, core_years, records):
        want = {}
        for y in core_years:
            want.setdefault(y, [0, 0, 0, 0, set(), set()])[0] += 1
        for year, addresses in records:
            row = want[year]
            row[1] += 1
            institutions = {v for v, _ in addresses}
            countries = {c for _, c in addresses}
            row[2] += len(institutions) > 1
            row[3] += len(countries) > 1
            row[4] |= institutions
            row[5] |= countries
        expected = [[str(y) if y is not None else "no year"] +
                    [str(x) for x in row[:4]] +
                    [str(len(row[4])), str(len(row[5]))]
                    for y, row in sorted(want.items(), key=lambda kv: (
                        kv[0] is None, kv[0] or 0))]
        rows = csv_rows(os.path.join(out, "years.csv"))
        self.assertEqual([list(r.values()) for r in rows], expected)

    def test_papers_and_years_equal_the_recount(self):
        for name, (work, recount) in self.runs.items():
            with self.subTest(export=name):
                out = self.run_report(work)
                records = recount.select()
                self.check(out, recount, records)
                self.check_years(out, recount.core_years, records)
                island = report_data(out)["years"]
                self.assertEqual(sum(y["records"] for y in island),
                                 len(recount.core_years))

    def test_years_and_max_institutions_restrict_every_figure(self):
        for name, years, most in (
                ("tethnetests_genecol_1_500.txt", (2012, 2013), None),
                ("metaknowledge_manyauthors.txt", None, 5),
                ("decolonizing_citing_eu_01.txt", (2010, 2020), 25)):
            with self.subTest(export=name):
                work, recount = self.runs[name]
                args = []
                if years:
                    args += ["--years", "%d-%d" % years]
                if most:
                    args += ["--max-institutions", str(most)]
                out = self.run_report(work, *args)
                records = recount.select(years, most)
                pairs = self.check(out, recount, records)
                core = [y for y in recount.core_years
                        if not years or (y is not None and
                                         years[0] <= y <= years[1])]
                left_out = len(recount.select(years)) - len(records)
                summary = report_data(out)["summary"]
                self.assertEqual(summary["records"], len(core) - left_out)
                self.assertEqual(summary["left_out_over_max"], left_out)
                label_of = {int(r["vertex"]): r["label"] for r in csv_rows(
                    os.path.join(out, "institutions.csv"))}

                def lab(v):
                    return recount.labels[v].decode("utf-8", "replace")
                for file, i in (("pinstitutions.net", 0),
                                ("institutions.net", 1)):
                    _, edges = read_pajek_numbers(os.path.join(out, file))
                    self.assertEqual(
                        {(label_of[a], label_of[b]): w
                         for (a, b), w in edges.items()},
                        {(lab(a), lab(b)): str(p[i])
                         for (a, b), p in pairs.items()}, file)

    def test_periods_sum_to_the_whole(self):
        work, recount = self.runs["scientometrics_1956_1988_nobracket.txt"]
        out = self.run_report(work, "--period", "10")
        dated = [r for r in recount.select() if r[0] is not None]
        whole = count(dated, lambda a: a[0])[1]
        first = min(y for y, _ in dated)
        last = max(y for y, _ in dated)
        papers, full = Counter(), Counter()
        periods = 0
        n_whole = read_pajek_numbers(os.path.join(out, "pinstitutions.net"))[0]
        for start in range(first, last + 1, 10):
            suffix = "-%d-%d.net" % (start, min(last, start + 9))
            n, p = read_pajek_numbers(
                os.path.join(out, "pinstitutions" + suffix))
            _, f = read_pajek_numbers(
                os.path.join(out, "institutions" + suffix))
            self.assertEqual(n, n_whole)  # every vertex in every period
            self.assertTrue(os.path.exists(
                os.path.join(out, "pcountry" + suffix)))
            papers.update({k: int(v) for k, v in p.items()})
            full.update({k: int(v) for k, v in f.items()})
            periods += 1
        self.assertGreaterEqual(periods, 3)
        self.assertEqual(dict(papers), {k: p[0] for k, p in whole.items()})
        self.assertEqual(dict(full), {k: p[1] for k, p in whole.items()})

    def test_names_are_readable_and_keyed_by_label(self):
        work, _ = self.runs["decolonizing_citing_eu_01.txt"]
        out = self.run_report(work)
        rows = csv_rows(os.path.join(out, "institutions.csv"))
        with_blank = [r for r in rows if " " in r["name"]]
        self.assertGreater(len(with_blank), len(rows) * 0.9)
        for r in rows:
            self.assertNotIn(" ", r["label"])
            self.assertEqual(r["name"].replace(" ", "").lower()[:10],
                             r["label"].lower()[:10].replace(" ", ""), r) \
                if r["name"].isascii() and r["label"].isascii() and \
                r["name"].replace(" ", "").isalpha() else None

    def test_country_spellings_merge_unless_uk_nations(self):
        work, recount = self.runs["scientometrics_1956_1988_nobracket.txt"]
        names = {r["country"] for r in csv_rows(os.path.join(
            self.run_report(work), "countries.csv"))}
        self.assertIn("UK", names)
        self.assertFalse(names & {"ENGLAND", "England", "Scotland"})
        self.assertEqual(len(names), len({n.upper() for n in names}))
        apart = {r["country"] for r in csv_rows(os.path.join(
            self.run_report(work, "--uk-nations"), "countries.csv"))}
        self.assertTrue(apart & {"ENGLAND", "England"}, apart)


if __name__ == "__main__":
    unittest.main()
