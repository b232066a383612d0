// bzip2 through libbz2. A stream that ends is followed by the next one, if any.
#include <bzlib.h>

#include <climits>

#include "textfile/stream_decoders.h"

namespace orvela::textfile {
namespace {

// DecodeSome asks only for codes other than BZ_OK and BZ_STREAM_END, so the default stands for a
// real failure.
const char* Bzip2Problem(int r) {
  switch (r) {
    case BZ_MEM_ERROR: return "out of memory";
    case BZ_DATA_ERROR_MAGIC: return "not bzip2 data";
    case BZ_DATA_ERROR: return "corrupt data";
    default: return "cannot be decoded";
  }
}

// Keeps one libbz2 state and renews it when input follows a finished stream. m_running tells
// whether that state is initialised and has to be ended.
class Bzip2Decoder : public LibraryDecoder {
 public:
  bool Start() override {
    m_running = BZ2_bzDecompressInit(&m_s, 0, 0) == BZ_OK;
    return m_running;
  }
  ~Bzip2Decoder() override {
    if (m_running) BZ2_bzDecompressEnd(&m_s);
  }

  Step DecodeSome(const unsigned char* in, std::size_t inCount, unsigned char* out, std::size_t outRoom,
                  bool /*inputEnded*/) override {
    Step step;
    if (m_streamEnded && inCount == 0) {
      step.complete = true;  // the library takes no call after a stream's end
      return step;
    }
    if (m_streamEnded) {
      // libbz2 has no reset call, so the old state is freed and a zeroed one initialised.
      BZ2_bzDecompressEnd(&m_s);
      m_s = bz_stream{};
      m_running = BZ2_bzDecompressInit(&m_s, 0, 0) == BZ_OK;
      if (!m_running) {
        step.damage = "out of memory";
        return step;
      }
      m_streamEnded = false;
    }
    m_s.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    // The library counts in unsigned int. A larger piece is offered in part, and consumed tells
    // the caller how much was taken.
    m_s.avail_in = static_cast<unsigned>(inCount < UINT_MAX ? inCount : UINT_MAX);
    m_s.next_out = reinterpret_cast<char*>(out);
    m_s.avail_out = static_cast<unsigned>(outRoom < UINT_MAX ? outRoom : UINT_MAX);
    const unsigned inBefore = m_s.avail_in, outBefore = m_s.avail_out;
    const int r = BZ2_bzDecompress(&m_s);
    step.consumed = inBefore - m_s.avail_in;
    step.produced = outBefore - m_s.avail_out;
    if (r == BZ_STREAM_END) {
      m_streamEnded = true;
    } else if (r != BZ_OK) {
      step.damage = Bzip2Problem(r);
    }
    // With 30 bytes given and a stream ending after 20, consumed is 20 and complete stays false;
    // the 10 left over begin the next stream.
    step.complete = m_streamEnded && step.consumed == inCount;
    return step;
  }

 private:
  bz_stream m_s{};
  bool m_running = false;
  bool m_streamEnded = false;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeBzip2Decoder() { return StartDecoder<Bzip2Decoder>(); }

}  // namespace orvela::textfile
