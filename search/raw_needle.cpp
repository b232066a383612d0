/*
 * Turns a literal into one set of allowed byte values per byte of its encoded form, then finds the
 * places in raw file bytes where it may stand. Build fills the sets for the encoding and has
 * ChooseProbes pick the two positions whose bytes should be rarest. Scan runs the vector search on
 * those probes and finishes the range with ScanPlainly, which goes place by place. Both also stop
 * at a CR without its LF, because the raw bytes of such a line differ from its text. Once built, a
 * needle is not changed by scanning, and file positions come in from the caller.
 */
#include "search/raw_needle.h"

#include <bit>
#include <string>

#include "platform/utf8.h"
#include "search/case_fold.h"
#include "search/scan_blocks.h"
#include "textfile/line_scan.h"

namespace orvela::search {

using textfile::TextEncoding;

namespace {

// A rough share of a byte in ordinary text, to pick the probes: the rarer
// their bytes, the fewer candidates the scan stops at.
int TextByteWeight(unsigned char b) {
  static constexpr const char* kLettersByUse = "etaoinsrhldcumfpgwybvkxjqz";
  if (b == ' ') return 100;
  if (b >= 'a' && b <= 'z') {
    const std::string_view letters(kLettersByUse);
    // The place in the list sets the weight: e is first and gets 90, z is last and gets 90 - 75 =
    // 15.
    return 90 - 3 * static_cast<int>(letters.find(static_cast<char>(b)));
  }
  if (b >= 'A' && b <= 'Z') return 15;
  if (b >= '0' && b <= '9') return 30;
  if (b == '\t' || b == '.' || b == ',' || b == ':' || b == '-' || b == '/' || b == '_' || b == '=' ||
      b == '(' || b == ')' || b == '"')
    return 25;
  if (b == 0) return 60;
  if (b >= 0x80 && b <= 0xBF) return 40;  // UTF-8 continuation bytes
  if (b >= 0xC2 && b <= 0xF4) return 35;  // UTF-8 lead bytes
  return 5;
}

// k is the position in the encoded literal, so in UTF-16 an odd k is a high byte. The 200 for 00
// ranks it behind every single low byte, which keeps probes off a value that nearly every Latin
// unit has.
int ByteWeight(unsigned char b, std::size_t k, std::size_t unit) {
  // The second byte of a UTF-16 unit is mostly 00 in Latin text.
  if (unit == 2 && k % 2 == 1) return b == 0 ? 200 : 5;
  return TextByteWeight(b);
}

// The top two bits choose the word and the low six the bit, as Allows reads them: 0x61 is bit 33
// of word 1.
void Add(std::array<std::uint64_t, 4>& set, unsigned char b) { set[b >> 6] |= std::uint64_t{1} << (b & 63); }

}  // namespace

std::optional<RawNeedle> RawNeedle::Build(std::u16string_view literal, bool folded, TextEncoding encoding,
                                          const platform::CodePage& codePage) {
  if (literal.empty()) return std::nullopt;
  RawNeedle needle;
  auto variants = [folded](char16_t c) -> CaseVariants { return folded ? VariantsOf(c) : CaseVariants{c, 0}; };
  switch (encoding) {
    case TextEncoding::singleByte: {
      // IrregularAt compares raw bytes with 0D and 0A, so those bytes must mean CR and LF.
      if (!codePage.LfIsAscii() || !codePage.CrIsAscii()) return std::nullopt;
      for (const char16_t c : literal) {
        ByteSet set{};
        // Every byte is tried, so all bytes that show the same character enter the set. A
        // character that no byte shows leaves it empty, which ChooseProbes handles.
        for (int b = 0; b < 256; ++b) {
          const char16_t shown = codePage.ToUnicode(static_cast<unsigned char>(b));
          if ((folded ? FoldCase(shown) : shown) == c) Add(set, static_cast<unsigned char>(b));
        }
        needle.m_sets.push_back(set);
      }
      break;
    }
    case TextEncoding::utf16le: {
      needle.m_unit = 2;
      for (const char16_t c : literal) {
        ByteSet low{}, high{};
        const CaseVariants v = variants(c);
        for (const char16_t u : {v.first, v.second}) {
          // A second of 0 means there is no other form; a literal U+0000 is still kept, as it is
          // the first.
          if (u == 0 && u != v.first) continue;
          Add(low, static_cast<unsigned char>(u & 0xFF));
          Add(high, static_cast<unsigned char>(u >> 8));
        }
        needle.m_sets.push_back(low);
        needle.m_sets.push_back(high);
      }
      break;
    }
    case TextEncoding::utf8: {
      for (std::size_t i = 0; i < literal.size(); ++i) {
        char16_t c = literal[i];
        std::u16string units(1, c);
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        // A surrogate pair is encoded as one character and gets a single form, since folding works
        // on single units.
        if (high && i + 1 < literal.size() && literal[i + 1] >= 0xDC00 && literal[i + 1] <= 0xDFFF) {
          units += literal[++i];
        } else if (high || low || c == 0xFFFD) {
          // Bytes that form no character read as U+FFFD, and a lone
          // surrogate is never read at all.
          return std::nullopt;
        }
        std::vector<std::string> forms;
        if (units.size() == 1) {
          const CaseVariants v = variants(c);
          for (const char16_t u : {v.first, v.second}) {
            if (u == 0 && u != v.first) continue;
            std::string bytes;
            platform::AppendUtf8(bytes, std::u16string_view(&u, 1));
            forms.push_back(bytes);
          }
        } else {
          std::string bytes;
          platform::AppendUtf8(bytes, units);
          forms.push_back(bytes);
        }
        for (const std::string& f : forms)
          if (f.size() != forms[0].size()) return std::nullopt;
        // Sets are kept per byte, so forms can mix: U+0440 (D1 80) and U+0420 (D0 A0) also admit
        // D1 A0. That costs only a reading, as FileSearch matches the entry's text before it
        // reports it.
        for (std::size_t k = 0; k < forms[0].size(); ++k) {
          ByteSet set{};
          for (const std::string& f : forms) Add(set, static_cast<unsigned char>(f[k]));
          needle.m_sets.push_back(set);
        }
      }
      break;
    }
  }
  if (!needle.ChooseProbes()) return std::nullopt;
  // At least two units, so that the unit after a CR can be seen from any start: a one-byte literal
  // has a lookahead of 2, a single UTF-16 unit one of 4.
  needle.m_lookahead = std::max(needle.Length(), 2 * needle.m_unit);
  return needle;
}

bool RawNeedle::ChooseProbes() {
  // Each position's weight is the sum of its bytes'; a position with more
  // than kMaxProbeBytes values cannot be a probe.
  constexpr long kNone = 1L << 30;
  std::vector<long> weight(m_sets.size(), kNone);
  for (std::size_t k = 0; k < m_sets.size(); ++k) {
    int count = 0;
    for (const std::uint64_t w : m_sets[k]) count += std::popcount(w);
    if (count == 0) {
      weight[k] = -1;  // no byte fits: the literal cannot occur, and this probe says so soonest
    } else if (count <= static_cast<int>(kMaxProbeBytes)) {
      long sum = 0;
      for (int b = 0; b < 256; ++b)
        if (Allows(k, static_cast<unsigned char>(b))) sum += ByteWeight(static_cast<unsigned char>(b), k, m_unit);
      weight[k] = sum;
    }
  }
  // The size stands for "none yet". For a folded "the" in UTF-8 the weights are t 87 + 15 = 102, h
  // 66 + 15 = 81 and e 90 + 15 = 105, so the probes are h at offset 1, then t at offset 0.
  std::size_t best[2] = {m_sets.size(), m_sets.size()};
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < m_sets.size(); ++k) {
      if (weight[k] == kNone || (round == 1 && k == best[0])) continue;
      if (best[round] == m_sets.size() || weight[k] < weight[best[round]]) best[round] = k;
    }
  }
  if (best[0] == m_sets.size()) return false;
  // With a single usable position both probes look at the same byte.
  if (best[1] == m_sets.size()) best[1] = best[0];
  for (int i = 0; i < 2; ++i) {
    Probe& probe = m_probe[i];
    probe.offset = best[i];
    probe.count = 0;
    for (int b = 0; b < 256; ++b)
      if (Allows(best[i], static_cast<unsigned char>(b))) probe.bytes[probe.count++] = static_cast<unsigned char>(b);
    // An empty set is looked for as a byte that no position allows here,
    // which is then checked and refused by FitsAt.
    if (probe.count == 0) probe.bytes[probe.count++] = 0;
    // ProbeBytes passes no count, so spare slots repeat an allowed byte: z and Z give 5A 7A 5A 5A.
    for (std::size_t j = probe.count; j < kMaxProbeBytes; ++j) probe.bytes[j] = probe.bytes[0];
  }
  return true;
}

