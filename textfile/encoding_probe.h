// How the first two bytes of a text decide its encoding: FF FE (a mark, then
// skipped) or a 00 among them mean UTF-16 little-endian, and so do fewer than
// two bytes; anything else is 8-bit text. One rule for files and for input
// that arrives through a spool.
#pragma once
#include <cstddef>

namespace orvela::textfile {

struct EncodingProbe {
  bool unicode = true;
  bool mark = false;  // FF FE: the text starts at byte 2
};

inline EncodingProbe RecogniseEncoding(const unsigned char* first, std::size_t got) {
  EncodingProbe probe;
  if (got < 2) return probe;  // too short to tell: nothing in it forms an 8-bit character either
  if (first[0] == 0xFF && first[1] == 0xFE) {
    probe.mark = true;
    return probe;
  }
  probe.unicode = first[0] == 0 || first[1] == 0;
  return probe;
}

}  // namespace orvela::textfile
