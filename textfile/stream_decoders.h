// The decoders behind MakeStreamDecoder, one per library, and what they
// share: damage, once reported, ends decoding for good.
#pragma once
#include <memory>
#include <string>

#include "textfile/compression_format.h"

namespace orvela::textfile {

class LibraryDecoder : public StreamDecoder {
 public:
  // Sets the library's stream up; false when it cannot (out of memory).
  virtual bool Start() = 0;
  Step Decode(const unsigned char* in, std::size_t inCount, unsigned char* out, std::size_t outRoom,
              bool inputEnded) final {
    Step step;
    if (!m_damage.empty()) {
      step.damage = m_damage;
      return step;
    }
    step = DecodeSome(in, inCount, out, outRoom, inputEnded);
    if (!step.damage.empty()) m_damage = step.damage;
    return step;
  }

 protected:
  // One call of the library; damage set when it reports an error.
  virtual Step DecodeSome(const unsigned char* in, std::size_t inCount, unsigned char* out, std::size_t outRoom,
                          bool inputEnded) = 0;
  // Libraries that start the next frame by themselves: a step that moved
  // tells by the library's result whether a frame has just ended.
  static void NoteFrameEnd(Step& step, bool frameEndedNow, bool& frameEnded, std::size_t inCount) {
    if (step.consumed > 0 || step.produced > 0) frameEnded = frameEndedNow;
    step.complete = frameEnded && step.consumed == inCount;
  }

 private:
  std::string m_damage;
};

template <class Decoder>
std::unique_ptr<StreamDecoder> StartDecoder() {
  auto decoder = std::make_unique<Decoder>();
  if (!decoder->Start()) return nullptr;
  return decoder;
}

std::unique_ptr<StreamDecoder> MakeGzipDecoder();
std::unique_ptr<StreamDecoder> MakeXzDecoder();
std::unique_ptr<StreamDecoder> MakeZstdDecoder();
std::unique_ptr<StreamDecoder> MakeBzip2Decoder();
std::unique_ptr<StreamDecoder> MakeLz4Decoder();

}  // namespace orvela::textfile
