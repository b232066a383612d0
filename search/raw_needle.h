// A literal as the file's bytes can hold it, so that it is looked for in the
// read window without converting any text: for every byte of its encoded form
// the set of byte values that can stand there (all case forms, and in an
// 8-bit code page every byte that reads as the character). Two of the
// positions, chosen for the rarest bytes, are looked for a vector at a time;
// a place where both fit is a candidate, checked against every position.
//
// Within one line this is exact as long as the line's text is its bytes
// converted one character after the other: no CR (which is removed) other
// than one right before the LF. The scan therefore also stops at every other
// CR, so that such a line is read as text.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "textfile/piece_rules.h"

namespace orvela::search {

class RawNeedle {
 public:
  // Nothing when the literal cannot be looked for byte by byte in this
  // encoding (an empty literal; in UTF-8 a character that can come from bytes
  // that form none, or case forms of different lengths; a code page whose LF
  // or CR is not a single byte of its own). folded: the literal is
  // folded and the text is compared folded.
  static std::optional<RawNeedle> Build(std::u16string_view literal, bool folded,
                                        textfile::TextEncoding encoding,
                                        const platform::CodePage& codePage);

  std::size_t Length() const { return m_sets.size(); }
  // Bytes per unit: 2 in UTF-16 (a match starts on an even offset), else 1.
  std::size_t UnitSize() const { return m_unit; }
  bool Allows(std::size_t k, unsigned char b) const { return (m_sets[k][b >> 6] >> (b & 63)) & 1; }
  // Whether p[0, Length()) fits every position.
  bool FitsAt(const unsigned char* p) const;

  // What stops a scan.
  enum class Stop {
    none,       // nothing in the range
    candidate,  // both probes fit at this start
    irregular,  // a CR not followed by LF at this place
  };
  struct Event {
    Stop stop;
    std::size_t at;  // offset in the bytes scanned
  };
  // The first place s in [from, last] where a candidate starts or an
  // irregular unit stands, in p[0, n), given n >= last + Lookahead(). base is
  // the file position of p[0], for the alignment of UTF-16 units.
  Event Scan(const unsigned char* p, std::size_t from, std::size_t last, std::uint64_t base) const;
  // The same place by place, without the vectors, and with whatever bytes
  // p[0, n) has: a candidate must fit within them (FitsAt is checked too), and
  // a CR at their end counts as irregular.
  Event ScanPlainly(const unsigned char* p, std::size_t n, std::size_t from, std::size_t last,
                    std::uint64_t base) const;
  // The bytes Scan reads beyond a start.
  std::size_t Lookahead() const { return m_lookahead; }

 private:
  using ByteSet = std::array<std::uint64_t, 4>;
  static constexpr std::size_t kMaxProbeBytes = 4;
  struct Probe {
    std::size_t offset = 0;
    std::size_t count = 0;
    std::array<unsigned char, kMaxProbeBytes> bytes{};
  };

  RawNeedle() = default;
  bool ChooseProbes();
  bool IrregularAt(const unsigned char* p, std::size_t i, std::size_t n) const;
  Event ScanVectors(const unsigned char* p, std::size_t from, std::size_t last, std::uint64_t base) const;

  std::vector<ByteSet> m_sets;
  std::size_t m_unit = 1;
  std::size_t m_lookahead = 0;
  Probe m_probe[2];
};

}  // namespace orvela::search
