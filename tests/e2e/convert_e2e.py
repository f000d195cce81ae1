"""Helpers for whole runs of affilnet-convert: running it, running affilnet
on what it wrote, and comparing two run directories file by file with
tools/compare_runs.py.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

from affilnet_e2e import BIN, run_plain

CONVERT_BIN = os.environ.get("AFFILNET_CONVERT_BIN", "")
REPORT_BIN = os.environ.get("AFFILNET_REPORT_BIN", "")
SHARED_DATA = os.environ.get("AFFILNET_SHARED_DATA", "")
TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                     "tools")

# What affilnet-convert writes beside the corpus.
SIDE_FILES = ("convert-log.txt", "institutions.tsv")


def need_convert():
    """Skips the calling test class when a binary is not at hand."""
    for name, path in (("AFFILNET_CONVERT_BIN", CONVERT_BIN),
                       ("AFFILNET_BIN", BIN)):
        if not path or not os.path.exists(path):
            raise unittest.SkipTest(name + " not set")


def shared(*parts):
    return os.path.join(SHARED_DATA, *parts)


def shared_files(folder, suffixes):
    """The real files of ../shared/data/<folder> with one of `suffixes`."""
    root = shared(folder)
    return sorted(os.path.join(root, n) for n in os.listdir(root)
                  if n.endswith(suffixes))


def scratch(test):
    tmp = tempfile.TemporaryDirectory(prefix="affilnet-convert-e2e-")
    test.addCleanup(tmp.cleanup)
    return tmp.name


def convert(args, cwd=None, timeout=600):
    """Runs affilnet-convert with `args`; the CompletedProcess, output as
    text."""
    return subprocess.run([CONVERT_BIN] + list(args), cwd=cwd,
                          capture_output=True, text=True, timeout=timeout)


def convert_ok(test, args, cwd=None):
    done = convert(args, cwd=cwd)
    test.assertEqual(done.returncode, 0, done.stderr)
    return done


def run_affilnet(directory):
    """Runs affilnet without a terminal on `directory`/data.txt and then
    removes the input and the converter's side files, so that only what
    the run wrote remains. Returns the CompletedProcess."""
    done = run_plain(directory, None)
    for name in ("data.txt",) + SIDE_FILES:
        path = os.path.join(directory, name)
        if os.path.exists(path):
            os.remove(path)
    return done


def check_report_opens(test, run_dir):
    """affilnet-report on the finished run in `run_dir` exits 0 and writes
    its page (skipped when the report binary is not given)."""
    if not REPORT_BIN:
        return
    report = os.path.join(run_dir, "report")
    done = subprocess.run([REPORT_BIN, "--out", report, run_dir],
                          capture_output=True)
    test.assertEqual(done.returncode, 0, done.stderr)
    test.assertTrue(os.path.exists(os.path.join(report, "report.html")))


def run_export(directory, export_path):
    """A run of affilnet on a copy of `export_path` in `directory`."""
    os.makedirs(directory, exist_ok=True)
    shutil.copyfile(export_path, os.path.join(directory, "data.txt"))
    return run_affilnet(directory)


def compare_runs(before, after):
    """The differences tools/compare_runs.py finds ('' when none)."""
    done = subprocess.run(["/usr/bin/python3",
                           os.path.join(TOOLS, "compare_runs.py"), before,
                           after], capture_output=True, text=True)
    return "" if done.returncode == 0 else done.stdout


def log_entries(out_dir):
    """convert-log.txt as {input path: {"format": ..., "records read": n,
    ...}}."""
    entries = {}
    current = None
    with open(os.path.join(out_dir, "convert-log.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith(("affilnet-convert ", "Total:",
                                             "Written:", "Duplicates")):
                current = None
                continue
            if not line.startswith("  "):
                current = entries.setdefault(line, {})
            elif current is not None and ": " in line:
                key, value = line.strip().split(": ", 1)
                current[key] = int(value) if value.isdigit() else value
    return entries
