// zstd through libzstd; a frame that ends is followed by the next one.
#include <zstd.h>

#include "textfile/stream_decoders.h"

namespace orvela::textfile {
namespace {

class ZstdDecoder : public LibraryDecoder {
 public:
  bool Start() override {
    m_d = ZSTD_createDStream();
    return m_d != nullptr && !ZSTD_isError(ZSTD_initDStream(m_d));
  }
  ~ZstdDecoder() override { ZSTD_freeDStream(m_d); }

  Step DecodeSome(const unsigned char* in, std::size_t inCount, unsigned char* out, std::size_t outRoom,
                  bool /*inputEnded*/) override {
    Step step;
    ZSTD_inBuffer input{in, inCount, 0};
    ZSTD_outBuffer output{out, outRoom, 0};
    const std::size_t r = ZSTD_decompressStream(m_d, &output, &input);
    step.consumed = input.pos;
    step.produced = output.pos;
    if (ZSTD_isError(r)) {
      step.damage = ZSTD_getErrorName(r);
      return step;
    }
    // 0: a frame was decoded and flushed whole.
    NoteFrameEnd(step, r == 0, m_frameEnded, inCount);
    return step;
  }

 private:
  ZSTD_DStream* m_d = nullptr;
  bool m_frameEnded = false;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeZstdDecoder() { return StartDecoder<ZstdDecoder>(); }

}  // namespace orvela::textfile
