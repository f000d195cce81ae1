"""The opening dialogue of affilnet, through a real terminal (a pty read by
pyte) and without one (keys piped to standard input)."""
import os
import signal
import termios
import unittest

from affilnet_e2e import SAMPLE, pty_run, run_plain, scratch_dir

QUESTION = "Do you wish to skip the database management? (Y/N) "
NO_INPUT = " There is no file data.txt.                 "
INTRO = {
    2: "   Analysis of institutional collaboration for sets with more ",
    3: "   than 1024 unique institutional names.",
    4: "   Input is data from Web-of-Science in the plain text format "
       "(tagged). ",
    6: '   The input file has to be named "data.txt". ',
    7: "   This version is limited to input files not larger than 2 GByte.",
    9: '   The output file is called "mtrx.net" for integer counting, and',
    10: '   "fmtrx.net" for fractional counting. ',
}
IMPORT_INTRO = {
    2: 'The data are from ISI\'s Web-of-Science in the format "Plain text".',
    7: 'Rename it into "data.txt", please.',
    14: "Without sufficient diskspace an error is generated and the routine "
        "stops.",
}
ESC = b"\x1b"


def at(run, row, col, text):
    return run.row(row)[col:col + len(text)] == text


class TerminalDialogue(unittest.TestCase):

    def question(self, cwd):
        run = pty_run(self, cwd)
        run.wait_for(lambda r: at(r, 16, 1, QUESTION) and
                     r.cell(16, 53).data == "N")
        return run

    def test_intro_question_and_missing_input(self):
        cwd = scratch_dir(self)
        run = self.question(cwd)
        for row, text in INTRO.items():
            self.assertEqual(run.row(row)[:len(text)], text, "row %d" % row)
        self.assertEqual(run.row(1).strip(), "")
        field = run.cell(16, 53)
        self.assertTrue(field.reverse)
        self.assertFalse(run.cell(16, 52).reverse)
        self.assertEqual((run.screen.cursor.y, run.screen.cursor.x), (16, 53))
        run.send(b"\r")
        run.wait_for(lambda r: at(r, 10, 10, NO_INPUT) and
                     r.row(11).startswith("Press any key to continue..."))
        self.assertEqual(run.row(16).strip(), "")
        run.send(b"x")
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(run.row(11).startswith(
            "Press any key to continue...x"))
        self.assertEqual(os.listdir(cwd), [])

    def test_esc_keeps_n(self):
        cwd = scratch_dir(self)
        run = self.question(cwd)
        run.send(ESC, pause=0.3)
        run.wait_for(lambda r: at(r, 10, 10, NO_INPUT))
        run.send(b"\r")
        self.assertEqual(run.wait_exit(), 0)

    def test_keys_from_the_terminal(self):
        cwd = scratch_dir(self)
        run = self.question(cwd)
        # Up, Tab, Ins and F1 do not end the entry; Ins shows its mark.
        for key in (b"\x1b[A", b"\t", b"\x1b[2~", b"\x1bOP"):
            run.send(key)
        run.wait_for(lambda r: at(r, 0, 60, "Ins"))
        self.assertFalse(at(run, 10, 10, NO_INPUT))
        # Del blanks the field, Esc brings the preset back and ends.
        run.send(b"\x1b[3~")
        run.wait_for(lambda r: r.cell(16, 53).data == " ")
        run.send(ESC, pause=0.3)
        run.wait_for(lambda r: at(r, 10, 10, NO_INPUT))
        run.send(b"\r")
        self.assertEqual(run.wait_exit(), 0)

    def test_y_skips_the_database_management(self):
        cwd = scratch_dir(self)
        run = self.question(cwd)
        run.send(b"y")
        run.wait_for(lambda r: r.process.poll() is not None or
                     "Quit" in r.text())
        # The directory holds no cs.dbf for the network stage.
        self.assertIn("Open error: cs.dbf", run.text())
        run.send(b"q")
        self.assertEqual(run.wait_exit(), 1)
        # Each screen of a stage is drawn before the stage's work starts.
        shown = run.raw.decode("latin-1")
        self.assertIn("The computer is operating on the files.", shown)
        self.assertNotIn("There is no file", shown)
        self.assertNotIn("Please wait", shown)
        self.assertFalse(os.path.exists(os.path.join(cwd, "data2.txt")))

    def test_import_intro_then_retry_prompt(self):
        cwd = scratch_dir(self, SAMPLE)
        data = os.path.join(cwd, "data.txt")
        run = self.question(cwd)
        run.send(b"\r")
        run.wait_for(lambda r: r.row(16).startswith("Any key >"))
        for row, text in IMPORT_INTRO.items():
            self.assertEqual(run.row(row)[:len(text)], text, "row %d" % row)
        os.rename(data, data + ".away")
        run.send(b"k")
        run.wait_for(lambda r: at(r, 11, 10, " Retry? (Y/N) ") and
                     r.cell(11, 25).reverse)
        self.assertTrue(at(run, 10, 10, " There is no file data.txt"))
        self.assertEqual(run.cell(11, 25).data, " ")
        run.send(b"y")
        run.wait_for(lambda r: r.cell(11, 25).data == "y" and
                     r.cell(11, 25).reverse)
        os.rename(data + ".away", data)
        run.send(b"Y")
        run.wait_for(lambda r: b"Processing. Please wait." in r.raw)
        run.wait_for(lambda r: r.process.poll() is not None or
                     "Quit" in r.text(), timeout=600)
        self.assertNotIn("Quit", run.text())
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(os.path.isfile(os.path.join(cwd, "mtrx.net")))

    def test_no_at_the_retry_prompt_leaves_the_import(self):
        cwd = scratch_dir(self, SAMPLE)
        data = os.path.join(cwd, "data.txt")
        run = self.question(cwd)
        run.send(b"\r")
        run.wait_for(lambda r: r.row(16).startswith("Any key >"))
        os.remove(data)
        run.send(b"\r")
        run.wait_for(lambda r: at(r, 11, 10, " Retry? (Y/N) "))
        run.send(b"n")
        run.wait_for(lambda r: r.process.poll() is not None or
                     "Quit" in r.text())
        # Without the import there is no cs.dbf for the network stage.
        self.assertIn("Open error: cs.dbf", run.text())
        run.send(b"q")
        self.assertEqual(run.wait_exit(), 1)
        self.assertFalse(os.path.exists(os.path.join(cwd, "data2.txt")))


