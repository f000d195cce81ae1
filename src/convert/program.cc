/*
 * Turns the command line into a finished corpus. The inputs are expanded to a list of files, which
 * worker threads read in parallel, each file's record bytes going to a spool and its facts to a
 * FileResult. After the threads have joined, the calling thread marks duplicates, copies the kept
 * records from the spools in input order and writes the institution table and the log. The results
 * are built in a temporary directory inside the output directory and renamed into place last, so a
 * run that fails before that step leaves an earlier corpus as it was. Steps report failure through
 * Status, which RunConvert turns into a message and an exit status.
 */
#include "convert/program.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>

#include "convert/convert_errors.h"
#include "convert/dedup.h"
#include "convert/options.h"
#include "convert/readers.h"
#include "convert/sniff.h"
#include "convert/writer.h"
#include "core/status.h"

namespace convert {
namespace {

using core::Status;

// A failure takes its status from errors::ExitStatus.
constexpr int kDone = 0;
// Returned when the arguments do not parse, before an input is looked at or a directory made.
constexpr int kBadUsage = 2;

constexpr const char* kLogName = "convert-log.txt";
constexpr const char* kInstitutionsName = "institutions.tsv";
constexpr const char* kDataName = "data.txt";

void Say(std::FILE* stream, const std::string& line) {
  std::fprintf(stream, "%s: %s\n", kProgramName, line.c_str());
}

// One record as the first pass leaves it: where its bytes lie in the
// file's spool, and what the dedup and the log need. A corpus of millions
// of records holds one each, so it is small and flat: its ids, its
// institutions and its label lie in arrays of its file, from the index
// given here up to the next record's.
struct RecordInfo {
  // No offset is kept: WriteCorpus reads a spool from its start and advances by these counts, so
  // the records must stay in spool order. The lead is 0 for a record laid out by LayOut, since
  // only raw records bring bytes of their own between them.
  std::uint64_t lead = 0, body = 0;  // byte counts in the spool
  KeyHash doi, title;
  std::uint64_t label = 0;         // into FileResult::labels
  std::uint32_t ids = 0;           // into FileResult::ids
  std::uint32_t institutions = 0;  // into FileResult::record_institutions
  std::uint32_t addresses = 0;
  std::uint32_t addresses_without_country = 0;
  Source source = Source::kWos;
  bool raw = false;  // Web of Science plain text, passed through
  // Cleared by DropDuplicates. The corpus, the institution table and the log read it afterwards,
  // so they must be written after that call.
  bool kept = true;
  bool has_doi = false, has_title = false, has_pt = false;
};

// What the first pass leaves of one input for the steps after it. One worker fills one object and
// touches no other, so the fields need no lock; the other threads' results are read only after the
// join. Convert sets path and spool beforehand.
struct FileResult {
  std::string path;
  OpenedInput opened;
  // The record bytes in file order: a file of the temporary directory, or
  // for plain text read straight from a file, the input itself (whose
  // records with their leads and tail are the file byte for byte).
  std::string spool;
  bool spool_is_input = false;
  std::string preamble;    // lead of the first plain-text record
  std::uint64_t tail = 0;  // bytes after the last record in the spool
  std::vector<RecordInfo> records;
  std::vector<IdKey> ids;
  std::vector<std::uint32_t> record_institutions;  // into `institutions`
  std::string labels;                              // for the log
  std::vector<Institution> institutions;
  std::unordered_map<std::string, std::uint32_t> institution_index;
  std::vector<std::string> notes;
  Status status;
  // Set when this file was given up because another one failed. Its status is then a mere
  // "stopped", and Convert looks for the failure behind it first.
  bool cancelled = false;
  std::uint64_t dropped = 0;

