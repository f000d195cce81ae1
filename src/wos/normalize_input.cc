#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "wos/normalize_chunk.h"
#include "wos/steps.h"

namespace wos {

// data.txt to data2.txt, one block of 100 bytes at a time. A data.txt that
// cannot be opened reads as empty; a data2.txt that cannot be created takes
// no output (handle -1). The byte files buffer both sides. The next block
// is read before a block is rewritten: only to tell whether a CR at the
// block's end is the first half of a CR LF pair.
Status NormalizeInput(Context& ctx) {
  int in = ctx.files.Open("data.txt");
  (void)ctx.files.Erase("data2.txt");
  int out = ctx.files.Create("data2.txt");
  std::string chunk;
  char blocks[2][kChunkSize];
  char* block = blocks[0];
  char* next = blocks[1];
  auto read = [&](char* into) {
    return ctx.files.Read(
        in, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(into),
                                    kChunkSize));
  };
  // For the progress row: the bytes of data.txt before `block`, of all.
  const auto size = static_cast<std::int64_t>(ctx.files.Size(in));
  std::int64_t done = 0;
  std::size_t n = read(block);
  for (;;) {
    ctx.progress.Advance("data.txt", done, size);
    std::size_t next_n = n == kChunkSize ? read(next) : 0;
    chunk.clear();
    bool last = NormalizeChunk(std::string_view(block, n), &chunk,
                               OpensWithLf(std::string_view(next, next_n)));
    RETURN_IF_ERROR(ctx.files.Write(out, chunk));
    if (last) break;
    std::swap(block, next);
    done += static_cast<std::int64_t>(n);
    n = next_n;
  }
  RETURN_IF_ERROR(ctx.files.Close(in));
  return ctx.files.Close(out);
}

}  // namespace wos
