/*
 * Appends the tables of one run directory to the corpus. ReadRun takes the record count from
 * core.dbf, then walks cs.dbf and cs1.dbf in step, adding one entry per address to the parallel
 * address vectors and closing each record in record_ends. That pass also fills RunAddresses, which
 * the author pass needs to turn the keys and address numbers of csau.dbf into corpus indices
 * before af.dbf supplies the names. The address pass must therefore come first. A failure leaves
 * what was already appended in the corpus, so the caller has to give the corpus up.
 */
#include "report/run_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/address_city.h"
#include "report/name_forms.h"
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
    // One buffer serves every record: Next overwrites it, and the views that Bytes and Text return
    // point into it.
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
    // Record numbers start at 1, so the position moves before the read; 0 means that nothing has
    // been read yet.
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
  // The view lasts only until the next call of Next; copy it to keep it longer. The offset counts
  // from the start of the record, whose byte 0 is the deletion flag.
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
  // Declared before shown_, because members are initialised in this order and the constructor
  // builds shown_ from file_ once the argument has been moved away.
  std::string file_;
  std::string shown_;
  std::unique_ptr<tablestore::TableFile> table_;
  std::vector<std::uint8_t> record_;
  std::int64_t position_ = 0;
};

// A record key (nr, at most 8 bytes once trimmed) as one number.
std::uint64_t PackKey(std::string_view nr) {
  // Starting from zero pads short keys: "12" fills two bytes and leaves six zero, which keeps it
  // apart from "120". The number depends on the machine's byte order, so it serves for lookups in
  // memory only.
  std::uint64_t key = 0;
  std::memcpy(&key, nr.data(), std::min(nr.size(), sizeof key));
  return key;
}

// What the author links of one run need to find their addresses: the
// records by key, and the csnr of every address of the run.
struct RunAddresses {
  std::size_t first_record = 0;  // corpus record index of the run's first
  std::size_t first_address = 0;
  // The value indexes the record_ends of the whole corpus, not the records of this run.
  std::unordered_map<std::uint64_t, std::uint32_t> record_of_key;
  // Address a of the corpus is entry a - first_address here.
  std::vector<double> csnr;  // by address, from first_address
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
  AddressReader(const std::string& dir, Corpus* corpus, RunAddresses* run)
      : cs_(dir, "cs.dbf"),
        cs1_(dir, "cs1.dbf"),
        corpus_(*corpus),
        run_(*run) {}

  Status Open(core::FileSystem& fs) {
    RETURN_IF_ERROR(cs_.Open(fs));
    RETURN_IF_ERROR(FindAddressColumns(cs_, &cs_columns_));
    RETURN_IF_ERROR(cs1_.Open(fs));
    return FindAddressColumns(cs1_, &cs1_columns_);
  }

  Status Read(RunCounts* counts) {
    const std::size_t first = corpus_.address_count();
    run_.first_address = first;
    run_.first_record = corpus_.record_ends.size();
    while (!cs_.done()) {
      RETURN_IF_ERROR(cs_.Next());
      // Only cs moves on here. If row 2 of cs is left out, row 3 of cs is paired with row 2 of
      // cs1.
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
      // A record is a stretch of neighbouring rows with the same key. The test on first opens a
      // record at the run's first address even if its key is blank and so equals the empty
      // last_nr_.
      if (at == first || nr != last_nr_) {
        // A record's end is stored when the next one begins. With 10 addresses and 4 records from
        // earlier runs, rows A, A, B make A record 4 (addresses 10 and 11, end 12) and B record 5
        // (end 13, stored after the loop). At the run's first address there is nothing to close,
        // since the run before closed its own last record.
        if (at != first) corpus_.record_ends.push_back(at);
        ++counts->records_with_addresses;
        // A copy, because nr points into the buffer of cs1_, which the next row overwrites.
        last_nr_.assign(nr);
        // A key seen again later (tables out of order) keeps its first
        // record.
        run_.record_of_key.try_emplace(
            PackKey(nr),
            static_cast<std::uint32_t>(corpus_.record_ends.size()));
      }
      // The institution comes from the country field of cs1, the country from that of cs. Each
      // address vector must grow by one entry per row, since one address index reads them all.
      corpus_.address_institution.push_back(
          corpus_.institutions.Intern(cs1_.Text(cs1_columns_.country)));
      corpus_.address_country.push_back(
          corpus_.countries.Intern(cs_.Text(cs_columns_.country)));
      corpus_.address_raw.push_back(
          corpus_.raw_forms.Intern(RawInstitution(cs1_.Text(cs1_columns_.cs))));
      corpus_.address_city.push_back(
          corpus_.cities.Intern(AddressCity(cs1_.Text(cs1_columns_.cs))));
      run_.csnr.push_back(cs1_.Number(cs1_columns_.csnr));
    }
    if (!cs1_.done()) {
      return cs1_.Fail("does not match cs.dbf: it has more rows (" +
                       std::to_string(cs1_.count()) + ")");
    }
    const std::size_t end = corpus_.address_count();
    // Closes the last record. A run without addresses adds no end, which would otherwise show up
    // as an empty record.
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
  RunAddresses& run_;
  std::string last_nr_;
};

// csau, then af: the full names of the authors each address names.
class AuthorReader {
 public:
  AuthorReader(const std::string& dir, const RunAddresses& run, Corpus* corpus)
      : csau_(dir, "csau.dbf"),
        af_(dir, "af.dbf"),
        run_(run),
        corpus_(*corpus) {}

