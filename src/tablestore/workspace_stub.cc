// Stand-in for the work areas until the table store is merged: just the
// members the entry routine calls, doing nothing.
#include "tablestore/workspace.h"

namespace tablestore {

class Workspace::Area {};

Workspace::Workspace(core::FileSystem& fs, core::ErrorReport& report)
    : fs_(fs), report_(report) {}
Workspace::~Workspace() = default;
Status Workspace::CloseAll() { return Status(); }
void Workspace::CloseAllAfterQuit() {}

}  // namespace tablestore
