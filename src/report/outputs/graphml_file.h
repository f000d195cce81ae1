// graphml_file.h - a network as GraphML 1.0 (the GraphML primer's
// structure, attributes declared by <key> with attr.name and attr.type),
// which Gephi, networkx, igraph and yEd read:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <graphml xmlns="http://graphml.graphdrawing.org/xmlns" ...>
//     <key id="n_name" for="node" attr.name="name" attr.type="string"/>
//     ...                 node keys: name label country (string), papers
//                         addresses (long), fractional_strength (double),
//                         community (long), community_name (string),
//                         mean_year x y (double)
//     <key id="e_weight" for="edge" attr.name="weight" attr.type="long"/>
//     ...                 edge keys: weight (the papers, which Gephi takes
//                         for the edge's weight), papers full (long),
//                         fractional (double)
//     <graph id="institutions" edgedefault="undirected">
//       <node id="1"><data key="n_name">Cairo Univ</data>...</node>
//       <edge source="1" target="2"><data key="e_weight">3</data>...</edge>
//     </graph>
//   </graphml>
//
// Key ids are "n_" or "e_" and the attribute name, unique in the file as
// XML ids must be. Node ids are the vertex numbers of the Pajek files; nodes by
// number, edges in the order of the Pajek files, self-pairs included. A node
// without a known year has no mean_year, one without a country an empty
// country. Fractional counts carry six decimals, mean years two, x and y
// (map units, y downwards as on the page) one. Lines end in LF.
#ifndef AFFILNET_REPORT_OUTPUTS_GRAPHML_FILE_H_
#define AFFILNET_REPORT_OUTPUTS_GRAPHML_FILE_H_

#include <string_view>

#include "core/status.h"
#include "report/outputs/network_table.h"

namespace report {

// Writes `table` as the graph `graph_id` into `sink`.
core::Status WriteGraphml(const NetworkTable& table, std::string_view graph_id,
                          const ByteSink& sink);

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUTS_GRAPHML_FILE_H_
