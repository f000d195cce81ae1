#include "wos/author_linker.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "core/call_stack.h"
#include "text/text.h"

namespace wos {
namespace {

// The short author key: the upper-cased name up to two characters after its
// first ", " ("Smith, John" -> "SMITH, JO"); its first three characters when
// it has no ", ".
std::string ShortKey(std::string_view name) {
  std::string key = text::Upper(name);
  return std::string(text::Substr(key, 1, text::At(", ", key) + 3));
}

std::uint64_t RowHash(std::string_view key, std::string_view name) {
  std::string both(key);
  both += '\0';
  both += name;
  return std::hash<std::string_view>()(both);
}

// The number in a record key as the core step writes it: "n" and decimal
// digits without a leading zero. Other keys carry no number.
std::optional<std::int64_t> RecordKeyNumber(std::string_view key) {
  constexpr std::size_t kMaxDigits = 15;
  if (key.size() < 2 || key.size() > kMaxDigits + 1 || key[0] != 'n' ||
      (key[1] == '0' && key.size() > 2)) {
    return std::nullopt;
  }
  std::int64_t n = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A byte below the blank sorts before the blank padding of a shorter name.
bool HasLowByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < ' ';
  });
}

}  // namespace

Status AuthorLinker::Prepare() {
  tablestore::Workspace& db = db_;
  db.Select(kCsauArea);
  RETURN_IF_ERROR(db.FieldOf("nr", &csau_nr_));
  RETURN_IF_ERROR(db.FieldOf("afnr", &csau_afnr_));
  RETURN_IF_ERROR(db.FieldOf("csnr", &csau_csnr_));
  db.Select(kFullNameArea);
  RETURN_IF_ERROR(db.FieldOf("au", &af_au_));
  RETURN_IF_ERROR(db.FieldOf("nr", &af_nr_));
  RETURN_IF_ERROR(db.FieldOf("aunr", &af_aunr_));
  full_name_rows_.clear();
  af_rows_ = db.RecCount();
  loaded_number_ = -1;
  next_row_ = 1;
  by_record_ = true;
  no_low_bytes_ = true;
  std::int64_t last = -1;
  for (std::int64_t record = 1; record <= af_rows_ && by_record_; ++record) {
    RETURN_IF_ERROR(db.GoTo(record));
    no_low_bytes_ = no_low_bytes_ && !HasLowByte(db.Text(af_au_));
    const std::optional<std::int64_t> number =
        RecordKeyNumber(text::Trim(db.Text(af_nr_)));
    by_record_ = number.has_value() && *number >= last;
    if (by_record_) last = *number;
  }
  if (!by_record_) {
    full_name_rows_.reserve(static_cast<std::size_t>(af_rows_));
    no_low_bytes_ = true;
    for (std::int64_t record = 1; record <= af_rows_; ++record) {
      RETURN_IF_ERROR(db.GoTo(record));
      no_low_bytes_ = no_low_bytes_ && !HasLowByte(db.Text(af_au_));
      full_name_rows_.emplace_back(
          RowHash(text::Trim(db.Text(af_nr_)), text::Trim(db.Text(af_au_))),
          record);
    }
    std::sort(full_name_rows_.begin(), full_name_rows_.end());
  }
  db.Select(kAuthorArea);
  RETURN_IF_ERROR(db.FieldOf("au", &au_au_));
  RETURN_IF_ERROR(db.FieldOf("nr", &au_nr_));
  RETURN_IF_ERROR(db.FieldOf("aunr", &au_aunr_));
  db.Select(kAddressArea);
  return Status();
}

Status AuthorLinker::AppendLink(std::string_view record_key, int address_number,
                                double author_number) {
  tablestore::Workspace& db = db_;
  const int area = db.current_area();
  db.Select(kCsauArea);
  RETURN_IF_ERROR(db.Append());
  RETURN_IF_ERROR(db.Replace(csau_csnr_, static_cast<double>(address_number)));
  RETURN_IF_ERROR(db.Replace(csau_afnr_, author_number));
  RETURN_IF_ERROR(db.Replace(csau_nr_, record_key));
  db.Select(area);
  return Status();
}

Status AuthorLinker::KeyNumberAt(std::int64_t row, std::int64_t* number) {
  RETURN_IF_ERROR(db_.GoTo(row));
  *number = RecordKeyNumber(text::Trim(db_.Text(af_nr_))).value_or(-1);
  return Status();
}

