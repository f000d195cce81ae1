/*
 * Keeps a list of finished index files with the versions they and their tables had, and serves a
 * later build from it. Note adds an entry; Take compares entries with the files' present versions,
 * then opens the match or hands it to Copy. Take leaves the list as it is, so a copy becomes a
 * source itself only once Note is called for it.
 */
#include "tablestore/built_indexes.h"

#include <algorithm>
#include <cstdint>

#include "tablestore/index_internal.h"

namespace tablestore {
namespace {

constexpr std::size_t kCopyPiece = 1 << 20;

}  // namespace

void BuiltIndexes::Note(const std::string& index, const std::string& table,
                        const IndexHeaderInfo& info) {
  // Dropped before the versions are read: if either read fails, the name has no entry rather than
  // an outdated one.
  std::erase_if(built_, [&](const Built& b) { return b.index == index; });
  Built built{index, table, info, {}, {}};
  if (fs_.Version(table, &built.table_version) != 0 ||
      fs_.Version(index, &built.index_version) != 0) {
    return;
  }
  built_.push_back(std::move(built));
}

bool BuiltIndexes::Take(const std::string& index, const std::string& table,
                        const core::FileVersion& table_version,
                        const IndexHeaderInfo& info,
                        std::unique_ptr<IndexFile>* out) {
  const Built* source = nullptr;
  for (const Built& b : built_) {
    core::FileVersion now;
    // The index file's version is asked for last, only for entries whose table, key and table
    // version already match.
    if (b.table != table || b.info != info ||
        b.table_version != table_version || fs_.Version(b.index, &now) != 0 ||
        now != b.index_version) {
      continue;
    }
    // Under its own name nothing is written at all.
    if (source == nullptr || b.index == index) source = &b;
  }
  if (source == nullptr) return false;
  if (source->index != index) return Copy(source->index, index, out);
  std::unique_ptr<core::File> file;
  if (fs_.Open(index, core::OpenMode::kReadWriteExclusive, &file) != 0) {
    return false;
  }
  return OpenIndexOnFile(index, std::move(file), IndexOpenOptions(), out).ok();
}

bool BuiltIndexes::Copy(const std::string& from, const std::string& to,
                        std::unique_ptr<IndexFile>* out) {
  std::unique_ptr<core::File> in;
  std::unique_ptr<core::File> file;
  if (fs_.Open(from, core::OpenMode::kReadShared, &in) != 0 ||
      fs_.Create(to, &file) != 0) {
    return false;
  }
  std::vector<std::uint8_t> piece(kCopyPiece);
  for (std::uint64_t at = 0;; at += piece.size()) {
    std::size_t got = 0;
    if (in->ReadAt(at, piece, &got) != 0) return false;
    if (got > 0 && file->WriteAt(at, std::span(piece.data(), got)) != 0) {
      return false;
    }
    // A short piece ends the copy. A file of exactly 1 MiB takes a second read, which gets 0 bytes
    // and writes nothing.
    if (got < piece.size()) break;
  }
  in.reset();
  if (file->Flush() != 0) return false;
  return OpenIndexOnFile(to, std::move(file), IndexOpenOptions(), out).ok();
}

}  // namespace tablestore