  // A record stores only where its ids start; they end where the next record's start, or at the
  // end of the array for the last record. With starts 0 and 2 and five ids in all, record 0 has
  // ids 0 and 1 and record 1 has ids 2 to 4. This holds only while records and ids are appended
  // together and never reordered. InstitutionsOf and LabelOf work the same way.
  std::span<const IdKey> IdsOf(std::size_t r) const {
    const std::size_t end =
        r + 1 < records.size() ? records[r + 1].ids : ids.size();
    return std::span<const IdKey>(ids).subspan(records[r].ids,
                                               end - records[r].ids);
  }
  std::span<const std::uint32_t> InstitutionsOf(std::size_t r) const {
    const std::size_t end = r + 1 < records.size() ? records[r + 1].institutions
                                                   : record_institutions.size();
    return std::span<const std::uint32_t>(record_institutions)
        .subspan(records[r].institutions, end - records[r].institutions);
  }
  // The view points into labels, so it is good only while this object lives and labels is not
  // changed.
  std::string_view LabelOf(std::size_t r) const {
    const std::size_t end =
        r + 1 < records.size() ? records[r + 1].label : labels.size();
    return std::string_view(labels).substr(records[r].label,
                                           end - records[r].label);
  }
};

// The files that the arguments name: a file itself, a directory every
// plain file in it (not its hidden ones nor its subdirectories), by name.
Status ExpandInputs(const std::vector<std::string>& args,
                    std::vector<std::string>* files) {
  for (const std::string& arg : args) {
    struct stat st;
    // stat follows symbolic links, so a link to a directory is listed like the directory itself.
    // An argument that is not a directory is taken as it is, even when its name starts with a dot.
    if (::stat(arg.c_str(), &st) != 0) {
      return Status::Fail(errors::Input(arg, "cannot open", errno));
    }
    if (!S_ISDIR(st.st_mode)) {
      files->push_back(arg);
      continue;
    }
    DIR* dir = ::opendir(arg.c_str());
    if (dir == nullptr) {
      return Status::Fail(errors::Input(arg, "cannot list", errno));
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      // An argument may end in a slash or not. back() has a character to return, because stat has
      // already failed for an empty argument.
      const std::string path =
          (arg.back() == '/' ? arg : arg + "/") + entry->d_name;
      struct stat entry_st;
      // An entry that has vanished or cannot be examined is passed over here, not reported; only a
      // path named as an argument must exist.
      if (::stat(path.c_str(), &entry_st) == 0 && S_ISREG(entry_st.st_mode)) {
        names.push_back(path);
      }
    }
    ::closedir(dir);
    if (names.empty()) {
      return Status::Fail(
          errors::Input(arg, "is a directory with no files", 0));
    }
    // readdir promises no order. The order of the files fixes the order of the records in the
    // corpus and which of two equally preferred copies is kept, so it must not vary from run to
    // run.
    std::sort(names.begin(), names.end());
    files->insert(files->end(), names.begin(), names.end());
  }
  return Status();
}

// Exactly "part-" and three digits: "part-001" matches, "part-1" and "part-0001" do not. Commit
// deletes directories by this test, so a wider pattern would reach directories that are no part of
// a corpus.
bool IsPartName(const std::string& name) {
  return name.size() == 8 && name.compare(0, 5, "part-") == 0 &&
         std::isdigit(static_cast<unsigned char>(name[5])) &&
         std::isdigit(static_cast<unsigned char>(name[6])) &&
         std::isdigit(static_cast<unsigned char>(name[7]));
}

// Gives bare names, not paths, in sorted order. A directory that cannot be opened counts as one
// without parts.
std::vector<std::string> OldParts(const std::string& dir) {
  std::vector<std::string> parts;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return parts;
  while (dirent* entry = ::readdir(d)) {
    if (IsPartName(entry->d_name)) parts.push_back(entry->d_name);
  }
  ::closedir(d);
  std::sort(parts.begin(), parts.end());
  return parts;
}

using FileId = std::pair<dev_t, ino_t>;

// Device and inode together identify a file whatever path leads to it, so "data.txt",
// "./data.txt", a symbolic link and a hard link to it compare equal where their paths would not.
bool Identity(const std::string& path, FileId* id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *id = {st.st_dev, st.st_ino};
  return true;
}

// Refuses to replace an input, or without --force an earlier corpus.
Status CheckOutputs(const Options& options,
                    const std::vector<std::string>& inputs) {
  std::set<FileId> input_ids;
  for (const std::string& input : inputs) {
    FileId id;
    if (Identity(input, &id)) input_ids.insert(id);
  }
  const std::string& dir = options.out_dir;
  std::vector<std::string> targets = {dir + "/" + kDataName,
                                      dir + "/" + kLogName,
                                      dir + "/" + kInstitutionsName};
  const std::vector<std::string> parts = OldParts(dir);
  for (const std::string& part : parts) {
    targets.push_back(dir + "/" + part + "/" + kDataName);
  }
  // This test comes before the one for --force, so that --force cannot get round it. If "." is
  // both the input and the output directory, a data.txt lying there is picked up as an input and
  // refused here. A target that does not exist has no identity and cannot clash.
  for (const std::string& target : targets) {
    FileId id;
    if (Identity(target, &id) && input_ids.count(id) != 0) {
      return Status::Fail(errors::Output(
          target, "is an input of this run and is never overwritten"));
    }
  }
  if (options.force) return Status();
  struct stat st;
  const std::string data = dir + "/" + kDataName;
  // lstat does not follow links, so even a link that points nowhere counts as an existing
  // data.txt. An earlier log or institution table alone does not stop the run; Commit replaces
  // them.
  if (::lstat(data.c_str(), &st) == 0) {
    return Status::Fail(
        errors::Output(data, "exists; give --force to replace it"));
  }
  if (!parts.empty()) {
    return Status::Fail(errors::Output(dir + "/" + parts.front(),
                                       "exists; give --force to replace it"));
  }
  return Status();
}

// Makes missing parents too; a directory that exists already is no error.
Status MakeDirectories(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    return Status::Fail(
        errors::Output(dir, "cannot make the directory", ec.value()));
  }
  return Status();
}

// A file with a large buffer of its own, written or read strictly from front to back. It holds the
// spools, and the log is written through it too. Its methods turn stdio failures into a Status
// with the path; Open must succeed before Write or Read is called.
class Spool {
 public:
  Spool() : buffer_(1 << 20) {}
  ~Spool() {
    // Closes the file on an early return, when an error is already on its way, so the result of
    // fclose is ignored. A writer that succeeded must call Close to learn whether its last bytes
    // arrived. The body runs before buffer_ is destroyed, which stdio uses until fclose.
    if (file_ != nullptr) std::fclose(file_);
  }
  Status Open(const std::string& path, const char* mode) {
    path_ = path;
    file_ = std::fopen(path.c_str(), mode);
    // The mode decides whose fault a failure is: a file opened to be read is reported as an input,
    // one to be written as an output.
    if (file_ == nullptr && mode[0] == 'r') {
      return Status::Fail(errors::Input(path, "cannot open", errno));
    }
    if (file_ == nullptr) {
      return Status::Fail(errors::Output(path, "cannot create", errno));
    }
    // The buffer must be set before the first read or write on the stream.
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    return Status();
  }
  Status Write(std::string_view bytes) {
    if (!bytes.empty() &&
        std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      return Status::Fail(errors::Output(path_, "cannot write", errno));
    }
    return Status();
  }
  // Replaces the contents of `bytes` with exactly the next n bytes. A short read is a failure,
  // since the counts come from the first pass: an input read in place may have shrunk since then.
  // The error code is 0 when the file merely ended, as errno says nothing in that case.
  Status Read(std::uint64_t n, std::string* bytes) {
    bytes->resize(n);
    if (n != 0 && std::fread(bytes->data(), 1, n, file_) != n) {
      return Status::Fail(errors::Input(
          path_, "cannot be read again: it changed while it was converted",
          std::ferror(file_) ? errno : 0));
    }
    return Status();
  }
  Status Close() {
    std::FILE* file = file_;
    // Cleared before fclose, which ends the stream even when it fails; otherwise the destructor
    // would close it a second time. Closing a spool that was never opened succeeds, and
    // ConvertFile relies on this for inputs read in place.
    file_ = nullptr;
    if (file != nullptr && std::fclose(file) != 0) {
      return Status::Fail(errors::Output(path_, "cannot write", errno));
    }
    return Status();
  }

