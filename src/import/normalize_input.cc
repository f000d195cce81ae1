#include <cstdint>
#include <span>
#include <string>

#include "import/normalize_chunk.h"
#include "import/steps.h"

namespace import {

// data.txt to data2.txt, one block of 100 bytes at a time. A data.txt that
// cannot be opened reads as empty; a data2.txt that cannot be created takes
// no output (handle -1). The byte files buffer both sides.
Status NormalizeInput(Context& ctx) {
  int in = ctx.files.Open("data.txt");
  (void)ctx.files.Erase("data2.txt");
  int out = ctx.files.Create("data2.txt");
  std::string chunk;
  std::uint8_t block[kChunkSize];
  for (;;) {
    std::size_t n = ctx.files.Read(in, std::span<std::uint8_t>(block));
    chunk.clear();
    bool last = NormalizeChunk(
        std::string_view(reinterpret_cast<const char*>(block), n), &chunk);
    RETURN_IF_ERROR(ctx.files.Write(out, chunk));
    if (last) break;
  }
  RETURN_IF_ERROR(ctx.files.Close(in));
  return ctx.files.Close(out);
}

}  // namespace import
