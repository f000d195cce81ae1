#include "tablestore/index_sort.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "core/error_catalogue.h"
#include "core/helper_thread.h"
#include "text/text.h"

namespace tablestore::ntx {
namespace {

constexpr std::size_t kRecordSize = 4;
// Bytes per buffered read or write of a run file.
constexpr std::size_t kRunBufferBytes = std::size_t{64} << 10;

constexpr std::size_t kLengthSize = 2;

// How many keys ahead a run is asked for from memory while it is written.
constexpr std::size_t kPrefetchAhead = 16;

// Key bytes [from, from + 8) as a big-endian number, bytes past the key
// as 0, so that numbers compare as the bytes do.
std::uint64_t KeyWord(const std::uint8_t* key, std::size_t key_length,
                      std::size_t from) {
  std::uint64_t word = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    word = (word << 8) | (i < key_length ? key[i] : 0);
  }
  return word;
}

// Keys go into run files without their trailing blanks (names in a key of
// 80 take some 20), which makes the runs about a third of the size.
class RunWriter {
 public:
  RunWriter(std::string name, std::unique_ptr<core::File> file)
      : name_(std::move(name)), file_(std::move(file)) {
    buffer_.reserve(kRunBufferBytes);
  }
  core::Status Append(const std::uint8_t* key, std::size_t key_length,
                      std::uint32_t record) {
    const std::size_t length =
        text::Trim({reinterpret_cast<const char*>(key), key_length}).size();
    if (buffer_.size() + kLengthSize + length + kRecordSize > kRunBufferBytes) {
      RETURN_IF_ERROR(Flush());
    }
    std::uint8_t bytes[kRecordSize];
    core::StoreLe16(bytes, static_cast<std::uint16_t>(length));
    buffer_.insert(buffer_.end(), bytes, bytes + kLengthSize);
    buffer_.insert(buffer_.end(), key, key + length);
    core::StoreLe32(bytes, record);
    buffer_.insert(buffer_.end(), bytes, bytes + kRecordSize);
    return core::Status();
  }
  core::Status Flush() {
    if (buffer_.empty()) return core::Status();
    if (int error = file_->WriteAt(offset_, buffer_)) {
      return core::Status::Fail(core::errors::Write(name_, error));
    }
    offset_ += buffer_.size();
    buffer_.clear();
    return core::Status();
  }
  // Writes what is left and waits for the file to finish it: the run is
  // read back next.
  core::Status Finish() {
    RETURN_IF_ERROR(Flush());
    if (int error = file_->Flush()) {
      return core::Status::Fail(core::errors::Write(name_, error));
    }
    return core::Status();
  }

 private:
  std::string name_;
  std::unique_ptr<core::File> file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t offset_ = 0;
};

class RunReader {
 public:
  RunReader(std::string name, std::unique_ptr<core::File> file,
            std::size_t key_length)
      : name_(std::move(name)),
        file_(std::move(file)),
        key_(key_length, ' '),
        buffer_(kRunBufferBytes) {}

  // Reads the next entry; *more is false at the end of the run.
  core::Status Step(bool* more) {
    bool have = false;
    RETURN_IF_ERROR(Ensure(kLengthSize, &have));
    if (!have) {
      if (filled_ != pos_)
        return core::Status::Fail(core::errors::CorruptIndex(name_));
      *more = false;
      return core::Status();
    }
    std::size_t length = core::LoadLe16(buffer_.data() + pos_);
    if (length > key_.size())
      return core::Status::Fail(core::errors::CorruptIndex(name_));
    RETURN_IF_ERROR(Ensure(kLengthSize + length + kRecordSize, &have));
    if (!have) return core::Status::Fail(core::errors::CorruptIndex(name_));
    const std::uint8_t* at = buffer_.data() + pos_ + kLengthSize;
    std::memcpy(key_.data(), at, length);
    std::fill(key_.begin() + static_cast<std::ptrdiff_t>(length), key_.end(),
              std::uint8_t{' '});
    record_ = core::LoadLe32(at + length);
    head_ = KeyWord(key_.data(), key_.size(), 0);
    length_ = length;
    pos_ += kLengthSize + length + kRecordSize;
    *more = true;
    return core::Status();
  }
  const std::uint8_t* Key() const { return key_.data(); }
  // The key's first eight bytes as a number that compares as they do.
  std::uint64_t Head() const { return head_; }
  // The key's length without its trailing blanks: past it, only blanks.
  std::size_t Length() const { return length_; }
  std::uint32_t Record() const { return record_; }

