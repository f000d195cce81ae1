#!/usr/bin/python3
"""Page benchmark: the size of report.html and the time headless Chromium
takes to open it, for each run folder given: from the start of the
navigation to the end of the load event, by which time both maps are drawn
(the maps' script runs before the load event). Each page opens five times;
the median is printed, with the time from the end of the response to
DOMContentLoaded (parsing, the data island and both scripts, the maps
drawn) and its share of the whole load.
Target: under 3 MB and under 1 s at the default --top.

Usage: bench/report_page.py RUN... [-- REPORT_OPTION...]
Environment: AFFILNET_REPORT_BIN (default build/release/affilnet-report).
"""

import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from report_e2e import DevToolsPage  # noqa: E402

REPORT = os.environ.get("AFFILNET_REPORT_BIN") or os.path.join(
    HERE, "..", "build", "release", "affilnet-report")

TIMES = """(function () {
  var n = performance.getEntriesByType('navigation')[0];
  return [n.loadEventEnd - n.startTime, n.domContentLoadedEventStart -
          n.responseEnd];
})()"""


def main(argv):
    runs, options = argv, []
    if "--" in argv:
        at = argv.index("--")
        runs, options = argv[:at], argv[at + 1:]
    with tempfile.TemporaryDirectory(prefix="affilnet-page-") as scratch:
        for i, run in enumerate(runs):
            out = os.path.join(scratch, str(i))
            subprocess.run([REPORT, "--out", out] + options + [run],
                           check=True, capture_output=True)
            page_path = os.path.join(out, "report.html")
            loads, scripts = [], []
            for _ in range(5):
                page = DevToolsPage()
                try:
                    page.open("file://" + page_path)
                    load, script = page.evaluate(TIMES)
                    loads.append(load)
                    scripts.append(script)
                finally:
                    page.close()
            load = statistics.median(loads)
            script = statistics.median(scripts)
            print("%s: %.2f MB, load %.0f ms (parse and scripts %.0f ms, "
                  "%.2f of the load)" % (
                      os.path.basename(os.path.abspath(run)),
                      os.path.getsize(page_path) / 1e6, load, script,
                      script / load if load else 0))


if __name__ == "__main__":
    main(sys.argv[1:])
