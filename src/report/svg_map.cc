/*
 * Turns the figures of a network into HTML text appended to a string: a note, the controls, an SVG
 * map and two legends. AppendMap does this in one pass over map_nodes and map_links, where links
 * index into map_nodes and each node's row into institutions. One Colours object, built from the
 * nodes on the map, serves both circles and legend, so their classes agree. Output order matters,
 * since SVG paints later elements over earlier ones: links, then circles, then labels.
 */
#include "report/svg_map.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "report/html_text.h"

namespace report {
namespace {

constexpr double kMinLinkWidth = 0.3;
constexpr double kMaxLinkWidth = 6;

// One decimal is kept, so kMinLinkWidth still prints as 0.3 and does not vanish to 0.0.
std::string Coordinate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

// The colours go to the largest communities that have institutions on the
// map, in order of size; the rest share a grey.
class Colours {
 public:
  // Keeps numbers only, no reference to f. Each node's row must be a valid index into
  // institutions.
  explicit Colours(const Figures& f) {
    for (const MapNode& n : f.map_nodes) {
      present_.insert(f.institutions[n.row].community);
    }
    // The set runs in ascending order, so the lowest community numbers get the colours. This is
    // the order of size only while communities are numbered from the largest down.
    for (std::int32_t community : present_) {
      if (slot_.size() == kCommunityColours) break;
      // The slot is the size before insertion, so slots have no gaps: communities 0, 3 and 7
      // become c0, c1 and c2. The class number is therefore not the community number.
      slot_.emplace(community, static_cast<int>(slot_.size()));
    }
  }
  // "c0".."c9", or "cx" for the grey.
  std::string ClassOf(std::int32_t community) const {
    auto it = slot_.find(community);
    if (it == slot_.end()) return "cx";
    std::string name = std::to_string(it->second);
    name.insert(name.begin(), 'c');
    return name;
  }
  bool coloured(std::int32_t community) const {
    return slot_.count(community) != 0;
  }

 private:
  std::set<std::int32_t> present_;
  std::map<std::int32_t, int> slot_;
};

// Builds the hover text as one string with a line per figure and passes it whole through
// AppendHtml, names included. Communities count from 0 inside and from 1 on the page, as in the
// legend.
void AppendTitle(const InstitutionRow& r, std::string* out) {
  std::string text = r.name.empty() ? "(no name)" : r.name;
  text += "\nLabel: " + r.label;
  text += "\nCountry: " + (r.country.empty() ? "(none)" : r.country);
  text += "\nPapers: " + std::to_string(r.papers);
  text += "\nPaper strength: " + std::to_string(r.pstrength);
  text += "\nAddresses: " + std::to_string(r.addresses);
  text += "\nDegree: " + std::to_string(r.degree);
  text += "\nStrength: " + std::to_string(r.strength);
  text += "\nFractional strength: " + ShortFraction(r.fstrength);
  text += "\nCommunity: " + std::to_string(r.community + 1);
  *out += "<title>";
  AppendHtml(text, out);
  *out += "</title>";
}

// Counts the nodes on the map, not the members of a community in the whole network. Coloured
// communities come first by number, the grey remainder last.
void AppendLegend(const Figures& f, const Colours& colours, std::string* out) {
  // Map nodes per coloured community, and all others together under -1.
  std::map<std::int32_t, std::int64_t> shown;
  for (const MapNode& n : f.map_nodes) {
    const std::int32_t c = f.institutions[n.row].community;
    ++shown[colours.coloured(c) ? c : -1];
  }
  *out += "<div class=\"legend\" id=\"map-legend\">";
  auto name = [&](std::int32_t community) {
    std::string text = "community " + std::to_string(community + 1);
    // Only reached for community >= 0, so the cast cannot wrap. A community past the end of the
    // list, or without a name, shows its number alone.
    const auto c = static_cast<std::size_t>(community);
    if (c < f.communities.size() && !f.communities[c].name.empty()) {
      text += ": " + f.communities[c].name;
      if (!f.communities[c].country.empty()) {
        text += " (" + f.communities[c].country + ")";
      }
    }
    return text;
  };
  // For -1 ClassOf finds no slot, as long as real communities start at 0, and so gives the grey
  // class.
  auto entry = [&](std::int32_t community, std::int64_t count) {
    *out +=
        "<span><svg width=\"12\" height=\"12\" aria-hidden=\"true\"><circle "
        "class=\"" +
        colours.ClassOf(community) + "\" cx=\"6\" cy=\"6\" r=\"5\"/></svg>";
    std::string text =
        community >= 0 ? name(community) : std::string("other communities");
    text += " \u2014 " + std::to_string(count) + " on the map";
    AppendHtml(text, out);
    *out += "</span>";
  };
  for (const auto& [community, count] : shown) {
    if (community >= 0) entry(community, count);
  }
  // -1 sorts first in the map, so the loop skips it and it is added here. The count is tested
  // first because shown[-1] would create a zero entry.
  if (shown.count(-1) != 0) entry(-1, shown[-1]);
  *out += "</div>";
}

}  // namespace

std::string ShortFraction(std::int64_t millionths) {
  // Rounds half up, for values from zero: 1234500 gives 1235 thousandths and prints "1.235";
  // 999500 carries over to "1.000".
  const long long thousandths = (millionths + 500) / 1000;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld.%03lld", thousandths / 1000,
                thousandths % 1000);
  return buffer;
}

