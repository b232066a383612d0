// Searches of raw line bytes for the characters that shape a line: LF, CR and
// NUL. They run a vector of bytes at a time where the processor offers it, so
// that measuring lines costs little more than reading them.
#pragma once
#include <cstddef>

namespace orvela::textfile {

// What a search stopped at.
enum class LineControl { none, lf, cr, nul, high };

struct ScanHit {
  std::size_t index;    // units before the hit; the length searched when none
  LineControl control;  // none when nothing was found
};

// 8-bit text: the first byte of p[0, n) that is 0A, 0D or 00, and with
// stopAtHighBytes also any byte of 80 or above (in UTF-8 the start or the
// inside of a longer sequence).
ScanHit FindLineControlByte(const unsigned char* p, std::size_t n, bool stopAtHighBytes);

// UTF-16 little-endian: the first of the units p[0, 2 * units) that is 000A,
// 000D or 0000. p needs no alignment.
ScanHit FindLineControlUnit(const unsigned char* p, std::size_t units);

// The first 00 or 0A byte of p[0, n): its index (n when there is none), with
// lf or nul; CRs are not looked for.
ScanHit FindNulOrLfByte(const unsigned char* p, std::size_t n);

}  // namespace orvela::textfile
