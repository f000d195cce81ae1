"""The network files for other tools, end to end on real exports: the
GraphML and GEXF files read back through networkx with every attribute and
the weights of the Pajek networks; the VOSviewer map and network files read
by a parser written from the VOSviewer manual (section 4.1, "Map and network
files"); the same tables give the same bytes; and a thesaurus of 5 merges
moves the other institutions little."""
import os
import shutil
import statistics
import tempfile
import unittest

import igraph
import networkx as nx

from report_e2e import (csv_rows, make_run, need_binaries, read,
                        read_pajek_numbers, report, report_data,
                        shared_export)

EXPORTS = ("sci2_scientometrics_newformat.txt", "nwb_beetlehorn_isi_lf.txt",
           "tethne_altman_yale_crlf_bom.txt")
NODE_ATTRIBUTES = {"name", "label", "country", "papers", "addresses",
                   "fractional_strength", "community", "community_name",
                   "mean_year", "x", "y"}
EDGE_ATTRIBUTES = {"papers", "full", "fractional"}
TOOL_FILES = ["%s%s" % (stem, end) for stem in ("institutions", "country")
              for end in (".graphml", ".gexf", "-vosviewer-map.txt",
                          "-vosviewer-network.txt")]
WIDTH = 1000  # of the map and of the files' positions


def vosviewer_fields(line):
    """The tab-separated fields of a map file line; a field in double
    quotes (a label with a comma or semicolon) loses them, doubled quotes
    inside becoming one."""
    fields = []
    for field in line.split("\t"):
        if len(field) >= 2 and field[0] == field[-1] == '"':
            field = field[1:-1].replace('""', '"')
        fields.append(field)
    return fields


def read_vosviewer(map_path, network_path):
    """Items {id: {column: text}} and links {(id, id): strength} as
    VOSviewer's manual describes the two files: a map file of columns named
    by its header line, and a network file of two ids and a strength."""
    with open(map_path, encoding="utf-8", newline="") as f:
        lines = f.read().split("\n")
    assert lines[-1] == "", "the map file ends with a line end"
    header = vosviewer_fields(lines[0])
    items = {}
    for line in lines[1:-1]:
        fields = vosviewer_fields(line)
        assert len(fields) == len(header), line
        item = dict(zip(header, fields))
        items[int(item["id"])] = item
    links = {}
    with open(network_path, encoding="utf-8", newline="") as f:
        for line in f.read().split("\n"):
            if not line:
                continue
            a, b, strength = line.split("\t")
            key = (min(int(a), int(b)), max(int(a), int(b)))
            assert key not in links, "a link listed twice"
            links[key] = float(strength)
    return header, items, links


class ToolFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-tool-files-")
        cls.runs = {}
        for name in EXPORTS:
            work = make_run(os.path.join(cls.scratch, name),
                            shared_export(name))
            out = os.path.join(cls.scratch, name + ".out")
            done = report(["--out", out, work])
            assert done.returncode == 0, done.stderr
            cls.runs[name] = (work, out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def networks(self, work, out, stem):
        """The full, fractional and papers Pajek networks of `stem`."""
        if stem == "institutions":
            files = (os.path.join(work, "mtrx.net"),
                     os.path.join(work, "fmtrx.net"),
                     os.path.join(out, "pinstitutions.net"))
        else:
            files = tuple(os.path.join(out, p + "country.net")
                          for p in ("", "f", "p"))
        return [read_pajek_numbers(path) for path in files]

    def check_graph(self, graph, out, stem, work):
        (n, full), (_, fractional), (_, papers) = self.networks(
            work, out, stem)
        self.assertEqual(graph.number_of_nodes(), n)
        self.assertEqual(sorted(graph.nodes, key=int),
                         [str(v) for v in range(1, n + 1)])
        for v, data in graph.nodes(data=True):
            want = NODE_ATTRIBUTES if "mean_year" in data else (
                NODE_ATTRIBUTES - {"mean_year"})
            self.assertEqual(set(data) - {"viz"}, want, v)
            self.assertTrue(0 <= data["x"] <= WIDTH and 0 <= data["y"] <= 700)
        edges = {}
        for a, b, data in graph.edges(data=True):
            self.assertEqual(set(data) & EDGE_ATTRIBUTES, EDGE_ATTRIBUTES)
            edges[tuple(sorted((int(a), int(b))))] = data
        self.assertEqual(set(edges), set(full))
        self.assertEqual({k: int(full[k]) for k in full},
                         {k: d["full"] for k, d in edges.items()})
        self.assertEqual({k: float(w) for k, w in fractional.items()},
                         {k: d["fractional"] for k, d in edges.items()
                          if d["fractional"] != 0})
        self.assertEqual({k: int(w) for k, w in papers.items()},
                         {k: d["papers"] for k, d in edges.items()})
        return edges

    def test_networkx_reads_every_attribute_and_the_pajek_weights(self):
        for name, (work, out) in self.runs.items():
            for stem in ("institutions", "country"):
                with self.subTest(export=name, network=stem):
                    graphml = nx.read_graphml(
                        os.path.join(out, stem + ".graphml"))
                    gexf = nx.read_gexf(os.path.join(out, stem + ".gexf"))
                    self.assertFalse(graphml.is_directed())
                    self.assertFalse(gexf.is_directed())
                    self.check_graph(graphml, out, stem, work)
                    edges = self.check_graph(gexf, out, stem, work)
                    for k, d in edges.items():
                        self.assertEqual(d["weight"], d["papers"])
                    # igraph reads the GraphML file with the same graph.
                    g = igraph.Graph.Read_GraphML(
                        os.path.join(out, stem + ".graphml"))
                    self.assertEqual((g.vcount(), g.ecount()),
                                     (graphml.number_of_nodes(),
                                      graphml.number_of_edges()))
                    self.assertEqual(set(g.es.attributes()),
                                     EDGE_ATTRIBUTES | {"weight"})
                    self.assertEqual(
                        sorted(g.es["full"]),
                        sorted(d["full"] for _, _, d in
                               graphml.edges(data=True)))
                    # Both formats carry the same attributes, GEXF its
                    # positions also for Gephi (y upwards).
                    for v, data in gexf.nodes(data=True):
                        self.assertEqual(
                            {k: x for k, x in data.items() if k != "viz"},
                            graphml.nodes[v])
                        self.assertEqual(data["viz"]["position"]["y"],
                                         -data["y"] or 0.0)

    def test_institution_attributes_agree_with_the_csv_table(self):
        for name, (_, out) in self.runs.items():
            with self.subTest(export=name):
                graph = nx.read_graphml(
                    os.path.join(out, "institutions.graphml"))
                rows = csv_rows(os.path.join(out, "institutions.csv"))
                self.assertEqual(len(rows), graph.number_of_nodes())
                for r in rows:
                    d = graph.nodes[r["vertex"]]
                    self.assertEqual(
                        (d["name"], d["label"], d["country"], d["papers"],
                         d["fractional_strength"], d["community"],
                         d.get("mean_year")),
                        (r["name"].lstrip("'"), r["label"].lstrip("'"),
                         r["country"], int(r["papers"]),
                         float(r["fractional_count"]), int(r["community"]),
                         float(r["mean_year"]) if r["mean_year"] else None))
                # A community is named by its three institutions of most
                # papers, as on the page.
                for c in report_data(out)["communities"]:
                    members = [d for _, d in graph.nodes(data=True)
                               if d["community"] == c["community"]]
                    self.assertTrue(all(d["community_name"] == c["name"]
                                        for d in members))

    def test_vosviewer_files_read_as_the_manual_describes(self):
        for name, (work, out) in self.runs.items():
            for stem in ("institutions", "country"):
                with self.subTest(export=name, network=stem):
                    header, items, links = read_vosviewer(
                        os.path.join(out, stem + "-vosviewer-map.txt"),
                        os.path.join(out, stem + "-vosviewer-network.txt"))
                    self.assertEqual(header[:6], ["id", "label",
                                                  "description", "x", "y",
                                                  "cluster"])
                    self.assertTrue(all(h.startswith(("weight<", "score<"))
                                        and h.endswith(">")
                                        for h in header[6:]))
                    (n, _), _, (_, papers) = self.networks(work, out, stem)
                    self.assertEqual(sorted(items), list(range(1, n + 1)))
                    for item in items.values():
                        self.assertTrue(1 <= int(item["cluster"]) <= 1000)
                        float(item["x"]), float(item["y"])
                        self.assertGreaterEqual(
                            float(item["weight<Papers>"]), 1)
                    self.assertEqual(links, {k: float(w) for k, w in
                                             papers.items() if k[0] != k[1]})
                    graph = nx.read_graphml(
                        os.path.join(out, stem + ".graphml"))
                    for v, item in items.items():
                        d = graph.nodes[str(v)]
                        self.assertEqual(
                            (item["label"], float(item["x"]),
                             float(item["y"]), int(item["cluster"])),
                            (d["name"], d["x"], d["y"],
                             min(d["community"], 1000)))

    def test_no_two_circles_of_the_map_overlap(self):
        for name, (_, out) in self.runs.items():
            with self.subTest(export=name):
                nodes = report_data(out)["map"]["nodes"]
                self.assertGreater(len(nodes), 1)
                for i, a in enumerate(nodes):
                    for b in nodes[i + 1:]:
                        gap = (((a["x"] - b["x"]) ** 2 +
                                (a["y"] - b["y"]) ** 2) ** 0.5 -
                               a["r"] - b["r"])
                        self.assertGreaterEqual(gap, 0, (a, b))

    def test_the_same_tables_give_the_same_bytes(self):
        work, out = self.runs[EXPORTS[0]]
        again = os.path.join(self.scratch, "again")
        done = report(["--out", again, work])
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in TOOL_FILES + ["report.html"]:
            self.assertEqual(read(os.path.join(out, name)),
                             read(os.path.join(again, name)), name)


def map_positions(out):
    """{label: (x, y)} of the map's nodes, and of every vertex in the
    GraphML file."""
    data = report_data(out)
    label_of = {int(r["vertex"]): r["label"]
                for r in csv_rows(os.path.join(out, "institutions.csv"))}
    on_map = {label_of[data["institutions"][n["row"]]["vertex"]]:
              (n["x"], n["y"]) for n in data["map"]["nodes"]}
    graph = nx.read_graphml(os.path.join(out, "institutions.graphml"))
    whole = {d["label"]: (d["x"], d["y"]) for _, d in graph.nodes(data=True)}
    return on_map, whole


def median_shift(before, after, leave_out):
    shifts = [((before[k][0] - after[k][0]) ** 2 +
               (before[k][1] - after[k][1]) ** 2) ** 0.5 / WIDTH
              for k in before if k in after and k not in leave_out]
    return statistics.median(shifts), len(shifts)


class LayoutStabilityTest(unittest.TestCase):
    """A thesaurus of 5 merges, shaped like one made of variants (the 5
    weakest institutions of the map merged into the 5 strongest): the
    median displacement of the institutions it leaves alone, as a share of
    the map's width, stays under MOST_SHIFT on the map and in the files.
    Exports with maps of some 200 to 300 institutions: on a map of a few
    dozen, 5 merges change a large part of the network."""
    MOST_SHIFT = 0.05
    EXPORTS = ("sci2_scientometrics_newformat.txt",
               "citespace_hw_cn_interface.txt", "dsecitan_proceedings.txt")

    def test_a_thesaurus_of_five_merges_moves_the_rest_little(self):
        need_binaries()
        scratch = tempfile.mkdtemp(prefix="affilnet-layout-")
        self.addCleanup(shutil.rmtree, scratch, True)
        for name in self.EXPORTS:
            with self.subTest(export=name):
                work = make_run(os.path.join(scratch, name),
                                shared_export(name))
                plain = os.path.join(scratch, name + ".plain")
                self.assertEqual(report(["--out", plain, work]).returncode,
                                 0)
                on_map, whole = map_positions(plain)
                labels = list(on_map)  # strongest first
                merges = list(zip(labels[-5:], labels[:5]))
                path = os.path.join(scratch, name + ".thesaurus")
                with open(path, "w", encoding="utf-8", newline="") as f:
                    f.write("label\treplace by\r\n")
                    for a, b in merges:
                        f.write("%s\t%s\r\n" % (a, b))
                merged = os.path.join(scratch, name + ".merged")
                done = report(["--out", merged, "--thesaurus", path, work])
                self.assertEqual(done.returncode, 0, done.stderr)
                after_map, after_whole = map_positions(merged)
                touched = {x for pair in merges for x in pair}
                for k in touched - set(labels[:5]):
                    self.assertNotIn(k, after_whole)
                shift, count = median_shift(on_map, after_map, touched)
                shift_whole, count_whole = median_shift(whole, after_whole,
                                                        touched)
                print("%s: median shift of %d unchanged map nodes %.4f of "
                      "the width, of %d vertices in the files %.4f"
                      % (name, count, shift, count_whole, shift_whole))
                self.assertLess(shift, self.MOST_SHIFT)
                self.assertLess(shift_whole, self.MOST_SHIFT)


if __name__ == "__main__":
    unittest.main()
