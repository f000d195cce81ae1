/*
 * Holds the stylesheet and the script of the report page as string constants, each with a digest
 * string beside it. Class names and ids tie the two together: the script toggles dragging,
 * searching and hit on the map and hidden on rows and legends, and the rules in the stylesheet
 * give those states their look. In the browser the script first sets up the sortable tables, then,
 * if the page has a map-svg element, the pan, zoom, search and colouring of the map. An edit to
 * either text changes its digest too, so text and digest belong in one change.
 */
#include "report/page_assets.h"

namespace report {

// The [hidden] rule needs its !important: .legend sets display: flex, which would otherwise beat
// the browser's own rule and keep a legend in view after the script hides it. With touch-action:
// none a finger drag reaches the script as pointer moves instead of scrolling the page. While
// searching is set, circles fade to 0.15, and the .hit rule wins over that by its extra class. The
// .c0 to .c9 and .cx fills hold until the script sets an inline fill, and return when it clears
// it. The raw literal passes backslashes such as the one in \25B2 to CSS unchanged.
const std::string_view kStyle = R"css(
:root { color-scheme: light; --ink: #1f2328; --muted: #59636e; --line: #d1d9e0; }
* { box-sizing: border-box; }
[hidden] { display: none !important; }
body { margin: 0 auto; max-width: 1100px; padding: 0 16px 48px;
  font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif;
  color: var(--ink); background: #fff; }
h1 { font-size: 26px; margin: 24px 0 4px; }
h2 { font-size: 20px; margin: 32px 0 8px; border-bottom: 1px solid var(--line); }
h3 { font-size: 16px; margin: 20px 0 6px; }
p.note { color: var(--muted); margin: 4px 0; }
nav a { margin-right: 14px; }
table { border-collapse: collapse; margin: 6px 0 14px; font-variant-numeric: tabular-nums; }
th, td { padding: 3px 10px; border-bottom: 1px solid var(--line); text-align: left;
  vertical-align: top; }
th { background: #f6f8fa; }
td.n, th.n { text-align: right; }
td.name { max-width: 420px; overflow-wrap: anywhere; }
.controls { display: flex; gap: 10px; align-items: center; margin: 6px 0; }
.controls input { font: inherit; padding: 3px 8px; width: 280px; }
.controls button { font: inherit; padding: 3px 10px; }
#map-svg { width: 100%; height: auto; border: 1px solid var(--line); background: #fcfcfd;
  touch-action: none; cursor: grab; user-select: none; }
#map-svg.dragging { cursor: grabbing; }
.links line { stroke: #8c959f; stroke-opacity: 0.3; stroke-linecap: round; }
.nodes circle { stroke: #fff; stroke-width: 0.8; }
.labels text { font-size: 11px; fill: #1f2328; stroke: #fff; stroke-width: 3px;
  paint-order: stroke; pointer-events: none; }
.searching .nodes circle { opacity: 0.15; }
.searching .labels text { opacity: 0.15; }
.searching .nodes circle.hit { opacity: 1; stroke: #000; stroke-width: 2.5; }
.c0 { fill: #4e79a7; } .c1 { fill: #f28e2b; } .c2 { fill: #e15759; }
.c3 { fill: #76b7b2; } .c4 { fill: #59a14f; } .c5 { fill: #edc948; }
.c6 { fill: #b07aa1; } .c7 { fill: #ff9da7; } .c8 { fill: #9c755f; }
.c9 { fill: #bab0ac; } .cx { fill: #d0d4d9; }
.legend { display: flex; flex-wrap: wrap; gap: 4px 16px; font-size: 13px; color: var(--muted);
  margin: 6px 0; }
.legend svg { vertical-align: middle; margin-right: 4px; }
p.notice { color: #9a3412; background: #fff7ed; border: 1px solid #fdba74; padding: 6px 10px; }
table.sortable th { cursor: pointer; user-select: none; }
table.sortable th[aria-sort="ascending"]::after { content: " \25B2"; }
table.sortable th[aria-sort="descending"]::after { content: " \25BC"; }
.controls .matched { color: var(--muted); font-size: 13px; }
)css";

// Sorting reorders only the index list; rows and texts keep their first order, so texts[i] still
// belongs to rows[i], and equal keys fall back to that order. Each sortable table needs its
// controls element directly before it. Circles find their data through data-i, an index into
// map.nodes, whose row points into institutions. Zooming keeps the point under the pointer still:
// from x = 0 and scale 1, doubling at p = 100 gives x = 100 - 100 * 2 = -100, and 100 * 2 - 100 is
// 100 again. Years run from hue 240 (lowest) to 40 (highest); undated nodes are grey.
const std::string_view kScript = R"js(
(function () {
  'use strict';
  // Tables: a click on a heading sorts by that column (numbers first by
  // the largest, text from A), a second click turns the order round; the
  // box above filters all the rows the table holds, and the first
  // data-shown of those that match are shown.
  function number(text) {
    var v = parseFloat(text.replace(/[^0-9.\-]/g, ''));
    return isNaN(v) ? -Infinity : v;
  }
  function setUpTable(table) {
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    var limit = Number(table.getAttribute('data-shown')) || rows.length;
    var controls = table.previousElementSibling;
    var filter = controls.querySelector('input.filter');
    var matched = controls.querySelector('.matched');
    var texts = rows.map(function (r) {
      return Array.prototype.map.call(r.cells, function (c) {
        return c.textContent;
      }).join('\t').toLowerCase();
    });
    var order = rows.map(function (r, i) { return i; });
    var heads = table.tHead.rows[0].cells;
    function render() {
      var query = filter.value.toLowerCase().trim();
      var hits = 0;
      var fragment = document.createDocumentFragment();
      order.forEach(function (i) {
        var hit = query === '' || texts[i].indexOf(query) >= 0;
        rows[i].hidden = !hit || hits >= limit;
        if (hit) hits++;
        fragment.appendChild(rows[i]);
      });
      body.appendChild(fragment);
      matched.textContent = (query === '' ? rows.length + ' rows' :
          hits + ' of ' + rows.length + ' rows match') +
          (Math.min(hits, limit) < hits ? ', the first ' + limit + ' shown' : '');
    }
    Array.prototype.forEach.call(heads, function (th, column) {
      th.addEventListener('click', function () {
        var numeric = th.classList.contains('n');
        var ascending = th.getAttribute('aria-sort') === 'descending' ||
            (!th.hasAttribute('aria-sort') && !numeric);
        Array.prototype.forEach.call(heads, function (h) {
          h.removeAttribute('aria-sort');
        });
        th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        var keys = rows.map(function (r) {
          var text = r.cells[column].textContent;
          return numeric ? number(text) : text.toLowerCase();
        });
        order.sort(function (a, b) {
          var x = keys[a], y = keys[b];
          var c = numeric ? x - y : (x < y ? -1 : x > y ? 1 : 0);
          if (c === 0) return a - b;
          return ascending ? c : -c;
        });
        render();
      });
    });
    filter.addEventListener('input', render);
    render();
  }
  Array.prototype.forEach.call(document.querySelectorAll('table.sortable'),
                               setUpTable);
  document.body.setAttribute('data-tables-ready', 'true');

  var svg = document.getElementById('map-svg');
  if (!svg) return;
  var viewport = document.getElementById('viewport');
  var data = JSON.parse(document.getElementById('affilnet-data').textContent);
  var nodes = svg.querySelectorAll('circle.node');
  var view = { x: 0, y: 0, k: 1 };
  function apply() {
    viewport.setAttribute('transform',
        'translate(' + view.x + ' ' + view.y + ') scale(' + view.k + ')');
  }
  function toMap(event) {
    var box = svg.getBoundingClientRect();
    var vb = svg.viewBox.baseVal;
    return { x: (event.clientX - box.left) * vb.width / box.width,
             y: (event.clientY - box.top) * vb.height / box.height };
  }
  svg.addEventListener('wheel', function (event) {
    event.preventDefault();
    var p = toMap(event);
    var k = Math.min(40, Math.max(0.25, view.k * Math.exp(-event.deltaY * 0.0015)));
    var f = k / view.k;
    view.x = p.x - (p.x - view.x) * f;
    view.y = p.y - (p.y - view.y) * f;
    view.k = k;
    apply();
  }, { passive: false });
  var drag = null;
  svg.addEventListener('pointerdown', function (event) {
    drag = { p: toMap(event), x: view.x, y: view.y };
    svg.setPointerCapture(event.pointerId);
    svg.classList.add('dragging');
  });
  svg.addEventListener('pointermove', function (event) {
    if (!drag) return;
    var p = toMap(event);
    view.x = drag.x + p.x - drag.p.x;
    view.y = drag.y + p.y - drag.p.y;
    apply();
  });
  function endDrag() { drag = null; svg.classList.remove('dragging'); }
  svg.addEventListener('pointerup', endDrag);
  svg.addEventListener('pointercancel', endDrag);
  document.getElementById('map-reset').addEventListener('click', function () {
    view = { x: 0, y: 0, k: 1 };
    apply();
  });
  var keys = data.map.nodes.map(function (node) {
    return data.institutions[node.row].name.toLowerCase().replace(/\s+/g, '');
  });
  var search = document.getElementById('map-search');
  var found = document.getElementById('map-found');
  search.addEventListener('input', function () {
    var query = search.value.toLowerCase().replace(/\s+/g, '');
    var hits = 0;
    for (var i = 0; i < nodes.length; i++) {
      var hit = query !== '' &&
          keys[Number(nodes[i].getAttribute('data-i'))].indexOf(query) >= 0;
      nodes[i].classList.toggle('hit', hit);
      if (hit) hits++;
    }
    svg.classList.toggle('searching', query !== '');
    found.textContent = query === '' ? '' : hits + ' found';
  });
  // Colour by community (the classes) or by the mean year of the papers.
  var colour = document.getElementById('map-colour');
  var years = data.map.nodes.map(function (node) {
    return data.institutions[node.row].mean_year;
  });
  var dated = years.filter(function (y) { return y > 0; });
  var low = Math.min.apply(null, dated), high = Math.max.apply(null, dated);
  function yearColour(y) {
    if (!(y > 0)) return '#d0d4d9';
    var t = high > low ? (y - low) / (high - low) : 0.5;
    return 'hsl(' + Math.round(240 - 200 * t) + ', 70%, ' +
        Math.round(45 + 10 * t) + '%)';
  }
  var scale = document.getElementById('year-scale');
  for (var s = 0; s < 12; s++) {
    var box = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
    box.setAttribute('x', s * 10);
    box.setAttribute('width', 10);
    box.setAttribute('height', 12);
    box.style.fill = yearColour(low + (high - low) * s / 11);
    scale.appendChild(box);
  }
  document.getElementById('year-low').textContent =
      dated.length ? low.toFixed(1) : '';
  document.getElementById('year-high').textContent =
      dated.length ? high.toFixed(1) : '';
  colour.addEventListener('change', function () {
    var byYear = colour.value === 'year';
    for (var i = 0; i < nodes.length; i++) {
      nodes[i].style.fill = byYear ?
          yearColour(years[Number(nodes[i].getAttribute('data-i'))]) : '';
    }
    document.getElementById('map-legend').hidden = byYear;
    document.getElementById('year-legend').hidden = !byYear;
  });
  svg.setAttribute('data-ready', 'true');
})();
)js";

// A digest in the form of a Content-Security-Policy hash source: the algorithm, a dash and the
// base64 of the hash, where the 32 bytes of SHA-256 give 44 characters with one = at the end. A
// browser hashes the exact text of an inline element, so the newline right after the opening
// delimiter of kStyle, the one before the closing delimiter and every space count. Recompute this
// value after any edit to kStyle; under a policy that relies on it, a stale one makes the browser
// drop the whole stylesheet.
const std::string_view kStyleHash =
    "sha256-V8+SEBhrKUl4RXdSgYzxBVbqOVrBIx3I3CMFm0Yg2Fk=";
// The same form for kScript, whose JavaScript comments count towards the hash like the rest of its
// text. With a stale value under such a policy the script does not run at all: tables cannot be
// sorted or filtered, and neither ready attribute appears. The script colours circles through
// style.fill, which a policy that admits styles by hash allows; writing a style attribute with
// setAttribute would be blocked there.
const std::string_view kScriptHash =
    "sha256-A3rhzKqQX6nxGaXqDr3Cy73Va1gvJISB/8MuqnMRwhk=";

}  // namespace report
