"""Name variants and the thesaurus, end to end on real exports:
variants.txt read back as a thesaurus, the merged networks against an
independent merge with networkx of the run's own mtrx.net and fmtrx.net,
several runs with a thesaurus against one run over the whole, and bad
thesaurus files."""

import os
import re
import shutil
import tempfile
import unittest
from decimal import Decimal

import networkx
from dbfread import DBF

from affilnet_e2e import SHARED_WOS
from report_e2e import (REPORT_OUTPUTS, make_run, need_binaries, read,
                        report, report_data, shared_export, split_export,
                        success_line)

OUTPUTS = REPORT_OUTPUTS | {"institutions.net", "finstitutions.net"}


def read_pajek_labels(path):
    """(labels by vertex number from 1, {(label, label): value text})."""
    lines = read(path).split(b"\r\n")
    n = int(lines[0].split()[1])
    labels = [None]
    for line in lines[1:n + 1]:
        number, quoted = line.split(b" ", 1)
        assert int(number) == len(labels) and quoted[:1] == b'"'
        labels.append(quoted[1:-1])
    edges = {}
    for line in lines[n + 2:]:
        if line:
            a, b, w = line.split()
            edges[(labels[int(a)], labels[int(b)])] = w.decode()
    return labels[1:], edges


def network(count_file, fraction_file, final=lambda label: label):
    """The networks of the two files as one networkx graph on labels, each
    vertex renamed by `final`: edges of vertices that become one add their
    counts and fractions; a pair within one becomes its self-loop."""
    labels, counts = read_pajek_labels(count_file)
    _, fractions = read_pajek_labels(fraction_file)
    g = networkx.Graph()
    g.add_nodes_from(final(label) for label in labels)
    for (a, b), count in counts.items():
        u, v = final(a), final(b)
        if not g.has_edge(u, v):
            g.add_edge(u, v, count=0, fraction=Decimal(0), parts=0)
        g[u][v]["count"] += int(count)
        g[u][v]["fraction"] += Decimal(fractions.get((a, b), "0"))
        g[u][v]["parts"] += 1
    return g


def assert_same_graph(test, got, want):
    """The same vertices and counts; the fractions alike to the rounding of
    the files: each of the `parts` summed into a merged edge was rounded to
    millionths, the merged edge once."""
    test.assertEqual(set(got.nodes), set(want.nodes))
    test.assertEqual(
        {frozenset(e): d["count"] for *e, d in got.edges(data=True)},
        {frozenset(e): d["count"] for *e, d in want.edges(data=True)})
    for u, v, d in want.edges(data=True):
        slack = Decimal("0.0000005") * (d["parts"] + 1)
        test.assertLessEqual(abs(got[u][v]["fraction"] - d["fraction"]),
                             slack, (u, v))


def raw_forms(work):
    """{folded first address field: label} from the run's cs1.dbf."""
    out = {}
    for r in DBF(os.path.join(work, "cs1.dbf"), encoding="latin-1",
                 lowernames=True):
        cs = r["cs"].encode("latin-1")
        if b"," not in cs:
            continue
        raw = b" ".join(cs.split(b",")[0].upper().split(b" "))
        raw = re.sub(rb" +", b" ", raw).strip(b" ")
        out.setdefault(raw, r["country"].encode("latin-1").rstrip(b" ")[:50]
                       .rstrip(b" "))
    return out


def thesaurus_lines(text):
    """(label, replacement) pairs of a thesaurus as the format reads."""
    if text.startswith(b"\xef\xbb\xbf"):
        text = text[3:]
    pairs = []
    for line in text.replace(b"\r\n", b"\n").split(b"\n"):
        if not line.strip(b" \t") or line.lstrip(b" \t").startswith(b"#"):
            continue
        label, replacement = line.split(b"\t")[:2]
        pairs.append((label.strip(b" \t"), replacement.strip(b" \t")))
    if pairs and pairs[0] == (b"label", b"replace by"):
        pairs = pairs[1:]
    return pairs


def resolver(pairs, labels, raws):
    """The label each label ends as: names matched as labels, else as
    folded raw forms; chains followed."""
    def find(name):
        if name in labels:
            return name
        return raws.get(re.sub(rb" +", b" ", name.upper()).strip(b" "))
    step = {}
    for label, replacement in pairs:
        a, b = find(label), find(replacement)
        assert a is not None and b is not None, (label, replacement)
        if a != b:
            step[a] = b

    def final(label):
        seen = set()
        while label in step:
            assert label not in seen, "cycle"
            seen.add(label)
            label = step[label]
        return label
    return final


