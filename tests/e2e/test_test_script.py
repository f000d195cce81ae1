"""The test command cannot pass without testing: tools/build_and_test.sh,
which tools/test.sh runs for each tree, turns the tests on in a tree that
was configured with them off (as the README's install steps leave
build/release), and fails when a tree runs no test at all."""
import os
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CMAKE = os.environ.get("AFFILNET_CMAKE", "cmake")
SCRIPT = os.path.join(ROOT, "tools", "build_and_test.sh")


class BuildAndTestScriptTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="affilnet-testsh-")
        cls.tree = os.path.join(cls.tmp.name, "release")
        subprocess.run([CMAKE, "-S", ROOT, "-B", cls.tree, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DAFFILNET_TESTS=OFF",
                        "-DAFFILNET_BENCH=OFF"],
                       check=True, capture_output=True, timeout=300)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def run_script(self, test_filter):
        # Only the manual pages are built: the point is what the script
        # configures and whether ctest finds tests, not the whole build.
        env = dict(os.environ, AFFILNET_BUILD_TARGET="man_pages",
                   AFFILNET_TEST_FILTER=test_filter)
        return subprocess.run([SCRIPT, self.tree], env=env,
                              capture_output=True, text=True, timeout=600)

    def test_tree_configured_without_tests_runs_them(self):
        done = self.run_script(r"^man\.lint$")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("100% tests passed, 0 tests failed out of 1",
                      done.stdout)
        with open(os.path.join(self.tree, "CMakeCache.txt")) as cache:
            self.assertIn("AFFILNET_TESTS:BOOL=ON", cache.read())

    def test_no_test_found_fails(self):
        done = self.run_script(r"^no_such_test$")
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn("No tests were found", done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
