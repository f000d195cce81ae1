"""The installed programs: `cmake --install` of this build tree into a
temporary prefix puts the three programs and their manual pages there and
nothing else; the installed affilnet runs on the sample export as the
built one does, the installed affilnet-report reads its tables, and man
reads both pages without a warning."""
import os
import subprocess
import tempfile
import unittest

from affilnet_e2e import SAMPLE, read, run_plain, scratch_dir
from report_e2e import REPORT_OUTPUTS

BUILD_DIR = os.environ.get("AFFILNET_BUILD_DIR", "")
CMAKE = os.environ.get("AFFILNET_CMAKE", "cmake")
INSTALLED = ["bin/affilnet", "bin/affilnet-convert", "bin/affilnet-report",
             "share/man/man1/affilnet-report.1.gz",
             "share/man/man1/affilnet.1.gz"]


class InstallTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="affilnet-install-")
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix",
                        cls.prefix], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_only_the_programs_and_their_pages(self):
        found = sorted(os.path.relpath(os.path.join(d, f), self.prefix)
                       for d, _, files in os.walk(self.prefix) for f in files)
        self.assertEqual(found, INSTALLED)
        for name in INSTALLED[:3]:
            self.assertTrue(os.access(os.path.join(self.prefix, name),
                                      os.X_OK), name)

    def test_installed_programs_run(self):
        installed = scratch_dir(self, SAMPLE)
        built = scratch_dir(self, SAMPLE)
        with open(os.devnull, "rb") as null:
            done = subprocess.run([os.path.join(self.prefix, "bin/affilnet")],
                                  cwd=installed, stdin=null,
                                  capture_output=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(run_plain(built, None).returncode, 0)
        for name in ("mtrx.net", "fmtrx.net", "batch.txt"):
            self.assertEqual(read(installed, name), read(built, name), name)

        out = os.path.join(installed, "report")
        done = subprocess.run(
            [os.path.join(self.prefix, "bin/affilnet-report"), "--out", out,
             installed], capture_output=True, timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(set(os.listdir(out)), REPORT_OUTPUTS)

    def test_man_reads_both_pages_without_a_warning(self):
        for page, sections in (
                ("affilnet", ("DIALOGUE", "USE WITHOUT A TERMINAL",
                              "EXIT STATUS", "FILES", "EXAMPLES")),
                ("affilnet-report", ("OPTIONS", "EXIT STATUS", "FILES",
                                     "EXAMPLES"))):
            path = os.path.join(self.prefix, "share/man/man1",
                                page + ".1.gz")
            done = subprocess.run(
                ["man", "--warnings=w", "-l", path], capture_output=True,
                env=dict(os.environ, MANWIDTH="80", MANPAGER="cat",
                         PAGER="cat", LC_ALL="C.UTF-8"), timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stderr, b"", page)
            text = done.stdout.decode("utf-8")
            self.assertTrue(text.startswith(page.upper() + "(1)"), text[:80])
            for section in ("NAME", "SYNOPSIS", "DESCRIPTION") + sections + (
                    "SEE ALSO",):
                self.assertIn("\n" + section + "\n", text, page)


if __name__ == "__main__":
    unittest.main()
