"""report.html in a real browser, Debian's headless Chromium: it opens from
disk with no console error and no network request, its script runs (the
Content-Security-Policy hashes match), the map holds its nodes, a
screenshot is not blank, and hostile names stay text."""

import base64
import json
import os
import re
import shutil
import tempfile
import unittest
from html.parser import HTMLParser

from PIL import Image

from report_e2e import (CHROMIUM, DevToolsPage, chromium, csp_hash,
                        csv_rows, make_run, need_binaries, read, report,
                        report_data, shared_export)

HOSTILE_EXPORT = (
    b"FN Clarivate Analytics Web of Science\nVR 1.0\n"
    b"PT J\nAU Doe, J\nTI Hostile names\n"
    b"C1 <script>alert(1)</script> Univ, Dept X, Paris, France.\n"
    b"   O\"Brien Inst, Lab, Dublin, <img src=x onerror=alert(2)>.\n"
    b"   Universit\xe9 Paris 5, Lab, Paris, France.\n"
    b"   Caf\xe9 </script><script>alert(3)</script> Inst, Lab, Rome, "
    b"Italy.\n"
    b"ER\n\nEF\n")


class DomCount(HTMLParser):
    """Elements of the dumped DOM: script elements, and map nodes (circles
    of class "node")."""

    def __init__(self):
        super().__init__()
        self.scripts = 0
        self.nodes = 0
        self.images = 0
        self.svg = None

    def handle_starttag(self, tag, attrs):
        classes = (dict(attrs).get("class") or "").split()
        if tag == "script":
            self.scripts += 1
        elif tag == "svg":
            self.svg = dict(attrs).get("id")
        elif tag == "circle" and "node" in classes and \
                self.svg == "map-svg":
            self.nodes += 1
        elif tag == "img":
            self.images += 1


