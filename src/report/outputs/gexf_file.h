// gexf_file.h - a network as GEXF 1.2 (namespace
// http://www.gexf.net/1.2draft, with its viz module for positions), which
// Gephi and networkx read:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <gexf xmlns="http://www.gexf.net/1.2draft"
//         xmlns:viz="http://www.gexf.net/1.2draft/viz" version="1.2">
//     <meta><creator>affilnet-report</creator></meta>
//     <graph mode="static" defaultedgetype="undirected">
//       <attributes class="node" mode="static">
//         <attribute id="0" title="name" type="string"/>
//         ...           0 name, 1 country, 2 papers, 3 addresses,
//                       4 fractional_strength, 5 community,
//                       6 community_name, 7 mean_year, 8 x, 9 y
//       </attributes>
//       <attributes class="edge" mode="static">
//         ...           0 papers, 1 full, 2 fractional
//       </attributes>
//       <nodes>
//         <node id="1" label="CAIRO UNIV"><attvalues>
//           <attvalue for="0" value="Cairo Univ"/>...</attvalues>
//           <viz:position x="512.3" y="-230.1" z="0.0"/></node>
//       </nodes>
//       <edges>
//         <edge id="0" source="1" target="2" weight="3"><attvalues>
//           ...</attvalues></edge>
//       </edges>
//     </graph>
//   </gexf>
//
// Node ids are the vertex numbers of the Pajek files and a node's label
// its label there; the edge weight is its papers. Nodes by number, edges
// in the order of the Pajek files, self-pairs included, numbered from 0.
// A node without a known year has no mean_year value. x and y are map
// units as on the page (y downwards); viz:position holds y negated, since
// Gephi draws y upwards. Types: long, double, string. Lines end in LF.
#ifndef AFFILNET_REPORT_OUTPUTS_GEXF_FILE_H_
#define AFFILNET_REPORT_OUTPUTS_GEXF_FILE_H_

#include "core/status.h"
#include "report/outputs/network_table.h"

namespace report {

core::Status WriteGexf(const NetworkTable& table, const ByteSink& sink);

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUTS_GEXF_FILE_H_
