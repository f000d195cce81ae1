/*
 * Writes the static HTML around the two collaboration maps: an introductory note, the controls, an
 * SVG element with empty groups, a side panel and the legends. AppendMap and AppendCountryMap each
 * write their own opening text, add the shared note on the controls and hand over to
 * AppendMapView, which produces the same markup for both under different id prefixes. No circle or
 * line is drawn here; the page's script fills the groups from the JSON data. ShortFraction stands
 * apart and formats fractional counts for readers.
 */
#include "report/page/svg_map.h"

#include <cstdio>

namespace report {
namespace {

// Used for the viewBox, with one decimal as for the node coordinates in the JSON: 1000 becomes
// "1000.0".
std::string Coordinate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// The controls, the drawing and the panel of one map; `id` prefixes every
// element id ("map" or "cmap") and `kind` names its nodes for people.
void AppendMapView(const char* id, const char* kind, std::string* out) {
  // A std::string, so that the literals below can be joined to it with +. The prefix keeps the ids
  // of the two maps apart on one page ("map-svg" and "cmap-svg"), and the script finds the
  // elements by them, so a renamed suffix has to change there too. Both id and kind go into the
  // markup unescaped and should stay plain literals. The labels group lies outside the viewport
  // group, so a transform set on the viewport for zooming or panning does not scale the names.
  const std::string p = id;
  *out += "<div class=\"map-view\" id=\"" + p + "-view\" data-kind=\"" + kind +
          "\">";
  *out +=
      "<div class=\"controls map-controls\"><label>Size and width: <select "
      "id=\"" +
      p +
      "-measure\"><option value=\"papers\">papers</option><option "
      "value=\"full\">full count</option><option "
      "value=\"fraction\">fractional count</option></select></label>"
      "<label>Links of at least <input type=\"number\" id=\"" +
      p +
      "-min\" min=\"0\" step=\"any\" value=\"0\"></label><label>at most "
      "<input type=\"number\" id=\"" +
      p + "-max\" min=\"0\" step=\"1\" value=\"" + std::to_string(kDrawnLinks) +
      "\"> links</label><label>Colour: <select id=\"" + p +
      "-colour\"><option value=\"community\">community</option><option "
      "value=\"year\">mean year</option></select></label></div>";
  *out += "<div class=\"controls map-controls\"><input type=\"search\" id=\"" +
          p + "-search\" placeholder=\"Search every " + kind +
          "\" aria-label=\"Search every " + kind + "\"><span id=\"" + p +
          "-found\" class=\"matched\"></span><button type=\"button\" id=\"" +
          p + "-reset\">Reset view</button><button type=\"button\" id=\"" + p +
          "-download-svg\">Download SVG</button><button type=\"button\" "
          "id=\"" +
          p + "-download-png\">Download PNG</button></div>";
  *out += "<ul class=\"map-results\" id=\"" + p + "-results\"></ul>";
  *out += "<p class=\"note map-hidden\" id=\"" + p + "-hidden\"></p>";
  *out += "<div class=\"map-wrap\"><svg id=\"" + p + "-svg\" viewBox=\"0 0 " +
          Coordinate(kMapWidth) + " " + Coordinate(kMapHeight) +
          "\" role=\"img\" aria-label=\"Collaboration map of the " + kind +
          "s\" xmlns=\"http://www.w3.org/2000/svg\"><g id=\"" + p +
          "-viewport\"><g class=\"links\"></g><g class=\"nodes\"></g></g>"
          "<g class=\"labels\"></g></svg><aside class=\"map-panel\" id=\"" +
          p +
          "-panel\"><p class=\"note\">Click a circle for its partners.</p>"
          "</aside></div>";
  *out += "<p class=\"note\" id=\"" + p + "-status\"></p>";
  *out += "<div class=\"legend\" id=\"" + p + "-legend\"></div>";
  *out += "<div class=\"legend\" id=\"" + p +
          "-year-legend\" hidden><span>mean year of the papers: <span "
          "class=\"year-low\"></span> <svg width=\"120\" height=\"12\" "
          "aria-hidden=\"true\" class=\"year-scale\"></svg> <span "
          "class=\"year-high\"></span>; grey: no year</span></div>";
  *out +=
      "<noscript><p class=\"note\">The map is drawn by the page's script; "
      "the tables below hold its figures.</p></noscript></div>";
}

// A fragment, not a whole paragraph: it starts with a space because it follows a finished
// sentence, and it breaks off after "every". Each caller has to go on with the singular noun,
// finish the sentence and close the paragraph.
const char kControlsNote[] =
    " Circle area and line width: the measure chosen (papers, full or "
    "fractional count); the strongest links at or above the minimum are "
    "drawn, up to the maximum. Names are placed, strongest first, where they "
    "cover no other name and no larger circle; zoom in (wheel) for more, "
    "drag to pan. Click a circle for its partners; search finds every ";

}  // namespace

// Works in integers, so no binary rounding error gets in: 12345678 + 500 is 12346178, which
// divides to 12346 and prints as "12.346". A carry reaches the whole part by itself, as 1999500
// gives "2.000", and the zero padding keeps 5000 as "0.005". Meant for counts of zero or more; a
// negative value would put a minus sign into the remainder as well.
std::string ShortFraction(std::int64_t millionths) {
  const long long thousandths = (millionths + 500) / 1000;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld.%03lld", thousandths / 1000,
                thousandths % 1000);
  return buffer;
}

void AppendMap(const Figures& f, std::string* out) {
  // With no nodes the note stands alone, without controls or an SVG element, so the script must
  // cope with the map's elements being absent.
  if (f.map_nodes.empty()) {
    *out +=
        "<p class=\"note\">No institutions: there is no network to "
        "draw.</p>";
    return;
  }
  *out += "<p class=\"note\">The " + std::to_string(f.map_nodes.size()) +
          " institutions of greatest paper strength (the papers of their "
          "pairs with others)";
  // Fewer nodes than asked for means that the network ran out: with a size of 300 and 120 nodes
  // the text says "(all of them)". A network of exactly 300 does not get the remark, since the
  // sizes are then equal.
  if (f.map_nodes.size() < f.map_size) *out += " (all of them)";
  *out += ".";
  *out += kControlsNote;
  *out +=
      "institution of the network and can bring one onto the map beside its "
      "partners. Colour: community (Leiden, modularity, on the fractional "
      "counts of the whole network) or the mean publication year of its "
      "papers.</p>";
  // The prefix has to differ from the "cmap" of the country map, as both stand in the same page.
  AppendMapView("map", "institution", out);
}

void AppendCountryMap(const Figures& f, std::string* out) {
  // Leaves out the heading too, so the page shows no trace of a country map; the note about an
  // empty network is left to AppendMap.
  if (f.country_map_nodes.empty()) return;
  *out +=
      "<h3>Country map</h3><p class=\"note\">Every country, international "
      "pairs only.";
  *out += kControlsNote;
  *out +=
      "country. Colour: community of the country network (Leiden, "
      "modularity, on the fractional counts) or the mean publication year "
      "of its papers.</p>";
  // The second argument also completes texts that people read, such as the placeholder of the
  // search field, so it has to be a singular noun.
  AppendMapView("cmap", "country", out);
}

}  // namespace report
