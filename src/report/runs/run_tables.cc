#include "report/runs/run_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/base/name_forms.h"
#include "report/base/read_only_file_system.h"
#include "report/base/report_errors.h"
#include "report/runs/address_city.h"
#include "report/runs/record_c3.h"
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

// A record key (nr, at most 8 bytes once trimmed) as one number.
std::uint64_t PackKey(std::string_view nr) {
  std::uint64_t key = 0;
  std::memcpy(&key, nr.data(), std::min(nr.size(), sizeof key));
  return key;
}

// What the author links of one run need to find their addresses: the
// records by key, and the csnr of every address of the run.
struct RunAddresses {
  std::int64_t records = 0;      // rows of core
  std::size_t first_record = 0;  // corpus record index of the run's first
  std::size_t first_address = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> record_of_key;
  std::vector<double> csnr;  // by address, from first_address
  // The rows of cs that are not in cs1 (deleted, numbered 999), by key and
  // csnr: a link to one of them is passed over, a link to an address that
  // cs does not hold at all is a table of another run.
  std::set<std::pair<std::uint64_t, double>> left_out;
};

// The record number K of a key "nK", or 0 for a key of another form.
std::int64_t RecordNumber(std::string_view nr) {
  if (nr.size() < 2 || nr.size() > 8 || nr[0] != 'n') return 0;
  std::int64_t k = 0;
  for (char c : nr.substr(1)) {
    if (c < '0' || c > '9') return 0;
    k = k * 10 + (c - '0');
  }
  return k;
}

