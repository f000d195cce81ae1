// The collaboration map as inline SVG: one line per link between two map
// institutions (width in proportion to the fractional count), one circle
// per institution (area in proportion to its addresses, fill by its
// community, a <title> with its figures that the browser shows on hover),
// and the names of the strongest institutions. The page's script adds
// zoom, pan and search; without it the map is still whole.
#ifndef AFFILNET_REPORT_SVG_MAP_H_
#define AFFILNET_REPORT_SVG_MAP_H_

#include <string>

#include "report/figures.h"

namespace report {

// Communities with a colour of their own; the others share a grey.
inline constexpr int kCommunityColours = 10;

// Appends the map section's body: controls, the <svg> and its legend, or a
// note when there is nothing to draw.
void AppendMap(const Figures& figures, std::string* out);

// "12.346": a fractional count for people, three decimals, rounded half up.
std::string ShortFraction(std::int64_t millionths);

}  // namespace report

#endif  // AFFILNET_REPORT_SVG_MAP_H_
