// xz through liblzma, which reads concatenated streams itself.
#include <lzma.h>

#include "textfile/stream_decoders.h"

namespace orvela::textfile {
namespace {

const char* LzmaProblem(lzma_ret r) {
  switch (r) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_MEMLIMIT_ERROR: return "needs too much memory";
    case LZMA_FORMAT_ERROR: return "not xz data";
    case LZMA_OPTIONS_ERROR: return "unsupported options";
    case LZMA_DATA_ERROR: return "corrupt data";
    default: return "cannot be decoded";
  }
}

class XzDecoder : public LibraryDecoder {
 public:
  bool Start() override { return lzma_stream_decoder(&m_s, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK; }
  ~XzDecoder() override { lzma_end(&m_s); }

  Step DecodeSome(const unsigned char* in, std::size_t inCount, unsigned char* out, std::size_t outRoom,
                  bool inputEnded) override {
    Step step;
    if (m_ended) {
      step.complete = true;
      return step;
    }
    m_s.next_in = in;
    m_s.avail_in = inCount;
    m_s.next_out = out;
    m_s.avail_out = outRoom;
    const lzma_ret r = lzma_code(&m_s, inputEnded ? LZMA_FINISH : LZMA_RUN);
    step.consumed = inCount - m_s.avail_in;
    step.produced = outRoom - m_s.avail_out;
    if (r == LZMA_STREAM_END) {
      m_ended = true;
    } else if (r != LZMA_OK && r != LZMA_BUF_ERROR) {
      // A buffer error is no progress: at the end of the input, a stream cut
      // short, which the caller sees as incomplete.
      step.damage = LzmaProblem(r);
    }
    step.complete = m_ended;
    return step;
  }

 private:
  lzma_stream m_s = LZMA_STREAM_INIT;
  bool m_ended = false;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeXzDecoder() { return StartDecoder<XzDecoder>(); }

}  // namespace orvela::textfile
