/*
 * Holds the style and two scripts that ReportPage places inline in the page, with the hash of each
 * for the page's Content-Security-Policy. The texts are raw strings, so backslashes reach the
 * browser as written, and the line breaks after the opening and before the closing delimiter are
 * part of the text. The style and the scripts are tied together by class names: AppendTable writes
 * some of them, and the map script switches others on and off while the reader works. A change to
 * any text needs a new hash, because a browser ignores an inline block whose hash is not listed.
 */
#include "report/page/page_assets.h"

namespace report {

// The hidden rule needs its !important: .controls and .legend set display: flex, which would
// otherwise beat the browser's own rule and keep a hidden legend on screen. Colours c0 to c9 and
// cx repeat COLOURS and GREY of kMapScript in the same order, so change both together. The classes
// hit, partner, chosen, searching and selecting are set by that script. Its image export also
// reads computed styles and treats a white circle stroke as the plain case, so another default
// stroke for .nodes circle would make it copy stroke and width for every circle.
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
.map-wrap { display: flex; gap: 8px; align-items: flex-start; }
.map-wrap svg { flex: 1 1 auto; min-width: 0; width: 100%; height: auto;
  border: 1px solid var(--line); background: #fcfcfd; touch-action: none; cursor: grab;
  user-select: none; }
.map-wrap svg.dragging { cursor: grabbing; }
.map-panel { flex: 0 0 280px; max-height: 640px; overflow: auto; font-size: 13px; }
.map-panel table { font-size: 12px; width: 100%; }
.map-panel th, .map-panel td { padding: 2px 4px; }
.map-panel td.name { max-width: none; overflow-wrap: break-word; }
.map-panel tr[data-i] { cursor: pointer; }
.map-controls label { white-space: nowrap; }
.controls input[type=number] { width: 90px; }
.map-results { list-style: none; padding: 0; margin: 2px 0; font-size: 13px; }
.map-results li { margin: 1px 0; }
.map-results button, .map-hidden button, .map-panel button { font: inherit;
  font-size: 12px; padding: 1px 6px; margin-left: 6px; }
.links line { stroke: #8c959f; stroke-opacity: 0.35; stroke-linecap: round; }
.nodes circle { stroke: #fff; stroke-width: 0.8; vector-effect: non-scaling-stroke; }
.labels text { font: 11px system-ui, -apple-system, "Segoe UI", Roboto, sans-serif;
  fill: #1f2328; stroke: #fff; stroke-width: 3px; paint-order: stroke;
  pointer-events: none; }
.searching .nodes circle { opacity: 0.15; }
.searching .nodes circle.hit { opacity: 1; stroke: #000; stroke-width: 2.5; }
.selecting .nodes circle { opacity: 0.15; }
.selecting .links line { stroke-opacity: 0.08; }
.selecting .nodes circle.partner { opacity: 1; }
.selecting .nodes circle.chosen { opacity: 1; stroke: #000; stroke-width: 2.5; }
.selecting .links line.partner { stroke: #1f2328; stroke-opacity: 0.6; }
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

// `order` holds indexes into the rows as first written, and render appends the existing rows in
// that order, which moves them instead of copying. Equal keys fall back to the first order in both
// directions. A row is hidden once `hits` has reached the limit: with limit 2 and three matches,
// the third is hidden but still counted. Numeric keys drop all but digits, points and minus signs,
// so "12.5%" sorts as 12.5 and an empty cell as minus infinity. The first click on a numeric
// heading puts the largest first, on a text heading A first.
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

})();
)js";

// Links, `hidden`, `chosen` and `keys` refer to nodes by index, so bringOn may only append. Draw
// rebuilds the circles, so mark, select and placeLabels must follow it. A node with a quarter of
// the largest value gets radius 18 * sqrt(1/4) = 9. Circles are divided by sqrt(k) inside a group
// scaled by k: at k = 4 that radius is written as 4.5 and appears as 18. Fills go through c.style,
// since the page's policy blocks style attributes, and the PNG export loads its picture from a
// data: URL, the only image source the policy admits.
const std::string_view kMapScript = R"js(
(function () {
  'use strict';
  // The maps, institutions and countries, drawn from the data island by
  // one component. Everything is drawn again when a control changes; the
  // names are placed again on every zoom or pan, in screen space, so that
  // they keep their size and more of them fit as the view grows.
  var NS = 'http://www.w3.org/2000/svg';
  var WIDTH = 1000, HEIGHT = 700;
  var FONT = 11, LABEL_H = 15, GAP = 2, CELL = 50;
  var MIN_R = 1.5, MAX_R = 18, MIN_W = 0.3, MAX_W = 6;
  var COLOURS = ['#4e79a7', '#f28e2b', '#e15759', '#76b7b2', '#59a14f',
                 '#edc948', '#b07aa1', '#ff9da7', '#9c755f', '#bab0ac'];
  var GREY = '#d0d4d9';
  var MEASURES = { papers: 'papers', full: 'full count',
                   fraction: 'fractional count' };
  var data = JSON.parse(document.getElementById('affilnet-data').textContent);

  function el(name, attrs, parent) {
    var e = document.createElementNS(NS, name);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }
  function html(name, text, parent) {
    var e = document.createElement(name);
    if (text !== undefined) e.textContent = text;
    if (parent) parent.appendChild(e);
    return e;
  }
  function shown(v, measure) {
    return measure === 'fraction' ? v.toFixed(3) : String(v);
  }
  function named(text) { return text === '' ? '(no name)' : text; }

  // The model of a map: nodes {name, x, y, papers, full, fraction,
  // community, year, country, degree, sub} and links {a, b, papers, full,
  // fraction}; `extra` holds the nodes a search can bring onto it.
  function institutionModel() {
    var nodes = data.map.nodes.map(function (n) {
      var r = data.institutions[n.row];
      return { name: named(r.name), x: n.x, y: n.y, papers: r.papers,
               full: r.strength, fraction: r.fstrength,
               community: r.community, year: r.mean_year,
               country: r.country, degree: r.degree, sub: r.label };
    });
    var extra = (data.map.off_map || []).map(function (o) {
      return { name: named(o.name), papers: o.papers, full: o.strength,
               fraction: o.fstrength, community: o.community,
               year: o.mean_year, country: o.country, degree: o.degree,
               links: o.links };
    });
    var names = {};
    data.communities.forEach(function (c) {
      names[c.community] = c.name + (c.country ? ' (' + c.country + ')' : '');
    });
    return { kind: 'institution', plural: 'institutions', nodes: nodes, links: links(data.map.links),
             extra: extra, communityName: function (c) { return names[c]; } };
  }
  function countryModel() {
    var nodes = data.country_map.nodes.map(function (n) {
      var c = data.countries[n.row];
      return { name: named(c.name), x: n.x, y: n.y, papers: c.papers,
               full: c.count, fraction: c.fraction, community: n.community,
               year: n.mean_year, country: '', degree: n.degree, sub: '' };
    });
    var names = {};
    var members = {};
    nodes.forEach(function (n) {
      (members[n.community] = members[n.community] || []).push(n);
    });
    Object.keys(members).forEach(function (c) {
      names[c] = members[c].slice(0, 3).map(function (n) {
        return n.name;
      }).join('; ');
    });
    return { kind: 'country', plural: 'countries', nodes: nodes,
             links: links(data.country_map.links), extra: [],
             communityName: function (c) { return names[c]; } };
  }
  function links(raw) {
    return raw.map(function (l) {
      return { a: l[0], b: l[1], papers: l[2], full: l[3], fraction: l[4] };
    });
  }

  var measureText = (function () {
    var context = document.createElement('canvas').getContext('2d');
    return function (text, font) {
      context.font = font;
      return context.measureText(text).width;
    };
  })();

  function MapView(id, model) {
    var root = document.getElementById(id);
    var svg = document.getElementById(id + '-svg');
    var viewport = document.getElementById(id + '-viewport');
    var linkLayer = svg.querySelector('.links');
    var nodeLayer = svg.querySelector('.nodes');
    var labelLayer = svg.querySelector('.labels');
    var control = function (name) {
      return document.getElementById(id + '-' + name);
    };
    var measureBox = control('measure'), minBox = control('min');
    var maxBox = control('max'), colourBox = control('colour');
    var searchBox = control('search'), results = control('results');
    var panel = control('panel'), status = control('status');
    var legend = control('legend'), yearLegend = control('year-legend');
    var hiddenLine = control('hidden');
    var nodes = model.nodes, all = model.links.slice();
    var hidden = {};
    var chosen = -1;
    var view = { x: 0, y: 0, k: 1 };
    var drawn = { links: [], eligible: 0, radius: [] };
    var circles = [];
    var widths = [];
    var font = '';

    // --- Colours ------------------------------------------------------------
    var slot = {};
    (function () {
      var present = {};
      nodes.forEach(function (n) { present[n.community] = true; });
      Object.keys(present).map(Number).sort(function (a, b) {
        return a - b;
      }).slice(0, COLOURS.length).forEach(function (c, i) { slot[c] = i; });
    })();
    var dated = nodes.map(function (n) { return n.year; })
        .filter(function (y) { return y > 0; });
    var low = Math.min.apply(null, dated), high = Math.max.apply(null, dated);
    function yearColour(y) {
      if (!(y > 0)) return GREY;
      var t = high > low ? (y - low) / (high - low) : 0.5;
      return 'hsl(' + Math.round(240 - 200 * t) + ', 70%, ' +
          Math.round(45 + 10 * t) + '%)';
    }
    function colourOf(n) {
      if (colourBox.value === 'year') return yearColour(n.year);
      return n.community in slot ? COLOURS[slot[n.community]] : GREY;
    }

    // --- Drawing ------------------------------------------------------------
    function value(item) { return item[measureBox.value]; }
    function visible(i) { return !hidden[i]; }
    function draw() {
      var measure = measureBox.value;
      var least = Number(minBox.value) || 0;
      var most = Math.max(0, Math.floor(Number(maxBox.value)));
      if (maxBox.value === '' || isNaN(most)) most = Infinity;
      var eligible = all.filter(function (l) {
        return visible(l.a) && visible(l.b) && l[measure] >= least &&
            l[measure] > 0;
      });
      eligible.sort(function (x, y) { return y[measure] - x[measure]; });
      drawn.eligible = eligible.length;
      drawn.links = eligible.slice(0, most);
      var strongest = drawn.links.length ? drawn.links[0][measure] : 1;
      linkLayer.textContent = '';
      for (var i = drawn.links.length; i-- > 0;) {
        var l = drawn.links[i], a = nodes[l.a], b = nodes[l.b];
        var line = el('line', { x1: a.x, y1: a.y, x2: b.x, y2: b.y,
            'vector-effect': 'non-scaling-stroke',
            'stroke-width': (MIN_W + (MAX_W - MIN_W) * l[measure] /
                             strongest).toFixed(2) }, linkLayer);
        line.setAttribute('data-a', l.a);
        line.setAttribute('data-b', l.b);
      }
      var largest = 0;
      nodes.forEach(function (n, i) {
        if (visible(i)) largest = Math.max(largest, n[measure]);
      });
      drawn.radius = nodes.map(function (n) {
        return largest > 0 ? Math.max(MIN_R, MAX_R *
            Math.sqrt(n[measure] / largest)) : MIN_R;
      });
      nodeLayer.textContent = '';
      circles = [];
      var order = nodes.map(function (n, i) { return i; }).filter(visible);
      order.sort(function (a, b) {
        return value(nodes[a]) - value(nodes[b]) || b - a;
      });
      order.forEach(function (i) {
        var n = nodes[i];
        var c = el('circle', { 'class': 'node', 'data-i': i, cx: n.x,
                               cy: n.y, r: shrunk(i) }, nodeLayer);
        c.style.fill = colourOf(n);
        var title = el('title', {}, c);
        title.textContent = n.name + (n.sub && n.sub !== n.name ?
            '\nLabel: ' + n.sub : '') +
            (n.country ? '\nCountry: ' + n.country : '') +
            '\nPapers: ' + n.papers + '\nFull count: ' + n.full +
            '\nFractional count: ' + n.fraction.toFixed(3) +
            '\nCommunity: ' + n.community +
            (n.year > 0 ? '\nMean year: ' + n.year.toFixed(1) : '');
        circles[i] = c;
      });
      var hiddenCount = nodes.length - order.length;
      status.textContent = order.length + ' ' + model.plural + ' on the map' +
          (hiddenCount ? ' (' + hiddenCount + ' hidden)' : '') + '; ' +
          drawn.links.length + ' of ' + drawn.eligible + ' links of at ' +
          'least ' + least + ' (' + MEASURES[measure] + ') drawn, of ' +
          all.length + ' between them.';
      mark();
      drawLegend(order);
      showHidden();
      select(chosen);
      placeLabels();
      svg.setAttribute('data-links', drawn.links.length);
    }

    function drawLegend(order) {
      var byYear = colourBox.value === 'year';
      legend.hidden = byYear;
      yearLegend.hidden = !byYear;
      legend.textContent = '';
      var count = {}, other = 0;
      order.forEach(function (i) {
        var c = nodes[i].community;
        if (c in slot) count[c] = (count[c] || 0) + 1; else other++;
      });
      function entry(colour, text) {
        var span = html('span', undefined, legend);
        var dot = el('svg', { width: 12, height: 12, 'aria-hidden': 'true' },
                     span);
        el('circle', { cx: 6, cy: 6, r: 5, fill: colour }, dot);
        span.appendChild(document.createTextNode(text));
      }
      Object.keys(count).map(Number).sort(function (a, b) {
        return a - b;
      }).forEach(function (c) {
        var name = model.communityName(c);
        entry(COLOURS[slot[c]], 'community ' + c + (name ? ': ' + name : '') +
              ' \u2014 ' + count[c] + ' on the map');
      });
      if (other) entry(GREY, 'other communities \u2014 ' + other +
                       ' on the map');
    }
    (function yearScale() {
      var scale = yearLegend.querySelector('.year-scale');
      for (var s = 0; s < 12; s++) {
        el('rect', { x: s * 10, width: 10, height: 12,
                     fill: yearColour(low + (high - low) * s / 11) }, scale);
      }
      yearLegend.querySelector('.year-low').textContent =
          dated.length ? low.toFixed(1) : '';
      yearLegend.querySelector('.year-high').textContent =
          dated.length ? high.toFixed(1) : '';
    })();

    // --- Names ---------------------------------------------------------------
    // Greedy, strongest first: a name goes right of its circle, or else
    // left, where its box is inside the view and overlaps no name placed
    // and no circle larger than its own. The boxes live in a grid of
    // CELL-unit cells, so each test looks at its neighbours only.
    function placeLabels() {
      if (!font) {
        var probe = el('text', {}, labelLayer);
        font = getComputedStyle(probe).font ||
            FONT + 'px system-ui, sans-serif';
        labelLayer.removeChild(probe);
      }
      labelLayer.textContent = '';
      var grid = {};
      function cells(x0, y0, x1, y1, visit) {
        var c0 = Math.max(0, Math.floor(x0 / CELL));
        var c1 = Math.min(WIDTH / CELL, Math.floor(x1 / CELL));
        var r0 = Math.max(0, Math.floor(y0 / CELL));
        var r1 = Math.min(HEIGHT / CELL, Math.floor(y1 / CELL));
        for (var c = c0; c <= c1; c++) {
          for (var r = r0; r <= r1; r++) {
            if (visit(c + ',' + r) === false) return false;
          }
        }
        return true;
      }
      function add(item, x0, y0, x1, y1) {
        cells(x0, y0, x1, y1, function (key) {
          (grid[key] = grid[key] || []).push(item);
        });
      }
      var order = [];
      var screen = [];
      nodes.forEach(function (n, i) {
        if (!visible(i)) return;
        var x = view.x + n.x * view.k, y = view.y + n.y * view.k;
        var r = drawn.radius[i] * Math.sqrt(view.k);
        screen[i] = { x: x, y: y, r: r };
        if (x + r < 0 || x - r > WIDTH || y + r < 0 || y - r > HEIGHT) return;
        add({ circle: i, x: x, y: y, r: r }, x - r, y - r, x + r, y + r);
        order.push(i);
      });
      order.sort(function (a, b) {
        if (a === chosen) return -1;
        if (b === chosen) return 1;
        return value(nodes[b]) - value(nodes[a]) || a - b;
      });
      function free(i, x0, y0, x1, y1) {
        if (x0 < 0 || y0 < 0 || x1 > WIDTH || y1 > HEIGHT) return false;
        var own = drawn.radius[i];
        return cells(x0, y0, x1, y1, function (key) {
          var items = grid[key] || [];
          for (var j = 0; j < items.length; j++) {
            var o = items[j];
            if (o.circle === undefined) {
              if (o.x0 < x1 && x0 < o.x1 && o.y0 < y1 && y0 < o.y1) {
                return false;
              }
            } else if (o.circle !== i && drawn.radius[o.circle] > own) {
              var dx = Math.max(x0 - o.x, 0, o.x - x1);
              var dy = Math.max(y0 - o.y, 0, o.y - y1);
              if (dx * dx + dy * dy < o.r * o.r) return false;
            }
          }
          return true;
        });
      }
      var placed = 0;
      order.forEach(function (i) {
        var s = screen[i];
        if (widths[i] === undefined) {
          widths[i] = measureText(nodes[i].name, font) + 2;
        }
        var w = widths[i];
        var y0 = s.y - LABEL_H / 2, y1 = s.y + LABEL_H / 2;
        var right = s.x + s.r + GAP, left = s.x - s.r - GAP - w;
        var x0 = free(i, right, y0, right + w, y1) ? right :
            free(i, left, y0, left + w, y1) ? left : null;
        if (x0 === null) return;
        var box = { x0: x0, y0: y0, x1: x0 + w, y1: y1 };
        add(box, box.x0, box.y0, box.x1, box.y1);
        var t = el('text', { x: (x0 + 1).toFixed(1),
                             y: (y0 + LABEL_H * 0.72).toFixed(1),
                             'data-i': i }, labelLayer);
        t.textContent = nodes[i].name;
        placed++;
      });
      svg.setAttribute('data-labels', placed);
    }

    // --- Zoom and pan ------------------------------------------------------------
    // Places grow with the zoom, circles only with its square root and
    // lines not at all, so that zooming in parts every two nodes.
    function shrunk(i) {
      return (drawn.radius[i] / Math.sqrt(view.k)).toFixed(3);
    }
    function apply() {
      viewport.setAttribute('transform', 'translate(' + view.x + ' ' +
                            view.y + ') scale(' + view.k + ')');
      circles.forEach(function (c, i) { if (c) c.setAttribute('r', shrunk(i)); });
      placeLabels();
    }
    function toMap(event) {
      var box = svg.getBoundingClientRect();
      return { x: (event.clientX - box.left) * WIDTH / box.width,
               y: (event.clientY - box.top) * HEIGHT / box.height };
    }
    svg.addEventListener('wheel', function (event) {
      event.preventDefault();
      var p = toMap(event);
      var k = Math.min(400, Math.max(0.25,
          view.k * Math.exp(-event.deltaY * 0.0015)));
      var f = k / view.k;
      view.x = p.x - (p.x - view.x) * f;
      view.y = p.y - (p.y - view.y) * f;
      view.k = k;
      apply();
    }, { passive: false });
    var drag = null;
    svg.addEventListener('pointerdown', function (event) {
      drag = { p: toMap(event), x: view.x, y: view.y, moved: false };
      svg.setPointerCapture(event.pointerId);
      svg.classList.add('dragging');
    });
    svg.addEventListener('pointermove', function (event) {
      if (!drag) return;
      var p = toMap(event);
      if (Math.abs(p.x - drag.p.x) + Math.abs(p.y - drag.p.y) > 3) {
        drag.moved = true;
      }
      if (!drag.moved) return;
      view.x = drag.x + p.x - drag.p.x;
      view.y = drag.y + p.y - drag.p.y;
      apply();
    });
    function endDrag(event) {
      var click = drag && !drag.moved;
      drag = null;
      svg.classList.remove('dragging');
      if (!click || event.type !== 'pointerup') return;
      // A click: the circle under the pointer (the capture hides it from
      // the event's target), or none.
      var hit = document.elementsFromPoint(event.clientX, event.clientY)
          .filter(function (e) { return e.classList &&
              e.classList.contains('node') && svg.contains(e); })[0];
      select(hit ? Number(hit.getAttribute('data-i')) : -1);
      placeLabels();
    }
    svg.addEventListener('pointerup', endDrag);
    svg.addEventListener('pointercancel', endDrag);
    control('reset').addEventListener('click', function () {
      view = { x: 0, y: 0, k: 1 };
      apply();
    });
    function centre(i) {
      view.k = Math.max(view.k, 2);
      view.x = WIDTH / 2 - nodes[i].x * view.k;
      view.y = HEIGHT / 2 - nodes[i].y * view.k;
      apply();
    }

    // --- A node chosen: its partners ------------------------------------------------
    function partners(i) {
      var out = [];
      all.forEach(function (l) {
        if (l.a === i && visible(l.b)) out.push({ j: l.b, l: l });
        else if (l.b === i && visible(l.a)) out.push({ j: l.a, l: l });
      });
      out.sort(function (x, y) {
        return y.l.papers - x.l.papers || y.l.full - x.l.full || x.j - y.j;
      });
      return out;
    }
    function select(i) {
      chosen = i >= 0 && visible(i) ? i : -1;
      svg.classList.toggle('selecting', chosen >= 0);
      circles.forEach(function (c) {
        if (c) c.classList.remove('chosen', 'partner');
      });
      Array.prototype.forEach.call(linkLayer.childNodes, function (line) {
        line.classList.toggle('partner', chosen >= 0 &&
            (Number(line.getAttribute('data-a')) === chosen ||
             Number(line.getAttribute('data-b')) === chosen));
      });
      panel.textContent = '';
      if (chosen < 0) {
        html('p', 'Click a circle for its partners.', panel).className = 'note';
        return;
      }
      var n = nodes[chosen];
      circles[chosen].classList.add('chosen');
      var list = partners(chosen);
      list.forEach(function (p) { circles[p.j].classList.add('partner'); });
      html('h3', n.name, panel);
      html('p', (n.country ? n.country + '. ' : '') + n.papers + ' papers, ' +
           'full count ' + n.full + ', fractional count ' +
           n.fraction.toFixed(3) + '.', panel);
      var hide = html('button', 'Hide it', panel);
      hide.type = 'button';
      hide.className = 'hide';
      hide.addEventListener('click', function () {
        hidden[chosen] = true;
        chosen = -1;
        draw();
      });
      var none = html('button', 'Close', panel);
      none.type = 'button';
      none.addEventListener('click', function () { select(-1); placeLabels(); });
      html('p', list.length + ' partners on the map (' + n.degree +
           ' in the network), by papers:', panel).className = 'note';
      var table = html('table', undefined, panel);
      table.className = 'partners';
      var head = html('tr', undefined, html('thead', undefined, table));
      ['Partner', 'Papers', 'Full', 'Fractional'].forEach(function (t, k) {
        html('th', t, head).className = k ? 'n' : '';
      });
      var body = html('tbody', undefined, table);
      list.forEach(function (p) {
        var row = html('tr', undefined, body);
        row.setAttribute('data-i', p.j);
        html('td', nodes[p.j].name, row).className = 'name';
        [p.l.papers, p.l.full, p.l.fraction.toFixed(3)].forEach(function (v) {
          html('td', String(v), row).className = 'n';
        });
        row.addEventListener('click', function () {
          select(p.j);
          centre(p.j);
        });
      });
    }

    // --- Hidden nodes -------------------------------------------------------------
    function showHidden() {
      hiddenLine.textContent = '';
      var list = Object.keys(hidden).map(Number);
      if (!list.length) return;
      hiddenLine.appendChild(document.createTextNode('Hidden, with their ' +
                                                     'links:'));
      list.forEach(function (i) {
        var b = html('button', '\u00d7 ' + nodes[i].name, hiddenLine);
        b.type = 'button';
        b.title = 'Show it again';
        b.addEventListener('click', function () {
          delete hidden[i];
          draw();
        });
      });
    }

    // --- Search over every node, on the map or not ----------------------------------
    var keys = nodes.map(function (n) { return key(n.name + ' ' + n.sub); });
    var extraKeys = model.extra.map(function (n) { return key(n.name); });
    function key(text) { return text.toLowerCase().replace(/\s+/g, ''); }
    function mark() {
      var query = key(searchBox.value);
      var hits = 0;
      circles.forEach(function (c, i) {
        if (!c) return;
        var hit = query !== '' && keys[i].indexOf(query) >= 0;
        c.classList.toggle('hit', hit);
        if (hit) hits++;
      });
      svg.classList.toggle('searching', query !== '');
      return hits;
    }
    function bringOn(e) {
      // Beside its partners on the map: at their mean place, weighted by
      // the papers of the links, a little off it.
      var links = e.links.filter(function (l) { return l[0] < nodes.length; });
      var sx = 0, sy = 0, sw = 0;
      links.forEach(function (l) {
        sx += nodes[l[0]].x * l[1];
        sy += nodes[l[0]].y * l[1];
        sw += l[1];
      });
      var i = nodes.length;
      var angle = i * 2.399963;
      e.x = sw ? sx / sw + 12 * Math.cos(angle) : WIDTH - 30;
      e.y = sw ? sy / sw + 12 * Math.sin(angle) : 30 + (i % 20) * 30;
      e.sub = '';
      nodes.push(e);
      keys.push(key(e.name));
      links.forEach(function (l) {
        all.push({ a: l[0], b: i, papers: l[1], full: l[2], fraction: l[3] });
      });
      e.added = i;
      return i;
    }
    function search() {
      var query = key(searchBox.value);
      var hits = mark();
      results.textContent = '';
      if (query === '') {
        control('found').textContent = '';
        return;
      }
      var found = [];
      keys.forEach(function (k, i) {
        if (k.indexOf(query) >= 0) found.push({ node: i });
      });
      extraKeys.forEach(function (k, i) {
        if (k.indexOf(query) >= 0 && model.extra[i].added === undefined) {
          found.push({ extra: i });
        }
      });
      control('found').textContent = found.length + ' found, ' + hits +
          ' on the map';
      found.slice(0, 20).forEach(function (f) {
        var n = f.extra === undefined ? nodes[f.node] : model.extra[f.extra];
        var li = html('li', n.name + ' (' + n.papers + ' papers)', results);
        var b = html('button', f.extra === undefined ?
            (hidden[f.node] ? 'Show again' : 'Show') : 'Bring onto the map',
            li);
        b.type = 'button';
        b.addEventListener('click', function () {
          var i = f.extra === undefined ? f.node : bringOn(model.extra[f.extra]);
          delete hidden[i];
          draw();
          select(i);
          centre(i);
          search();
        });
      });
      if (found.length > 20) {
        html('li', '\u2026 and ' + (found.length - 20) + ' more', results);
      }
    }
    searchBox.addEventListener('input', search);
    [measureBox, minBox, maxBox, colourBox].forEach(function (box) {
      box.addEventListener(box.tagName === 'SELECT' ? 'change' : 'input', draw);
    });

    // --- Images -------------------------------------------------------------
    // The current view as one SVG file: the map (clipped to its frame),
    // the names, the legend and a caption naming the measure and the
    // thresholds, every style written as attributes so that it stands
    // alone.
    function caption() {
      var measure = MEASURES[measureBox.value];
      var hiddenNames = Object.keys(hidden).map(function (i) {
        return nodes[i].name;
      });
      return [model.kind.charAt(0).toUpperCase() + model.kind.slice(1) +
              ' collaboration map: circle area and line width by ' + measure +
              '; links of at least ' + (Number(minBox.value) || 0) + ' (' +
              measure + '), the ' + drawn.links.length + ' strongest of ' +
              drawn.eligible + ' drawn; colour by ' +
              (colourBox.value === 'year' ? 'mean publication year' :
               'community') + '.',
              (hiddenNames.length ? 'Hidden: ' + hiddenNames.join('; ') +
               '. ' : '') + data.summary.records + ' records, ' +
              data.summary.institutions + ' institutions, ' +
              data.summary.countries + ' countries.'];
    }
    function image() {
      var entries = [];
      if (colourBox.value === 'year') {
        entries.push({ text: 'mean year ' + (dated.length ? low.toFixed(1) +
            ' (blue) to ' + high.toFixed(1) + ' (red)' : ': none') +
            '; grey: no year', colour: yearColour(high) });
      } else {
        Array.prototype.forEach.call(legend.children, function (span) {
          entries.push({ text: span.textContent,
                         colour: span.querySelector('circle')
                             .getAttribute('fill') });
        });
      }
      var lines = caption();
      var height = HEIGHT + 16 + 18 * entries.length + 18 * lines.length + 10;
      var out = el('svg', { xmlns: NS, width: WIDTH, height: height,
                            viewBox: '0 0 ' + WIDTH + ' ' + height,
                            'font-family': 'system-ui, sans-serif' });
      el('rect', { width: WIDTH, height: height, fill: '#ffffff' }, out);
      var frame = el('svg', { x: 0, y: 0, width: WIDTH, height: HEIGHT,
                              viewBox: '0 0 ' + WIDTH + ' ' + HEIGHT }, out);
      el('rect', { width: WIDTH, height: HEIGHT, fill: '#fcfcfd',
                   stroke: '#d1d9e0' }, frame);
      var g = el('g', { transform: viewport.getAttribute('transform') || '' },
                 frame);
      var lg = el('g', { stroke: '#8c959f', 'stroke-linecap': 'round' }, g);
      Array.prototype.forEach.call(linkLayer.childNodes, function (line) {
        var s = getComputedStyle(line);
        el('line', { x1: line.getAttribute('x1'), y1: line.getAttribute('y1'),
                     x2: line.getAttribute('x2'), y2: line.getAttribute('y2'),
                     'stroke-width': line.getAttribute('stroke-width'),
                     'vector-effect': 'non-scaling-stroke', stroke: s.stroke, 'stroke-opacity': s.strokeOpacity },
           lg);
      });
      var ng = el('g', { stroke: '#ffffff', 'stroke-width': 0.8,
                         'vector-effect': 'non-scaling-stroke' }, g);
      Array.prototype.forEach.call(nodeLayer.childNodes, function (c) {
        var s = getComputedStyle(c);
        var copy = el('circle', { cx: c.getAttribute('cx'),
                                  cy: c.getAttribute('cy'),
                                  r: c.getAttribute('r'), fill: s.fill,
                                  opacity: s.opacity,
                                  'vector-effect': 'non-scaling-stroke' }, ng);
        if (s.stroke !== 'rgb(255, 255, 255)') {
          copy.setAttribute('stroke', s.stroke);
          copy.setAttribute('stroke-width', s.strokeWidth);
        }
      });
      var tg = el('g', { 'font-size': FONT, fill: '#1f2328',
                         stroke: '#ffffff', 'stroke-width': 3,
                         'paint-order': 'stroke' }, frame);
      Array.prototype.forEach.call(labelLayer.childNodes, function (t) {
        el('text', { x: t.getAttribute('x'), y: t.getAttribute('y') }, tg)
            .textContent = t.textContent;
      });
      var y = HEIGHT + 22;
      entries.forEach(function (e) {
        el('circle', { cx: 12, cy: y - 4, r: 5, fill: e.colour }, out);
        el('text', { x: 24, y: y, 'font-size': 12, fill: '#59636e' }, out)
            .textContent = e.text;
        y += 18;
      });
      lines.forEach(function (line) {
        el('text', { x: 6, y: y + 4, 'font-size': 13, fill: '#1f2328' }, out)
            .textContent = line;
        y += 18;
      });
      return { text: new XMLSerializer().serializeToString(out),
               width: WIDTH, height: height };
    }
    function save(blob, name) {
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      document.body.removeChild(a);
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
    }
    var file = model.kind + '-map';
    control('download-svg').addEventListener('click', function () {
      save(new Blob([image().text], { type: 'image/svg+xml' }), file + '.svg');
    });
    control('download-png').addEventListener('click', function () {
      var picture = image();
      var img = new Image();
      img.onload = function () {
        var canvas = document.createElement('canvas');
        canvas.width = picture.width * 2;
        canvas.height = picture.height * 2;
        var context = canvas.getContext('2d');
        context.scale(2, 2);
        context.drawImage(img, 0, 0);
        canvas.toBlob(function (blob) { save(blob, file + '.png'); },
                      'image/png');
      };
      img.src = 'data:image/svg+xml;charset=utf-8,' +
          encodeURIComponent(picture.text);
    });

    draw();
    svg.setAttribute('data-ready', 'true');
  }

  if (document.getElementById('map-view')) MapView('map', institutionModel());
  if (document.getElementById('cmap-view')) MapView('cmap', countryModel());
})();
)js";

// Base64 of the SHA-256 digest of kStyle, taken over every byte, including the line breaks at both
// ends and the CSS comments, if any. Even an added space calls for a new value; with a stale one
// the browser drops the style and shows the page unstyled. ReportPage adds the single quotes that
// the policy's syntax asks for, so they must not be part of this string.
const std::string_view kStyleHash =
    "sha256-1mnWxup5FDa8B5ceHPV0N1Zk1gQJhrHi45hnu2enmqM=";
// Belongs to kScript and follows the same rule; comments inside the script count as well. If it
// does not match, the browser refuses the script without stopping the page: the tables stay as
// AppendTable wrote them, rows past the limit remain hidden, the filter box does nothing, and the
// body never gets data-tables-ready.
const std::string_view kScriptHash =
    "sha256-8mZh2Z1t648zxXtGumis2/o63LvKaESLcDHiLJ08P2c=";

// Belongs to kMapScript. A mismatch here leaves the tables working, since each script is admitted
// by its own hash, but MapView never runs: zoom, search, selection and the image downloads have no
// listeners, and the links, circles and names are not drawn by the script. The browser console
// reports the refused block, which is the quickest way to tell a stale hash from an error in the
// script.
const std::string_view kMapScriptHash =
    "sha256-ueaMf8+HJBdpdmXJKu9/TqeKoc/29DNFPiCWv1O//Vs=";

}  // namespace report