 private:
  // Makes `n` unread bytes available from pos_ on, reading more of the
  // file when needed; *have is false when the file ends first.
  core::Status Ensure(std::size_t n, bool* have) {
    if (filled_ - pos_ < n) {
      std::memmove(buffer_.data(), buffer_.data() + pos_, filled_ - pos_);
      filled_ -= pos_;
      pos_ = 0;
      std::size_t read = 0;
      if (int error = file_->ReadAt(
              offset_,
              std::span(buffer_.data() + filled_, buffer_.size() - filled_),
              &read)) {
        return core::Status::Fail(core::errors::CorruptIndex(name_, error));
      }
      offset_ += read;
      filled_ += read;
    }
    *have = filled_ - pos_ >= n;
    return core::Status();
  }

  std::string name_;
  std::unique_ptr<core::File> file_;
  std::vector<std::uint8_t> key_;
  std::uint32_t record_ = 0;
  std::uint64_t head_ = 0;
  std::size_t length_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t offset_ = 0;
  std::size_t filled_ = 0;
  std::size_t pos_ = 0;
};

core::Status OpenRun(core::FileSystem& fs, const std::string& name,
                     std::size_t key_length, std::unique_ptr<RunReader>* out) {
  std::unique_ptr<core::File> file;
  if (int error = fs.Open(name, core::OpenMode::kReadShared, &file)) {
    return core::Status::Fail(core::errors::CorruptIndex(name, error));
  }
  *out = std::make_unique<RunReader>(name, std::move(file), key_length);
  return core::Status();
}

class RunSource final : public EntrySource {
 public:
  explicit RunSource(std::unique_ptr<RunReader> reader)
      : reader_(std::move(reader)) {}
  core::Status Next(const std::uint8_t** key, std::uint32_t* record) override {
    bool more;
    RETURN_IF_ERROR(reader_->Step(&more));
    if (!more) return core::Status::Fail(core::errors::CorruptIndex(""));
    *key = reader_->Key();
    *record = reader_->Record();
    return core::Status();
  }

 private:
  std::unique_ptr<RunReader> reader_;
};

}  // namespace

// Merges sorted runs; among equal keys the earlier run comes first, which
// keeps the merge stable.
class MergeSource final : public EntrySource {
 public:
  MergeSource(std::vector<std::unique_ptr<RunReader>> runs,
              std::size_t key_length, bool unique)
      : runs_(std::move(runs)),
        key_length_(key_length),
        unique_(unique),
        current_(key_length) {}

  core::Status Start() {
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      bool more;
      RETURN_IF_ERROR(runs_[i]->Step(&more));
      if (more) heap_.push_back(i);
    }
    std::make_heap(heap_.begin(), heap_.end(), After());
    return core::Status();
  }

  core::Status Next(const std::uint8_t** key, std::uint32_t* record) override {
    bool got;
    RETURN_IF_ERROR(Pull(&got, key, record));
    if (!got) return core::Status::Fail(core::errors::CorruptIndex(""));
    return core::Status();
  }

  // Next, or *got false at the end.
  core::Status Pull(bool* got, const std::uint8_t** key,
                    std::uint32_t* record) {
    for (;;) {
      if (heap_.empty()) {
        *got = false;
        return core::Status();
      }
      std::pop_heap(heap_.begin(), heap_.end(), After());
      std::size_t run = heap_.back();
      RunReader& reader = *runs_[run];
      bool duplicate =
          unique_ && have_current_ &&
          std::memcmp(reader.Key(), current_.data(),
                      std::max(reader.Length(), current_length_)) == 0;
      if (!duplicate) {
        std::memcpy(current_.data(), reader.Key(), key_length_);
        current_length_ = reader.Length();
        current_record_ = reader.Record();
        have_current_ = true;
      }
      bool more;
      RETURN_IF_ERROR(reader.Step(&more));
      if (more) {
        std::push_heap(heap_.begin(), heap_.end(), After());
      } else {
        heap_.pop_back();
      }
      if (!duplicate) break;
    }
    *got = true;
    *key = current_.data();
    *record = current_record_;
    return core::Status();
  }

 private:
  // Heap order: true when run a's entry comes after run b's.
  struct AfterRun {
    const MergeSource* self;
    bool operator()(std::size_t a, std::size_t b) const {
      const RunReader& run_a = *self->runs_[a];
      const RunReader& run_b = *self->runs_[b];
      // Most keys differ in their first eight bytes.
      if (run_a.Head() != run_b.Head()) return run_a.Head() > run_b.Head();
      // Past the longer of the two lengths both keys hold blanks only.
      int c = std::memcmp(run_a.Key(), run_b.Key(),
                          std::max(run_a.Length(), run_b.Length()));
      return c > 0 || (c == 0 && a > b);
    }
  };
  AfterRun After() const { return AfterRun{this}; }

  std::vector<std::unique_ptr<RunReader>> runs_;
  std::size_t key_length_;
  bool unique_;
  std::vector<std::size_t> heap_;
  std::vector<std::uint8_t> current_;
  std::size_t current_length_ = 0;  // past it current_ holds blanks only
  std::uint32_t current_record_ = 0;
  bool have_current_ = false;
};