 private:
  std::vector<char> buffer_;
  std::FILE* file_ = nullptr;
  std::string path_;
};

// The first pass over one input: its records read, their bytes spooled as
// they will be written, their facts kept.
void ConvertFile(const Options& options, std::atomic<bool>* stop,
                 FileResult* result) {
  auto run = [&]() -> Status {
    RETURN_IF_ERROR(OpenInputFile(result->path, &result->opened));
    // Such an input already holds the bytes that a spool would, so it is not copied. WriteCorpus
    // then reads the input itself a second time.
    result->spool_is_input = result->opened.format == Format::kWosPlain &&
                             result->opened.layers.empty();
    Spool spool;
    if (result->spool_is_input) {
      result->spool = result->path;
    } else {
      RETURN_IF_ERROR(spool.Open(result->spool, "wb"));
    }
    ReadContext context;
    context.path = result->path;
    context.names_as_written = options.names_as_written;
    context.note = [result](const std::string& note) {
      result->notes.push_back(note);
    };
    std::string laid_out;
    // The readers call this once for each record. A failure it returns is meant to end the
    // reading, which is how a worker stops in the middle of a large file.
    RecordSink sink = [&](Record&& record) -> Status {
      // Relaxed order is enough, because the flag carries no data with it; the results are handed
      // over by the join in ConvertAll.
      if (stop->load(std::memory_order_relaxed)) {
        result->cancelled = true;
        return Status::Fail(errors::Input(result->path, "stopped", 0));
      }
      RecordInfo info;
      info.source = record.source;
      info.raw = !record.raw.empty();
      const RecordFacts facts = FactsOf(record);
      info.doi = facts.doi;
      info.title = facts.title;
      info.has_doi = facts.has_doi;
      info.has_title = facts.has_title;
      info.has_pt = facts.has_pt;
      info.addresses = facts.addresses;
      info.addresses_without_country = facts.addresses_without_country;
      // The start is noted before the ids are appended. The label and the institutions below
      // follow the same order, as IdsOf and its fellows depend on it.
      info.ids = static_cast<std::uint32_t>(result->ids.size());
      result->ids.insert(result->ids.end(), facts.ids.begin(), facts.ids.end());
      info.label = result->labels.size();
      result->labels += facts.label;
      std::string_view body = record.raw;
      if (!info.raw) {
        // laid_out is one buffer used again for each record, and body is a view into it, so the
        // bytes must be spooled before the next record comes.
        LayOut(record, &laid_out);
        body = laid_out;
      } else if (result->records.empty()) {
        // Kept apart from the spool because the file's first record may be dropped as a duplicate
        // while a later one opens the corpus and still needs the header.
        result->preamble = record.lead;
      }
      const std::string_view lead =
          info.raw ? std::string_view(record.lead) : std::string_view();
      const std::string_view tail =
          info.raw ? std::string_view(record.tail) : std::string_view();
      // The three pieces go out in this order because WriteCorpus finds the body by skipping the
      // lead, and the tail by skipping both.
      if (!result->spool_is_input) {
        RETURN_IF_ERROR(spool.Write(lead));
        RETURN_IF_ERROR(spool.Write(body));
        RETURN_IF_ERROR(spool.Write(tail));
      }
      info.lead = lead.size();
      info.body = body.size();
      // Only a file's last record has a tail; a record after it clears it.
      result->tail = tail.size();
      info.institutions =
          static_cast<std::uint32_t>(result->record_institutions.size());
      // Each name is stored once per file and the records refer to it by index. If record 0 names
      // A and B and record 1 names B and C, institutions holds A, B, C, record_institutions holds
      // 0, 1, 1, 2 and the records start at 0 and 2. emplace copies the name before the
      // institution is moved away.
      for (Institution& institution : record.institutions) {
        auto [it, added] = result->institution_index.emplace(
            institution.name,
            static_cast<std::uint32_t>(result->institutions.size()));
        if (added) result->institutions.push_back(std::move(institution));
        result->record_institutions.push_back(it->second);
      }
      // Comes last, so that a record is listed only when its bytes and facts are in place.
      result->records.push_back(std::move(info));
      return Status();
    };
    Input& in = *result->opened.input;
    switch (result->opened.format) {
      case Format::kWosPlain:
        RETURN_IF_ERROR(ReadWosPlain(in, context, sink));
        break;
      case Format::kWosTab:
        RETURN_IF_ERROR(ReadWosTab(in, context, sink));
        break;
      case Format::kScopusCsv:
        RETURN_IF_ERROR(ReadScopusCsv(in, context, sink));
        break;
      case Format::kOpenAlex:
        RETURN_IF_ERROR(ReadOpenAlex(in, context, sink));
        break;
    }
    // Only the input is let go; the format and layers beside it are still needed by LogText.
    result->opened.input.reset();
    // Held until the end of the run: no room to spare.
    result->records.shrink_to_fit();
    result->ids.shrink_to_fit();
    result->record_institutions.shrink_to_fit();
    result->labels.shrink_to_fit();
    // Closing writes out what is left in the buffer, so a full disk may show only here.
    return spool.Close();
  };
  result->status = run();
  // Makes the other workers give up at their next record or file. A file that was itself stopped
  // sets the flag again, which changes nothing.
  if (!result->status.ok()) stop->store(true);
}

void ConvertAll(const Options& options, std::vector<FileResult>* results) {
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> next{0};
  unsigned jobs = options.jobs > 0 ? static_cast<unsigned>(options.jobs)
                                   : std::thread::hardware_concurrency();
  // More threads than files would have nothing to do, and hardware_concurrency may return 0. Eight
  // cores and three files give 3; no files, or an unknown number of cores, give 1.
  jobs = std::max(1u, std::min<unsigned>(jobs, results->size()));
  auto work = [&] {
    for (;;) {
      // fetch_add hands each index to one thread only, so two workers never share a FileResult.
      // The vector must not grow or shrink while they run.
      const std::size_t i = next.fetch_add(1);
      if (i >= results->size()) return;
      // The files left over are still taken and marked, not skipped, so that none keeps the status
      // of a file that was converted.
      if (stop.load()) {
        (*results)[i].cancelled = true;
        (*results)[i].status =
            Status::Fail(errors::Input((*results)[i].path, "stopped", 0));
        continue;
      }
      ConvertFile(options, &stop, &(*results)[i]);
    }
  };
  std::vector<std::thread> threads;
  // Counting starts at 1 because the calling thread works too: three jobs start two threads.
  for (unsigned j = 1; j < jobs; ++j) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
}

// A record's handle is its place among all records, in input order.
class Handles {
 public:
  explicit Handles(const std::vector<FileResult>& files) {
    for (const FileResult& file : files) {
      first_.push_back(count_);
      count_ += file.records.size();
    }
  }
  std::uint64_t count() const { return count_; }
  std::uint64_t Of(std::size_t file, std::size_t record) const {
    return first_[file] + record;
  }
  // The file and the record in it.
  std::pair<std::size_t, std::size_t> Locate(std::uint64_t handle) const {
    // Finds the last file that starts at or before the handle. Files of 3, 0 and 2 records start
    // at 0, 3 and 3; for handle 3 upper_bound gives the end, and one back is the third file,
    // record 0, so the empty file is passed over. The handle must be below count().
    const std::size_t f =
        std::upper_bound(first_.begin(), first_.end(), handle) -
        first_.begin() - 1;
    return {f, handle - first_[f]};
  }