Status AuthorLinker::LoadRecordRows(std::string_view key) {
  const std::optional<std::int64_t> number = RecordKeyNumber(key);
  if (!number.has_value()) {
    // No row of `af` carries a key of another form.
    full_name_rows_.clear();
    loaded_number_ = -1;
    next_row_ = 1;
    return Status();
  }
  const std::int64_t wanted = *number;
  if (wanted == loaded_number_) return Status();
  tablestore::Workspace& db = db_;
  db.Select(kFullNameArea);
  // The first row keyed `wanted` or later. Every row before `row` is keyed
  // lower: from the cursor on when the record lies ahead (the usual case,
  // and then mostly right at the cursor), else from the top. Gallop until
  // `end` is keyed `wanted` or later (or past the last row), then halve.
  std::int64_t row = wanted > loaded_number_ ? next_row_ : 1;
  std::int64_t end = row;
  for (std::int64_t step = 1;; step *= 2) {
    if (end > af_rows_) {
      end = af_rows_ + 1;
      break;
    }
    std::int64_t number = -1;
    RETURN_IF_ERROR(KeyNumberAt(end, &number));
    if (number >= wanted) break;
    row = end + 1;
    end += step;
  }
  while (row < end) {
    const std::int64_t mid = row + (end - row) / 2;
    std::int64_t number = -1;
    RETURN_IF_ERROR(KeyNumberAt(mid, &number));
    if (number < wanted) {
      row = mid + 1;
    } else {
      end = mid;
    }
  }
  full_name_rows_.clear();
  for (; row <= af_rows_; ++row) {
    std::int64_t number = -1;
    RETURN_IF_ERROR(KeyNumberAt(row, &number));
    if (number != wanted) break;
    full_name_rows_.emplace_back(RowHash(key, text::Trim(db.Text(af_au_))),
                                 row);
  }
  std::sort(full_name_rows_.begin(), full_name_rows_.end());
  loaded_number_ = wanted;
  next_row_ = row;
  return Status();
}

Status AuthorLinker::LinkFullNames(std::string_view name, std::string_view key,
                                   std::string_view record_key,
                                   int address_number, int* linked) {
  tablestore::Workspace& db = db_;
  const std::uint64_t hash = RowHash(key, name);
  auto row = std::lower_bound(full_name_rows_.begin(), full_name_rows_.end(),
                              std::make_pair(hash, std::int64_t{0}));
  for (; row != full_name_rows_.end() && row->first == hash; ++row) {
    RETURN_IF_ERROR(db.GoTo(row->second));
    if (text::Trim(db.Text(af_au_)) == name &&
        text::Trim(db.Text(af_nr_)) == key) {
      RETURN_IF_ERROR(
          AppendLink(record_key, address_number, db.Num(af_aunr_).value));
      ++*linked;
    }
  }
  return Status();
}

Status AuthorLinker::Link(std::string_view bracket_list,
                          std::string_view record_key, int address_number) {
  core::ScopedRoutine routine("CSAU");
  tablestore::Workspace& db = db_;
  routine.Step(1);
  db.Select(kCsauArea);

  routine.Step(2);
  std::string names(text::Substr(bracket_list, 2));
  names += ';';
  const std::string_view key = text::Trim(record_key);
  if (by_record_) RETURN_IF_ERROR(LoadRecordRows(key));

  routine.Step(3);
  std::string_view rest = names;
  for (std::size_t end = rest.find(';'); end != std::string_view::npos;
       end = rest.find(';')) {
    const std::string_view name = text::Ltrim(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    const std::string_view wanted = text::Trim(name);

    db.Select(kFullNameArea);
    // A row of this record named exactly so is in the index, and with no
    // name holding a byte below the blank it sorts first among the names
    // that begin so: the search below would come to the same links.
    if (no_low_bytes_) {
      int linked = 0;
      RETURN_IF_ERROR(
          LinkFullNames(wanted, key, record_key, address_number, &linked));
      if (linked > 0) continue;
    }

    bool found = false;
    RETURN_IF_ERROR(db.Seek(name, &found));
    if (found) {
      // Rows equal to the name come first among those that begin with it,
      // in record order; a name that only begins longer names links nothing.
      if (text::Trim(db.Text(af_au_)) == wanted) {
        int linked = 0;
        RETURN_IF_ERROR(
            LinkFullNames(wanted, key, record_key, address_number, &linked));
      }
      continue;
    }

    const std::string short_key = ShortKey(name);
    db.Select(kAuthorArea);
    RETURN_IF_ERROR(db.Seek(short_key));
    // Only the row the search stopped on is examined, and its stored name
    // must equal the upper-cased key: case counts here.
    if (!db.Eof() && text::Trim(db.Text(au_au_)) == text::Trim(short_key) &&
        text::Trim(db.Text(au_nr_)) == key) {
      RETURN_IF_ERROR(
          AppendLink(record_key, address_number, db.Num(au_aunr_).value));
    }
  }

  routine.Step(4);
  db.Select(kAddressArea);
  return Status();
}

}  // namespace wos
