// Fixture tables shared by the network stage tests.
#ifndef AFFILNET_TESTS_NETWORK_NETWORK_FIXTURE_H_
#define AFFILNET_TESTS_NETWORK_NETWORK_FIXTURE_H_

#include <string>
#include <utility>
#include <vector>

#include "network/pipeline.h"
#include "network/steps.h"
#include "testutil/stage_context.h"
#include "testutil/table_fields.h"

namespace network {

inline const std::vector<tablestore::FieldSpec> kAddressFields =
    testutil::Fields(wos::tables::kAddress);

// `cs` with one row per (record key, address text), numbered within each
// record from 1.
inline void MakeAddresses(
    testutil::StageContext& s,
    const std::vector<std::pair<std::string, std::string>>& addresses) {
  std::vector<testutil::Row> rows;
  std::string last;
  int n = 0;
  for (const auto& [nr, cs] : addresses) {
    n = nr == last ? n + 1 : 1;
    last = nr;
    rows.push_back({nr, std::to_string(n), cs, "Country"});
  }
  s.MakeTable("cs", kAddressFields, rows);
}

// The network stage as MAIN runs it, then every table closed.
inline core::Status RunNetworkStage(testutil::StageContext& s) {
  RETURN_IF_ERROR(RunNetwork(s.ctx()));
  return s.db().CloseAll();
}

}  // namespace network

#endif  // AFFILNET_TESTS_NETWORK_NETWORK_FIXTURE_H_
