/*
 * Writes the text files that the benchmarks read, and owns the temporary folder they can be put
 * in. The content comes from a generator with a fixed seed for each kind, so the same kind and
 * size give the same bytes on every run. Text is gathered in blocks of about 1 MiB, written
 * through stdio and forced to disk before the caller gets the path with the line and byte counts.
 * A file that cannot be created or written throws.
 */
#include "bench/input_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace orvela::bench {

namespace {

// A xorshift generator. The seed must not be 0, since that state would repeat for ever.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
  }
  // n is a divisor and must not be 0.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t m_state;
};

// ASCII only, one byte to a character: AppendLine counts these words by their size, and
// AppendUtf16 depends on it.
const char* const kWords[] = {
    "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with", "be", "by",
    "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had",
    "they", "you", "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if",
    "more", "when", "will", "would", "who", "so", "no", "viewer", "index", "position", "window",
    "line", "file", "record", "2024-05-17", "12:03:44.512", "INFO", "WARN", "id=48213", "status:",
    "value", "(ok)", "[main]", "->", "x=17,", "y=-3;", "\"quoted\"", "path/to/file.txt", "0x7fff",
};

// Non-ASCII words for the UTF-8 input: Latin accents, Greek, Cyrillic, CJK
// and one character beyond the Basic Multilingual Plane.
const char* const kUtf8Words[] = {
    "caf\xC3\xA9", "\xC3\xBC" "ber", "Stra\xC3\x9F" "e", "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1",
    "\xD0\xB4\xD0\xB0", "\xE4\xB8\xAD\xE6\x96\x87", "\xE2\x82\xAC" "5", "\xF0\x9F\x98\x80",
};

// One line of words, at least `length` characters (one byte each), no LF.
void AppendLine(std::string& out, Random& r, std::size_t length, bool utf8) {
  const std::size_t start = out.size();
  std::size_t characters = 0;
  while (characters < length) {
    if (characters > 0) {
      out += ' ';
      ++characters;
    }
    if (utf8 && r.Below(5) == 0) {
      const std::string w = kUtf8Words[r.Below(std::size(kUtf8Words))];
      out += w;
      // Continuation bytes have the form 10xxxxxx and are not counted, so "caf\xC3\xA9" is five
      // bytes but four characters.
      for (unsigned char c : w) characters += (c & 0xC0) != 0x80;
    } else {
      const std::string w = kWords[r.Below(std::size(kWords))];
      out += w;
      characters += w.size();
    }
  }
  // The last word usually runs over, so the line is cut to its exact length. UTF-8 lines keep the
  // excess, because a cut at a byte count could split a character.
  if (!utf8 && out.size() - start > length) out.resize(start + length);
}

// Little-endian UTF-16: an ASCII character is its own byte followed by a zero byte, so "a" becomes
// 61 00. Other characters would come out wrong.
void AppendUtf16(std::string& out, const std::string& ascii) {
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
}

std::size_t LineLength(InputKind kind, Random& r) {
  switch (kind) {
    case InputKind::longLines: return 100000;
    case InputKind::shortLines: return 1 + r.Below(9);
    case InputKind::oneCharacter: return 1;
    case InputKind::randomLengths: {
      // u is evenly spread from 0 up to but not including 1, and the exponential makes each
      // tenfold range of lengths about equally likely. u = 0 gives 0 and u = 0.5 gives 315. The
      // power is at least 1, so subtracting 1 cannot wrap.
      const double u = static_cast<double>(r.Below(1u << 30)) / (1u << 30);
      return static_cast<std::size_t>(std::exp(u * std::log(100001.0))) - 1;
    }
    default: return 20 + r.Below(101);
  }
}