class TerminalRestored(unittest.TestCase):

    def test_signal_gives_the_terminal_back(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig):
                cwd = scratch_dir(self)
                run = pty_run(self, cwd)
                run.wait_for(lambda r: r.cell(16, 53).data == "N")
                raw = termios.tcgetattr(run.master)
                self.assertFalse(raw[3] & termios.ICANON)
                os.kill(run.process.pid, sig)
                self.assertEqual(run.process.wait(timeout=10), -sig)
                run.wait_for(
                    lambda r: b"\x1b[0m\x1b[?25h" in r.raw[-16:])
                restored = termios.tcgetattr(run.master)
                self.assertTrue(restored[3] & termios.ICANON)
                self.assertTrue(restored[3] & termios.ECHO)

    def test_normal_end_gives_the_terminal_back(self):
        cwd = scratch_dir(self)
        run = pty_run(self, cwd)
        run.wait_for(lambda r: r.cell(16, 53).data == "N")
        run.send(b"\r")
        run.wait_for(lambda r: at(r, 10, 10, NO_INPUT))
        run.send(b"\x1b[A")  # an arrow ends the wait without an echo
        while run.process.poll() is None:
            run._pump(0.1)
        restored = termios.tcgetattr(run.master)
        self.assertEqual(run.wait_exit(), 0)
        self.assertTrue(restored[3] & termios.ICANON)
        self.assertTrue(run.row(11).rstrip().endswith("continue..."))


class PlainDialogue(unittest.TestCase):

    def test_no_input_file_ends_with_status_0(self):
        cwd = scratch_dir(self)
        result = run_plain(cwd, None)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode("latin-1")
        self.assertIn(QUESTION, out)
        self.assertIn(NO_INPUT.rstrip(), out)
        self.assertIn("Press any key to continue...", out)
        self.assertNotIn("\x1b", out)
        self.assertEqual(os.listdir(cwd), [])

    def test_directory_named_data_txt_is_no_file(self):
        cwd = scratch_dir(self)
        os.mkdir(os.path.join(cwd, "data.txt"))
        result = run_plain(cwd, b"\n\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(NO_INPUT.rstrip(), result.stdout.decode("latin-1"))
        self.assertEqual(os.listdir(cwd), ["data.txt"])

    def test_cr_lf_is_one_enter(self):
        cwd = scratch_dir(self)
        result = run_plain(cwd, b"\r\nx")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Press any key to continue...x",
                      result.stdout.decode("latin-1"))

    def test_end_of_input_runs_the_import_without_a_question(self):
        cwd = scratch_dir(self, SAMPLE)
        result = run_plain(cwd, None)
        out = result.stdout.decode("latin-1")
        self.assertIn("Any key >", out)
        self.assertNotIn("\x1b", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.isfile(os.path.join(cwd, "mtrx.net")))
        with open(SAMPLE, "rb") as original, \
                open(os.path.join(cwd, "data.txt"), "rb") as kept:
            self.assertEqual(original.read(), kept.read())

    def test_bad_input_is_normalised_without_a_crash(self):
        random_bytes = bytes((i * 7919 + 13) % 256 for i in range(5000))
        for name, data in (("empty", b""), ("nul", b"\0" * 1234),
                           ("random", random_bytes)):
            with self.subTest(input=name):
                cwd = scratch_dir(self)
                with open(os.path.join(cwd, "data.txt"), "wb") as f:
                    f.write(data)
                result = run_plain(cwd, None)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(os.path.join(cwd, "data2.txt"), "rb") as f:
                    out = f.read()
                if not data:
                    self.assertEqual(out, b" " * 100 + b"|||\r\n")
                lines = out.split(b"\r\n")
                self.assertNotIn(b"\n", b"".join(lines))
                self.assertLessEqual(max(len(line) for line in lines), 202)

    def test_piped_y_skips_the_import(self):
        cwd = scratch_dir(self, SAMPLE)
        result = run_plain(cwd, b"y")
        out = result.stdout.decode("latin-1")
        self.assertIn("The computer is operating on the files.", out)
        self.assertNotIn("Any key >", out)
        self.assertFalse(os.path.exists(os.path.join(cwd, "data2.txt")))
        if result.returncode == 1:  # no tables of an earlier run
            self.assertIn(b"Error DBFNTX/1001", result.stderr)
            self.assertIn(b"Called from MAIN(8)", result.stderr)
        else:
            self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
