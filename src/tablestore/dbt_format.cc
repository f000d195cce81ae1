/*
 * Converts block 0 of a memo file to and from its one variable value, the next free block; block
 * size and signature are written as constants.
 */
#include "tablestore/dbt_format.h"

#include <algorithm>

#include "core/byte_order.h"

namespace tablestore::dbt {

void EncodeHeader(const Header& header,
                  std::span<std::uint8_t, kHeaderSize> out) {
  // Clearing first leaves zeros in every byte after the signature.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  core::StoreLe32(&out[kNextFreeOffset], header.next_free);
  core::StoreLe32(&out[kBlockSizeOffset],
                  static_cast<std::uint32_t>(kBlockSize));
  std::copy(kSignature.begin(), kSignature.end(),
            out.begin() + kSignatureOffset);
}

void DecodeHeader(std::span<const std::uint8_t, kHeaderSize> in, Header* out) {
  out->next_free = core::LoadLe32(&in[kNextFreeOffset]);
}

}  // namespace tablestore::dbt
