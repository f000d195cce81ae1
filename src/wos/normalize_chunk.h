// The per-block rewrite behind the input normalisation (data.txt to
// data2.txt). Each block of at most 100 input bytes is rewritten by itself,
// nothing carried over from the block before:
//
//   1. the block is padded with blanks to 100 bytes;
//   2. every UTF-8 byte-order mark EF BB BF is removed, then every byte FF
//      and FE (UTF-16 marks, never part of UTF-8 text); all other bytes,
//      lone EF, BB, BF and ED included, stay;
//   3. a block still 100 bytes long whose last byte is CR loses that CR
//      when the next block opens with LF (the CR of a CR LF pair cut by the
//      block boundary; that LF becomes CR LF there); a CR that no LF
//      follows stays, so that it still ends its line;
//   4. line ends: with a CR but no CR LF, every CR becomes CR LF; otherwise
//      with an LF but no CR LF, every LF becomes CR LF; then every LF
//      becomes CR LF and every CR CR becomes one CR (left to right, without
//      overlap);
//   5. a block without LF gets "|||", CR LF and three blanks, so that a long
//      line is cut into pieces that end with the marker and continue on a
//      line with a blank tag;
//   6. the last block (fewer than 100 bytes read) loses its trailing blanks.
//
// Every output line is then at most 99 + 100 + 3 = 202 bytes before CR LF.
#ifndef AFFILNET_WOS_NORMALIZE_CHUNK_H_
#define AFFILNET_WOS_NORMALIZE_CHUNK_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace wos {

inline constexpr std::size_t kChunkSize = 100;
// NormalizeInput reads and rewrites this many blocks at a time.
inline constexpr std::size_t kWindowBlocks = 5000;
// The marker that ends every piece of a cut line but the last, as written
// and as the later steps find it once a join has put a blank after it.
inline constexpr std::string_view kJoinedSplitMarker = "||| ";
inline constexpr std::string_view kSplitMarker =
    kJoinedSplitMarker.substr(0, 3);
// The tag of a continuation line, as the export writes it and as the line
// that carries the next piece of a cut line gets it: three blanks.
inline constexpr std::string_view kContinuationTag = "   ";

// Appends to *out the rewrite of one block; `read` holds the bytes read
// (at most kChunkSize). `next_opens_with_lf` tells whether the next block,
// its byte-order marks removed, starts with LF. Returns true when this was
// the last block, that is when fewer than kChunkSize bytes were read.
// REQUIRES: read.size() <= kChunkSize.
bool NormalizeChunk(std::string_view read, std::string* out,
                    bool next_opens_with_lf = true);

// True when `block` (the next block as read) starts with LF once its
// leading byte-order marks are removed.
bool OpensWithLf(std::string_view block);

}  // namespace wos

#endif  // AFFILNET_WOS_NORMALIZE_CHUNK_H_