namespace {

// The one sorted batch that fitted in memory.
class MemorySource final : public EntrySource {
 public:
  MemorySource(const core::MappedVector<std::uint8_t>& keys,
               const core::MappedVector<std::uint32_t>& records,
               core::MappedVector<std::uint32_t> order, std::size_t key_length)
      : keys_(keys),
        records_(records),
        order_(std::move(order)),
        key_length_(key_length) {}
  core::Status Next(const std::uint8_t** key, std::uint32_t* record) override {
    if (next_ >= order_.size())
      return core::Status::Fail(core::errors::CorruptIndex(""));
    std::uint32_t index = order_[next_++];
    *key = keys_.data() + std::size_t{index} * key_length_;
    *record = records_[index];
    return core::Status();
  }

 private:
  const core::MappedVector<std::uint8_t>& keys_;
  const core::MappedVector<std::uint32_t>& records_;
  core::MappedVector<std::uint32_t> order_;
  std::size_t key_length_;
  std::size_t next_ = 0;
};

}  // namespace

EntrySorter::EntrySorter(core::FileSystem& fs, std::string run_prefix,
                         int key_length, std::size_t memory_bytes,
                         std::size_t merge_width)
    : fs_(fs),
      run_prefix_(std::move(run_prefix)),
      key_length_(static_cast<std::size_t>(key_length)),
      memory_bytes_(memory_bytes),
      merge_width_(std::max<std::size_t>(merge_width, 2)) {}

EntrySorter::~EntrySorter() { Clear(); }

void EntrySorter::Clear() {
  if (sort_thread_.joinable()) sort_thread_.join();
  for (const std::string& name : runs_) (void)fs_.Remove(name);
  runs_.clear();
  keys_ = {};
  records_ = {};
  order_ = {};
  capacity_ = 0;
  filling_ = sorting_ = {};
}

// Besides its key, an entry costs its record number and its sort item.
std::size_t EntrySorter::BytesPerEntry() const {
  return key_length_ + sizeof(std::uint32_t) + sizeof(SortItem);
}

std::string EntrySorter::RunName(std::size_t n) const {
  return run_prefix_ + std::to_string(n);
}

core::Status EntrySorter::Add(const std::uint8_t* key, std::uint32_t record) {
  if (capacity_ == 0) {
    // Room for the whole budget at once, so that growing by doubling never
    // takes the store past it; untouched room costs no memory. The store
    // also stays below 2^32 entries, the reach of SortItem::index.
    capacity_ = std::clamp<std::size_t>(
        (memory_bytes_ + BytesPerEntry() - 1) / BytesPerEntry(), 2, UINT32_MAX);
    keys_.reserve(capacity_ * key_length_);
    records_.reserve(capacity_);
    order_.reserve(capacity_);
  }
  const std::size_t at = filling_.begin + filling_.count;
  if (at < records_.size()) {  // the store is full size: reuse its room
    std::memcpy(keys_.data() + at * key_length_, key, key_length_);
    records_[at] = record;
  } else {
    keys_.insert(keys_.end(), key, key + key_length_);
    records_.push_back(record);
  }
  ++filling_.count;
  const std::size_t room = runs_.empty() ? capacity_ : capacity_ / 2;
  if (filling_.count == room) RETURN_IF_ERROR(SpillBatch());
  return core::Status();
}

bool EntrySorter::ItemLess::operator()(const SortItem& a,
                                       const SortItem& b) const {
  if (a.head != b.head) return a.head < b.head;
  if (a.next != b.next) return a.next < b.next;
  // Past the longer of the two lengths both keys hold blanks only, so
  // equal keys, common among names, need no compare of their bytes.
  const std::size_t longer = std::max(a.length, b.length);
  if (longer > 16) {
    int c =
        std::memcmp(keys + std::size_t{a.index} * key_length + 16,
                    keys + std::size_t{b.index} * key_length + 16, longer - 16);
    if (c != 0) return c < 0;
  }
  // The index breaks ties, so sorts are stable.
  return a.index < b.index;
}