void AppendMap(const Figures& f, std::string* out) {
  // With no nodes only this note is written, so none of the map's element ids exist on the page.
  if (f.map_nodes.empty()) {
    *out +=
        "<p class=\"note\">No institutions: there is no network to "
        "draw.</p>";
    return;
  }
  *out += "<p class=\"note\">The " + std::to_string(f.map_nodes.size()) +
          " institutions of greatest paper strength (the papers of their "
          "pairs with others)";
  // Fewer nodes than map_size is taken to mean that none were left out; an exact match gets no
  // such remark.
  if (f.map_nodes.size() < f.map_size) *out += " (all of them)";
  *out +=
      ". Circle area: addresses; line width: fractional count; colour: "
      "community (Leiden, modularity, on the fractional counts of the whole "
      "network) or the mean publication year of its papers. Hover over a "
      "circle for its figures; wheel to zoom, drag to pan.</p>";
  *out +=
      "<div class=\"controls\"><input type=\"search\" id=\"map-search\" "
      "placeholder=\"Search an institution\" aria-label=\"Search an "
      "institution\"><span id=\"map-found\"></span><button type=\"button\" "
      "id=\"map-reset\">Reset view</button><label>Colour: <select "
      "id=\"map-colour\"><option value=\"community\">community</option>"
      "<option value=\"year\">mean year</option></select></label></div>";
  *out += "<svg id=\"map-svg\" viewBox=\"0 0 " + Coordinate(kMapWidth) + " " +
          Coordinate(kMapHeight) +
          "\" role=\"img\" aria-label=\"Collaboration map\" "
          "xmlns=\"http://www.w3.org/2000/svg\"><g id=\"viewport\">";

  const Colours colours(f);
  // Starting at 1 keeps the width division below from dividing by zero when every link weighs 0.
  std::int64_t strongest = 1;
  for (const MapLink& l : f.map_links) {
    strongest = std::max(strongest, l.millionths);
  }
  *out += "<g class=\"links\">";
  for (const MapLink& l : f.map_links) {
    const MapNode& a = f.map_nodes[l.from];
    const MapNode& b = f.map_nodes[l.to];
    // Linear in the weight: with a strongest link of 2000000, one of 500000 gets 0.3 + 5.7 * 0.25
    // = 1.725, printed as 1.7.
    const double width = kMinLinkWidth + (kMaxLinkWidth - kMinLinkWidth) *
                                             static_cast<double>(l.millionths) /
                                             static_cast<double>(strongest);
    *out += "<line x1=\"" + Coordinate(a.x) + "\" y1=\"" + Coordinate(a.y) +
            "\" x2=\"" + Coordinate(b.x) + "\" y2=\"" + Coordinate(b.y) +
            "\" stroke-width=\"" + Coordinate(width) + "\"/>";
  }
  *out += "</g><g class=\"nodes\">";
  // The strongest last, so that they lie on top.
  for (std::size_t i = f.map_nodes.size(); i-- > 0;) {
    // Drawing runs backwards, but data-i keeps the position in map_nodes, so it still leads back
    // to the right node.
    const MapNode& n = f.map_nodes[i];
    const InstitutionRow& r = f.institutions[n.row];
    *out += "<circle class=\"node " + colours.ClassOf(r.community) +
            "\" data-i=\"" + std::to_string(i) + "\" cx=\"" + Coordinate(n.x) +
            "\" cy=\"" + Coordinate(n.y) + "\" r=\"" + Coordinate(n.radius) +
            "\">";
    AppendTitle(r, out);
    *out += "</circle>";
  }
  *out += "</g><g class=\"labels\">";
  for (const MapNode& n : f.map_nodes) {
    if (!n.labelled) continue;
    // The label starts 2 units outside the circle, and its baseline lies 4 below the centre so
    // that the text sits about level with it.
    const InstitutionRow& r = f.institutions[n.row];
    // Names of the nodes near the right edge go to their left.
    const bool left = n.x > kMapWidth * 0.75;
    *out += "<text x=\"" +
            Coordinate(left ? n.x - n.radius - 2 : n.x + n.radius + 2) +
            "\" y=\"" + Coordinate(n.y + 4) + "\"" +
            (left ? " text-anchor=\"end\">" : ">");
    AppendHtml(r.name.empty() ? "(no name)" : r.name, out);
    *out += "</text>";
  }
  *out += "</g></g></svg>";
  AppendLegend(f, colours, out);
  *out +=
      "<div class=\"legend\" id=\"year-legend\" hidden><span>mean year of "
      "the papers: <span id=\"year-low\"></span> <svg width=\"120\" "
      "height=\"12\" aria-hidden=\"true\" id=\"year-scale\"></svg> <span "
      "id=\"year-high\"></span>; grey: no year</span></div>";
}

}  // namespace report
