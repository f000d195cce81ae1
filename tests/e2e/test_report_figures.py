"""The figures of report.html against independent computations: networkx
on the run's own mtrx.net, fmtrx.net and words.txt for the institutions,
dbfread's reading of cs.dbf for the country networks."""

import os
import shutil
import tempfile
import unittest
from collections import Counter

import igraph
import networkx

from report_e2e import (REPORT_OUTPUTS, address_rows, country_merge,
                        country_network, make_run, need_binaries, pajek_text,
                        read, read_pajek_numbers, report, report_data,
                        shared_export, words)

TOP = 25


def millionths(text):
    whole, part = text.split(".")
    return int(whole) * 1000000 + int(part)


def expected_figures(work):
    """Institution figures from the run's files: networkx graphs built from
    the edge lines of mtrx.net and fmtrx.net by vertex number, names from
    words.txt, address counts from cs1.dbf."""
    n, counts = read_pajek_numbers(os.path.join(work, "mtrx.net"))
    _, fractions = read_pajek_numbers(os.path.join(work, "fmtrx.net"))
    names = words(work)
    assert len(names) == n
    graph = networkx.Graph()
    graph.add_nodes_from(range(1, n + 1))
    for (a, b), w in counts.items():
        graph.add_edge(a, b, count=int(w),
                       fraction=millionths(fractions.get((a, b), "0.0")))
    loops = list(networkx.selfloop_edges(graph))
    others = graph.copy()
    others.remove_edges_from(loops)

    # An address counts for the first vertex with its first 50 bytes.
    first = {}
    for v, name in enumerate(names, 1):
        first.setdefault(name[:50].rstrip(b" "), v)
    addresses = Counter(first[r["country"].rstrip(b" ")[:50].rstrip(b" ")]
                        for r in address_rows(work, "cs1.dbf"))
    components = list(networkx.connected_components(graph))
    return {
        "names": names,
        "vertices": n,
        "edges": len(counts),
        "self_pairs": len(loops),
        "dropped": len(counts) - len(fractions),
        "degree": dict(others.degree()),
        "strength": dict(others.degree(weight="count")),
        "fstrength": dict(others.degree(weight="fraction")),
        "addresses": {v: addresses.get(v, 0) for v in range(1, n + 1)},
        "components": len(components),
        "largest": max((len(c) for c in components), default=0),
        "pairs": [(a, b, w["count"], w["fraction"])
                  for a, b, w in others.edges(data=True)],
    }


def top(values, limit=TOP):
    """Vertices by value, descending, ties by vertex number."""
    return sorted(values, key=lambda v: (-values[v], v))[:limit]