// Writes the new input out before it is timed, so that the system's
// write-back of a fresh gigabyte does not fall on the first rounds.
void WriteOutAndClose(std::FILE* f, const std::string& path) {
  // The order matters: fflush hands stdio's buffer to the system, and only then can fsync put it
  // on the disk.
  const bool written = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  // fclose stands first in the condition so that the file is closed even when the write-out
  // failed.
  if (std::fclose(f) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Every line is "a" except the last, which is "z", so a search for "z" has to go through the whole
// file. For 0 lines the file is empty.
InputFile MakeLinesOfOne(const std::string& path, std::uint64_t lines) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  std::string block;
  // 524,288 lines of two bytes make a block of 1 MiB. A file of 1,000,000 lines takes one whole
  // block and then 475,712 lines of it.
  for (int i = 0; i < (1 << 19); ++i) block += "a\n";
  InputFile input{path, 0, 0};
  while (input.lines < lines) {
    const std::uint64_t n = std::min<std::uint64_t>(lines - input.lines, block.size() / 2);
    std::string last;
    const char* data = block.data();
    if (input.lines + n == lines) {
      last.assign(block, 0, n * 2);
      // The last line's character is two bytes before the end: for three lines, "a\na\na\n", that
      // is index 4.
      last[n * 2 - 2] = 'z';
      data = last.data();
    }
    if (std::fwrite(data, 1, n * 2, f) != n * 2) {
      std::fclose(f);
      throw std::runtime_error("cannot write " + path);
    }
    input.lines += n;
    input.bytes += n * 2;
  }
  WriteOutAndClose(f, path);
  return input;
}

const char* InputName(InputKind kind) {
  switch (kind) {
    case InputKind::typical: return "8-bit text, lines of 20-120";
    case InputKind::utf16: return "UTF-16 with mark, lines of 20-120";
    case InputKind::crlf: return "8-bit text, CR LF";
    case InputKind::longLines: return "lines of 100000 characters";
    case InputKind::utf8Mixed: return "UTF-8 text, a fifth non-ASCII words";
    case InputKind::shortLines: return "8-bit text, lines of 1-9";
    case InputKind::oneCharacter: return "lines of one character";
    case InputKind::randomLengths: return "lines of 0-100000, log-spread";
    case InputKind::typicalSmallWrites: return "8-bit text, written 4 KiB at a time";
  }
  return "";
}

InputFile MakeInput(InputKind kind, const std::string& path, std::uint64_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot create " + path);
  InputFile input{path, 0, 0};
  // The kind is part of the seed, so different kinds do not draw the same sequence.
  Random r(0x5DEECE66DULL + static_cast<std::uint64_t>(kind));
  std::string block, line;
  while (input.bytes < bytes) {
    block.clear();
    // The byte order mark for little-endian UTF-16, which only the first block of the file
    // carries.
    if (input.bytes == 0 && kind == InputKind::utf16) block = "\xFF\xFE";
    while (block.size() < (1u << 20)) {
      line.clear();
      const std::size_t length = LineLength(kind, r);
      if (kind == InputKind::oneCharacter)
        line = "a";
      else
        AppendLine(line, r, length, kind == InputKind::utf8Mixed);
      if (kind == InputKind::crlf) line += '\r';
      line += '\n';
      // Stops before the line that would take the file past the wanted size; in UTF-16 a line
      // counts double. The first line is exempt, so any size above 0 gives at least one line, even
      // if that line is longer than the size asked for.
      if (input.bytes + block.size() + line.size() * (kind == InputKind::utf16 ? 2 : 1) > bytes &&
          input.lines > 0)
        break;
      if (kind == InputKind::utf16)
        AppendUtf16(block, line);
      else
        block += line;
      ++input.lines;
    }
    if (block.empty() || block == "\xFF\xFE") break;
    const std::size_t piece = kind == InputKind::typicalSmallWrites ? 4096 : block.size();
    for (std::size_t at = 0; at < block.size(); at += piece) {
      const std::size_t n = std::min(piece, block.size() - at);
      // Small pieces are flushed one by one, or stdio could join them into larger writes.
      if (std::fwrite(block.data() + at, 1, n, f) != n || (piece < block.size() && std::fflush(f) != 0)) {
        std::fclose(f);
        throw std::runtime_error("cannot write " + path);
      }
    }
    input.bytes += block.size();
    // A block below 1 MiB means the inner loop broke off at the size limit. Without this exit the
    // outer loop would go on trying shorter lines to fill the last bytes.
    if (block.size() < (1u << 20)) break;  // the next line would not fit
  }
  WriteOutAndClose(f, path);
  return input;
}

ScratchDir::ScratchDir(const std::string& parent) {
  // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the
  // folder's real name.
  std::string pattern = parent + "/orvela-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + parent);
  m_path = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports failures there instead of throwing, which a destructor
  // must not do.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace orvela::bench