// Every key of cs, af and csau names a record of core: "nK" with K at most
// the rows of core. A table that names a record past them comes from
// another run than core.
Status CheckRecordKey(const TableScan& table, std::string_view nr,
                      std::int64_t records) {
  if (RecordNumber(nr) <= records) return Status();
  return table.Fail("does not match core.dbf: its row " +
                    std::to_string(table.position()) + " names record " +
                    std::string(nr) + ", and core.dbf holds " +
                    std::to_string(records) +
                    " records (the tables come from different runs)");
}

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
      RETURN_IF_ERROR(
          CheckRecordKey(cs_, cs_.Text(cs_columns_.nr), run_.records));
      if (cs_.deleted() ||
          cs_.Number(cs_columns_.csnr) == kExcludedAddressNumber) {
        run_.left_out.emplace(PackKey(cs_.Text(cs_columns_.nr)),
                              cs_.Number(cs_columns_.csnr));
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
        // A key seen again later (tables out of order) keeps its first
        // record.
        run_.record_of_key.try_emplace(
            PackKey(nr),
            static_cast<std::uint32_t>(corpus_.record_ends.size()));
      }
      corpus_.address_institution.push_back(
          corpus_.institutions.Intern(cs1_.Text(cs1_columns_.country)));
      corpus_.address_country.push_back(
          corpus_.countries.Intern(cs_.Text(cs_columns_.country)));
      corpus_.address_raw.push_back(
          corpus_.raw_forms.Intern(RawInstitution(cs1_.Text(cs1_columns_.cs))));
      AddPlace(PlaceOfAddress(cs1_.Text(cs1_columns_.cs)));
      corpus_.address_shown.push_back(
          corpus_.shown_forms.Intern(ShownForm(cs1_.Text(cs1_columns_.cs))));
      run_.csnr.push_back(cs1_.Number(cs1_columns_.csnr));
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
  void AddPlace(const AddressPlace& place) {
    auto seen = [&](std::uint32_t city) -> Corpus::CitySeen& {
      if (corpus_.city_seen.size() <= city) corpus_.city_seen.resize(city + 1);
      return corpus_.city_seen[city];
    };
    const std::uint32_t city = corpus_.cities.Intern(place.city);
    corpus_.address_city.push_back(city);
    corpus_.address_postal_code.push_back(
        corpus_.postal_codes.Intern(place.postal_code));
    if (place.coded) ++seen(city).with_code;
    if (!place.region.empty()) {
      ++seen(corpus_.cities.Intern(place.region)).as_region;
    }
    corpus_.address_city_before.push_back(
        place.before.empty() ? Corpus::kNoCityBefore
                             : corpus_.cities.Intern(place.before));
  }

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
    links.erase(std::unique(links.begin(), links.end(),
                            [](const auto& a, const auto& b) {
                              return a.address == b.address &&
                                     a.author == b.author;
                            }),
                links.end());
    corpus_.author_links.insert(corpus_.author_links.end(), links.begin(),
                                links.end());
    return Status();
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Pending {
    std::uint32_t record = 0;
    std::uint32_t position = 0;  // afnr
    std::uint32_t address = 0;
    std::uint32_t author = kNone;
    bool named = false;         // an af row of this record and position was met
    std::int64_t link_row = 0;  // of csau
  };

  // An author position (afnr, aunr: N6 and N4) as a whole number, or
  // kNone for anything else (a damaged field).
  static std::uint32_t Position(double value) {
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
      RETURN_IF_ERROR(CheckRecordKey(csau_, csau_.Text(nr), run_.records));
      const std::uint32_t record = RecordOf(csau_.Text(nr));
      const double wanted = csau_.Number(csnr);
      bool found = false;
      if (record != kNone) {
        for (std::size_t a = corpus_.record_begin(record);
             a < corpus_.record_ends[record]; ++a) {
          if (run_.csnr[a - run_.first_address] != wanted) continue;
          found = true;
          const std::uint32_t position = Position(csau_.Number(afnr));
          if (position != kNone) {
            pending_.push_back(Pending{record, position,
                                       static_cast<std::uint32_t>(a), kNone,
                                       false, csau_.position()});
          }
          break;
        }
      }
      if (!found && !run_.left_out.count({PackKey(csau_.Text(nr)), wanted})) {
        return csau_.Fail(
            "does not match cs.dbf: its row " +
            std::to_string(csau_.position()) + " links address " +
            std::string(text::Ltrim(text::Str(text::Whole(wanted)))) +
            " of record " + std::string(csau_.Text(nr)) +
            ", which cs.dbf does not hold (the tables come from different "
            "runs)");
      }
    }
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
    if (pending_.empty()) return Status();
    while (!af_.done()) {
      RETURN_IF_ERROR(af_.Next());
      if (af_.deleted()) continue;
      RETURN_IF_ERROR(CheckRecordKey(af_, af_.Text(nr), run_.records));
      const std::uint32_t record = RecordOf(af_.Text(nr));
      if (record == kNone) continue;
      const std::uint32_t position = Position(af_.Number(aunr));
      if (position == kNone) continue;
      const Pending key{record, position, 0, kNone};
      auto [begin, end] = std::equal_range(
          pending_.begin(), pending_.end(), key,
          [](const Pending& a, const Pending& b) {
            return a.record != b.record ? a.record < b.record
                                        : a.position < b.position;
          });
      if (begin == end || begin->named) continue;
      for (auto it = begin; it != end; ++it) it->named = true;
      const std::string_view shown = af_.Text(au);
      const std::string folded = FoldAuthor(shown);
      if (folded.empty()) continue;
      const std::uint32_t author = corpus_.authors.Intern(folded);
      if (author == corpus_.author_shown.size()) {
        corpus_.author_shown.emplace_back(shown);
      }
      for (auto it = begin; it != end; ++it) it->author = author;
    }
    for (const Pending& p : pending_) {
      if (p.named) continue;
      return af_.Fail("does not match csau.dbf: it has no author " +
                      std::to_string(p.position) + " of the record that row " +
                      std::to_string(p.link_row) +
                      " of csau.dbf links (the tables come from different "
                      "runs)");
    }
    return Status();
  }

  TableScan csau_, af_;
  const RunAddresses& run_;
  Corpus& corpus_;
  std::vector<Pending> pending_;
};

// The network files of the run, the last files its network stage writes:
// a run erases them as it starts changing the tables they are made from,
// and writes fmtrx.net at the very end. A run without them was stopped or
// failed part way (killed, a disk that filled up, too many institutions),
// and its tables may be half rewritten. Each file must also be whole: its
// line ends are those of its vertex line, n vertex lines, the edge line and
// one line per edge that edgelist holds (for fmtrx.net: whose fractional
// count is above 0), n being the rows of words.
constexpr const char* kNetworkFiles[] = {"fmtrx.net", "mtrx.net"};
constexpr std::string_view kVerticesLine = "*Vertices   ";

struct NetworkShape {
  std::int64_t vertices = 0;
  std::int64_t edges = 0;
  std::int64_t fractional_edges = 0;  // fval above 0
};

