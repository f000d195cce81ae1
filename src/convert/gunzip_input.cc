// The inflated bytes of a gzip file, through zlib. A file may hold several
// gzip members one after the other (as `cat a.gz b.gz` makes them, and as
// parallel compressors write): each is inflated in turn. The stream is
// damaged when zlib rejects its data, when it ends inside a member, or when
// bytes that are no gzip member follow the last one; the error gives the
// byte offset in the compressed file where the fault lies.
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/convert_errors.h"
#include "convert/input.h"

namespace convert {
namespace {

constexpr std::size_t kInBufferSize = std::size_t{1} << 18;
// 15 window bits, +16: a gzip header and trailer, not a zlib one.
constexpr int kGzipWindowBits = 15 + 16;

class Gunzip : public Input {
 public:
  Gunzip(std::unique_ptr<Input> raw, std::string path)
      : raw_(std::move(raw)), path_(std::move(path)), in_(kInBufferSize) {}

  ~Gunzip() override {
    if (initialised_) inflateEnd(&stream_);
  }

  core::Status Read(char* buf, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (!initialised_) {
      if (inflateInit2(&stream_, kGzipWindowBits) != Z_OK)
        return Fail(0, "zlib cannot start inflating");
      initialised_ = true;
    }
    stream_.next_out = reinterpret_cast<Bytef*>(buf);
    // zlib counts in uInt; a larger request is served in part.
    stream_.avail_out = static_cast<uInt>(n < (1u << 30) ? n : (1u << 30));
    while (stream_.avail_out > 0 && !finished_) {
      if (stream_.avail_in == 0) {
        RETURN_IF_ERROR(Refill());
        if (stream_.avail_in == 0) {
          if (in_member_) return Fail(Offset(), "the gzip stream is cut short");
          finished_ = true;
          break;
        }
        if (!in_member_) RETURN_IF_ERROR(StartMember());
      }
      in_member_ = true;
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        in_member_ = false;
        if (inflateReset(&stream_) != Z_OK)
          return Fail(Offset(), "zlib cannot restart inflating");
        if (stream_.avail_in > 0) RETURN_IF_ERROR(StartMember());
      } else if (rc == Z_BUF_ERROR) {
        // No progress possible with the input at hand: loop to refill.
        continue;
      } else if (rc != Z_OK) {
        const std::string why = stream_.msg != nullptr ? stream_.msg : "";
        return Fail(Offset(), rc == Z_MEM_ERROR
                                  ? "out of memory while inflating"
                                  : "damaged gzip data (" + why + ")");
      }
    }
    *got = static_cast<std::size_t>(reinterpret_cast<char*>(stream_.next_out) -
                                    buf);
    return core::Status();
  }

 private:
  core::Status Refill() {
    consumed_ += in_filled_;
    std::size_t got = 0;
    RETURN_IF_ERROR(raw_->Read(in_.data(), in_.size(), &got));
    in_filled_ = got;
    stream_.next_in = reinterpret_cast<Bytef*>(in_.data());
    stream_.avail_in = static_cast<uInt>(got);
    return core::Status();
  }

  // A new member must open with the gzip magic; anything else after a
  // finished member is trailing junk, not a stream to inflate.
  core::Status StartMember() {
    if (stream_.next_in[0] != 0x1f ||
        (stream_.avail_in > 1 && stream_.next_in[1] != 0x8b))
      return Fail(Offset(), "bytes after the end of the gzip stream");
    return core::Status();
  }

  // Bytes of the compressed file taken by zlib so far.
  std::uint64_t Offset() const {
    return consumed_ + (in_filled_ - stream_.avail_in);
  }

  core::Status Fail(std::uint64_t offset, std::string problem) const {
    return core::Status::Fail(errors::Damaged(
        path_, "byte " + std::to_string(offset), std::move(problem)));
  }

  std::unique_ptr<Input> raw_;
  std::string path_;
  std::vector<char> in_;
  z_stream stream_{};
  bool initialised_ = false;
  bool in_member_ = false;
  bool finished_ = false;
  std::uint64_t consumed_ = 0;  // bytes of earlier input buffers
  std::size_t in_filled_ = 0;   // bytes of the current input buffer
};

}  // namespace

std::unique_ptr<Input> GunzipInput(std::unique_ptr<Input> raw,
                                   const std::string& path) {
  return std::make_unique<Gunzip>(std::move(raw), path);
}

}  // namespace convert