 private:
  std::vector<std::uint64_t> first_;  // of each file
  std::uint64_t count_ = 0;
};

// The copies dropped, in input order, for the log: 17 bytes each, the
// log's lines made only as they are written.
struct Duplicates {
  // Both numbers are handles: the copy that was dropped and the record it repeats.
  struct Copy {
    std::uint64_t handle, kept;
    std::uint8_t why;  // into `reasons`
  };
  std::vector<Copy> copies;
  std::vector<std::string> reasons;  // "same DOI", ...
};

// Records are counted from 1 for the reader of the log.
std::string Where(const FileResult& file, std::size_t record) {
  return file.path + " record " + std::to_string(record + 1) + " (" +
         std::string(file.LabelOf(record)) + ")";
}

// Marks the copies to drop; returns them for the log.
Duplicates DropDuplicates(const Options& options,
                          std::vector<FileResult>* files) {
  // The place of a source in the preference list, 0 for the best. A source not in the list ranks
  // behind those that are.
  auto rank = [&](Source source) {
    for (std::size_t i = 0; i < options.prefer.size(); ++i) {
      if (options.prefer[i] == source) return i;
    }
    return options.prefer.size();
  };
  const Handles handles(*files);
  const std::uint64_t count = handles.count();
  // The handles in order of preference: by the source's rank, then in
  // input order.
  std::vector<std::uint64_t> order(count);
  for (std::uint64_t h = 0; h < count; ++h) order[h] = h;
  // One byte per record, laid out by handle, so that the sort need not locate the file and record
  // for each comparison.
  std::vector<std::uint8_t> ranks(count);
  for (std::size_t f = 0; f < files->size(); ++f) {
    const auto& records = (*files)[f].records;
    for (std::size_t r = 0; r < records.size(); ++r) {
      ranks[handles.Of(f, r)] =
          static_cast<std::uint8_t>(rank(records[r].source));
    }
  }
  // The deduper meets the preferred copies first, and a later copy is the one dropped. If a Scopus
  // file of two records comes before a Web of Science file of one, the default preference gives
  // the order 2, 0, 1. The sort must be stable to keep input order among records of equal rank.
  std::stable_sort(
      order.begin(), order.end(),
      [&](std::uint64_t a, std::uint64_t b) { return ranks[a] < ranks[b]; });
  Deduper deduper;
  std::uint64_t ids = 0;
  for (const FileResult& file : *files) ids += file.ids.size();
  deduper.Reserve(count, ids);
  Duplicates duplicates;
  for (const std::uint64_t handle : order) {
    const auto [f, r] = handles.Locate(handle);
    FileResult& file = (*files)[f];
    RecordInfo& info = file.records[r];
    std::string why;
    // A null key tells the deduper that the record has no DOI or no title, so that the empty hash
    // is not taken for one. The result is kKept, or the handle of the record that this one
    // repeats, with the reason in `why`.
    const std::uint64_t kept = deduper.Offer(
        handle,
        DedupKeys{file.IdsOf(r), info.has_doi ? &info.doi : nullptr,
                  info.has_title ? &info.title : nullptr},
        &why);
    if (kept == Deduper::kKept) continue;
    info.kept = false;
    ++file.dropped;
    auto& reasons = duplicates.reasons;
    // Each reason's text is stored once and the copies refer to it. The index is one byte, so
    // there must be no more than 256 different texts.
    const std::size_t reason =
        std::find(reasons.begin(), reasons.end(), why) - reasons.begin();
    if (reason == reasons.size()) reasons.push_back(why);
    duplicates.copies.push_back(
        {handle, kept, static_cast<std::uint8_t>(reason)});
  }
  // The copies were found in order of preference; the log lists them in input order.
  std::sort(duplicates.copies.begin(), duplicates.copies.end(),
            [](const Duplicates::Copy& a, const Duplicates::Copy& b) {
              return a.handle < b.handle;
            });
  return duplicates;
}

// The kept records in input order. A corpus of plain-text records alone
// keeps every byte between them too: the first export's header, the
// joins of exports, the tail, so that one export given (also twice, or
// cut with an overlap) comes back as it was and its run with it. A corpus
// that mixes in records of other layouts gets no header and no lines but
// blank ones between records: no line of it claims that the whole file is
// one vendor's export.
Status WriteCorpus(std::vector<FileResult>* files, CorpusWriter* writer) {
  // Only kept records count: records of other layouts that were all dropped as duplicates leave
  // the corpus pure.
  bool pure = true;
  for (const FileResult& file : *files) {
    for (const RecordInfo& info : file.records) {
      if (info.kept && !info.raw) pure = false;
    }
  }
  bool first = true;
  std::string tail, lead, bytes;
  for (FileResult& file : *files) {
    Spool spool;
    RETURN_IF_ERROR(spool.Open(file.spool, "rb"));
    for (std::size_t r = 0; r < file.records.size(); ++r) {
      const RecordInfo& info = file.records[r];
      const bool last = r + 1 == file.records.size();
      // A dropped record is read as well, because reading is what moves on to the next one. The
      // tail lies behind the file's last record and is read along with it.
      RETURN_IF_ERROR(
          spool.Read(info.lead + info.body + (last ? file.tail : 0), &bytes));
      if (!info.kept) continue;
      const std::string_view body =
          std::string_view(bytes).substr(info.lead, info.body);
      const bool crlf =
          body.size() >= 2 && body.substr(body.size() - 2) == "\r\n";
      if (first) {
        // The preamble is that of the file whose record opens the corpus, even if this record was
        // not the first in its file.
        lead = info.raw && pure ? file.preamble : "";
      } else if (!info.raw) {
        lead = "\n";
      } else if (r == 0 || !pure) {
        // The first record of a later file carries that export's header as its lead, which must
        // not be repeated in the middle of the corpus. A blank line stands in for it, with the
        // line end that the record itself uses.
        lead = crlf ? "\r\n" : "\n";
      } else {
        lead.assign(bytes, 0, info.lead);
      }
      first = false;
      RETURN_IF_ERROR(writer->Add(lead, body));
      // Replaced at each kept record, so Finish gets the tail of the last one written. It is empty
      // when that record was not the last of its file or the corpus is mixed.
      tail.assign(bytes, info.lead + info.body, pure && last ? file.tail : 0);
    }
    RETURN_IF_ERROR(spool.Close());
    // A spool is deleted as soon as it is copied, to save disk space while the corpus grows beside
    // it. When the input serves as the spool, it belongs to the user and must stay.
    if (!file.spool_is_input) std::remove(file.spool.c_str());
  }
  return writer->Finish(tail);
}

Status WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Fail(errors::Output(path, "cannot create", errno));
  }
  const bool written =
      std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int code = errno;
  // fclose stands first in the test so that the file is closed even after a failed write.
  if (std::fclose(file) != 0 || !written) {
    return Status::Fail(errors::Output(path, "cannot write", code));
  }
  return Status();
}

