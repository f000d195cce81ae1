"""Whole runs of affilnet on hostile input: bytes that are no export at
all, lists and numbers too big for their fields, a record with thousands
of addresses, more institutions than a vertex label can number, non-ASCII
bytes everywhere, every line-end convention and a byte-order mark. Each
run must end without a crash, with the expected result and with whole
tables. Inputs are generated here and kept small; the heavy cases live in
tools/stress.sh."""
import datetime
import os
import random
import struct
import unittest

from dbfread import DBF

from affilnet_e2e import (SAMPLE, assert_tables_sound, read, run_plain,
                          scratch_dir)

EMPTY_NETWORK = b"*Vertices   0\r\n*Edges\r\n"


def run_on(test, data, keys=None):
    cwd = scratch_dir(test)
    with open(os.path.join(cwd, "data.txt"), "wb") as f:
        f.write(data)
    return cwd, run_plain(cwd, keys)


def rows(cwd, table):
    return list(DBF(os.path.join(cwd, table), encoding="latin-1",
                    lowernames=True, char_decode_errors="replace"))


def tagged_noise(seed, lines=600):
    """Lines that start with the tags the import reads, then random bytes
    (no line ends) of random length, some longer than a table field."""
    rng = random.Random(seed)
    tags = [b"PT ", b"AU ", b"AF ", b"C1 ", b"CR ", b"TI ", b"AB ", b"DE ",
            b"ID ", b"WC ", b"SO ", b"RP ", b"EM ", b"FX ", b"ER", b"   "]
    out = []
    for _ in range(lines):
        body = bytes(b for b in rng.randbytes(rng.randrange(0, 300))
                     if b not in (10, 13))
        out.append(rng.choice(tags) + body)
    return b"\n".join(out)


def export(*records):
    """An export of `records`, each a list of lines without line ends."""
    lines = [b"FN Clarivate Analytics Web of Science", b"VR 1.0"]
    for record in records:
        lines += [b"PT J"] + record + [b"ER", b""]
    return b"\n".join(lines + [b"EF"]) + b"\n"


def continued(tag, items):
    """A tag line and continuation lines, one item each."""
    return [tag + b" " + items[0]] + [b"   " + item for item in items[1:]]


class NoExportTest(unittest.TestCase):

    def test_bytes_that_are_no_export_give_an_empty_network(self):
        cases = (("empty", b""), ("nul", b"\0" * 5000),
                 ("random", random.Random(1).randbytes(20000)))
        for name, data in cases:
            with self.subTest(input=name):
                cwd, done = run_on(self, data)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(read(cwd, "mtrx.net"), EMPTY_NETWORK)
                self.assertEqual(read(cwd, "fmtrx.net"), EMPTY_NETWORK)
                self.assertEqual(rows(cwd, "core.dbf"), [])
                assert_tables_sound(self, cwd)

    def test_random_bytes_after_real_tags(self):
        for seed in range(8):
            with self.subTest(seed=seed):
                cwd, done = run_on(self, tagged_noise(seed))
                self.assertEqual(done.returncode, 0, done.stderr)
                assert_tables_sound(self, cwd)
                mtrx = read(cwd, "mtrx.net")
                self.assertTrue(mtrx.startswith(b"*Vertices   "))
                self.assertTrue(mtrx.endswith(b"\r\n"))
                vertices = int(mtrx.split(b"\r\n")[0].split()[1])
                self.assertEqual(vertices, len(rows(cwd, "words.dbf")))


class TooBigTest(unittest.TestCase):
    """Values that do not fit their numeric fields stop the run with the
    data-width report; passing it over leads to "Variable does not exist",
    which offers no way on."""

    def check_width_error(self, cwd, done, field, routines):
        self.assertEqual(done.returncode, 1)
        self.assertEqual(
            done.stderr.decode(),
            "\nError DBFNTX/1021  Data width error: %s" % field +
            "".join("\nCalled from %s  " % r for r in routines))
        self.assertIn("Error DBFNTX/1021  Data width error: %s\n[Quit]  "
                      "Default\n" % field, done.stdout.decode("latin-1"))
        assert_tables_sound(self, cwd)

    def test_ten_thousand_authors_overflow_aunr(self):
        authors = [b"Author%05d, X" % i for i in range(10000)]
        cwd, done = run_on(self, export(continued(b"AU", authors)))
        self.check_width_error(cwd, done, "AUNR", ("ISI(10)", "MAIN(6)"))
        au = read(cwd, "au.dbf")
        self.assertEqual(len(rows(cwd, "au.dbf")), 10000)
        # The 10,000th row keeps the asterisks of the number too wide.
        self.assertEqual(au[-1 - 4:-1], b"****")
        self.assertEqual(rows(cwd, "au.dbf")[9998]["aunr"], 9999)

    def test_times_cited_of_a_million(self):
        cwd, done = run_on(self, export([b"AU A, B", b"TC 1000000"]))
        self.check_width_error(cwd, done, "TC", ("ISI(9)", "MAIN(6)"))

    def test_default_then_the_missing_variable_ends_the_run(self):
        # Enter, a key for the wait, then Default: the report that follows
        # offers Quit and Retry; the end of input quits.
        cwd = scratch_dir(self)
        with open(os.path.join(cwd, "data.txt"), "wb") as f:
            f.write(export([b"AU A, B", b"TC 1000000"]))
        done = run_plain(cwd, b"\n d")
        self.assertEqual(done.returncode, 1)
        self.assertIn("Error BASE/1003  Variable does not exist: TC\n"
                      "[Quit]  Retry\n", done.stdout.decode("latin-1"))
        self.assertTrue(done.stderr.startswith(
            b"\nError BASE/1003  Variable does not exist: TC\n"))
        assert_tables_sound(self, cwd)


