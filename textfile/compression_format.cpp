/*
 * Recognises a compressed file by its leading bytes and maps the resulting format to a display
 * name or to a new decoder.
 */
#include "textfile/compression_format.h"

#include <cstring>

#include "textfile/stream_decoders.h"

namespace orvela::textfile {

namespace {

// The length is tested first, so a file shorter than the magic is never read past its end and
// simply does not match.
bool StartsWith(const unsigned char* first, std::size_t got, const char* magic, std::size_t length) {
  return got >= length && std::memcmp(first, magic, length) == 0;
}

}  // namespace

CompressionFormat RecogniseCompression(const unsigned char* first, std::size_t got) {
  if (StartsWith(first, got, "\x1F\x8B", 2)) return CompressionFormat::gzip;
  // The literal is split because "\xFD7" would be read as one longer hex escape. The magic holds a
  // zero byte, so its length is given rather than measured.
  if (StartsWith(first, got, "\xFD" "7zXZ\x00", 6)) return CompressionFormat::xz;
  if (StartsWith(first, got, "\x28\xB5\x2F\xFD", 4)) return CompressionFormat::zstd;
  // "BZh" and the block size, 1 to 9 hundred kilobytes.
  if (StartsWith(first, got, "BZh", 3) && got >= 4 && first[3] >= '1' && first[3] <= '9')
    return CompressionFormat::bzip2;
  if (StartsWith(first, got, "\x04\x22\x4D\x18", 4)) return CompressionFormat::lz4;
  return CompressionFormat::none;
}

const char* CompressionName(CompressionFormat format) {
  switch (format) {
    case CompressionFormat::gzip: return "gzip";
    case CompressionFormat::xz: return "xz";
    case CompressionFormat::zstd: return "zstd";
    case CompressionFormat::bzip2: return "bzip2";
    case CompressionFormat::lz4: return "lz4";
    case CompressionFormat::none: break;
  }
  return "";
}

std::unique_ptr<StreamDecoder> MakeStreamDecoder(CompressionFormat format) {
  switch (format) {
    case CompressionFormat::gzip: return MakeGzipDecoder();
    case CompressionFormat::xz: return MakeXzDecoder();
    case CompressionFormat::zstd: return MakeZstdDecoder();
    case CompressionFormat::bzip2: return MakeBzip2Decoder();
    case CompressionFormat::lz4: return MakeLz4Decoder();
    case CompressionFormat::none: break;
  }
  // Reached for none; the caller has to test for null before decoding.
  return nullptr;
}

}  // namespace orvela::textfile