std::string Clean(std::string_view text) {
  std::string clean;
  for (char c : text) {
    // A tab or line end inside a value would break the table's columns and rows. The cast keeps
    // the bytes of UTF-8 letters, which are negative where char is signed, from being taken for
    // control characters.
    clean.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
  }
  return clean;
}

// One row for each name that a kept record mentions, in the order of first mention. The first
// mention makes the row, and mentions in later files fill only fields that are still empty, so
// values that disagree are settled by input order.
std::string InstitutionsText(const std::vector<FileResult>& files) {
  std::vector<Institution> table;
  std::unordered_map<std::string, std::size_t> index;
  for (const FileResult& file : files) {
    for (std::size_t r = 0; r < file.records.size(); ++r) {
      if (!file.records[r].kept) continue;
      for (std::uint32_t i : file.InstitutionsOf(r)) {
        const Institution& from = file.institutions[i];
        auto [it, added] = index.emplace(from.name, table.size());
        if (added) {
          table.push_back(from);
          continue;
        }
        Institution& to = table[it->second];
        if (to.openalex_id.empty()) to.openalex_id = from.openalex_id;
        if (to.ror.empty()) to.ror = from.ror;
        if (to.country_code.empty()) to.country_code = from.country_code;
        if (to.type.empty()) to.type = from.type;
        if (to.parent_ids.empty()) to.parent_ids = from.parent_ids;
      }
    }
  }
  std::string text = "name\topenalex_id\tror\tcountry_code\ttype\tparent_ids\n";
  for (const Institution& institution : table) {
    std::string parents;
    for (const std::string& id : institution.parent_ids) {
      if (!parents.empty()) parents += ' ';
      parents += Clean(id);
    }
    text += Clean(institution.name) + '\t' + Clean(institution.openalex_id) +
            '\t' + Clean(institution.ror) + '\t' +
            Clean(institution.country_code) + '\t' + Clean(institution.type) +
            '\t' + parents + '\n';
  }
  return text;
}