  Status Read(core::FileSystem& fs) {
    // Links come before names, because ReadNames fills in the authors of the entries that
    // ReadLinks collects and sorts. Entries left without a name are dropped below.
    RETURN_IF_ERROR(ReadLinks(fs));
    RETURN_IF_ERROR(ReadNames(fs));
    std::vector<AuthorLink> links;
    for (const Pending& p : pending_) {
      if (p.author != kNone) links.push_back(AuthorLink{p.address, p.author});
    }
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
      return a.address != b.address ? a.address < b.address
                                    : a.author < b.author;
    });
    // Two positions on one address can fold to the same author name, which gives the same pair
    // twice. The sort has put such pairs side by side, as std::unique needs.
    links.erase(std::unique(links.begin(), links.end(),
                            [](const auto& a, const auto& b) {
                              return a.address == b.address &&
                                     a.author == b.author;
                            }),
                links.end());
    // This run's addresses are numbered after those of earlier runs, so appending the sorted block
    // keeps author_links in address order if it was so before.
    corpus_.author_links.insert(corpus_.author_links.end(), links.begin(),
                                links.end());
    return Status();
  }

 private:
  // Stands for no record, no position and no author alike. Position stays below 1e9, so a real
  // position cannot equal it.
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Pending {
    std::uint32_t record = 0;
    std::uint32_t position = 0;  // afnr
    std::uint32_t address = 0;
    std::uint32_t author = kNone;
  };

  // An author position (afnr, aunr: N6 and N4) as a whole number, or
  // kNone for anything else (a damaged field).
  static std::uint32_t Position(double value) {
    // The range is tested first because converting a negative or too large double to an unsigned
    // integer is undefined. 3 gives 3; 2.5 and -1 give kNone.
    return value >= 0 && value < 1e9 &&
                   value == static_cast<std::uint32_t>(value)
               ? static_cast<std::uint32_t>(value)
               : kNone;
  }

  // The record of key `nr` in this run, or kNone.
  std::uint32_t RecordOf(std::string_view nr) const {
    auto found = run_.record_of_key.find(PackKey(nr));
    return found == run_.record_of_key.end() ? kNone : found->second;
  }

  Status ReadLinks(core::FileSystem& fs) {
    RETURN_IF_ERROR(csau_.Open(fs));
    int nr = -1, afnr = -1, csnr = -1;
    RETURN_IF_ERROR(csau_.Find("nr", dbf::kCharacter, &nr));
    RETURN_IF_ERROR(csau_.Find("afnr", dbf::kNumeric, &afnr));
    RETURN_IF_ERROR(csau_.Find("csnr", dbf::kNumeric, &csnr));
    while (!csau_.done()) {
      RETURN_IF_ERROR(csau_.Next());
      if (csau_.deleted()) continue;
      const std::uint32_t record = RecordOf(csau_.Text(nr));
      // Links of records that have no address in the network are passed over.
      if (record == kNone) continue;
      const double wanted = csau_.Number(csnr);
      // The first address of the record with the wanted number takes the link. Number 999 finds
      // none, since the address pass left those rows out.
      for (std::size_t a = corpus_.record_begin(record);
           a < corpus_.record_ends[record]; ++a) {
        if (run_.csnr[a - run_.first_address] != wanted) continue;
        const std::uint32_t position = Position(csau_.Number(afnr));
        if (position != kNone) {
          pending_.push_back(
              Pending{record, position, static_cast<std::uint32_t>(a), kNone});
        }
        break;
      }
    }
    // ReadNames searches with std::equal_range, so this order must match its comparison. An author
    // with several addresses has several entries side by side.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) {
                       return a.record != b.record ? a.record < b.record
                                                   : a.position < b.position;
                     });
    return Status();
  }

  Status ReadNames(core::FileSystem& fs) {
    RETURN_IF_ERROR(af_.Open(fs));
    int nr = -1, au = -1, aunr = -1;
    RETURN_IF_ERROR(af_.Find("nr", dbf::kCharacter, &nr));
    RETURN_IF_ERROR(af_.Find("au", dbf::kCharacter, &au));
    RETURN_IF_ERROR(af_.Find("aunr", dbf::kNumeric, &aunr));
    // Tested after the fields are found, so a damaged af.dbf header is still reported when there
    // are no links to name.
    if (pending_.empty()) return Status();
    while (!af_.done()) {
      RETURN_IF_ERROR(af_.Next());
      if (af_.deleted()) continue;
      const std::uint32_t record = RecordOf(af_.Text(nr));
      if (record == kNone) continue;
      const std::uint32_t position = Position(af_.Number(aunr));
      if (position == kNone) continue;
      // Only record and position are compared; the other two values are fillers.
      const Pending key{record, position, 0, kNone};
      auto [begin, end] = std::equal_range(
          pending_.begin(), pending_.end(), key,
          [](const Pending& a, const Pending& b) {
            return a.record != b.record ? a.record < b.record
                                        : a.position < b.position;
          });
      // A name is given to the whole range at once, so its first entry tells whether an earlier
      // row has already named this author.
      if (begin == end || begin->author != kNone) continue;
      const std::string_view shown = af_.Text(au);
      const std::string folded = FoldAuthor(shown);
      // The range stays unnamed, and a later row for the same position can still name it.
      if (folded.empty()) continue;
      const std::uint32_t author = corpus_.authors.Intern(folded);
      // A name new to the corpus gets the next free number, which equals the size of author_shown.
      // The spelling met first is thus the one kept, and both lists must grow together.
      if (author == corpus_.author_shown.size()) {
        corpus_.author_shown.emplace_back(shown);
      }
      for (auto it = begin; it != end; ++it) it->author = author;
    }
    return Status();
  }

  TableScan csau_, af_;
  const RunAddresses& run_;
  Corpus& corpus_;
  std::vector<Pending> pending_;
};

}  // namespace