EntrySorter::ItemLess EntrySorter::Less() const {
  return ItemLess{keys_.data(), key_length_};
}

void EntrySorter::SortBatch(Batch batch) {
  const std::uint8_t* keys = keys_.data();
  const std::size_t key_length = key_length_;
  SortItem* order = order_.data() + batch.begin;
  for (std::size_t i = batch.begin; i < batch.begin + batch.count; ++i) {
    const std::uint8_t* key = keys + i * key_length;
    const std::size_t length =
        text::Trim({reinterpret_cast<const char*>(key), key_length}).size();
    order[i - batch.begin] = SortItem{
        KeyWord(key, key_length, 0), KeyWord(key, key_length, 8),
        static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(length)};
  }
  std::sort(order, order + batch.count, Less());
}

// Below this many entries a second thread costs more than it saves.
constexpr std::size_t kSortInTwoFrom = std::size_t{1} << 16;

EntrySorter::Batch EntrySorter::SortInTwo(Batch batch) {
  if (batch.count < kSortInTwoFrom) {
    SortBatch(batch);
    return Batch{batch.begin + batch.count, 0};
  }
  const Batch first{batch.begin, batch.count / 2};
  const Batch second{first.begin + first.count, batch.count - first.count};
  std::thread helper;
  const bool helped =
      core::StartHelperThread([this, first] { SortBatch(first); }, &helper);
  SortBatch(second);
  if (helped) {
    helper.join();
  } else {
    SortBatch(first);
  }
  return second;
}

// The first batch to spill fills the whole store, so that a build that
// fits in memory never spills. From then on every entry goes through a
// run file anyway, and the two halves of the store take turns: one is
// sorted on a thread of its own while the other is filled, and its run is
// written when that one is full. The store is never moved or grown, so
// the memory stays within the budget and the threads share no entry.
core::Status EntrySorter::SpillBatch() {
  if (runs_.empty()) {
    // The store is full size from here on. Its two halves are sorted at
    // once, on two threads, and spilled as two runs.
    order_.resize(capacity_);
    const Batch second = SortInTwo(filling_);
    RETURN_IF_ERROR(WriteRun({filling_.begin, filling_.count - second.count}));
    if (second.count != 0) RETURN_IF_ERROR(WriteRun(second));
    filling_ = Batch{0, 0};
    return core::Status();
  }
  RETURN_IF_ERROR(FinishSorting());
  sorting_ = filling_;
  const std::size_t half = capacity_ / 2;
  filling_ = Batch{sorting_.begin == 0 ? half : 0, 0};
  if (!core::StartHelperThread([this] { SortBatch(sorting_); },
                               &sort_thread_)) {
    SortBatch(sorting_);  // no thread to be had: sort here
  }
  return core::Status();
}

core::Status EntrySorter::FinishSorting() {
  if (sort_thread_.joinable()) sort_thread_.join();
  Batch batch = sorting_;
  sorting_ = {};
  if (batch.count == 0) return core::Status();
  return WriteRun(batch);
}

core::Status EntrySorter::WriteRun(Batch batch) {
  std::string name = RunName(run_names_used_++);
  std::unique_ptr<core::File> file;
  if (int error = fs_.Create(name, &file))
    return core::Status::Fail(core::errors::IndexCreate(name, error));
  runs_.push_back(name);
  RunWriter writer(name, std::move(file));
  const SortItem* order = order_.data() + batch.begin;
  for (std::size_t i = 0; i < batch.count; ++i) {
    // Keys are taken in sorted order, that is from all over the store: ask
    // for the ones a little ahead early, both ends (the writer trims from
    // the end), so that the memory is not waited for key by key.
    if (i + kPrefetchAhead < batch.count) {
      const std::uint8_t* ahead =
          keys_.data() +
          std::size_t{order[i + kPrefetchAhead].index} * key_length_;
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + key_length_ - 1);
    }
    const std::uint32_t at = order[i].index;
    RETURN_IF_ERROR(writer.Append(keys_.data() + std::size_t{at} * key_length_,
                                  key_length_, records_[at]));
  }
  RETURN_IF_ERROR(writer.Finish());
  spilled_entries_ += batch.count;
  return core::Status();
}