// Used for one file's counts and for the sum over the files; LogText adds to the sum, so the
// caller passes it in at zero.
struct Totals {
  std::uint64_t read = 0, kept = 0, dropped = 0, addresses = 0, no_address = 0,
                no_pt = 0, no_country = 0;
};

// The log but its list of duplicates.
std::string LogText(const std::vector<FileResult>& files,
                    const std::vector<std::string>& outputs, Totals* totals) {
  std::string text = "affilnet-convert " AFFILNET_VERSION "\n\n";
  for (const FileResult& file : files) {
    Totals t;
    for (const RecordInfo& info : file.records) {
      ++t.read;
      t.kept += info.kept;
      t.dropped += !info.kept;
      // Addresses count for kept records only, as these are the lines written. The counts below
      // take in dropped records too: they describe the input.
      if (info.kept) t.addresses += info.addresses;
      t.no_address += info.addresses == 0;
      t.no_pt += !info.has_pt;
      t.no_country += info.addresses_without_country;
    }
    text += file.path + "\n";
    text += std::string("  format: ") + FormatName(file.opened.format);
    if (!file.opened.layers.empty()) text += " (" + file.opened.layers + ")";
    text += "\n  records read: " + std::to_string(t.read) +
            "\n  records kept: " + std::to_string(t.kept) +
            "\n  duplicates dropped: " + std::to_string(t.dropped) +
            "\n  addresses written (C1 lines): " + std::to_string(t.addresses) +
            "\n  records without addresses: " + std::to_string(t.no_address) +
            "\n";
    if (t.no_pt != 0) {
      text += "  records without PT (the run opens no record for them): " +
              std::to_string(t.no_pt) + "\n";
    }
    if (t.no_country != 0) {
      text += "  addresses without a country field (no comma): " +
              std::to_string(t.no_country) + "\n";
    }
    for (const std::string& note : file.notes) text += "  note: " + note + "\n";
    text += "\n";
    totals->read += t.read;
    totals->kept += t.kept;
    totals->dropped += t.dropped;
    totals->no_address += t.no_address;
    totals->no_pt += t.no_pt;
    totals->no_country += t.no_country;
  }
  text += "Total: " + std::to_string(totals->read) + " records read, " +
          std::to_string(totals->kept) + " kept, " +
          std::to_string(totals->dropped) + " duplicates dropped, " +
          std::to_string(totals->no_address) + " without addresses\n";
  text += "Written:";
  for (const std::string& output : outputs) {
    text += " " + output + (output == kDataName ? "" : "/data.txt");
  }
  text += "\n";
  return text;
}

