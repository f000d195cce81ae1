// Field lists for fixture tables taken from the import's own table rows
// (wos/import_tables.h), so that no test types a field's width again.
#ifndef AFFILNET_TESTUTIL_TABLE_FIELDS_H_
#define AFFILNET_TESTUTIL_TABLE_FIELDS_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/structure_rows.h"
#include "tablestore/workspace.h"
#include "wos/import_tables.h"

namespace testutil {

// The fields `names` of `rows`, in the order given; every field when
// `names` is empty. A name the rows lack fails the test.
inline std::vector<tablestore::FieldSpec> Fields(
    std::span<const tablestore::StructureRow> rows,
    std::initializer_list<std::string_view> names = {}) {
  std::vector<tablestore::FieldSpec> fields;
  auto add = [&fields](const tablestore::StructureRow& row) {
    fields.push_back({std::string(row.name), std::string(row.type), row.width,
                      row.decimals});
  };
  if (names.size() == 0) {
    for (const tablestore::StructureRow& row : rows) add(row);
  }
  for (std::string_view name : names) {
    bool found = false;
    for (const tablestore::StructureRow& row : rows) {
      if (row.name == name) {
        add(row);
        found = true;
      }
    }
    if (!found) ADD_FAILURE() << "no field " << name;
  }
  return fields;
}

}  // namespace testutil

#endif  // AFFILNET_TESTUTIL_TABLE_FIELDS_H_