class ManyAddressesTest(unittest.TestCase):

    def test_three_thousand_addresses_add_no_fraction(self):
        # Record 1 has 3,000 addresses of ten institutions: each pair visit
        # adds 2/3000², which rounds to 0 in six decimals, so its pairs are
        # in mtrx.net but not in fmtrx.net. Record 2 pairs A and B once.
        names = [b"Univ %c" % c for c in b"ABCDEFGHIJ"]
        big = [names[i % 10] + b", Dept %d, City, Country." % i
               for i in range(3000)]
        cwd, done = run_on(self, export(
            [b"AU A, B"] + continued(b"C1", big),
            [b"AU C, D", b"C1 Univ A, X, Y.", b"   Univ B, X, Y."]))
        self.assertEqual(done.returncode, 0, done.stderr)
        mtrx = read(cwd, "mtrx.net").split(b"\r\n")
        fmtrx = read(cwd, "fmtrx.net").split(b"\r\n")
        edges = mtrx[mtrx.index(b"*Edges") + 1:-1]
        self.assertEqual(len(edges), 55)  # 45 pairs and 10 self-pairs
        self.assertIn(b"1   2   90001", edges)
        self.assertIn(b"1   1   44850", edges)
        self.assertEqual(fmtrx[fmtrx.index(b"*Edges") + 1:],
                         [b"1   2   0.500000", b""])
        self.assertEqual(fmtrx[:12], mtrx[:12])  # the same vertices
        self.assertEqual(len(rows(cwd, "cs.dbf")), 3002)


def write_address_table(path, addresses):
    """cs.dbf as an import leaves it, from (nr, csnr, cs) rows."""
    fields = ((b"NR", b"C", 8), (b"CSNR", b"N", 6), (b"CS", b"C", 254),
              (b"COUNTRY", b"C", 80))
    header_length = 32 + 32 * len(fields) + 2
    record_length = 1 + sum(width for _, _, width in fields)
    today = datetime.date.today()
    out = bytearray(struct.pack(
        "<BBBBIHH20x", 3, today.year - 1900, today.month, today.day,
        len(addresses), header_length, record_length))
    for name, kind, width in fields:
        out += struct.pack("<11sc4xBB14x", name, kind, width, 0)
    out += b"\r\0"
    for nr, csnr, cs in addresses:
        out += b" " + nr.ljust(8) + b"%6d" % csnr + cs.ljust(254) + b" " * 80
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(bytes(out))


class TooManyInstitutionsTest(unittest.TestCase):
    """100,001 distinct institutions: a vertex number of six digits does not
    fit the labels of edgelist. The network stage runs alone on an address
    table written here, each institution in a record of its own but for one
    record that pairs two of them."""

    def test_six_digit_vertex_is_a_width_error(self):
        cases = ((0, "COL"), (99999, "ROW"))  # partner of vertex 100,001
        for partner, field in cases:
            with self.subTest(field=field):
                cwd = scratch_dir(self)
                addresses = [(b"n%d" % (i + 1), 1, b"Inst%06d, X, Y." % i)
                             for i in range(100001) if i != partner]
                addresses.append((b"n0", 1, b"Inst%06d, X, Y." % partner))
                addresses.append((b"n0", 2, b"Inst100000, X, Y."))
                write_address_table(os.path.join(cwd, "cs.dbf"), addresses)
                done = run_plain(cwd, b"y")
                self.assertEqual(done.returncode, 1)
                self.assertEqual(
                    done.stderr,
                    b"\nError DBFNTX/1021  Data width error: %s"
                    b"\nCalled from MAIN(8)  " % field.encode())
                self.assertIn("Data width error: %s\n[Quit]\n" % field,
                              done.stdout.decode("latin-1"))
                self.assertEqual(len(rows(cwd, "words.dbf")), 100001)
                self.assertEqual(rows(cwd, "edgelist.dbf"), [])
                self.assertFalse(os.path.exists(os.path.join(cwd,
                                                             "mtrx.net")))