// The log, its list of duplicates written line by line.
Status WriteLog(const std::string& path, const std::vector<FileResult>& files,
                const Duplicates& duplicates,
                const std::vector<std::string>& outputs, Totals* totals) {
  Spool log;
  RETURN_IF_ERROR(log.Open(path, "wb"));
  RETURN_IF_ERROR(log.Write(LogText(files, outputs, totals)));
  if (!duplicates.copies.empty()) {
    RETURN_IF_ERROR(log.Write("\nDuplicates dropped:\n"));
  }
  // Gives the same handles as in DropDuplicates, because no record has been added or removed
  // since, only marked.
  const Handles handles(files);
  std::string line;
  for (const Duplicates::Copy& copy : duplicates.copies) {
    const auto [f, r] = handles.Locate(copy.handle);
    const auto [kept_f, kept_r] = handles.Locate(copy.kept);
    line = "  " + Where(files[f], r) + ": " + duplicates.reasons[copy.why] +
           " as " + Where(files[kept_f], kept_r) + ", which is kept\n";
    RETURN_IF_ERROR(log.Write(line));
  }
  return log.Close();
}

// Moves the finished files from `tmp` into the output directory, the
// earlier corpus (checked by CheckOutputs) taken away first.
Status Commit(const std::string& dir, const std::string& tmp,
              const std::vector<std::string>& outputs) {
  // `outputs` must not be empty. A single data.txt replaces the old one by the rename below; a
  // corpus in parts would leave the old one lying beside them, so it is removed here.
  const bool parts = outputs.size() > 1 || outputs.front() != kDataName;
  const std::string data = dir + "/" + kDataName;
  if (parts && ::unlink(data.c_str()) != 0 && errno != ENOENT) {
    return Status::Fail(errors::Output(data, "cannot remove", errno));
  }
  for (const std::string& part : OldParts(dir)) {
    const std::string path = dir + "/" + part;
    ::unlink((path + "/" + kDataName).c_str());
    // rmdir removes only an empty directory, so a part in which someone has put other files stops
    // the run and keeps them. A part that holds no data.txt goes as well.
    if (::rmdir(path.c_str()) != 0) {
      return Status::Fail(errors::Output(
          path, "cannot be replaced: it holds more than data.txt", errno));
    }
  }
  std::vector<std::string> names = outputs;
  names.push_back(kInstitutionsName);
  names.push_back(kLogName);
  for (const std::string& name : names) {
    const std::string from = tmp + "/" + name;
    const std::string to = dir + "/" + name;
    // The temporary directory lies inside the output directory, so the files are moved by name and
    // not copied. A part is a directory, and its old namesake had to go first, since rename does
    // not replace a directory that has contents.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      return Status::Fail(errors::Output(to, "cannot write", errno));
    }
  }
  return Status();
}

// Makes the temporary directory and removes it when the conversion ends,
// and also when SIGINT, SIGTERM or SIGHUP ends it: while it lives those
// signals are blocked in every thread but one of its own, which waits for
// them, removes the directory and then lets the signal end the process.
// The signals are blocked before the directory is made, so that one sent
// as soon as the directory shows waits for the watcher.
class TemporaryDirectory {
 public:
  // `pattern` ends in XXXXXX (mkdtemp); error() tells whether it was made.
  explicit TemporaryDirectory(std::string pattern) : dir_(std::move(pattern)) {
    sigemptyset(&signals_);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, kWake}) sigaddset(&signals_, sig);
    // Threads inherit the mask of the thread that starts them, so this object must be made before
    // the workers are; a worker with these signals unblocked could be the one to receive them, and
    // the process would end with the directory left behind.
    pthread_sigmask(SIG_BLOCK, &signals_, &old_mask_);
    if (::mkdtemp(dir_.data()) == nullptr) {
      error_ = errno;
      return;
    }
    watcher_ = std::thread([this] { Watch(); });
  }
  ~TemporaryDirectory() {
    if (watcher_.joinable()) {
      // The order matters: done_ must be set before the signal, or the watcher would wake, see no
      // end and wait again. A signal that comes meanwhile stays pending until the old mask is
      // back, when the directory is already gone.
      Remove();
      done_.store(true);
      pthread_kill(watcher_.native_handle(), kWake);
      watcher_.join();
    }
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  int error() const { return error_; }  // errno of mkdtemp, 0 when made
  const std::string& path() const { return dir_; }

 private:
  static constexpr int kWake = SIGUSR1;

  void Remove() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Watch() {
    for (;;) {
      int sig = 0;
      if (sigwait(&signals_, &sig) != 0) continue;
      if (sig == kWake) {
        // A SIGUSR1 from elsewhere looks the same as the one from the destructor; done_ tells them
        // apart, and the stray one is ignored.
        if (done_.load()) return;
        continue;
      }
      Remove();
      // With the default action restored and the signal unblocked in this thread alone, raise ends
      // the whole process by that signal, so the parent sees how it died, as if it had not been
      // caught.
      std::signal(sig, SIG_DFL);
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, sig);
      pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
      std::raise(sig);
    }
  }

  std::string dir_;
  sigset_t signals_;
  sigset_t old_mask_;
  int error_ = 0;
  std::atomic<bool> done_{false};
  std::thread watcher_;
};