// The line ends in `file` and its first line (up to 32 bytes).
Status ScanNetworkFile(core::FileSystem& fs, const std::string& shown,
                       const std::string& file, std::int64_t* line_ends,
                       std::string* first_line, bool* ends_with_line_end) {
  std::unique_ptr<core::File> f;
  if (int error = fs.Open(file, core::OpenMode::kReadShared, &f)) {
    return Status::Fail(errors::Table(
        shown, std::string("cannot open: ") + std::strerror(error)));
  }
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  std::uint64_t at = 0;
  *line_ends = 0;
  first_line->clear();
  bool first_done = false;
  std::uint8_t last = 0, before_last = 0;
  for (;;) {
    std::size_t got = 0;
    if (int error = f->ReadAt(at, buffer, &got)) {
      return Status::Fail(errors::Table(
          shown, std::string("cannot read: ") + std::strerror(error)));
    }
    if (got == 0) break;
    const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()),
                                 got);
    if (!first_done) {
      const std::size_t end = bytes.find('\r');
      first_line->append(bytes.substr(0, std::min<std::size_t>(end, 32)));
      first_done = end != std::string_view::npos || first_line->size() >= 32;
    }
    for (std::size_t i = bytes.find('\n'); i != std::string_view::npos;
         i = bytes.find('\n', i + 1)) {
      const char prior = i > 0 ? bytes[i - 1] : static_cast<char>(last);
      if (prior == '\r') ++*line_ends;
    }
    before_last = got > 1 ? buffer[got - 2] : last;
    last = buffer[got - 1];
    at += got;
  }
  *ends_with_line_end = before_last == '\r' && last == '\n';
  return Status();
}

Status ReadNetworkShape(core::FileSystem& fs, const std::string& dir,
                        NetworkShape* shape) {
  TableScan words(dir, "words.dbf");
  RETURN_IF_ERROR(words.Open(fs));
  shape->vertices = words.count();
  TableScan edges(dir, "edgelist.dbf");
  RETURN_IF_ERROR(edges.Open(fs));
  int fval = -1;
  RETURN_IF_ERROR(edges.Find("fval", dbf::kNumeric, &fval));
  shape->edges = edges.count();
  while (!edges.done()) {
    RETURN_IF_ERROR(edges.Next());
    if (edges.Number(fval) > 0) ++shape->fractional_edges;
  }
  return Status();
}

Status CheckNetworkFinished(core::FileSystem& fs, const std::string& dir) {
  // Present first: a missing file says more than a table that is damaged
  // because the stage stopped while writing it.
  for (const char* file : kNetworkFiles) {
    if (!fs.IsPlainFile(file)) {
      return Status::Fail(errors::Table(
          errors::JoinPath(dir, file),
          "missing: the network stage of this run did not finish (it was "
          "stopped or failed); run affilnet here again"));
    }
  }
  NetworkShape shape;
  RETURN_IF_ERROR(ReadNetworkShape(fs, dir, &shape));
  for (const char* file : kNetworkFiles) {
    const std::string shown = errors::JoinPath(dir, file);
    std::int64_t line_ends = 0;
    std::string first_line;
    bool whole_last_line = false;
    RETURN_IF_ERROR(ScanNetworkFile(fs, shown, file, &line_ends, &first_line,
                                    &whole_last_line));
    const std::string vertices =
        std::string(kVerticesLine) + std::to_string(shape.vertices);
    if (first_line != vertices) {
      return Status::Fail(errors::Table(
          shown, "does not match words.dbf: it does not begin with '" +
                     vertices +
                     "' (the network stage did not finish on these "
                     "tables); run affilnet here again"));
    }
    const std::int64_t expected =
        shape.vertices + 2 +
        (std::string_view(file) == "fmtrx.net" ? shape.fractional_edges
                                               : shape.edges);
    if (line_ends != expected || !whole_last_line) {
      return Status::Fail(errors::Table(
          shown, "cut short or damaged: it has " + std::to_string(line_ends) +
                     " of the " + std::to_string(expected) +
                     " lines that words.dbf and edgelist.dbf give (the "
                     "network stage did not finish writing it); run "
                     "affilnet here again"));
    }
  }
  return Status();
}