// The caller must have Length() readable bytes at p.
bool RawNeedle::FitsAt(const unsigned char* p) const {
  for (std::size_t k = 0; k < m_sets.size(); ++k)
    if (!Allows(k, p[k])) return false;
  return true;
}

bool RawNeedle::IrregularAt(const unsigned char* p, std::size_t i, std::size_t n) const {
  if (i + m_unit > n) return false;  // a last odd byte of UTF-16 forms no character
  const unsigned u = m_unit == 2 ? (p[i] | (p[i + 1] << 8)) : p[i];
  if (u != 0x0D) return false;
  // With no room for the next unit an LF cannot be ruled in, so the CR counts as irregular and the
  // entry gets read.
  if (i + 2 * m_unit > n) return true;
  const unsigned next = m_unit == 2 ? (p[i + 2] | (p[i + 3] << 8)) : p[i + 1];
  return next != 0x0A;
}

RawNeedle::Event RawNeedle::ScanPlainly(const unsigned char* p, std::size_t n, std::size_t from, std::size_t last,
                                        std::uint64_t base) const {
  for (std::size_t s = from; s <= last && s < n; ++s) {
    // Alignment goes by file position, not window offset: with base 101 the first unit starts at s
    // = 1.
    if (m_unit == 2 && (base + s) % 2 != 0) continue;
    // Tested before the literal, so a stray CR is reported even where a candidate starts at the
    // same place.
    if (IrregularAt(p, s, n)) return {Stop::irregular, s};
    if (s + Length() <= n && FitsAt(p + s)) return {Stop::candidate, s};
  }
  return {Stop::none, last + 1};
}

RawNeedle::Event RawNeedle::Scan(const unsigned char* p, std::size_t from, std::size_t last,
                                 std::uint64_t base) const {
  if (from > last) return {Stop::none, last + 1};
  // A candidate from here has passed only the two probes, so the caller still has to run FitsAt.
  // With none, e.at is where the plain scan must take over.
  const Event e = ScanVectors(p, from, last, base);
  if (e.stop != Stop::none) return e;
  // The places the vectors left: Scan's bound on n holds for them.
  return ScanPlainly(p, last + Lookahead(), e.at, last, base);
}

RawNeedle::Event RawNeedle::ScanVectors(const unsigned char* p, std::size_t from, std::size_t last,
                                        std::uint64_t base) const {
  // The byte pointers lead into m_probe and are used only during this call.
  const ProbeBytes probes{m_unit, m_probe[0].offset, m_probe[0].bytes.data(), m_probe[1].offset,
                          m_probe[1].bytes.data()};
#if defined(ORVELA_HAVE_AVX2_PATH)
  if (textfile::HaveAvx2()) return ScanBlocksAvx2(p, from, last, base, probes);
#endif
  return ScanBlocksSse2(p, from, last, base, probes);
}

}  // namespace orvela::search
