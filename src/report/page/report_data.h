// The figures of the report as JSON, the page's data island
// (<script type="application/json" id="affilnet-data">), for other tools to
// read. Vertex numbers are those of the network files (from 1); community
// and component numbers count from 1, largest first; fractional counts
// carry six decimals. Institution rows are referred to by their index in
// "institutions".
//
//   {"format":1,
//    "summary":{"runs":..,"records":..,"records_with_addresses":..,
//               "addresses":..,"institutions":..,"edges":..,"self_pairs":..,
//               "dropped_edges":..,"components":..,"largest_component":..,
//               "largest_component_share":0.1234,"countries":..,
//               "no_year":..,"many_institutions":25,
//               "many_institution_records":..,"many_institution_pairs":..,
//               "all_pairs":..,"max_institutions":..,"left_out_over_max":..,
//               "first_year":..,"last_year":..,"left_out_by_years":..,
//               "input_looks_wrong":false},
//    "runs":[{"records":..,"records_with_addresses":..,"addresses":..}],
//    "institutions":[{"vertex":..,"name":"..","label":"..","country":"..",
//                     "addresses":..,"papers":..,"pstrength":..,
//                     "mean_year":2012.50,
//                     "degree":..,"strength":..,"fstrength":1.500000,
//                     "community":..,"component":..}],
//    "top_by_addresses":[row,..],"top_by_degree":[..],"top_by_strength":[..],
//    "top_by_papers":[..],
//    "top_pairs_by_count":[{"low":..,"high":..,"low_name":"..",
//                           "high_name":"..","papers":..,"count":..,
//                           "fraction":..}],
//    "top_pairs_by_fraction":[..],"top_pairs_by_papers":[..],
//    "countries":[{"vertex":..,"name":"..","addresses":..,"records":..,
//                  "domestic":..,"domestic_fraction":..,"papers":..,
//                  "count":..,"fraction":..,"domestic_papers":..}],
//    "top_country_pairs":[..as the pairs..],"country_pairs_total":..,
//    "years":[{"year":2019 or "no year","records":..,
//              "records_with_addresses":..,"multi_institution":..,
//              "multi_country":..,"institutions":..,"countries":..}],
//    "communities_total":..,
//    "communities":[{"community":..,"name":"..","country":"..","size":..,
//                    "papers_inside":..,"papers_between":..}],
//    "country_merges":[{"from":"..","to":".."}],
//    "variants_total":..,
//    "variants":[{"vertex":..,"name":"..","addresses":..,"target":..,
//                 "target_name":"..","target_addresses":..,"country":"..",
//                 "confidence":1.234,"similarity":0.900,
//                 "evidence":["acronym",..],"shared_authors":..,
//                 "author_weight":1.500,"authors":["..",..]}],
//    "map":{"size":300,"nodes":[{"row":..,"x":..,"y":..,"r":..,
//                                "label":true}],
//           "links":[[from,to,papers,count,fraction],..],
//           "off_map":[{"name":"..","country":"..","papers":..,
//                       "strength":..,"fstrength":..,"degree":..,
//                       "mean_year":..,"community":..,
//                       "links":[[node,papers,count,fraction],..]}]},
//    "country_map":{"nodes":[{"row":..,"x":..,"y":..,"community":..,
//                             "mean_year":..,"degree":..}],
//                   "links":[..as the map's..]}}
// Map nodes and links index "map.nodes" (or "country_map.nodes"), strongest
// first; links come weakest first; a country node's row indexes
// "countries". "off_map" holds every institution not on the map, each with
// its strongest links (by papers, at most 5) to map nodes.
#ifndef AFFILNET_REPORT_PAGE_REPORT_DATA_H_
#define AFFILNET_REPORT_PAGE_REPORT_DATA_H_

#include <string>

#include "report/page/figures.h"

namespace report {

// Appends the JSON text of `figures` to *out.
void AppendReportData(const Figures& figures, std::string* out);

}  // namespace report

#endif  // AFFILNET_REPORT_PAGE_REPORT_DATA_H_