// The C3 organisations of the run's records from data.dbf, one pass; a run
// without data.dbf (its tagged lines removed) knows none.
Status ReadC3(core::FileSystem& fs, const std::string& dir,
              const RunAddresses& run, Corpus* corpus, RunCounts* counts) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;  // record, org
  if (fs.IsPlainFile("data.dbf")) {
    TableScan data(dir, "data.dbf");
    RETURN_IF_ERROR(data.Open(fs));
    int tag = -1, text = -1;
    RETURN_IF_ERROR(data.Find("fieldn", dbf::kCharacter, &tag));
    RETURN_IF_ERROR(data.Find("data", dbf::kCharacter, &text));
    C3Lines lines;
    std::string key;
    auto take = [&] {
      if (lines.organisations().empty()) return;
      ++counts->records_with_c3;
      key.assign(1, 'n');
      key += std::to_string(lines.record());
      auto record = run.record_of_key.find(PackKey(key));
      if (record == run.record_of_key.end()) return;
      for (const std::string& org : lines.organisations()) {
        found.emplace_back(record->second, corpus->c3_orgs.Intern(org));
      }
    };
    while (!data.done()) {
      RETURN_IF_ERROR(data.Next());
      if (data.deleted()) continue;
      if (lines.Row(data.Bytes(tag), data.Bytes(text))) take();
    }
    if (lines.Finish()) take();
  }
  // Records in order; one record names each organisation once.
  std::stable_sort(
      found.begin(), found.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t next = 0;
  corpus->record_c3_ends.resize(run.first_record, corpus->record_c3.size());
  for (std::size_t r = run.first_record; r < corpus->record_ends.size(); ++r) {
    const std::size_t begin = corpus->record_c3.size();
    for (; next < found.size() && found[next].first == r; ++next) {
      const std::uint32_t org = found[next].second;
      if (std::find(corpus->record_c3.begin() + begin, corpus->record_c3.end(),
                    org) == corpus->record_c3.end()) {
        corpus->record_c3.push_back(org);
      }
    }
    corpus->record_c3_ends.push_back(corpus->record_c3.size());
  }
  return Status();
}

}  // namespace

Status ReadRun(core::FileSystem& fs, const std::string& dir, Corpus* corpus) {
  std::unique_ptr<core::FileSystem> view = NewReadOnlyFileSystem(fs);
  RETURN_IF_ERROR(CheckNetworkFinished(*view, dir));
  RunCounts counts;
  TableScan core_table(dir, "core.dbf");
  RETURN_IF_ERROR(core_table.Open(*view));
  int nr = -1, py = -1;
  RETURN_IF_ERROR(core_table.Find("nr", dbf::kCharacter, &nr));
  RETURN_IF_ERROR(core_table.Find("py", dbf::kCharacter, &py));
  counts.records = core_table.count();
  RunAddresses run;
  run.records = counts.records;
  {
    AddressReader addresses(dir, corpus, &run);
    RETURN_IF_ERROR(addresses.Open(*view));
    RETURN_IF_ERROR(addresses.Read(&counts));
  }
  // The year of every row of core, and through its key of its record.
  corpus->record_year.resize(corpus->record_ends.size(), kNoYear);
  while (!core_table.done()) {
    RETURN_IF_ERROR(core_table.Next());
    const std::int32_t year = ParseYear(core_table.Text(py));
    corpus->core_year.push_back(year);
    auto found = run.record_of_key.find(PackKey(core_table.Text(nr)));
    if (found != run.record_of_key.end()) {
      corpus->record_year[found->second] = year;
    }
  }
  AuthorReader authors(dir, run, corpus);
  RETURN_IF_ERROR(authors.Read(*view));
  RETURN_IF_ERROR(ReadC3(*view, dir, run, corpus, &counts));
  corpus->runs.push_back(counts);
  return Status();
}

// A place is a region when it is seen as one this many times more often
// than as a city with a postal code (BR-69011970 Amazonas, Brazil: a code
// without its city).
constexpr std::uint32_t kRegionShare = 4;

void SettleCities(Corpus* corpus) {
  if (corpus->address_city_before.size() == corpus->address_city.size()) {
    for (std::size_t a = 0; a < corpus->address_city.size(); ++a) {
      const std::uint32_t city = corpus->address_city[a];
      const std::uint32_t before = corpus->address_city_before[a];
      if (before == Corpus::kNoCityBefore || city >= corpus->city_seen.size()) {
        continue;
      }
      const Corpus::CitySeen& seen = corpus->city_seen[city];
      if (seen.as_region > kRegionShare * seen.with_code) {
        corpus->address_city[a] = before;
      }
    }
  }
  corpus->regions.clear();
  for (std::uint32_t city = 0; city < corpus->city_seen.size(); ++city) {
    const Corpus::CitySeen& seen = corpus->city_seen[city];
    if (seen.as_region > kRegionShare * seen.with_code) {
      corpus->regions.push_back(corpus->cities.name(city));
    }
  }
  corpus->address_city_before = {};
  corpus->city_seen = {};
}

}  // namespace report