def dump_dom(path):
    done = chromium(["--dump-dom", "file://" + path])
    if done.returncode != 0:
        raise AssertionError("chromium --dump-dom failed: %s" % done.stderr)
    return done.stdout.decode("utf-8")


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        if not os.path.exists(CHROMIUM):
            raise unittest.SkipTest("no chromium")
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-browser-")
        cls.pages = {}
        for name, export in (
                ("decolonizing", shared_export(
                    "decolonizing_citing_eu_01.txt")),
                ("cp1252", shared_export("refsplitr_example_cp1252.txt")),
                ("hostile", HOSTILE_EXPORT),
                ("empty", b"")):
            work = make_run(os.path.join(cls.scratch, name), export)
            out = os.path.join(cls.scratch, name + ".out")
            done = report(["--out", out, work])
            if done.returncode != 0:
                raise AssertionError(done.stderr)
            cls.pages[name] = out

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def open_page(self, name):
        page = DevToolsPage()
        self.addCleanup(page.close)
        url = "file://" + os.path.join(self.pages[name], "report.html")
        page.open(url)
        return page, url

    def test_page_opens_offline_with_no_error_and_no_request(self):
        for name in ("decolonizing", "cp1252", "hostile"):
            with self.subTest(page=name):
                page, url = self.open_page(name)
                self.assertEqual(page.evaluate(
                    "document.getElementById('map-svg')"
                    ".getAttribute('data-ready')"), "true")
                expected = len(report_data(self.pages[name])["map"]["nodes"])
                self.assertEqual(page.evaluate(
                    "document.querySelectorAll('#map-svg circle.node').length"),
                    expected)
                # The search box marks the nodes whose name holds the text.
                hits = page.evaluate(
                    "(function () { var s = document.getElementById("
                    "'map-search'); s.value = 'univ'; s.dispatchEvent("
                    "new Event('input')); return document.querySelectorAll("
                    "'#map-svg circle.node.hit').length; })()")
                self.assertGreater(hits, 0)
                self.assertEqual(page.problems(url), [])

    def click(self, page, selector):
        """A real mouse click, through the input pipeline, on the element
        `selector` names (scrolled into view)."""
        box = page.evaluate(
            "(function () { var e = document.querySelector(%s); "
            "e.scrollIntoView({block: 'center'}); var r = "
            "e.getBoundingClientRect(); return [r.left + r.width / 2, "
            "r.top + r.height / 2]; })()" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            page.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": box[0], "y": box[1],
                       "button": "left", "clickCount": 1})

    def visible_column(self, page, table, column):
        return page.evaluate(
            "Array.from(document.querySelectorAll('%s tbody tr'))"
            ".filter(function (r) { return !r.hidden; })"
            ".map(function (r) { return r.cells[%d].textContent; })"
            % (table, column))

    def test_tables_sort_by_a_click_and_filter_over_all_rows(self):
        page, url = self.open_page("decolonizing")
        self.assertEqual(page.evaluate(
            "document.body.getAttribute('data-tables-ready')"), "true")
        rows = csv_rows(os.path.join(self.pages["decolonizing"],
                                     "institutions.csv"))
        table = "#institutions table"
        # By papers first, names as written, with blanks.
        names = self.visible_column(page, table, 1)
        self.assertEqual(len(names), 25)
        self.assertEqual(names, [r["name"] for r in rows[:25]])
        # (acronyms such as "CNRS" have none)
        self.assertGreater(sum(" " in n for n in names), 20, names)
        self.assertNotIn(" ", "".join(r["label"] for r in rows))
        # A click on "Full count" sorts by it, largest first; a second
        # click turns the order round.
        self.click(page, table + " th:nth-child(5)")
        full = [int(x) for x in self.visible_column(page, table, 4)]
        self.assertEqual(full, sorted((int(r["full_count"]) for r in rows),
                                      reverse=True)[:25])
        self.click(page, table + " th:nth-child(5)")
        full = [int(x) for x in self.visible_column(page, table, 4)]
        self.assertEqual(full, sorted(int(r["full_count"]) for r in rows)[:25])
        # Typing filters all the rows the table holds, not only those shown.
        last = rows[-1]["name"]
        self.click(page, "#institutions input.filter")
        page.send("Input.insertText", {"text": last})
        shown = self.visible_column(page, table, 1)
        self.assertIn(last, shown)
        self.assertTrue(all(last.lower() in n.lower() for n in shown), shown)
        self.assertNotIn(last, names)
        self.assertIn("rows match", page.evaluate(
            "document.querySelector('#institutions .matched').textContent"))
        # The legend names the communities by their institutions.
        legend = page.evaluate(
            "document.getElementById('map-legend').textContent")
        data = report_data(self.pages["decolonizing"])
        first = data["communities"][0]
        self.assertIn("community 1: " + first["name"], legend)
        self.assertEqual(page.problems(url), [])
        shots = os.environ.get("AFFILNET_SHOTS")
        if shots:
            os.makedirs(shots, exist_ok=True)
            self.click(page, "#institutions th:nth-child(4)")
            shot = page.send("Page.captureScreenshot",
                             {"format": "png", "captureBeyondViewport": True})
            with open(os.path.join(shots, "report-tables.png"), "wb") as f:
                f.write(base64.b64decode(shot["data"]))

    def test_a_run_without_addresses_renders_and_says_so(self):
        page, url = self.open_page("empty")
        self.assertEqual(page.problems(url), [])
        text = page.evaluate("document.body.innerText")
        self.assertIn("Notice: The runs hold 0 records and no addresses", text)
        self.assertIn("No institutions: there is no network to draw.", text)
        self.assertEqual(page.evaluate(
            "document.querySelectorAll('circle.node').length"), 0)

    def test_policy_hashes_match_the_inline_blocks(self):
        html = read(os.path.join(self.pages["cp1252"], "report.html")) \
            .decode("utf-8")
        policy = re.search(r'http-equiv="Content-Security-Policy" '
                           r'content="([^"]*)"', html).group(1)
        style = re.search(r"<style>(.*?)</style>", html, re.S).group(1)
        scripts = re.findall(r"<script>(.*?)</script>", html, re.S)
        self.assertIn("default-src 'none'", policy)
        self.assertIn("style-src '%s'" % csp_hash(style), policy)
        # The variants table's, the tables' and the maps' scripts, each by
        # its hash, in the order of the page.
        self.assertEqual(len(scripts), 3)
        self.assertIn("script-src %s;" % " ".join(
            "'%s'" % csp_hash(s) for s in scripts), policy + ";")

    def test_dumped_dom_holds_every_map_node(self):
        for name in ("decolonizing", "hostile"):
            with self.subTest(page=name):
                out = self.pages[name]
                count = DomCount()
                count.feed(dump_dom(os.path.join(out, "report.html")))
                data = report_data(out)
                self.assertEqual(count.nodes,
                                 min(300, data["summary"]["institutions"]))
                # the data, the variants table's code, the tables' code and
                # the maps' code
                self.assertEqual(count.scripts, 4)
                self.assertEqual(count.images, 0)

    def test_screenshot_is_not_blank(self):
        shot = os.path.join(self.scratch, "shot.png")
        done = chromium(["--window-size=1200,1400", "--screenshot=" + shot,
                         "file://" + os.path.join(self.pages["decolonizing"],
                                                  "report.html")])
        self.assertEqual(done.returncode, 0, done.stderr)
        image = Image.open(shot).convert("RGB")
        self.assertEqual(image.size, (1200, 1400))
        colours = image.getcolors(maxcolors=1 << 20)
        self.assertGreater(len(colours), 50)
        white = max(count for count, rgb in colours if rgb == (255, 255, 255))
        self.assertLess(white, 0.9 * 1200 * 1400)
        # The map's colours are there: some strongly coloured pixels.
        vivid = sum(count for count, (r, g, b) in colours
                    if max(r, g, b) - min(r, g, b) > 80)
        self.assertGreater(vivid, 2000)

    def test_hostile_names_are_shown_as_text_and_run_nothing(self):
        page, url = self.open_page("hostile")
        self.assertEqual(page.problems(url), [])
        self.assertEqual(page.evaluate(
            "document.querySelectorAll('script').length"), 4)
        self.assertEqual(page.evaluate(
            "document.querySelectorAll('img').length"), 0)
        labels = page.evaluate(
            "Array.from(document.querySelectorAll('#map-svg .labels text'))"
            ".map(function (t) { return t.textContent; }).sort()")
        self.assertEqual(labels, sorted([
            "<script>alert(1)</script> Univ",
            'O"Brien Inst',
            "Universit\ufffd Paris 5",
            "Caf\ufffd </script><script>alert(3)</script> Inst",
        ]))
        countries = page.evaluate(
            "Array.from(document.querySelectorAll('#countries td.name'))"
            ".map(function (t) { return t.textContent; })")
        self.assertIn("<img src=x onerror=alert(2)>", countries)
        data = report_data(self.pages["hostile"])
        self.assertIn("Universit\ufffdParis5",
                      [r["label"] for r in data["institutions"]])
        self.assertIn("Universit\ufffd Paris 5",
                      [r["name"] for r in data["institutions"]])
        # No raw "<" inside the data island, so nothing can close it.
        html = read(os.path.join(self.pages["hostile"], "report.html"))
        island = html.split(b'id="affilnet-data">', 1)[1].split(
            b"</script>", 1)[0]
        self.assertNotIn(b"<", island)
        self.assertIn(b"\\u003cscript\\u003e", island)


if __name__ == "__main__":
    unittest.main()