Status Convert(const Options& options, std::FILE* err) {
  std::vector<std::string> inputs;
  // The inputs are listed before anything is made, so files of this run cannot turn up among them
  // when an input directory is also the output directory.
  RETURN_IF_ERROR(ExpandInputs(options.inputs, &inputs));
  RETURN_IF_ERROR(MakeDirectories(options.out_dir));
  RETURN_IF_ERROR(CheckOutputs(options, inputs));
  // Declared before the files and the writer, so it is destroyed after them, on success and on
  // each early return below. `tmp` refers to a string inside it.
  TemporaryDirectory cleanup(options.out_dir + "/.affilnet-convert.XXXXXX");
  if (cleanup.error() != 0) {
    return Status::Fail(errors::Output(
        options.out_dir, "cannot make a temporary directory", cleanup.error()));
  }
  const std::string& tmp = cleanup.path();

  std::vector<FileResult> files(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    files[i].path = inputs[i];
    files[i].spool = tmp + "/spool-" + std::to_string(i);
  }
  ConvertAll(options, &files);
  // A worker stopped by another's failure may stand earlier in the list. If file 3 is damaged and
  // file 0 was stopped for it, the first loop passes over file 0 and reports file 3.
  for (const FileResult& file : files) {
    if (!file.status.ok() && !file.cancelled) return file.status;
  }
  for (const FileResult& file : files) {
    if (!file.status.ok()) return file.status;
  }
  for (const FileResult& file : files) {
    for (const std::string& note : file.notes)
      Say(err, file.path + ": " + note);
  }
  for (const FileResult& file : files) {
    std::uint64_t no_pt = 0, no_country = 0;
    for (const RecordInfo& info : file.records) {
      no_pt += !info.has_pt;
      no_country += info.addresses_without_country;
    }
    if (no_pt != 0) {
      Say(err, file.path + ": " + std::to_string(no_pt) +
                   " records without PT, which the run does not count as "
                   "records (see " +
                   kLogName + ")");
    }
    if (no_country != 0) {
      Say(err, file.path + ": " + std::to_string(no_country) +
                   " addresses without a country field (no comma; see " +
                   kLogName + ")");
    }
  }
  const Duplicates duplicates = DropDuplicates(options, &files);
  // The part size is given in units of 2^20 bytes: the default 1900 becomes 1992294400. The cast
  // to unsigned lets the braces widen it to 64 bits, which they refuse for an int that is not a
  // constant.
  CorpusWriter writer(
      tmp, std::uint64_t{static_cast<unsigned>(options.part_mb)} << 20);
  RETURN_IF_ERROR(WriteCorpus(&files, &writer));
  RETURN_IF_ERROR(
      WriteText(tmp + "/" + kInstitutionsName, InstitutionsText(files)));
  Totals totals;
  // Written after the corpus, because the names of the outputs are known only when the writer has
  // finished.
  RETURN_IF_ERROR(WriteLog(tmp + "/" + kLogName, files, duplicates,
                           writer.outputs(), &totals));
  RETURN_IF_ERROR(Commit(options.out_dir, tmp, writer.outputs()));
  const std::vector<std::string>& outputs = writer.outputs();
  const std::string wrote =
      outputs.size() == 1 && outputs.front() == kDataName
          ? options.out_dir + "/" + kDataName
          : std::to_string(outputs.size()) + " parts in " + options.out_dir;
  Say(err, std::to_string(files.size()) +
               (files.size() == 1 ? " file, " : " files, ") +
               std::to_string(totals.read) +
               (totals.read == 1 ? " record read, " : " records read, ") +
               std::to_string(totals.kept) + " kept, " +
               std::to_string(totals.dropped) +
               (totals.dropped == 1 ? " duplicate dropped, "
                                    : " duplicates dropped, ") +
               std::to_string(totals.no_address) +
               " without addresses; wrote " + wrote);
  return Status();
}

}  // namespace

// Messages and the closing summary go to `err`; `out` gets only the text of --help and --version,
// which are answered without touching an input. Returns the exit status for the process.
int RunConvert(const std::vector<std::string>& args, std::FILE* out,
               std::FILE* err) {
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    Say(err, error);
    std::fprintf(err, "Try '%s --help' for more information.\n", kProgramName);
    return kBadUsage;
  }
  if (options.action == Options::Action::kHelp) {
    std::fputs(UsageText().c_str(), out);
    return kDone;
  }
  if (options.action == Options::Action::kVersion) {
    std::fputs(VersionText().c_str(), out);
    return kDone;
  }
  Status status = Convert(options, err);
  if (!status.ok()) {
    Say(err, errors::Describe(status.error()));
    return errors::ExitStatus(status.error());
  }
  return kDone;
}

}  // namespace convert
