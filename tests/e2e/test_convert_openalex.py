"""affilnet-convert on OpenAlex works, end to end.

Every real file of ../shared/data/openalex converts, affilnet runs on the
result and affilnet-report opens the run. Then the independent check: the
institutions of each work and the institution network are recomputed here
straight from the JSON (with Python's json module, none of the converter's
code), by the rule the converter states: one address per distinct
institution (name and country) of a work's authorships, labelled from its
display_name as affilnet labels the first field of an address. The result
must equal the institution names of the run's address rows (cs1.dbf, read
by dbfread), record by record, and its mtrx.net: vertex labels and integer
counts.

The check runs the converter with --names-as-written, so that it does not
depend on the abbreviation table (a separate rule with its own tests). The
works it takes are those whose addresses all come from identified
institutions: an authorship without one falls back to its raw affiliation
strings through the organisation rule for free-text affiliations, which
this file does not recompute.
"""
import gzip
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

from dbfread import DBF

from affilnet_e2e import BIN, run_plain
from report_e2e import REPORT_BIN, read

CONVERT_BIN = os.environ.get("AFFILNET_CONVERT_BIN", "")
SHARED = os.environ.get("AFFILNET_SHARED_DATA", "")
OPENALEX = os.path.join(SHARED, "openalex")


def real_files():
    return sorted(os.path.join(OPENALEX, name) for name in os.listdir(OPENALEX)
                  if name != "PROVENANCE.md")


def works_of(path):
    """The works of one file, whatever its layout, by the json module."""
    raw = read(path)
    if raw[:2] == b"\x1f\x8b":
        raw = gzip.decompress(raw)
    text = raw.decode("utf-8-sig").strip()
    if text.startswith("["):
        return json.loads(text)
    try:
        value = json.loads(text)
    except json.JSONDecodeError:  # one work a line
        return [json.loads(line) for line in text.splitlines() if line.strip()]
    return value["results"] if "results" in value else [value]


def convert(args, cwd=None):
    return subprocess.run([CONVERT_BIN] + list(args), cwd=cwd,
                          capture_output=True, timeout=600)


def affilnet(work):
    done = run_plain(work, b"")
    if done.returncode != 0:
        raise AssertionError("affilnet in %s ended with %d: %s" % (
            work, done.returncode, done.stderr.decode("latin-1")))


# --- affilnet's label of an address, as its documentation states it -------

# What affilnet's input normalisation drops: the UTF-8 byte-order mark and
# the bytes FF and FE (none of which valid UTF-8 text holds elsewhere).
DROPPED = re.compile(rb"\xef\xbb\xbf|[\xff\xfe]")


def ascii_upper(b):
    return bytes(c - 32 if 97 <= c <= 122 else c for c in b)


def ascii_lower(b):
    return bytes(c + 32 if 65 <= c <= 90 else c for c in b)


def label_of(address):
    """The normalised institution name (80 bytes at most) of an address
    text: the part before its first comma, upper-cased, then every word
    capitalised and the blanks and "&" removed."""
    cs = DROPPED.sub(b"", address.encode("utf-8"))[:254]
    comma = cs.find(b",")
    raw = ascii_upper(cs[:comma] if comma >= 0 else b"")[:80]
    name = raw[:1] + ascii_lower(raw[1:])
    name = name.rstrip(b" ")
    while b" " in name:
        before, after = name.split(b" ", 1)
        name = before + ascii_upper(after[:1]) + ascii_lower(after[1:])
    return name.replace(b"&", b"")


def institution_name(display_name):
    """display_name as the converter writes it with --names-as-written:
    commas removed, white space runs one blank."""
    text = re.sub(r"[\x00-\x20\x7f]+", " ", display_name.replace(",", ""))
    return text.strip()


def needs_affiliation_rule(work):
    for authorship in work.get("authorships") or []:
        institutions = authorship.get("institutions") or []
        if any(not inst.get("id") for inst in institutions):
            return True
        if not institutions and (authorship.get("raw_affiliation_strings") or
                                 authorship.get("raw_affiliation_string")):
            return True
    return False


def work_addresses(work):
    """The address labels of a work: one per distinct institution, known by
    its name and country (two ids with one name and country are one), in
    the order its authorships first name them."""
    seen, labels = set(), []
    for authorship in work.get("authorships") or []:
        for inst in authorship.get("institutions") or []:
            name = institution_name(inst["display_name"] or inst.get("ror") or
                                    inst["id"].rsplit("/", 1)[-1])
            if (name, inst.get("country_code")) in seen:
                continue
            seen.add((name, inst.get("country_code")))
            labels.append(label_of(name + ", X"))
    return labels[:998] + labels[999:]  # affilnet drops address number 999


def network(works):
    """mtrx.net's vertices [(number, label)] and integer edges
    {(low, high): count}: every pair of addresses of a work counts 1."""
    names = sorted({label for w in works for label in w})
    first_of = {}
    for number, name in enumerate(names, 1):
        # affilnet finds a name by its first 50 bytes: the first vertex
        # with that prefix takes every pair.
        first_of.setdefault(name[:50], number)
    edges = {}
    for labels in works:
        numbers = [first_of[label[:50]] for label in labels]
        for i in range(len(numbers)):
            for j in range(i + 1, len(numbers)):
                key = (min(numbers[i], numbers[j]), max(numbers[i], numbers[j]))
                edges[key] = edges.get(key, 0) + 1
    return [(n, name[:50]) for n, name in enumerate(names, 1)], edges


