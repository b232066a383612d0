// lz4 frames through liblz4; a frame that ends is followed by the next one.
#include <lz4frame.h>

#include "textfile/stream_decoders.h"

namespace orvela::textfile {
namespace {

class Lz4Decoder : public LibraryDecoder {
 public:
  bool Start() override { return !LZ4F_isError(LZ4F_createDecompressionContext(&m_d, LZ4F_VERSION)); }
  ~Lz4Decoder() override { LZ4F_freeDecompressionContext(m_d); }

  Step DecodeSome(const unsigned char* in, std::size_t inCount, unsigned char* out, std::size_t outRoom,
                  bool /*inputEnded*/) override {
    Step step;
    std::size_t outSize = outRoom, inSize = inCount;
    const std::size_t r = LZ4F_decompress(m_d, out, &outSize, in, &inSize, nullptr);
    step.consumed = inSize;
    step.produced = outSize;
    if (LZ4F_isError(r)) {
      step.damage = LZ4F_getErrorName(r);
      return step;
    }
    // 0: the frame was decoded whole; the next call starts a new one.
    NoteFrameEnd(step, r == 0, m_frameEnded, inCount);
    return step;
  }

 private:
  LZ4F_dctx* m_d = nullptr;
  bool m_frameEnded = false;
};

}  // namespace

std::unique_ptr<StreamDecoder> MakeLz4Decoder() { return StartDecoder<Lz4Decoder>(); }

}  // namespace orvela::textfile
