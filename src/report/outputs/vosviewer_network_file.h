// vosviewer_network_file.h - a network's links as a VOSviewer network
// file, the layout of section 4.1 "Map and network files" of the
// VOSviewer manual for version 1.6.8 (its part on network files): no
// header, one line per link, three tab-separated columns, the ids of the
// two items (those of the map file) and the strength of the link, here
// its papers:
//
//   1<TAB>2<TAB>3
//   1<TAB>10<TAB>1
//
// Each undirected link is listed once, lower id first, in the order of the
// Pajek files; self-pairs are left out (an item has no link to itself).
// Lines end in LF.
#ifndef AFFILNET_REPORT_OUTPUTS_VOSVIEWER_NETWORK_FILE_H_
#define AFFILNET_REPORT_OUTPUTS_VOSVIEWER_NETWORK_FILE_H_

#include "core/status.h"
#include "report/outputs/network_table.h"

namespace report {

core::Status WriteVosviewerNetwork(const NetworkTable& table,
                                   const ByteSink& sink);

}  // namespace report

#endif  // AFFILNET_REPORT_OUTPUTS_VOSVIEWER_NETWORK_FILE_H_
