#include "wos/normalize_chunk.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace wos {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kBlank = ' ';
constexpr unsigned char kUtf16Mark1 = 0xFF;
constexpr unsigned char kUtf16Mark2 = 0xFE;
constexpr unsigned char kUtf8Mark0 = 0xEF;  // the mark is EF BB BF
constexpr unsigned char kUtf8Mark1 = 0xBB;
constexpr unsigned char kUtf8Mark2 = 0xBF;
constexpr std::string_view kLineEnd = "\r\n";

// Worst case: 100 CRs, each made CR LF and each of those LFs made CR LF
// again before CR CR pairs are joined, plus the split marker.
constexpr std::size_t kWorkSize = 4 * kChunkSize + 16;

// A fixed buffer: a block never grows past kWorkSize, so no allocation.
struct Work {
  std::array<char, kWorkSize> bytes;
  std::size_t size = 0;
  void Push(char c) { bytes[size++] = c; }
  std::string_view View() const { return {bytes.data(), size}; }
};

// Replaces every `from` in `in` by CR LF.
void ExpandToCrLf(const Work& in, char from, Work* out) {
  out->size = 0;
  for (std::size_t i = 0; i < in.size; ++i) {
    if (in.bytes[i] == from) {
      out->Push(kCr);
      out->Push(kLf);
    } else {
      out->Push(in.bytes[i]);
    }
  }
}

}  // namespace

bool OpensWithLf(std::string_view block) {
  std::size_t i = 0;
  for (;;) {
    if (i < block.size() &&
        (static_cast<unsigned char>(block[i]) == kUtf16Mark1 ||
         static_cast<unsigned char>(block[i]) == kUtf16Mark2)) {
      ++i;
    } else if (block.substr(i, 3) == "\xEF\xBB\xBF") {
      i += 3;
    } else {
      return i < block.size() && block[i] == kLf;
    }
  }
}

bool NormalizeChunk(std::string_view read, std::string* out,
                    bool next_opens_with_lf) {
  assert(read.size() <= kChunkSize);
  Work a;  // scratch for the CR expansion
  Work b;  // the block after steps 1 to 3

  // Step 1 and 2: pad to the block size, drop the byte-order marks.
  char padded[kChunkSize];
  if (!read.empty()) std::memcpy(padded, read.data(), read.size());
  std::memset(padded + read.size(), kBlank, kChunkSize - read.size());
  // Every byte to remove is EF or above; most blocks have none.
  unsigned char highest = 0;
  for (char c : padded) {
    highest = std::max(highest, static_cast<unsigned char>(c));
  }
  bool maybe_marks = highest >= kUtf8Mark0;
  // One pass does both removals: the marks are found in the bytes as read,
  // so taking FF and FE out in the same pass cannot make or break a mark.
  if (!maybe_marks) {
    std::memcpy(b.bytes.data(), padded, kChunkSize);
    b.size = kChunkSize;
  }
  for (std::size_t i = 0; maybe_marks && i < kChunkSize;) {
    auto byte = static_cast<unsigned char>(padded[i]);
    if (byte == kUtf8Mark0 && i + 2 < kChunkSize &&
        static_cast<unsigned char>(padded[i + 1]) == kUtf8Mark1 &&
        static_cast<unsigned char>(padded[i + 2]) == kUtf8Mark2) {
      i += 3;
    } else if (byte == kUtf16Mark1 || byte == kUtf16Mark2) {
      ++i;
    } else {
      b.Push(padded[i++]);
    }
  }

  // Step 3: the CR of a pair cut by the block boundary. A CR without its
  // LF is a line end (or text) of this block and stays: cutting it would
  // join two lines of a file with CR line ends into one.
  if (b.size == kChunkSize && b.bytes[kChunkSize - 1] == kCr &&
      next_opens_with_lf) {
    --b.size;
  }

  // Step 4: line ends. Two common shapes take a short way: a block without
  // CR (LF ends, or none), where each LF becomes CR LF, and a block whose
  // every CR and LF stand in CR LF pairs, which stays as it is.
  // Byte-sized counters: a block holds at most 100 bytes, and they let
  // the compiler count 16 or 32 bytes at a time.
  unsigned char crs = 0;
  unsigned char lfs = 0;
  unsigned char pairs = 0;
  for (std::size_t i = 0; i < b.size; ++i) {
    crs += b.bytes[i] == kCr;
    lfs += b.bytes[i] == kLf;
  }
  for (std::size_t i = 0; i + 1 < b.size; ++i) {
    pairs += static_cast<int>(b.bytes[i] == kCr) &
             static_cast<int>(b.bytes[i + 1] == kLf);
  }
  std::size_t start = out->size();
  if (crs == 0) {
    std::string_view rest = b.View();
    for (std::size_t lf; (lf = rest.find(kLf)) != std::string_view::npos;) {
      out->append(rest.substr(0, lf));
      out->append(kLineEnd);
      rest.remove_prefix(lf + 1);
    }
    out->append(rest);
  } else if (crs == pairs && lfs == pairs) {
    out->append(b.View());
  } else {
    const Work* current = &b;
    if (pairs == 0) {
      // CRs but no CR LF: every CR becomes CR LF (lone LFs follow below).
      ExpandToCrLf(b, kCr, &a);
      current = &a;
    }
    Work expanded;
    ExpandToCrLf(*current, kLf, &expanded);
    Work joined;
    for (std::size_t i = 0; i < expanded.size;) {
      if (expanded.bytes[i] == kCr && i + 1 < expanded.size &&
          expanded.bytes[i + 1] == kCr) {
        joined.Push(kCr);
        i += 2;
      } else {
        joined.Push(expanded.bytes[i++]);
      }
    }
    out->append(joined.View());
  }

  // Step 5: a block without a line end splits the line. A block with CRs
  // but no LF got LFs from the CR expansion, so only a block that had
  // neither has no LF now.
  if (lfs == 0 && crs == 0) {
    out->append(kSplitMarker);
    out->append(kLineEnd);
    out->append(kContinuationTag);
  }

  // Step 6: the last block loses its trailing blanks. What this block
  // appended holds an LF or the marker, so the trim stays inside it.
  bool last = read.size() < kChunkSize;
  if (last) {
    std::size_t size = out->size();
    while (size > start && (*out)[size - 1] == kBlank) --size;
    out->resize(size);
  }
  return last;
}

}  // namespace wos