core::Status EntrySorter::Finish(bool unique, std::unique_ptr<EntrySource>* out,
                                 std::uint64_t* count) {
  if (runs_.empty()) {
    // Everything fits: the two halves are sorted at once and merged here.
    order_.resize(filling_.count);
    const Batch second = SortInTwo(filling_);
    const SortItem* a = order_.data();
    const SortItem* a_end = a + (filling_.count - second.count);
    const SortItem* b = a_end;
    const SortItem* b_end = order_.data() + filling_.count;
    const ItemLess less = Less();
    core::MappedVector<std::uint32_t> order;
    order.reserve(order_.size());
    const std::uint8_t* last = nullptr;
    while (a != a_end || b != b_end) {
      const SortItem& item =
          b == b_end || (a != a_end && !less(*b, *a)) ? *a++ : *b++;
      const std::uint8_t* key = keys_.data() + item.index * key_length_;
      if (unique && last != nullptr &&
          std::memcmp(last, key, key_length_) == 0) {
        continue;
      }
      last = key;
      order.push_back(item.index);
    }
    order_ = {};
    *count = order.size();
    *out = std::make_unique<MemorySource>(keys_, records_, std::move(order),
                                          key_length_);
    return core::Status();
  }
  RETURN_IF_ERROR(FinishSorting());
  if (filling_.count != 0) {
    SortBatch(filling_);
    RETURN_IF_ERROR(WriteRun(filling_));
  }
  keys_ = {};
  records_ = {};
  order_ = {};
  filling_ = {};
  // Too many runs for one merge: merge the earliest ones into one run that
  // takes their place at the front, which keeps equal keys in order.
  while (runs_.size() > merge_width_) {
    std::vector<std::string> group(
        runs_.begin(),
        runs_.begin() + static_cast<std::ptrdiff_t>(merge_width_));
    std::string merged;
    std::uint64_t written;
    RETURN_IF_ERROR(MergeRuns(group, false, &merged, &written));
    runs_.pop_back();  // `merged`, appended by MergeRuns
    for (const std::string& name : group) (void)fs_.Remove(name);
    runs_.erase(runs_.begin(),
                runs_.begin() + static_cast<std::ptrdiff_t>(merge_width_));
    runs_.insert(runs_.begin(), merged);
  }
  if (unique) {
    // The count of distinct keys is known only after the merge: merge into
    // one more run, counting, and read that back.
    std::vector<std::string> all = runs_;
    std::string merged;
    RETURN_IF_ERROR(MergeRuns(all, true, &merged, count));
    std::unique_ptr<RunReader> reader;
    RETURN_IF_ERROR(OpenRun(fs_, merged, key_length_, &reader));
    *out = std::make_unique<RunSource>(std::move(reader));
    return core::Status();
  }
  std::unique_ptr<MergeSource> merge;
  RETURN_IF_ERROR(OpenMerge(runs_, false, &merge));
  *count = spilled_entries_;
  *out = std::move(merge);
  return core::Status();
}

core::Status EntrySorter::OpenMerge(const std::vector<std::string>& names,
                                    bool unique,
                                    std::unique_ptr<MergeSource>* out) {
  std::vector<std::unique_ptr<RunReader>> readers;
  for (const std::string& name : names) {
    std::unique_ptr<RunReader> reader;
    RETURN_IF_ERROR(OpenRun(fs_, name, key_length_, &reader));
    readers.push_back(std::move(reader));
  }
  auto merge =
      std::make_unique<MergeSource>(std::move(readers), key_length_, unique);
  RETURN_IF_ERROR(merge->Start());
  *out = std::move(merge);
  return core::Status();
}

core::Status EntrySorter::MergeRuns(const std::vector<std::string>& names,
                                    bool unique, std::string* merged,
                                    std::uint64_t* written) {
  std::unique_ptr<MergeSource> merge;
  RETURN_IF_ERROR(OpenMerge(names, unique, &merge));
  *merged = RunName(run_names_used_++);
  std::unique_ptr<core::File> file;
  if (int error = fs_.Create(*merged, &file)) {
    return core::Status::Fail(core::errors::IndexCreate(*merged, error));
  }
  runs_.push_back(*merged);
  RunWriter writer(*merged, std::move(file));
  *written = 0;
  for (;;) {
    bool got;
    const std::uint8_t* key;
    std::uint32_t record;
    RETURN_IF_ERROR(merge->Pull(&got, &key, &record));
    if (!got) break;
    RETURN_IF_ERROR(writer.Append(key, key_length_, record));
    ++*written;
  }
  return writer.Finish();
}

}  // namespace tablestore::ntx
