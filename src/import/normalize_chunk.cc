#include "import/normalize_chunk.h"

#include <array>
#include <cassert>
#include <cstring>

namespace import {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kBlank = ' ';
constexpr unsigned char kUtf16Mark1 = 0xFF;
constexpr unsigned char kUtf16Mark2 = 0xFE;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// After the marker: CR LF and the three blanks of a continuation line.
constexpr std::string_view kSplit = "|||\r\n   ";

// Worst case: 100 bytes, each CR doubled by rule 4a and each resulting LF
// doubled again by rule 4c, plus the split marker.
constexpr std::size_t kWorkSize = 4 * kChunkSize + 16;

// A fixed buffer: a block never grows past kWorkSize, so no allocation.
struct Work {
  std::array<char, kWorkSize> bytes;
  std::size_t size = 0;
  void Push(char c) { bytes[size++] = c; }
  std::string_view view() const { return {bytes.data(), size}; }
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

bool NormalizeChunk(std::string_view read, std::string* out) {
  assert(read.size() <= kChunkSize);
  Work a;
  Work b;

  // Step 1 and 2: pad to the block size, drop the byte-order marks.
  char padded[kChunkSize];
  std::memcpy(padded, read.data(), read.size());
  std::memset(padded + read.size(), kBlank, kChunkSize - read.size());
  for (std::size_t i = 0; i < kChunkSize;) {
    if (i + kUtf8Mark.size() <= kChunkSize &&
        std::string_view(padded + i, kUtf8Mark.size()) == kUtf8Mark) {
      i += kUtf8Mark.size();
      continue;
    }
    a.Push(padded[i++]);
  }
  b.size = 0;
  for (std::size_t i = 0; i < a.size; ++i) {
    auto byte = static_cast<unsigned char>(a.bytes[i]);
    if (byte != kUtf16Mark1 && byte != kUtf16Mark2) b.Push(a.bytes[i]);
  }

  // Step 3: the CR of a pair cut by the block boundary.
  if (b.size == kChunkSize && b.bytes[kChunkSize - 1] == kCr) --b.size;

  // Step 4: line ends.
  std::string_view view = b.view();
  bool has_cr_lf = view.find("\r\n") != std::string_view::npos;
  bool has_cr = view.find(kCr) != std::string_view::npos;
  bool has_lf = view.find(kLf) != std::string_view::npos;
  const Work* current = &b;
  if (has_cr && !has_cr_lf) {
    ExpandToCrLf(b, kCr, &a);
    current = &a;
  } else if (has_lf && !has_cr_lf) {
    ExpandToCrLf(b, kLf, &a);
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

  // Step 5: a block without a line end splits the line.
  if (joined.view().find(kLf) == std::string_view::npos) {
    for (char c : kSplit) joined.Push(c);
  }

  // Step 6: the last block loses its trailing blanks.
  bool last = read.size() < kChunkSize;
  std::size_t size = joined.size;
  if (last) {
    while (size > 0 && joined.bytes[size - 1] == kBlank) --size;
  }
  out->append(joined.bytes.data(), size);
  return last;
}

}  // namespace import