class ReportFiguresTest(unittest.TestCase):
    EXPORTS = [
        "wostools_single_article_noheader.txt",  # one record, 2 institutions
        "refsplitr_example_cp1252.txt",          # cp1252 bytes in names
        "tethne_altman_yale_crlf_bom.txt",       # CR LF and a BOM
        "metaknowledge_manyauthors.txt",         # many authors per record
        "decolonizing_citing_eu_01.txt",         # 1,600 institutions, dense
    ]

    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-figures-")
        cls.runs = {}
        for name in cls.EXPORTS:
            work = make_run(os.path.join(cls.scratch, name),
                            shared_export(name))
            out = os.path.join(cls.scratch, name + ".out")
            done = report(["--out", out, work])
            if done.returncode != 0:
                raise AssertionError("%s: %s" % (name, done.stderr))
            cls.runs[name] = (work, out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_institution_figures_equal_networkx_on_the_network_files(self):
        for name, (work, out) in self.runs.items():
            with self.subTest(export=name):
                x = expected_figures(work)
                data = report_data(out)
                s = data["summary"]
                self.assertEqual(s["institutions"], x["vertices"])
                self.assertEqual(s["edges"], x["edges"])
                self.assertEqual(s["self_pairs"], x["self_pairs"])
                self.assertEqual(s["dropped_edges"], x["dropped"])
                self.assertEqual(s["components"], x["components"])
                self.assertEqual(s["largest_component"], x["largest"])
                self.assertEqual(s["addresses"], sum(x["addresses"].values()))

                rows = data["institutions"]
                for row in rows:
                    v = row["vertex"]
                    self.assertEqual(
                        row["label"], x["names"][v - 1][:50].rstrip(b" ")
                        .decode("utf-8", "replace"))
                    self.assertEqual(row["degree"], x["degree"][v])
                    self.assertEqual(row["strength"], x["strength"][v])
                    self.assertEqual(round(row["fstrength"] * 1000000),
                                     x["fstrength"][v])
                    self.assertEqual(row["addresses"], x["addresses"][v])

                def listed(key):
                    return [rows[i]["vertex"] for i in data[key]]
                self.assertEqual(listed("top_by_degree"), top(x["degree"]))
                self.assertEqual(listed("top_by_strength"),
                                 top(x["fstrength"]))
                self.assertEqual(listed("top_by_addresses"),
                                 top(x["addresses"]))
                # The map's choice by paper strength is checked by the
                # recount (test_report_papers.py).

                for key, index in (("top_pairs_by_count", 2),
                                   ("top_pairs_by_fraction", 3)):
                    want = sorted(x["pairs"], key=lambda p: (
                        -p[index], min(p[0], p[1]), max(p[0], p[1])))[:TOP]
                    got = [(p["low"], p["high"], p["count"],
                            round(p["fraction"] * 1000000))
                           for p in data[key]]
                    self.assertEqual(got, [(min(a, b), max(a, b), c, f)
                                           for a, b, c, f in want], key)

    def test_country_networks_equal_dbfread_on_cs(self):
        for name, (work, out) in self.runs.items():
            with self.subTest(export=name):
                names, edges = country_network([work])
                for file, fractional in (("country.net", False),
                                         ("fcountry.net", True)):
                    self.assertEqual(read(os.path.join(out, file)),
                                     pajek_text(names, edges, fractional),
                                     file)
                    path = os.path.join(out, file)
                    self.assertEqual(
                        networkx.read_pajek(path, encoding="latin-1")
                        .number_of_nodes(), len(names))
                    self.assertEqual(igraph.Graph.Read_Pajek(path).vcount(),
                                     len(names))
                raw = Counter(r["country"].rstrip(b" ")
                              for r in address_rows(work))
                merge = country_merge(raw)
                addresses = Counter()
                for n, k in raw.items():
                    addresses[merge[n]] += k
                countries = report_data(out)["countries"]
                self.assertEqual(
                    sorted((c["name"], c["addresses"]) for c in countries),
                    sorted((n.decode("utf-8", "replace"), k)
                           for n, k in addresses.items()))
                domestic = {a: (c, m) for a, b, c, m in edges if a == b}
                for c in countries:
                    self.assertEqual(
                        (c["domestic"],
                         round(c["domestic_fraction"] * 1000000)),
                        domestic.get(c["vertex"], (0, 0)))

    def test_same_tables_give_the_same_bytes(self):
        work, out = self.runs["metaknowledge_manyauthors.txt"]
        again = os.path.join(self.scratch, "again")
        # Another output directory, given by another path to the run.
        done = report(["--out", again, os.path.relpath(work)])
        self.assertEqual(done.returncode, 0, done.stderr)
        for file in sorted(REPORT_OUTPUTS):
            self.assertEqual(read(os.path.join(out, file)),
                             read(os.path.join(again, file)), file)
        page = read(os.path.join(out, "report.html"))
        self.assertNotIn(self.scratch.encode(), page)

    def test_run_directory_is_left_as_it_was(self):
        work, _ = self.runs["refsplitr_example_cp1252.txt"]
        before = {f: (read(os.path.join(work, f)),
                      os.stat(os.path.join(work, f)).st_mtime_ns)
                  for f in os.listdir(work)}
        done = report([], cwd=work)  # the defaults: "." in and out
        self.assertEqual(done.returncode, 0, done.stderr)
        after = set(os.listdir(work))
        self.assertEqual(after - set(before), REPORT_OUTPUTS)
        for f, (data, mtime) in before.items():
            self.assertEqual(read(os.path.join(work, f)), data, f)
            self.assertEqual(os.stat(os.path.join(work, f)).st_mtime_ns,
                             mtime, f)
        for f in after - set(before):
            os.remove(os.path.join(work, f))


if __name__ == "__main__":
    unittest.main()
