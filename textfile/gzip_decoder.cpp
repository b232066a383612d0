// gzip through zlib. A member that ends is followed by the next one, if any.
#include <zlib.h>

#include <climits>

#include "textfile/stream_decoders.h"

namespace orvela::textfile {
namespace {

// Keeps one zlib state for all members of the input, resetting it between them.
class GzipDecoder : public LibraryDecoder {
 public:
  bool Start() override {
    // 16 + 15: the gzip wrapper only, with the largest window.
    return inflateInit2(&m_z, 16 + MAX_WBITS) == Z_OK;
  }
  ~GzipDecoder() override { inflateEnd(&m_z); }

  Step DecodeSome(const unsigned char* in, std::size_t inCount, unsigned char* out, std::size_t outRoom,
                  bool /*inputEnded*/) override {
    Step step;
    // The reset waits for further input, so that at the end of the input the finished member still
    // counts as complete.
    if (m_memberEnded && inCount > 0) {
      inflateReset(&m_z);
      m_memberEnded = false;
    }
    m_z.next_in = const_cast<Bytef*>(in);
    m_z.avail_in = static_cast<uInt>(inCount < UINT_MAX ? inCount : UINT_MAX);
    m_z.next_out = out;
    m_z.avail_out = static_cast<uInt>(outRoom < UINT_MAX ? outRoom : UINT_MAX);
    const uInt inBefore = m_z.avail_in, outBefore = m_z.avail_out;
    const int r = inflate(&m_z, Z_NO_FLUSH);
    step.consumed = inBefore - m_z.avail_in;
    step.produced = outBefore - m_z.avail_out;
    if (r == Z_STREAM_END) {
      m_memberEnded = true;
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      // zlib may leave msg null, so the code chooses the text then. Z_BUF_ERROR is no damage: it
      // only means that no progress was possible with this input and room.
      step.damage = m_z.msg ? m_z.msg : (r == Z_MEM_ERROR ? "out of memory" : "not gzip data");
    }
    step.complete = m_memberEnded && step.consumed == inCount;
    return step;
  }

 private:
  // Zeroed, so that zlib uses its own allocator.
  z_stream m_z{};
  bool m_memberEnded = false;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeGzipDecoder() { return StartDecoder<GzipDecoder>(); }

}  // namespace orvela::textfile