class ThesaurusTest(unittest.TestCase):
    EXPORTS = ["decolonizing_citing_eu_01.txt",
               "metaknowledge_manyauthors.txt"]

    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-thesaurus-")
        cls.runs = {name: make_run(os.path.join(cls.scratch, name, "run"),
                                   shared_export(name))
                    for name in cls.EXPORTS}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def out_dir(self):
        return tempfile.mkdtemp(dir=self.scratch)

    def merged(self, work, thesaurus):
        """Runs the report with `thesaurus` (bytes); returns its out dir."""
        out = self.out_dir()
        path = os.path.join(out, "..", os.path.basename(out) + ".txt")
        with open(path, "wb") as f:
            f.write(thesaurus)
        done = report(["--out", out, "--thesaurus", path, work])
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, success_line(out, len(OUTPUTS)))
        return out

    def check_merge(self, work, thesaurus):
        out = self.merged(work, thesaurus)
        self.assertEqual(set(os.listdir(out)), OUTPUTS)
        labels, _ = read_pajek_labels(os.path.join(work, "mtrx.net"))
        final = resolver(thesaurus_lines(thesaurus), set(labels),
                         raw_forms(work))
        want = network(os.path.join(work, "mtrx.net"),
                       os.path.join(work, "fmtrx.net"), final)
        got = network(os.path.join(out, "institutions.net"),
                      os.path.join(out, "finstitutions.net"))
        assert_same_graph(self, got, want)
        summary = report_data(out)["summary"]
        self.assertEqual(summary["institutions"], want.number_of_nodes())
        self.assertEqual(summary["edges"], want.number_of_edges())
        self.assertEqual(summary["self_pairs"],
                         networkx.number_of_selfloops(want))
        return out, want

    def test_variants_read_back_merge_exactly_their_lines(self):
        for name, work in self.runs.items():
            with self.subTest(export=name):
                out = self.out_dir()
                done = report(["--out", out, work])
                self.assertEqual(done.returncode, 0, done.stderr)
                variants = read(os.path.join(out, "variants.txt"))
                pairs = thesaurus_lines(variants)
                self.assertTrue(variants.startswith(b"label\treplace by\n"))
                self.assertGreater(len(pairs), 10)
                # One line a variant; both names are labels of mtrx.net.
                labels, _ = read_pajek_labels(os.path.join(work, "mtrx.net"))
                self.assertEqual(len({a for a, _ in pairs}), len(pairs))
                for a, b in pairs:
                    self.assertIn(a, labels)
                    self.assertIn(b, labels)
                # The page lists the same lines, in the same order.
                data = report_data(out)
                self.assertEqual(data["variants_total"], len(pairs))
                self.assertEqual(
                    [(v["name"].encode(), v["target_name"].encode())
                     for v in data["variants"]], pairs[:5000])
                merged, graph = self.check_merge(work, variants)
                # Exactly the variants are gone, nothing else.
                self.assertEqual(set(graph.nodes),
                                 set(labels) - {a for a, _ in pairs})

    def test_merged_networks_equal_a_networkx_merge(self):
        work = self.runs["decolonizing_citing_eu_01.txt"]
        out = self.out_dir()
        self.assertEqual(report(["--out", out, work]).returncode, 0)
        pairs = thesaurus_lines(read(os.path.join(out, "variants.txt")))
        labels, edges = read_pajek_labels(os.path.join(work, "mtrx.net"))
        used = {n for pair in pairs for n in pair}
        free = [l for l in labels if l not in used and l and l.isascii()]
        # A raw form of a free label, in another case and with more blanks.
        raw, by_raw = next((r, l) for r, l in sorted(raw_forms(work).items())
                           if l in free[2:] and b" " in r)
        rest = [l for l in free[2:] if l != by_raw]
        # Two institutions of one record: their pair becomes a self-pair.
        a, b = next((x, y) for (x, y) in edges
                    if x != y and x in rest and y in rest)
        # And a chain through a variants.txt target.
        thesaurus = (b"\xef\xbb\xbflabel\treplace by\r\n# hand-made\r\n\r\n" +
                     b"".join(x + b"\t" + y + b"\r\n" for x, y in pairs) +
                     pairs[0][1] + b"\t" + free[0] + b"\r\n" +
                     raw.lower().replace(b" ", b"  ") + b" \t" + free[1] +
                     b"\r\n" + a + b"\t" + b + b"\r\n")
        _, graph = self.check_merge(work, thesaurus)
        self.assertTrue(graph.has_edge(b, b))
        self.assertFalse(graph.has_node(pairs[0][1]))
        self.assertFalse(graph.has_node(by_raw))
        # The same file in, the same bytes out.
        again = self.merged(work, thesaurus)
        once = self.merged(work, thesaurus)
        for file in OUTPUTS:
            self.assertEqual(read(os.path.join(again, file)),
                             read(os.path.join(once, file)), file)

    def test_several_runs_merge_after_combining(self):
        name = "metaknowledge_manyauthors.txt"
        base = os.path.join(self.scratch, "parts")
        dirs = split_export(os.path.join(SHARED_WOS, name), base, 2)
        for d in dirs:
            make_run(d)
        work = self.runs[name]
        out = self.out_dir()
        self.assertEqual(report(["--out", out, work]).returncode, 0)
        thesaurus = read(os.path.join(out, "variants.txt"))
        whole = self.merged(work, thesaurus)
        path = os.path.join(self.scratch, "parts.txt")
        with open(path, "wb") as f:
            f.write(thesaurus)
        parts = self.out_dir()
        done = report(["--out", parts, "--thesaurus", path] + dirs)
        self.assertEqual(done.returncode, 0, done.stderr)
        for file in ("institutions.net", "finstitutions.net", "variants.txt",
                     "country.net", "fcountry.net"):
            self.assertEqual(read(os.path.join(parts, file)),
                             read(os.path.join(whole, file)), file)
        a, b = report_data(parts), report_data(whole)
        for key in ("institutions", "top_by_strength", "variants", "map"):
            self.assertEqual(a[key], b[key], key)


class BadThesaurusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-thesaurus-bad-")
        cls.work = make_run(os.path.join(cls.scratch, "run"),
                            shared_export("refsplitr_example_cp1252.txt"))
        labels, _ = read_pajek_labels(os.path.join(cls.work, "mtrx.net"))
        cls.labels = [l for l in labels if l.isalpha()]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def run_with(self, content):
        out = tempfile.mkdtemp(dir=self.scratch)
        path = os.path.join(self.scratch, "t.txt")
        if content is not None:
            with open(path, "wb") as f:
                f.write(content)
        elif os.path.exists(path):
            os.remove(path)
        done = report(["--out", out, "--thesaurus", "t.txt", self.work],
                      cwd=self.scratch)
        return done, out

    def test_bad_files_end_with_status_1_naming_the_line(self):
        a, b = self.labels[:2]
        cases = [
            (None, "t.txt: cannot open (No such file or directory)"),
            (b"", "t.txt: empty file"),
            (b"label\treplace by\r\n# nothing\r\n",
             "t.txt: holds no merge (only a header, blank or comment lines)"),
            (b"\x7fELF\x02\x01\x01\x00" + bytes(range(256)),
             "t.txt:1: binary data (control byte 0x7F at column 1), not a "
             "text file"),
            (a + b"\t" + b + b"\n" + a + b" " + b + b"\n",
             "t.txt:2: no TAB between the name and the name that replaces "
             "it"),
            (b"x" * 2000 + b"\tA\n", "t.txt:1: line longer than 1024 bytes"),
            (b"Univ S\xe3o Paulo\tUSP\n",
             "t.txt:1: not UTF-8 (byte 0xE3 at column 7)"),
            (a + b"\t" + b + b"\n" + b + b"\t" + a + b"\n",
             "t.txt:1: the merges form a cycle: '%s' -> '%s' -> '%s' "
             "(lines 1, 2)" % (a.decode(), b.decode(), a.decode())),
        ]
        for content, message in cases:
            with self.subTest(message=message):
                done, out = self.run_with(content)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.decode(),
                                 "affilnet-report: " + message + "\n")
                self.assertEqual(os.listdir(out), [])

    def test_unknown_names_are_warnings(self):
        a, b = self.labels[:2]
        done, out = self.run_with(b"Nowhere\t" + a + b"\n" + a + b"\t" + b +
                                  b"\n" + b + b"\tSomething New\n")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr.decode().splitlines(), [
            "affilnet-report: t.txt:1: warning: 'Nowhere' names no "
            "institution of the runs; the line is passed over",
            "affilnet-report: t.txt:3: warning: 'Something New' names no "
            "institution of the runs; it becomes a new name",
            success_line(out, len(OUTPUTS)).decode().rstrip("\n")])
        labels, _ = read_pajek_labels(os.path.join(out, "institutions.net"))
        self.assertIn(b"Something New", labels)
        self.assertNotIn(a, labels)
        self.assertNotIn(b, labels)


if __name__ == "__main__":
    unittest.main()
