// The indexes built in this run, so that a build asked for again is taken
// from the first instead of sorting the table once more.
//
// A stage may build the same index twice: the same key over the same
// table, under its first name again or under another. When neither the
// table nor the first index file has changed since (by this program or
// another, as the file system's versions tell: FileVersion), a new build
// would write exactly what that file holds. Under the same name the file
// is then opened as it is; under another it is copied. Where the file
// system keeps no versions nothing is taken, and where taking fails the
// caller builds as ever, so that failures are a build's own.
#ifndef AFFILNET_TABLESTORE_BUILT_INDEXES_H_
#define AFFILNET_TABLESTORE_BUILT_INDEXES_H_

#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "tablestore/index_file.h"

namespace tablestore {

class BuiltIndexes {
 public:
  explicit BuiltIndexes(core::FileSystem& fs) : fs_(fs) {}

  // The file `index` holds the index `info` of the table file `table`, as
  // both files now stand.
  void Note(const std::string& index, const std::string& table,
            const IndexHeaderInfo& info);

  // Opens at `index` the index `info` of `table`, taken from one noted
  // before. `table_version` is the table file's version when it was
  // opened; the caller has not changed it since. False when no noted index
  // fits or it could not be taken (`index` may then have been created).
  bool Take(const std::string& index, const std::string& table,
            const core::FileVersion& table_version, const IndexHeaderInfo& info,
            std::unique_ptr<IndexFile>* out);

 private:
  struct Built {
    std::string index;
    std::string table;
    IndexHeaderInfo info;
    core::FileVersion table_version;
    core::FileVersion index_version;
  };

  // Copies the file `from` to `to` and opens it as an index.
  bool Copy(const std::string& from, const std::string& to,
            std::unique_ptr<IndexFile>* out);

  core::FileSystem& fs_;
  std::vector<Built> built_;
};

}  // namespace tablestore

#endif  // AFFILNET_TABLESTORE_BUILT_INDEXES_H_
