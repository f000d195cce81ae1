// The two collaboration maps of the page, institutions and countries: the
// controls, an empty <svg> and a side panel for each. The page's map
// script (kMapScript) draws them from the JSON data island: circles sized
// by the chosen measure, the strongest links above the chosen minimum,
// names placed where they overlap no other name and no larger circle, and
// the legend; it also answers the controls, the search, a click on a
// circle and the two image downloads.
#ifndef AFFILNET_REPORT_PAGE_SVG_MAP_H_
#define AFFILNET_REPORT_PAGE_SVG_MAP_H_

#include <cstdint>
#include <string>

#include "report/page/figures.h"

namespace report {

// Communities with a colour of their own; the others share a grey.
inline constexpr int kCommunityColours = 10;
// Links drawn at first, strongest first; the page can change it.
inline constexpr int kDrawnLinks = 1000;

// Appends the institution map's section body, or a note when there is
// nothing to draw.
void AppendMap(const Figures& figures, std::string* out);

// Appends the country map, or nothing when there are no countries.
void AppendCountryMap(const Figures& figures, std::string* out);

// "12.346": a fractional count for people, three decimals, rounded half up.
std::string ShortFraction(std::int64_t millionths);

}  // namespace report

#endif  // AFFILNET_REPORT_PAGE_SVG_MAP_H_
