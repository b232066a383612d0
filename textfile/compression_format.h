// The compressed formats a file is recognised as by its first bytes, and the
// streaming decoder for each, built on the library made for it.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace orvela::textfile {

enum class CompressionFormat { none, gzip, xz, zstd, bzip2, lz4 };

// Bytes that RecogniseCompression looks at, at most.
inline constexpr std::size_t kCompressionMagicBytes = 6;

CompressionFormat RecogniseCompression(const unsigned char* first, std::size_t got);
// "gzip", "xz", "zstd", "bzip2", "lz4"; "" for none.
const char* CompressionName(CompressionFormat format);

// One compressed stream, decoded piece by piece. Members or frames that
// follow one another (as cat a.gz b.gz makes) are decoded one after another.
class StreamDecoder {
 public:
  struct Step {
    std::size_t consumed = 0;
    std::size_t produced = 0;
    std::string damage;     // set when the data cannot be decoded any further
    bool complete = false;  // the input so far ends where a whole member or frame ends
  };
  virtual ~StreamDecoder() = default;
  // Decodes from in into out. inputEnded tells that no byte follows in.
  // Produces nothing more once damage was reported.
  virtual Step Decode(const unsigned char* in, std::size_t inCount, unsigned char* out, std::size_t outRoom,
                      bool inputEnded) = 0;
};

// Null for CompressionFormat::none, or when the library cannot start one
// (out of memory).
std::unique_ptr<StreamDecoder> MakeStreamDecoder(CompressionFormat format);

}  // namespace orvela::textfile
