// Writes the structure-description table `temp` from which the network
// stage creates `words` and `edgelist`.
#ifndef AFFILNET_NETWORK_STRUCTURE_ROWS_H_
#define AFFILNET_NETWORK_STRUCTURE_ROWS_H_

#include <initializer_list>
#include <string_view>

#include "core/status.h"
#include "stage/context.h"

namespace network {

struct StructureRow {
  std::string_view name;
  std::string_view type;
  int width;
  int decimals;  // written only when not 0
};

// Erases temp.dbf, creates the empty structure-description table `temp` in
// the current work area (it stays open there) and appends `rows` in order.
core::Status WriteStructureTable(stage::Context& ctx,
                                 std::initializer_list<StructureRow> rows);

}  // namespace network

#endif  // AFFILNET_NETWORK_STRUCTURE_ROWS_H_