def read_mtrx(work):
    lines = read(os.path.join(work, "mtrx.net")).rstrip(b"\x1a").split(b"\r\n")
    n = int(lines[0].split()[1])
    vertices = []
    for line in lines[1:n + 1]:
        number, label = line.split(b" ", 1)
        vertices.append((int(number), label[1:-1]))
    assert lines[n + 1] == b"*Edges", lines[n + 1]
    edges = {}
    for line in lines[n + 2:]:
        if line:
            a, b, count = line.split()
            edges[(int(a), int(b))] = int(count)
    return vertices, edges


@unittest.skipUnless(CONVERT_BIN and os.path.exists(CONVERT_BIN) and BIN and
                     REPORT_BIN and os.path.isdir(OPENALEX),
                     "the binaries or the shared OpenAlex files are missing")
class OpenAlexRealFiles(unittest.TestCase):

    def setUp(self):
        tmp = tempfile.TemporaryDirectory(prefix="affilnet-convert-oa-")
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name

    def test_every_real_file_converts_runs_and_reports(self):
        rows = []
        for path in real_files():
            name = os.path.basename(path)
            with self.subTest(file=name):
                work = os.path.join(self.tmp, name)
                done = convert(["--out", work, path])
                self.assertEqual(done.returncode, 0, done.stderr)
                log = read(os.path.join(work, "convert-log.txt")).decode()
                data = read(os.path.join(work, "data.txt")).decode("utf-8")
                records = data.count("\nER\n") + data.startswith("ER\n")
                addresses = len(re.findall(r"^(?:C1|  ) \[", data, re.M))
                self.assertEqual(records, len(works_of(path)))
                self.assertIn("OpenAlex", log)
                affilnet(work)
                cs_rows = len(DBF(os.path.join(work, "cs.dbf")))
                self.assertEqual(cs_rows, addresses)
                report = subprocess.run([REPORT_BIN, "--out", work, work],
                                        capture_output=True, timeout=300)
                self.assertEqual(report.returncode, 0, report.stderr)
                self.assertTrue(os.path.getsize(
                    os.path.join(work, "report.html")) > 0)
                fmt = re.search(r"format: (.*)", log).group(1)
                rows.append((name, fmt, records, addresses))
        sys.stderr.write("\n%-46s %-22s %7s %9s\n" % (
            "file", "format", "records", "addresses"))
        for row in rows:
            sys.stderr.write("%-46s %-22s %7d %9d\n" % row)

    def test_network_equals_an_independent_count(self):
        works, seen = [], set()
        for path in real_files():
            for work in works_of(path):
                if work["id"] in seen or needs_affiliation_rule(work):
                    continue
                seen.add(work["id"])
                works.append(work)
        source = os.path.join(self.tmp, "works.jsonl")
        with open(source, "w", encoding="utf-8") as f:
            for work in works:
                f.write(json.dumps(work, ensure_ascii=False) + "\n")
        run = os.path.join(self.tmp, "run")
        done = convert(["--names-as-written", "--out", run, source])
        self.assertEqual(done.returncode, 0, done.stderr)
        affilnet(run)

        # Each work's institutions: the cs rows of its record, in order.
        expected = {"OPENALEX:" + w["id"].rsplit("/", 1)[-1]: work_addresses(w)
                    for w in works}
        ut_of = {row["NR"].strip(): row["UT"].strip().decode()
                 for row in DBF(os.path.join(run, "core.dbf"), raw=True)}
        got = {ut: [] for ut in ut_of.values()}
        for row in DBF(os.path.join(run, "cs1.dbf"), raw=True):
            ut = ut_of[row["NR"].strip()]
            got[ut].append(row["COUNTRY"].rstrip(b" "))
        self.assertEqual(got, expected)

        vertices, edges = network(list(expected.values()))
        got_vertices, got_edges = read_mtrx(run)
        self.assertEqual(got_vertices, vertices)
        self.assertEqual(got_edges, edges)
        pairs = sum(edges.values())
        sys.stderr.write(
            "\nindependent check: %d works (of %d distinct in the files), "
            "%d addresses, %d institutions (vertices), %d edges, "
            "%d pairs counted; mtrx.net equal\n" % (
                len(works), len(seen_all()), sum(map(len, expected.values())),
                len(vertices), len(edges), pairs))

    def test_damaged_inputs_fail_with_the_place(self):
        gz = read(os.path.join(OPENALEX, "scielo_2026.jsonl.gz"))
        cut = os.path.join(self.tmp, "cut.jsonl.gz")
        with open(cut, "wb") as f:
            f.write(gz[:len(gz) // 2])
        bad = os.path.join(self.tmp, "bad.jsonl")
        lines = read(os.path.join(OPENALEX, "openalexpro_page1.jsonl")).split(
            b"\n")
        with open(bad, "wb") as f:
            f.write(b"\n".join(lines[:3] + [lines[3][:500]] + lines[4:]))
        for path, where in ((cut, "byte %d: the gzip stream is cut short" %
                             (len(gz) // 2)),
                            (bad, "line 4: bad JSON")):
            with self.subTest(file=os.path.basename(path)):
                out = os.path.join(self.tmp, "out-" + os.path.basename(path))
                done = convert(["--out", out, path])
                self.assertEqual(done.returncode, 1)
                self.assertIn(path + ": " + where, done.stderr.decode())
                self.assertFalse(os.path.exists(os.path.join(out, "data.txt")))


def seen_all():
    ids = set()
    for path in real_files():
        ids.update(w["id"] for w in works_of(path))
    return ids


if __name__ == "__main__":
    unittest.main()
