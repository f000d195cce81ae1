// vosviewer_map_file.h - a network's items as a VOSviewer map file, the
// layout of section 4.1 "Map and network files" of the VOSviewer manual
// for version 1.6.8 (its part on map files): tab-separated columns under
// a header line that names each one, one line per item.
//
//   id<TAB>label<TAB>description<TAB>x<TAB>y<TAB>cluster<TAB>
//     weight<Papers><TAB>weight<Addresses><TAB>
//     weight<Fractional strength><TAB>score<Mean year>
//   1<TAB>Cairo Univ<TAB>CAIRO UNIV (Egypt)<TAB>512.3<TAB>230.1<TAB>1<TAB>
//     120<TAB>310<TAB>14.500000<TAB>2011.35
//
//   id           the vertex number of the Pajek files
//   label        the readable name
//   description  the label of the Pajek files and the country (HTML text)
//   x, y         map units as on the page (y downwards), one decimal
//   cluster      the community (from 1, as on the page): VOSviewer's
//                clusters are 1 to 1000, so the communities from the
//                1000th on share cluster 1000
//   weight<...>  papers, addresses, fractional strength (six decimals)
//   score<...>   the mean publication year, two decimals; empty: none
//
// A label or description holding a comma, a semicolon or a double quote
// is enclosed in double quotes, its own quotes doubled; a tab in a name
// becomes a blank. Items by id; lines end in LF.
#ifndef AFFILNET_REPORT_OUTPUTS_VOSVIEWER_MAP_FILE_H_
#define AFFILNET_REPORT_OUTPUTS_VOSVIEWER_MAP_FILE_H_

#include <string>
#include <string_view>

#include "core/status.h"
#include "report/outputs/network_table.h"

namespace report {

inline constexpr int kVosviewerClusters = 1000;

core::Status WriteVosviewerMap(const NetworkTable& table, const ByteSink& sink);

// Appends `text` as one field of a VOSviewer map file.
void AppendVosviewerField(std::string_view text, std::string* out);

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUTS_VOSVIEWER_MAP_FILE_H_
