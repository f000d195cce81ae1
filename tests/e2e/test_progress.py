"""The progress row: on a terminal the bottom row names the step at work
and how far it has come while the stages run on a generated 80 MB export,
and gives the row back to the screen at the end and at an error box."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from affilnet_e2e import ROWS, pty_run, read

HERE = os.path.dirname(os.path.abspath(__file__))
GEN_EXPORT = os.path.join(HERE, "..", "..", "bench", "gen_export.py")
ROW = re.compile(r"^ (Import \d+/10|Network \d/3): .*?(?:(\d+)% )?$")


class ProgressRowTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.export_dir = tempfile.mkdtemp(prefix="affilnet-progress-")
        cls.export = os.path.join(cls.export_dir, "export.txt")
        subprocess.run(["/usr/bin/python3", GEN_EXPORT, "80M", cls.export,
                        "--seed", "1"], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.export_dir, ignore_errors=True)

    def start(self, blocked=None):
        """A run on the export past its two questions, with a directory
        in the way of the output file `blocked` when given."""
        cwd = tempfile.mkdtemp(prefix="affilnet-progress-run-")
        self.addCleanup(shutil.rmtree, cwd, True)
        shutil.copyfile(self.export, os.path.join(cwd, "data.txt"))
        if blocked:
            os.mkdir(os.path.join(cwd, blocked))
        run = pty_run(self, cwd)
        run.wait_text("Do you wish to skip the database management? (Y/N)")
        run.send(b"\r")
        run.wait_text("Any key >")
        run.send(b" ", pause=0)
        return run, cwd

    def watch(self, run, until):
        """Reads the screen until `until(run)` holds; returns every
        progress row seen on the bottom row, in order."""
        rows = []

        def seen(r):
            bottom = r.row(ROWS - 1)
            if ROW.match(bottom) and (not rows or rows[-1] != bottom):
                rows.append(bottom)
            # No other row ever shows it.
            for other in range(ROWS - 1):
                self.assertIsNone(ROW.match(r.row(other)), r.text())
            return until(r)
        run.wait_for(seen, timeout=600)
        return rows

    def test_steps_and_percentages_then_the_final_screen(self):
        run, cwd = self.start()
        rows = self.watch(run, lambda r: r.process.poll() is not None)
        self.assertEqual(run.wait_exit(), 0, run.stderr)

        percents = {int(ROW.match(row).group(2)) for row in rows
                    if ROW.match(row).group(2)}
        self.assertGreaterEqual(len(percents), 2, rows)
        self.assertTrue(all(0 <= p <= 100 for p in percents), rows)
        self.assertTrue(any(row.startswith(" Import ") for row in rows))
        self.assertTrue(any(row.startswith(" Network ") for row in rows))

        # The end screen is the run's own, as without the row: the last
        # lines of fmtrx.net as echoed, then the blank row the cursor
        # stood on, moved up by the line end that gives the terminal back.
        lines = [line for line in
                 read(cwd, "fmtrx.net").decode("latin-1").split("\r\n")
                 if line]
        shown = [run.row(r).rstrip() for r in range(ROWS)]
        self.assertEqual(shown, lines[-(ROWS - 2):] + ["", ""])
        self.assertFalse(any(run.cell(ROWS - 1 - k, c).reverse
                             for k in (0, 1) for c in range(80)))

    def test_an_error_box_gives_the_row_back(self):
        # The import runs whole with the row shown; the network stage's
        # first table cannot be created.
        run, _ = self.start(blocked="cs1.dbf")
        rows = self.watch(run, lambda r: "Quit" in r.text() and
                          "Retry" in r.text())
        self.assertTrue(rows)
        # While the box waits for a key, the bottom row is the screen's.
        run.wait_for(lambda r: r.row(ROWS - 1).strip() == "", timeout=10)
        run.send(b"q")
        self.assertEqual(run.wait_exit(), 1)
        self.assertIsNone(ROW.match(run.row(ROWS - 1)))
        self.assertNotIn(b"%", run.stderr)


if __name__ == "__main__":
    unittest.main()
