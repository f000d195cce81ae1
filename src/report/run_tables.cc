#include "report/run_tables.h"

#include <memory>
#include <string_view>
#include <vector>

#include "report/read_only_file_system.h"
#include "report/report_errors.h"
#include "tablestore/dbf_format.h"
#include "tablestore/table_file.h"
#include "text/number.h"
#include "text/text.h"

namespace report {
namespace {

using core::Status;
namespace dbf = tablestore::dbf;

// Address lines numbered 999 take no part in the network.
constexpr double kExcludedAddressNumber = 999;

// One table read front to back, record by record, through the table
// store's block cache.
class TableScan {
 public:
  TableScan(const std::string& dir, std::string file)
      : file_(std::move(file)), shown_(errors::JoinPath(dir, file_)) {}

  // Opens the table and checks that the header's record count matches
  // the records the file holds.
  Status Open(core::FileSystem& fs) {
    Status opened = tablestore::TableFile::Open(fs, file_, &table_);
    if (!opened.ok()) {
      return Status::Fail(errors::FromTableStore(shown_, opened.error()));
    }
    const std::int64_t in_header = table_->header().record_count;
    if (in_header != table_->record_count()) {
      return Fail("damaged: the header counts " + std::to_string(in_header) +
                  " records, the file holds " +
                  std::to_string(table_->record_count()));
    }
    record_.resize(table_->record_length());
    return Status();
  }

  // The field `name` (lower case) of type `type`, as an index into fields.
  Status Find(std::string_view name, char type, int* index) {
    const auto& fields = table_->fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (text::Lower(fields[i].name) != name) continue;
      if (fields[i].type != type) {
        return Fail("damaged: field " + std::string(name) + " is not " +
                    (type == dbf::kNumeric ? "numeric" : "character"));
      }
      *index = static_cast<int>(i);
      return Status();
    }
    return Fail("damaged: it has no field " + std::string(name));
  }

  std::int64_t count() const { return table_->record_count(); }
  std::int64_t position() const { return position_; }
  bool done() const { return position_ >= count(); }

  // Reads the next record. REQUIRES: !done().
  Status Next() {
    ++position_;
    Status read = table_->ReadRecord(position_, record_.data());
    if (!read.ok()) {
      return Status::Fail(errors::FromTableStore(shown_, read.error()));
    }
    if (record_[0] != dbf::kLive && record_[0] != dbf::kDeleted) {
      return Fail("damaged: record " + std::to_string(position_) +
                  " has no deletion flag");
    }
    return Status();
  }

  bool deleted() const { return record_[0] == dbf::kDeleted; }
  std::string_view Bytes(int index) const {
    const dbf::FieldDescriptor& f = table_->fields()[index];
    return std::string_view(
        reinterpret_cast<const char*>(record_.data()) + f.offset,
        static_cast<std::size_t>(f.width));
  }
  std::string_view Text(int index) const { return text::Trim(Bytes(index)); }
  double Number(int index) const { return text::Val(Bytes(index)).value; }

  Status Fail(std::string problem) const {
    return Status::Fail(errors::Table(shown_, std::move(problem)));
  }

 private:
  std::string file_;
  std::string shown_;
  std::unique_ptr<tablestore::TableFile> table_;
  std::vector<std::uint8_t> record_;
  std::int64_t position_ = 0;
};

struct AddressColumns {
  int nr = -1, csnr = -1, cs = -1, country = -1;
};

Status FindAddressColumns(TableScan& scan, AddressColumns* c) {
  RETURN_IF_ERROR(scan.Find("nr", dbf::kCharacter, &c->nr));
  RETURN_IF_ERROR(scan.Find("csnr", dbf::kNumeric, &c->csnr));
  RETURN_IF_ERROR(scan.Find("cs", dbf::kCharacter, &c->cs));
  return scan.Find("country", dbf::kCharacter, &c->country);
}

// cs and cs1 side by side: every row of cs that takes part in the network
// must be the next row of cs1.
class AddressReader {
 public:
  AddressReader(const std::string& dir, Corpus* corpus)
      : cs_(dir, "cs.dbf"), cs1_(dir, "cs1.dbf"), corpus_(*corpus) {}