class BytesAndLineEndsTest(unittest.TestCase):

    def test_non_ascii_bytes_reach_every_table_unchanged(self):
        # Latin-1 letters, UTF-8 letters whose encodings hold the bytes of a
        # byte-order mark (BB, BF) and ED, and bytes below 0x20.
        def mark(tag):
            return (b"\xe9\xed\xbb\xbf\x80\xd0\xbb\xd0\xbf\xc5\xbb\x01 " + tag)
        record = [b"AU " + mark(b"au") + b", J", b"AF " + mark(b"af") + b", J",
                  b"EM " + mark(b"em"), b"TI " + mark(b"ti"),
                  b"SO " + mark(b"so"), b"DE " + mark(b"de") + b"; x",
                  b"ID " + mark(b"id"), b"WC " + mark(b"wc"),
                  b"AB " + mark(b"ab"),
                  b"C1 [" + mark(b"af") + b", J] Univ Z\xfcrich " + mark(b"c1")
                  + b", Dept, City, Country.",
                  b"   \xd0\x9f\xd0\xbe\xd0\xbb Univ, X, Y.",
                  b"CR " + mark(b"cr") + b", 2001, J, V1, P1"]
        cwd, done = run_on(self, export(record))
        self.assertEqual(done.returncode, 0, done.stderr)
        assert_tables_sound(self, cwd)
        for table, tag in (("au.dbf", b"au"), ("af.dbf", b"af"),
                           ("em.dbf", b"em"), ("core.dbf", b"ti"),
                           ("core.dbf", b"so"), ("de.dbf", b"de"),
                           ("id.dbf", b"id"), ("wc.dbf", b"wc"),
                           ("core.dbt", b"ab"), ("abstract.txt", b"ab"),
                           ("cs.dbf", b"c1"), ("cr.dbf", b"cr")):
            self.assertIn(mark(tag), read(cwd, table), table)
        # Only ASCII letters change case in the institution names.
        self.assertIn(b'"UnivZ\xfcrich\xe9\xed\xbb\xbf\x80\xd0\xbb\xd0\xbf'
                      b'\xc5\xbb\x01C1"', read(cwd, "mtrx.net"))
        self.assertIn(b'"\xd0\x9f\xd0\xbe\xd0\xbbUniv"', read(cwd, "mtrx.net"))

    def network_of(self, data):
        cwd, done = run_on(self, data)
        self.assertEqual(done.returncode, 0, done.stderr)
        assert_tables_sound(self, cwd)
        addresses = [(r["nr"], r["csnr"], r["cs"]) for r in rows(cwd, "cs.dbf")]
        authors = [(r["nr"], r["aunr"], r["au"]) for r in rows(cwd, "au.dbf")]
        return (read(cwd, "mtrx.net"), read(cwd, "fmtrx.net"), addresses,
                authors)

    def test_every_line_end_and_a_byte_order_mark_give_the_same_tables(self):
        # With CR line ends, some CR is the last byte of a 100-byte block
        # (five of them in this sample, one ending "PT J" before an author):
        # it must still end its line.
        sample = read(os.path.dirname(SAMPLE), os.path.basename(SAMPLE))
        lines = sample.replace(b"\r\n", b"\n").split(b"\n")
        rng = random.Random(5)

        def joined(ends):
            return b"".join(line + end for line, end in zip(lines, ends))

        def cr_or_lf():
            # Never a CR before an empty line's LF: that would be CR LF.
            ends, previous = [], b""
            for line in lines:
                end = rng.choice([b"\r", b"\n"])
                if not line and previous == b"\r":
                    end = b"\r"
                ends.append(end)
                previous = end
            return ends

        crlf = joined([b"\r\n"] * len(lines))
        reference = self.network_of(crlf)
        self.assertGreater(len(reference[2]), 10)
        variants = {
            "lf": joined([b"\n"] * len(lines)),
            "cr": joined([b"\r"] * len(lines)),
            "lf and crlf": joined(rng.choice([b"\n", b"\r\n"]) for _ in lines),
            "cr and lf": joined(cr_or_lf()),
            "byte-order mark": b"\xef\xbb\xbf" + crlf,
        }
        for name, data in variants.items():
            with self.subTest(input=name):
                self.assertEqual(self.network_of(data), reference)


if __name__ == "__main__":
    unittest.main()
