/*
 * Holds the fixed style sheet and script of the report page, with a hash string for each. The two
 * texts meet in the class names that the script sets and the style sheet styles: dragging,
 * searching and hit. The script also depends on the element ids and the JSON data of the page, so
 * a renamed id, class or data field has to change everywhere it is used.
 */
#include "report/page_assets.h"

namespace report {

// The raw string begins with a line break, which is part of the text. The rule for circle.hit is
// more specific than the one that dims circles during a search, so hits stay opaque. Labels ignore
// the pointer so that it reaches the circles beneath them, and touch-action none keeps the browser
// from turning a drag on the map into scrolling.
const std::string_view kStyle = R"css(
:root { color-scheme: light; --ink: #1f2328; --muted: #59636e; --line: #d1d9e0; }
* { box-sizing: border-box; }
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
)css";

// Does nothing on a page without map-svg. Zooming keeps the point under the pointer in place: from
// x = 0 and scale 1, doubling at pointer x = 100 gives x = 100 - 100 * 2 = -100, and map point 100
// is still drawn at 100. Dragging is measured from where it began, so moves do not accumulate
// errors. The search compares lower-case text without blanks, reaching a name from data-i through
// the map node's row. data-ready is set last, once all handlers are in place.
const std::string_view kScript = R"js(
(function () {
  'use strict';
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
  svg.setAttribute('data-ready', 'true');
})();
)js";

// Has the form of a Content-Security-Policy source hash, which browsers compare with the exact
// bytes of an inline element. Any edit to kStyle, even to a blank or the first line break, calls
// for a new value.
const std::string_view kStyleHash =
    "sha256-3irwP0SJLjMTrt4xJcxYglYk4VHg3v75iDut1q5RlOw=";
// Depends in the same way on kScript, its comments and line breaks included.
const std::string_view kScriptHash =
    "sha256-oWUy3+lxInLs85/n+o64dp1RnK52I8e4ASKiZxkd7DY=";

}  // namespace report
