"""affilnet-convert on the Web of Science side: plain-text exports passed
through (a run on the converted file equals a run on the export, also when
the export comes twice or cut in two with an overlap), the tab-delimited
exports, the parts, and bad input and outputs."""
import glob
import os
import re
import signal
import subprocess
import time
import unittest
import zipfile

from dbfread import DBF

from convert_e2e import (CONVERT_BIN, REPORT_BIN, check_report_opens,
                         compare_runs, convert, convert_ok, log_entries,
                         need_convert, run_affilnet, run_export, scratch,
                         shared, shared_files)


def record_starts(data):
    """Offsets of the "PT " lines of an export."""
    return [m.start() + 1 for m in re.finditer(rb"[\r\n]PT ", data)]


class PassThroughTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def converted_run(self, work, name, inputs):
        out = os.path.join(work, name)
        convert_ok(self, ["--out", out] + inputs)
        done = run_affilnet(out)
        self.assertEqual(done.returncode, 0, done.stderr)
        return out

    def test_every_export_alone_twice_and_cut_with_overlap(self):
        exports = shared_files("wos", ".txt")
        self.assertGreaterEqual(len(exports), 16)
        for export in exports:
            with self.subTest(export=os.path.basename(export)):
                work = scratch(self)
                base = os.path.join(work, "export")
                self.assertEqual(run_export(base, export).returncode, 0)
                with open(export, "rb") as f:
                    data = f.read()
                cases = {"alone": [export], "twice": [export, export]}
                starts = record_starts(data)
                if len(starts) >= 4:
                    # A: the header and the first two thirds; B: the header
                    # and everything from the first third on.
                    first, second = starts[len(starts) // 3], starts[
                        2 * len(starts) // 3]
                    header = data[:starts[0]]
                    part_a = os.path.join(work, "a.txt")
                    part_b = os.path.join(work, "b.txt")
                    with open(part_a, "wb") as f:
                        f.write(data[:second])
                    with open(part_b, "wb") as f:
                        f.write(header + data[first:])
                    cases["cut with overlap"] = [part_a, part_b]
                for case, inputs in cases.items():
                    out = self.converted_run(work, case.replace(" ", "_"),
                                             inputs)
                    self.assertEqual(compare_runs(base, out), "", case)

    def test_log_names_the_dropped_copies(self):
        export = shared("wos", "nwb_beetlehorn_isi_lf.txt")
        out = os.path.join(scratch(self), "out")
        done = convert_ok(self, ["--out", out, export, export])
        self.assertIn("60 records read, 30 kept, 30 duplicates dropped",
                      done.stderr)
        with open(os.path.join(out, "convert-log.txt")) as f:
            log = f.read()
        self.assertEqual(log.count(": same id as "), 30)
        self.assertIn("record 1 (ISI:", log)

    def test_utf16_with_bom_reads_as_the_utf8_export(self):
        export = shared("wos", "nwb_beetlehorn_isi_lf.txt")
        with open(export, "rb") as f:
            data = f.read()
        work = scratch(self)
        for codec, bom in (("utf-16-le", b"\xff\xfe"),
                           ("utf-16-be", b"\xfe\xff")):
            with self.subTest(codec=codec):
                path = os.path.join(work, codec + ".txt")
                with open(path, "wb") as f:
                    f.write(bom + data.decode("ascii").encode(codec))
                out = os.path.join(work, codec)
                convert_ok(self, ["--out", out, path])
                with open(os.path.join(out, "data.txt"), "rb") as f:
                    self.assertEqual(f.read(), data)
                self.assertIn("UTF-16", log_entries(out)[path]["format"])

    def test_closed_standard_descriptors(self):
        export = shared("wos", "wostools_single_article_noheader.txt")
        out = os.path.join(scratch(self), "out")
        done = subprocess.run(
            ["/bin/sh", "-c", 'exec "$0" --out "$1" "$2" <&- >&- 2>&-',
             CONVERT_BIN, out, export], capture_output=True)
        self.assertEqual(done.returncode, 0)
        with open(export, "rb") as a, open(os.path.join(out, "data.txt"),
                                           "rb") as b:
            self.assertEqual(a.read(), b.read())


def tab_rows(path):
    """The records of a tab-delimited export, counted here from its bytes:
    the non-blank lines after the header, with their C1 cell."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        text = data.decode("utf-16")
    else:
        text = data.decode("utf-8-sig", "surrogateescape")
    lines = [l for l in re.split(r"\r\n|\r|\n", text) if l.strip()]
    header = lines[0].split("\t")
    c1 = header.index("C1") if "C1" in header else header.index("Addresses")
    rows = [l.split("\t") for l in lines[1:]]
    return rows, c1


def address_count(cell):
    """Addresses of a C1 cell: "; " outside brackets separates them."""
    count, depth, start = 0, 0, 0
    for i, c in enumerate(cell):
        depth += (c == "[") - (c == "]" and depth > 0)
        if cell.startswith("; ", i) and depth == 0:
            count += bool(cell[start:i].strip())
            start = i + 2
    return count + bool(cell[start:].strip())


class TabDelimitedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def test_real_files_convert_run_and_report(self):
        exports = shared_files("wos-tab", ".txt")
        self.assertEqual(len(exports), 6)
        for export in exports:
            with self.subTest(export=os.path.basename(export)):
                rows, c1 = tab_rows(export)
                out = os.path.join(scratch(self), "run")
                convert_ok(self, ["--out", out, export])
                entry = log_entries(out)[export]
                self.assertEqual(entry["format"], "WoS tab-delimited" + (
                    " (UTF-16 LE)" if "utf16" in export else ""))
                self.assertEqual(entry["records read"], len(rows))
                self.assertEqual(entry["records kept"], len(rows))
                with open(os.path.join(out, "data.txt"), "rb") as f:
                    data = f.read()
                self.assertFalse(data.startswith(b"FN"))
                addresses = sum(address_count(r[c1]) for r in rows
                                if len(r) > c1)
                self.assertEqual(run_affilnet(out).returncode, 0)
                self.assertEqual(len(DBF(os.path.join(out, "core.dbf"))),
                                 len(rows))
                self.assertEqual(len(DBF(os.path.join(out, "cs.dbf"))),
                                 addresses)
                check_report_opens(self, out)


class DuplicatesAcrossFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def test_tab_and_plain_copies_of_one_export(self):
        """The plain text that a tab-delimited export converts to, given
        with the export (and a second, different export), keeps each work
        once, the copy first in input order; --jobs changes nothing."""
        work = scratch(self)
        tab = shared("wos-tab", "scientopy_2017_66col.txt")
        other = shared("wos", "dsecitan_proceedings.txt")
        plain_dir = os.path.join(work, "plain")
        convert_ok(self, ["--out", plain_dir, tab])
        plain = os.path.join(plain_dir, "data.txt")
        outputs = []
        for jobs in ("1", "3"):
            out = os.path.join(work, "jobs" + jobs)
            done = convert_ok(self, ["--out", out, "--jobs", jobs, plain,
                                     other, tab])
            self.assertIn("396 records read, 271 kept, 125 duplicates "
                          "dropped", done.stderr)
            entries = log_entries(out)
            self.assertEqual(entries[tab]["duplicates dropped"], 125)
            self.assertEqual(entries[plain]["records kept"], 125)
            with open(os.path.join(out, "data.txt"), "rb") as f:
                outputs.append(f.read())
            with open(os.path.join(out, "convert-log.txt")) as f:
                log = f.read()
            self.assertEqual(log.count(": same id as "), 125)
        self.assertEqual(outputs[0], outputs[1])
        # The second export's header is not repeated in the middle.
        with open(plain, "rb") as a, open(other, "rb") as b:
            second = b.read()
            self.assertEqual(outputs[0], a.read() + b"\n" +
                             second[record_starts(second)[0]:])


class MixedLayoutsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def test_a_mixed_corpus_has_no_header_lines(self):
        """Plain-text records among tab-delimited ones: no export's header
        or EF line is written, the records keep their bytes."""
        plain = shared("wos", "dsecitan_proceedings.txt")
        tab = shared("wos-tab", "labnetwork_crlf_bom.txt")
        out = os.path.join(scratch(self), "out")
        convert_ok(self, ["--out", out, plain, tab])
        with open(os.path.join(out, "data.txt"), "rb") as f:
            data = f.read()
        with open(plain, "rb") as f:
            export = f.read()
        self.assertTrue(data.startswith(b"PT "))
        self.assertIsNone(re.search(rb"^(FN|VR|EF)\b", data, re.M))
        self.assertIn(export[record_starts(export)[0]:export.rindex(b"ER")],
                      data)
        self.assertEqual(len(re.findall(rb"^PT ", data, re.M)), 146 + 212)
        self.assertEqual(run_affilnet(out).returncode, 0)


class PreferTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def test_prefer_decides_which_source_keeps_the_copy(self):
        """The Scopus export with its WoS twin (shared DOIs): by default the
        WoS copies stay, with --prefer scopus the Scopus ones."""
        scopus = shared("scopus", "poultry_scopus_twin.csv")
        wos = shared("scopus", "poultry_wos_twin.txt")
        work = scratch(self)
        probe = convert(["--out", os.path.join(work, "probe"), scopus])
        if probe.returncode != 0:
            self.skipTest("the Scopus reader is not in this tree: " +
                          probe.stderr)
        for prefer, kept in (("wos,scopus,openalex", wos),
                             ("scopus", scopus)):
            with self.subTest(prefer=prefer):
                out = os.path.join(work, prefer.split(",")[0])
                convert_ok(self, ["--out", out, "--prefer", prefer, scopus,
                                  wos])
                with open(os.path.join(out, "convert-log.txt")) as f:
                    dropped = f.read().split("Duplicates dropped:\n")[1]
                lines = dropped.splitlines()
                self.assertGreater(len(lines), 0)
                for line in lines:
                    self.assertRegex(line, r"^  (\S+) record \d+ \(.*\): "
                                     r"same (id|DOI|title.*) as (\S+) "
                                     r"record \d+ .*, which is kept$")
                    self.assertTrue(line.endswith("which is kept"))
                    self.assertIn(" as %s record " % kept, line)
                    self.assertFalse(line.startswith("  " + kept))


class PartsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def test_parts_cut_at_records_padded_to_blocks_of_100(self):
        export = shared("wos", "metaknowledge_manyauthors.txt")
        with open(export, "rb") as f:
            data = f.read()
        out = os.path.join(scratch(self), "out")
        done = convert_ok(self, ["--out", out, "--part-mb=1", export])
        parts = sorted(n for n in os.listdir(out) if n.startswith("part-"))
        self.assertEqual(parts[0], "part-001")
        self.assertGreaterEqual(len(parts), 4)
        self.assertIn("%d parts in" % len(parts), done.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "data.txt")))
        joined = b""
        for i, part in enumerate(parts):
            with open(os.path.join(out, part, "data.txt"), "rb") as f:
                body = f.read()
            self.assertLessEqual(len(body), 1 << 20)
            if i + 1 < len(parts):
                self.assertEqual(len(body) % 100, 0)
                body, pad = body.rsplit(b"ZZ ", 1)
                self.assertTrue(body.endswith(b"\n"))
                self.assertRegex(pad, rb"^x+\n$")
            if i > 0:
                self.assertTrue(body.startswith(b"PT "))
            joined += body
        self.assertEqual(joined, data)
        for part in parts:
            self.assertEqual(
                run_affilnet(os.path.join(out, part)).returncode, 0)
        if REPORT_BIN:
            done = subprocess.run(
                [REPORT_BIN, "--out", os.path.join(out, "report")] +
                [os.path.join(out, p) for p in parts], capture_output=True)
            self.assertEqual(done.returncode, 0, done.stderr)


class BadInputTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_convert()

    def assert_nothing_written(self, out):
        self.assertEqual(os.listdir(out) if os.path.exists(out) else [], [])

    def test_files_in_no_known_format(self):
        work = scratch(self)
        xlsx = os.path.join(work, "export.xlsx")
        with zipfile.ZipFile(xlsx, "w") as z:
            z.writestr("[Content_Types].xml", "<Types/>")
            z.writestr("xl/workbook.xml", "<workbook/>")
        cases = {
            "html": (b"<!DOCTYPE html>\n<html><body>Sign in</body></html>\n",
                     "HTML"),
            "bib": (b"@article{key,\n  title={A}\n}\n", "a BibTeX file"),
            "utf16": ("\ufeffhello, world\n".encode("utf-16-le"),
                      "a UTF-16 text"),
            "xls": (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 600,
                    "a spreadsheet"),
            "empty": (b"", "an empty file"),
        }
        paths = {"xlsx": (xlsx, "a spreadsheet")}
        for name, (content, looks) in cases.items():
            path = os.path.join(work, "input." + name)
            with open(path, "wb") as f:
                f.write(content)
            paths[name] = (path, looks)
        good = shared("wos", "wostools_single_article_noheader.txt")
        for name, (path, looks) in paths.items():
            with self.subTest(case=name):
                out = os.path.join(work, "out-" + name)
                done = convert(["--out", out, good, path])
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(
                    done.stderr,
                    "affilnet-convert: %s: not an export the converter "
                    "reads; it looks like %s\n" % (path, looks))
                self.assert_nothing_written(out)

    def test_bad_usage(self):
        good = shared("wos", "wostools_single_article_noheader.txt")
        for args, message in (
                ([], "no input file given"),
                (["--jobs", "0", good], "option '--jobs' needs a whole "
                 "number from 1 to 256, not '0'"),
                (["--prefer=wos,wos", good], "option '--prefer' needs"),
                (["--part-mb"], "option '--part-mb' needs a number"),
                (["--force=yes", good], "option '--force' takes no value"),
                (["--bogus", good], "unknown option '--bogus'")):
            with self.subTest(args=args):
                done = convert(args, cwd=scratch(self))
                self.assertEqual(done.returncode, 2)
                self.assertIn("affilnet-convert: " + message, done.stderr)
                self.assertIn("Try 'affilnet-convert --help'", done.stderr)

    def test_existing_corpus_and_inputs_are_kept(self):
        work = scratch(self)
        good = shared("wos", "wostools_single_article_noheader.txt")
        other = shared("wos", "nwb_beetlehorn_isi_lf.txt")
        data = os.path.join(work, "data.txt")
        with open(other, "rb") as f:
            original = f.read()
        with open(data, "wb") as f:
            f.write(original)
        # An earlier data.txt is replaced only with --force.
        done = convert([good], cwd=work)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "affilnet-convert: ./data.txt: exists; "
                         "give --force to replace it\n")
        # The input named data.txt is never overwritten, even with --force.
        done = convert(["--force", "data.txt"], cwd=work)
        self.assertEqual(done.returncode, 1)
        self.assertIn("is an input of this run and is never overwritten",
                      done.stderr)
        with open(data, "rb") as f:
            self.assertEqual(f.read(), original)
        self.assertEqual(sorted(os.listdir(work)), ["data.txt"])
        convert_ok(self, ["--force", good], cwd=work)
        with open(good, "rb") as a, open(data, "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_signal_leaves_nothing_behind(self):
        with open(shared("wos", "metaknowledge_manyauthors.txt"), "rb") as f:
            export = f.read()
        work = scratch(self)
        inputs = []
        for i in range(100):
            inputs.append(os.path.join(work, "in%03d.txt" % i))
            with open(inputs[-1], "wb") as f:
                f.write(export)
        out = os.path.join(work, "out")
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig):
                run = subprocess.Popen(
                    [CONVERT_BIN, "--jobs", "1", "--out", out] + inputs,
                    stderr=subprocess.DEVNULL)
                deadline = time.time() + 30
                while (not glob.glob(os.path.join(out, ".affilnet-*")) and
                       time.time() < deadline):
                    time.sleep(0.002)
                run.send_signal(sig)
                status = run.wait()
                if status == 0:
                    self.skipTest("the conversion ended before the signal")
                self.assertEqual(status, -sig)
                self.assertEqual(os.listdir(out), [])

    def test_missing_input_and_empty_directory(self):
        work = scratch(self)
        done = convert(["--out", os.path.join(work, "out"), "nothing.txt"],
                       cwd=work)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "affilnet-convert: nothing.txt: cannot "
                         "open (No such file or directory)\n")
        os.mkdir(os.path.join(work, "empty"))
        done = convert(["--out", os.path.join(work, "out"), "empty"],
                       cwd=work)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "affilnet-convert: empty: is a "
                         "directory with no files\n")
        self.assertFalse(os.path.exists(os.path.join(work, "out")))


if __name__ == "__main__":
    unittest.main()
