// Pass fusion: several DBEVAL passes over one table run as one walk of its
// records. Workspace::EvalPasses runs them window by window (every pass
// over the records the table's cache holds, then the next window), and
// Workspace::ImportText runs them on each imported record while it is
// still the current record, so that each block of the table is read and
// written once for all the passes rather than once per pass. The passes'
// actions may read and change only the current record of the table they
// run over.
#ifndef AFFILNET_TABLESTORE_PASS_FUSION_H_
#define AFFILNET_TABLESTORE_PASS_FUSION_H_

#include <cstdint>
#include <functional>

#include "core/status.h"

namespace tablestore {

// One pass: DBEVAL's action, run on every record for which `condition`
// (when given) holds.
struct RecordPass {
  std::function<core::Status()> action;
  std::function<bool()> condition;
};

// How far a read of a file has come: bytes done of all.
using ByteProgress =
    std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_PASS_FUSION_H_
