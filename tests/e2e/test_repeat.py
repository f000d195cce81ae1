"""Repeated runs in one directory: a second full run rebuilds every file
byte for byte (table headers may differ only in their date), and a run
that skips the import rebuilds the network from the tables left behind."""
import os
import unittest

from affilnet_e2e import SHARED_WOS, run_plain, scratch_dir

INPUT = os.path.join(SHARED_WOS, "sci2_scientometrics_newformat.txt")


def snapshot(cwd):
    """Every file's bytes; the header date (bytes 1-3) of tables blanked."""
    files = {}
    for name in sorted(os.listdir(cwd)):
        with open(os.path.join(cwd, name), "rb") as f:
            data = f.read()
        if name.endswith(".dbf"):
            data = data[:1] + b"\0\0\0" + data[4:]
        files[name] = data
    return files


class RepeatTest(unittest.TestCase):

    def test_runs_in_the_same_directory_agree(self):
        # The shared exports are always there where the tests run: a missing
        # one fails rather than passing untested.
        self.assertTrue(os.path.isfile(INPUT), "shared export missing: " + INPUT)
        cwd = scratch_dir(self, INPUT)
        first = run_plain(cwd, None)
        self.assertEqual(first.returncode, 0, first.stderr)
        after_first = snapshot(cwd)
        self.assertIn("mtrx.net", after_first)

        second = run_plain(cwd, None)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(second.stdout, first.stdout)
        after_second = snapshot(cwd)
        self.assertEqual(sorted(after_second), sorted(after_first))
        for name, data in after_first.items():
            self.assertEqual(after_second[name], data, name)

        # The network stage alone, on what the import left: the same files.
        for name in ("mtrx.net", "fmtrx.net", "cs1.dbf", "words.txt",
                     "words.dbf", "edgelist.dbf", "both.ntx", "varnr.ntx"):
            os.remove(os.path.join(cwd, name))
        skipped = run_plain(cwd, b"y")
        self.assertEqual(skipped.returncode, 0, skipped.stderr)
        self.assertEqual(snapshot(cwd), after_first)


if __name__ == "__main__":
    unittest.main()
