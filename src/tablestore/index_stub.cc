// Stand-in for the index file until its implementation is merged: every
// index operation fails with an open or create error.
#include "tablestore/index_file.h"
#include "tablestore/table_errors.h"

namespace tablestore {

Status IndexBuilder::Start(core::FileSystem&, const std::string& path,
                           const IndexHeaderInfo&,
                           std::unique_ptr<IndexBuilder>*) {
  core::Error e = errors::TableCreate(path, 0);
  e.subcode = 1006;
  return Status::Fail(e);
}

Status IndexFile::Open(core::FileSystem&, const std::string& path,
                       std::unique_ptr<IndexFile>*) {
  core::Error e = errors::TableOpen(path, 0);
  e.subcode = 1003;
  return Status::Fail(e);
}

}  // namespace tablestore
