"""The maps of report.html in headless Chromium, driven through the DevTools
protocol on real exports: no two names overlap after load and after zooming
in and out, and names keep their size on screen; the link minimum and
maximum give the links that pairs.csv predicts; a click lists the partners
with the papers of pairs.csv; hiding and the search over institutions off
the map work; the SVG download parses and holds the names drawn, and the
PNG is not blank. AFFILNET_MAP_RUNS (run folders, separated by ':') adds
runs, e.g. of a generated export; AFFILNET_SHOTS keeps screenshots."""

import base64
import json
import os
import shutil
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from PIL import Image

from report_e2e import (CHROMIUM, DevToolsPage, csv_rows, make_run,
                        need_binaries, report, report_data, shared_export)

EXPORTS = ("decolonizing_citing_eu_01.txt", "refsplitr_example_cp1252.txt",
           "sci2_scientometrics_newformat.txt")

# Every pair of drawn names whose boxes (getBBox, in the names' own
# coordinates, which zooming leaves alone) intersect, and every name whose
# box meets a circle larger than its own node's (the circle brought into
# the names' coordinates through the zoom's translate and scale).
OVERLAPS = """(function (id) {
  var svg = document.getElementById(id);
  var boxes = Array.from(svg.querySelectorAll('.labels text'))
      .map(function (t) { var b = t.getBBox(); return [b.x, b.y,
          b.x + b.width, b.y + b.height, t.textContent,
          t.getAttribute('data-i')]; });
  var out = [];
  for (var i = 0; i < boxes.length; i++) for (var j = i + 1; j < boxes.length;
      j++) { var a = boxes[i], b = boxes[j];
    if (a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3])
      out.push([a[4], b[4]]); }
  var m = svg.querySelector('g[id$="-viewport"]').transform.baseVal
      .consolidate();
  m = m ? m.matrix : { a: 1, e: 0, f: 0 };
  var circles = Array.from(svg.querySelectorAll('circle.node'));
  var radius = {};
  circles.forEach(function (c) {
    radius[c.getAttribute('data-i')] = c.r.baseVal.value; });
  boxes.forEach(function (b) {
    circles.forEach(function (c) {
      var r = c.r.baseVal.value;
      if (r <= radius[b[5]]) return;
      var x = m.e + c.cx.baseVal.value * m.a, y = m.f + c.cy.baseVal.value * m.a;
      r *= m.a;
      var dx = Math.max(b[0] - x, 0, x - b[2]);
      var dy = Math.max(b[1] - y, 0, y - b[3]);
      if (dx * dx + dy * dy < r * r - 1e-6)
        out.push([b[4], 'circle ' + c.getAttribute('data-i')]);
    });
  });
  return [boxes.length, out];
})(%s)"""

# Of the nodes whose centre is in view, how many there are and how many
# have their name drawn.
IN_VIEW = """(function (id) {
  var svg = document.getElementById(id), frame = svg.getBoundingClientRect();
  var named = {};
  svg.querySelectorAll('.labels text').forEach(function (t) {
    named[t.getAttribute('data-i')] = true; });
  var seen = 0, labelled = 0;
  svg.querySelectorAll('circle.node').forEach(function (c) {
    var r = c.getBoundingClientRect(), x = r.left + r.width / 2,
        y = r.top + r.height / 2;
    if (x < frame.left || x > frame.right || y < frame.top ||
        y > frame.bottom) return;
    seen++;
    if (named[c.getAttribute('data-i')]) labelled++;
  });
  return [seen, labelled];
})(%s)"""

# The font size of the names on screen, and the scale of the map's nodes.
SIZES = """(function (id) {
  var t = document.querySelector('#' + id + ' .labels text');
  var c = document.querySelector('#' + id + ' circle.node');
  return [t.getScreenCTM().a * parseFloat(getComputedStyle(t).fontSize),
          c.getScreenCTM().a];
})(%s)"""


class MapTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        need_binaries()
        if not os.path.exists(CHROMIUM):
            raise unittest.SkipTest("no chromium")
        cls.scratch = tempfile.mkdtemp(prefix="affilnet-map-")
        runs = [make_run(os.path.join(cls.scratch, name[:-4]),
                         shared_export(name)) for name in EXPORTS]
        extra = os.environ.get("AFFILNET_MAP_RUNS")
        runs = [(work, []) for work in runs]
        # Every institution on the map: the controls keep the drawing to
        # what was asked.
        runs.append((runs[0][0], ["--top", "10000"]))
        runs += [(work, []) for work in extra.split(":")] if extra else []
        cls.pages = []
        for i, (work, options) in enumerate(runs):
            out = os.path.join(cls.scratch, "out%d" % i)
            done = report(["--out", out] + options + [work])
            if done.returncode != 0:
                raise AssertionError(done.stderr)
            cls.pages.append((os.path.basename(work) + "".join(options), out))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def open_page(self, out):
        page = DevToolsPage()
        self.addCleanup(page.close)
        url = "file://" + os.path.join(out, "report.html")
        page.open(url)
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": 1280, "height": 1000, "deviceScaleFactor": 1,
                   "mobile": False})
        return page, url

    def centre_of(self, page, selector):
        return page.evaluate(
            "(function () { var e = document.querySelector(%s); "
            "e.scrollIntoView({block: 'center'}); var r = "
            "e.getBoundingClientRect(); return [r.left + r.width / 2, "
            "r.top + r.height / 2]; })()" % json.dumps(selector))

    def click(self, page, selector):
        x, y = self.centre_of(page, selector)
        for kind in ("mousePressed", "mouseReleased"):
            page.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left",
                       "clickCount": 1})

    def wheel(self, page, svg, delta, at=None):
        x, y = self.centre_of(page, at or "#" + svg)
        page.send("Input.dispatchMouseEvent",
                  {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0,
                   "deltaY": delta})

    def set_value(self, page, selector, value):
        page.evaluate(
            "(function () { var e = document.querySelector(%s); e.value = %s;"
            " e.dispatchEvent(new Event(e.tagName === 'SELECT' ? 'change' : "
            "'input')); })()" % (json.dumps(selector), json.dumps(value)))

    def count(self, page, selector):
        return page.evaluate("document.querySelectorAll(%s).length"
                             % json.dumps(selector))

    def assert_names_apart(self, page, svg, what):
        labels, overlaps = page.evaluate(OVERLAPS % json.dumps(svg))
        self.assertGreater(labels, 0, what)
        self.assertEqual(overlaps, [], what)
        return labels

    def test_names_never_overlap_and_keep_their_size(self):
        for name, out in self.pages:
            for svg in ("map-svg", "cmap-svg"):
                with self.subTest(run=name, map=svg):
                    page, url = self.open_page(out)
                    self.assert_names_apart(page, svg, "after load")
                    seen, named = page.evaluate(IN_VIEW % json.dumps(svg))
                    font, scale = page.evaluate(SIZES % json.dumps(svg))
                    # Zoomed in on the strongest node.
                    for _ in range(3):
                        self.wheel(page, svg, -400, '#%s circle.node'
                                   '[data-i="0"]' % svg)
                    self.assert_names_apart(page, svg, "zoomed in")
                    seen_in, named_in = page.evaluate(
                        IN_VIEW % json.dumps(svg))
                    font_in, scale_in = page.evaluate(SIZES % json.dumps(svg))
                    self.assertGreater(scale_in, 2 * scale)
                    self.assertAlmostEqual(font_in, font, places=3)
                    # Apart, a larger share of the nodes in view is named
                    # (or all were).
                    self.assertTrue(named_in / seen_in > named / seen or
                                    named_in == seen_in,
                                    (seen, named, seen_in, named_in))
                    for _ in range(6):
                        self.wheel(page, svg, 400)
                    self.assert_names_apart(page, svg, "zoomed out")
                    font_out, _ = page.evaluate(SIZES % json.dumps(svg))
                    self.assertAlmostEqual(font_out, font, places=3)
                    self.assertEqual(page.problems(url), [])

    def test_every_name_shows_at_some_zoom(self):
        """Zoomed in far enough on any node, its name is drawn: the three
        weakest nodes of each map, the ones drawn last."""
        for name, out in self.pages:
            for svg in ("map", "cmap"):
                with self.subTest(run=name, map=svg):
                    page, url = self.open_page(out)
                    nodes = self.count(page, "#%s-svg circle.node" % svg)
                    for i in range(max(0, nodes - 3), nodes):
                        self.click(page, "#%s-reset" % svg)
                        node = '#%s-svg circle.node[data-i="%d"]' % (svg, i)
                        for _ in range(12):
                            self.wheel(page, svg + "-svg", -400, node)
                        self.assertEqual(self.count(
                            page, '#%s-svg .labels text[data-i="%d"]'
                            % (svg, i)), 1, i)
                        self.assert_names_apart(page, svg + "-svg", i)
                    self.assertEqual(page.problems(url), [])

    def map_pairs(self, out, data):
        """{(vertex, vertex): papers} of pairs.csv between map nodes, and
        the vertex of each map node."""
        vertices = [data["institutions"][n["row"]]["vertex"]
                    for n in data["map"]["nodes"]]
        on_map = set(vertices)
        pairs = {}
        for r in csv_rows(os.path.join(out, "pairs.csv")):
            a, b = int(r["vertex_a"]), int(r["vertex_b"])
            if a in on_map and b in on_map:
                pairs[(a, b)] = int(r["papers"])
        return pairs, vertices

    def test_map_data_against_the_csv_tables(self):
        """The country map's links are the international pairs of
        country-pairs.csv; every institution off the map is in the search
        data with its strongest partners on the map by pairs.csv."""
        for name, out in self.pages:
            with self.subTest(run=name):
                data = report_data(out)
                countries = [data["countries"][n["row"]]["vertex"]
                             for n in data["country_map"]["nodes"]]
                links = {tuple(sorted((countries[l[0]], countries[l[1]]))):
                         l[2] for l in data["country_map"]["links"]}
                expected = {
                    (int(r["vertex_a"]), int(r["vertex_b"])): int(r["papers"])
                    for r in csv_rows(os.path.join(out, "country-pairs.csv"))
                    if r["vertex_a"] != r["vertex_b"]}
                self.assertEqual(links, expected)
                pairs, vertices = {}, [
                    data["institutions"][n["row"]]["vertex"]
                    for n in data["map"]["nodes"]]
                on_map = {v: i for i, v in enumerate(vertices)}
                for r in csv_rows(os.path.join(out, "pairs.csv")):
                    a, b = int(r["vertex_a"]), int(r["vertex_b"])
                    for x, y in ((a, b), (b, a)):
                        if x not in on_map and y in on_map:
                            pairs.setdefault(x, []).append(
                                (-int(r["papers"]), on_map[y]))
                rows = csv_rows(os.path.join(out, "institutions.csv"))
                off = sorted((int(r["vertex"]), r["name"]) for r in rows
                             if int(r["vertex"]) not in on_map)
                self.assertEqual([o["name"] for o in data["map"]["off_map"]],
                                 [n for _, n in off])
                for (v, _), o in zip(off, data["map"]["off_map"]):
                    top = sorted(pairs.get(v, []))[:5]
                    self.assertEqual([-p for p, _ in top],
                                     [l[1] for l in o["links"]])

    def test_link_minimum_and_maximum_and_a_clicks_partners(self):
        for name, out in self.pages:
            with self.subTest(run=name):
                data = report_data(out)
                pairs, vertices = self.map_pairs(out, data)
                page, url = self.open_page(out)
                links = "#map-svg .links line"
                self.assertEqual(self.count(page, links),
                                 min(1000, len(pairs)))
                for least, most in ((2, "1000"), (1, "10"), (3, "")):
                    self.set_value(page, "#map-min", str(least))
                    self.set_value(page, "#map-max", most)
                    expected = sum(p >= least for p in pairs.values())
                    if most:
                        expected = min(expected, int(most))
                    self.assertEqual(self.count(page, links), expected,
                                     (least, most))
                self.set_value(page, "#map-min", "0")
                self.set_value(page, "#map-max", "1000")
                # A real click on the strongest node lists every partner
                # on the map with the papers of pairs.csv.
                self.click(page, '#map-svg circle.node[data-i="0"]')
                rows = page.evaluate(
                    "Array.from(document.querySelectorAll('#map-panel "
                    "tbody tr')).map(function (r) { return [Number(r."
                    "getAttribute('data-i')), Number(r.cells[1]."
                    "textContent)]; })")
                v = vertices[0]
                expected = {}
                for (a, b), papers in pairs.items():
                    if v in (a, b):
                        expected[b if a == v else a] = papers
                self.assertEqual({vertices[i]: p for i, p in rows}, expected)
                self.assertEqual([p for _, p in rows],
                                 sorted(expected.values(), reverse=True))
                heading = page.evaluate(
                    "document.querySelector('#map-panel h3').textContent")
                self.assertEqual(heading, data["institutions"][
                    data["map"]["nodes"][0]["row"]]["name"])
                self.assertGreater(self.count(
                    page, "#map-svg circle.node.partner"), 0)
                # Hidden, the node goes with its links.
                nodes = self.count(page, "#map-svg circle.node")
                self.click(page, "#map-panel button.hide")
                self.assertEqual(self.count(page, "#map-svg circle.node"),
                                 nodes - 1)
                self.assertEqual(self.count(
                    page, '#map-svg line[data-a="0"], '
                    '#map-svg line[data-b="0"]'), 0)
                self.assertIn(data["institutions"][data["map"]["nodes"][0][
                    "row"]]["name"], page.evaluate(
                    "document.getElementById('map-hidden').textContent"))
                # The measure changes the order of the links drawn.
                self.set_value(page, "#map-measure", "fraction")
                self.assertIn("(fractional count)", page.evaluate(
                    "document.getElementById('map-status').textContent"))
                self.assertEqual(page.problems(url), [])

    def test_search_brings_an_institution_off_the_map_onto_it(self):
        name, out = self.pages[0]
        data = report_data(out)
        off = [o for o in data["map"]["off_map"] if o["links"]]
        self.assertTrue(off)
        wanted = off[0]
        page, url = self.open_page(out)
        nodes = self.count(page, "#map-svg circle.node")
        self.click(page, "#map-search")
        page.send("Input.insertText", {"text": wanted["name"]})
        results = page.evaluate(
            "Array.from(document.querySelectorAll('#map-results li'))"
            ".map(function (l) { return l.textContent; })")
        self.assertTrue(any(r.startswith(wanted["name"]) and
                            "Bring onto the map" in r for r in results),
                        results)
        page.evaluate(
            "Array.from(document.querySelectorAll('#map-results li')).filter("
            "function (l) { return l.textContent.indexOf(%s) === 0 && "
            "l.textContent.indexOf('Bring onto') >= 0; })[0]"
            ".querySelector('button').click()" % json.dumps(wanted["name"]))
        self.assertEqual(self.count(page, "#map-svg circle.node"), nodes + 1)
        self.assertEqual(page.evaluate(
            "document.querySelector('#map-panel h3').textContent"),
            wanted["name"])
        listed = page.evaluate(
            "Array.from(document.querySelectorAll('#map-panel tbody tr'))"
            ".map(function (r) { return Number(r.cells[1].textContent); })")
        self.assertEqual(sorted(listed, reverse=True),
                         [l[1] for l in wanted["links"]])
        self.assertEqual(page.problems(url), [])

    def download(self, page, button, folder, suffix):
        page.send("Browser.setDownloadBehavior",
                  {"behavior": "allow", "downloadPath": folder,
                   "eventsEnabled": True}, session=False)
        self.click(page, button)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            done = [f for f in os.listdir(folder) if f.endswith(suffix)]
            if done:
                return os.path.join(folder, done[0])
            time.sleep(0.1)
        raise AssertionError("no download from " + button)

    def test_downloads_hold_the_view_names_legend_and_caption(self):
        for (name, out), svg in zip(self.pages[:2], ("map", "cmap")):
            with self.subTest(run=name, map=svg):
                page, url = self.open_page(out)
                self.set_value(page, "#%s-min" % svg, "2")
                self.set_value(page, "#%s-max" % svg, "50")
                self.wheel(page, svg + "-svg", -300)
                drawn = page.evaluate(
                    "Array.from(document.querySelectorAll('#%s-svg .labels "
                    "text')).map(function (t) { return t.textContent; })"
                    % svg)
                folder = tempfile.mkdtemp(dir=self.scratch)
                path = self.download(page, "#%s-download-svg" % svg, folder,
                                     ".svg")
                root = ET.parse(path).getroot()
                self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
                texts = [t.text for t in root.iter(
                    "{http://www.w3.org/2000/svg}text")]
                for label in drawn:
                    self.assertIn(label, texts)
                caption = " ".join(t for t in texts if t)
                self.assertIn("by papers; links of at least 2 (papers)",
                              caption)
                self.assertIn("strongest of", caption)
                if svg == "map":
                    self.assertIn("community 1", caption)
                png = self.download(page, "#%s-download-png" % svg, folder,
                                    ".png")
                image = Image.open(png).convert("RGB")
                self.assertGreater(image.size[0], 1000)
                colours = image.getcolors(maxcolors=1 << 22)
                self.assertGreater(len(colours), 50)
                white = max(c for c, rgb in colours if rgb == (255, 255, 255))
                self.assertLess(white, 0.97 * image.size[0] * image.size[1])
                self.assertEqual(page.problems(url), [])

    def test_screenshots(self):
        shots = os.environ.get("AFFILNET_SHOTS")
        if not shots:
            self.skipTest("AFFILNET_SHOTS not set")
        os.makedirs(shots, exist_ok=True)
        for name, out in self.pages:
            page, _ = self.open_page(out)
            for view in ("map-view", "cmap-view"):
                box = page.evaluate(
                    "(function () { var e = document.getElementById('%s'); "
                    "e.scrollIntoView(); var r = e.getBoundingClientRect(); "
                    "return [r.left, r.top + window.scrollY, r.width, "
                    "r.height]; })()" % view)
                shot = page.send("Page.captureScreenshot", {
                    "format": "png", "captureBeyondViewport": True,
                    "clip": {"x": box[0], "y": box[1], "width": box[2],
                             "height": box[3], "scale": 1}})
                with open(os.path.join(shots, "map31-%s-%s.png" % (
                        name, view)), "wb") as f:
                    f.write(base64.b64decode(shot["data"]))


if __name__ == "__main__":
    unittest.main()