// Runs accumulate: each call adds its addresses, records and links after those already in the
// corpus.
Status ReadRun(core::FileSystem& fs, const std::string& dir, Corpus* corpus) {
  // Declared before the readers so that it is destroyed after them; their tables are opened
  // through it.
  std::unique_ptr<core::FileSystem> view = NewReadOnlyFileSystem(fs);
  RunCounts counts;
  {
    TableScan core_table(dir, "core.dbf");
    RETURN_IF_ERROR(core_table.Open(*view));
    int nr = -1;
    RETURN_IF_ERROR(core_table.Find("nr", dbf::kCharacter, &nr));
    // Counts every row, deleted ones included, without reading any; Open has checked the number
    // against the file.
    counts.records = core_table.count();
  }
  // Outlives the block below because AuthorReader keeps a reference to it, while cs and cs1 are
  // closed at the end of that block.
  RunAddresses run;
  {
    AddressReader addresses(dir, corpus, &run);
    RETURN_IF_ERROR(addresses.Open(*view));
    RETURN_IF_ERROR(addresses.Read(&counts));
  }
  AuthorReader authors(dir, run, corpus);
  RETURN_IF_ERROR(authors.Read(*view));
  // Added last, so runs lists only those that were read to the end.
  corpus->runs.push_back(counts);
  return Status();
}

}  // namespace report