  Status Open(core::FileSystem& fs) {
    RETURN_IF_ERROR(cs_.Open(fs));
    RETURN_IF_ERROR(FindAddressColumns(cs_, &cs_columns_));
    RETURN_IF_ERROR(cs1_.Open(fs));
    return FindAddressColumns(cs1_, &cs1_columns_);
  }

  Status Read(RunCounts* counts) {
    const std::size_t first = corpus_.address_count();
    while (!cs_.done()) {
      RETURN_IF_ERROR(cs_.Next());
      if (cs_.deleted() ||
          cs_.Number(cs_columns_.csnr) == kExcludedAddressNumber) {
        continue;
      }
      if (cs1_.done()) {
        return cs1_.Fail("does not match cs.dbf: it ends before row " +
                         std::to_string(cs_.position()) + " of cs.dbf");
      }
      RETURN_IF_ERROR(cs1_.Next());
      RETURN_IF_ERROR(CheckSameAddress());
      const std::string_view nr = cs1_.Text(cs1_columns_.nr);
      const std::size_t at = corpus_.address_count();
      if (at == first || nr != last_nr_) {
        if (at != first) corpus_.record_ends.push_back(at);
        ++counts->records_with_addresses;
        last_nr_.assign(nr);
      }
      corpus_.address_institution.push_back(
          corpus_.institutions.Intern(cs1_.Text(cs1_columns_.country)));
      corpus_.address_country.push_back(
          corpus_.countries.Intern(cs_.Text(cs_columns_.country)));
    }
    if (!cs1_.done()) {
      return cs1_.Fail("does not match cs.dbf: it has more rows (" +
                       std::to_string(cs1_.count()) + ")");
    }
    const std::size_t end = corpus_.address_count();
    if (end != first) corpus_.record_ends.push_back(end);
    counts->addresses = static_cast<std::int64_t>(end - first);
    return Status();
  }

 private:
  // cs1 is a copy of cs whose `country` was rewritten: the key, the number
  // and the address text must be those of the cs row.
  Status CheckSameAddress() {
    if (cs_.Text(cs_columns_.nr) != cs1_.Text(cs1_columns_.nr) ||
        cs_.Number(cs_columns_.csnr) != cs1_.Number(cs1_columns_.csnr) ||
        cs_.Text(cs_columns_.cs) != cs1_.Text(cs1_columns_.cs)) {
      return cs1_.Fail(
          "does not match cs.dbf: its row " + std::to_string(cs1_.position()) +
          " is not a copy of row " + std::to_string(cs_.position()) +
          " of cs.dbf (the network stage did not finish on "
          "these tables)");
    }
    return Status();
  }

  TableScan cs_, cs1_;
  AddressColumns cs_columns_, cs1_columns_;
  Corpus& corpus_;
  std::string last_nr_;
};

}  // namespace

Status ReadRun(core::FileSystem& fs, const std::string& dir, Corpus* corpus) {
  std::unique_ptr<core::FileSystem> view = NewReadOnlyFileSystem(fs);
  RunCounts counts;
  {
    TableScan core_table(dir, "core.dbf");
    RETURN_IF_ERROR(core_table.Open(*view));
    int nr = -1;
    RETURN_IF_ERROR(core_table.Find("nr", dbf::kCharacter, &nr));
    counts.records = core_table.count();
  }
  AddressReader addresses(dir, corpus);
  RETURN_IF_ERROR(addresses.Open(*view));
  RETURN_IF_ERROR(addresses.Read(&counts));
  corpus->runs.push_back(counts);
  return Status();
}

}  // namespace report
