// A small model of line reading, written from the reading rules alone and
// kept apart from CTSMStdioFile's code: the file's bytes are in memory, there
// is no read window, and every piece is formed from the rules directly. The
// fuzz target runs it side by side with the real class.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace orvela::fuzz {

class ReferenceReader {
 public:
  enum class Encoding { utf16le, singleByte, utf8 };

  // Recognises the encoding from the first two bytes as Open does and puts
  // the position on the first character. Without UTF-16 the code page
  // decides between one byte per character and UTF-8.
  ReferenceReader(std::vector<std::uint8_t> bytes, const platform::CodePage& codePage);

  Encoding encoding() const { return m_encoding; }
  std::uint64_t position() const { return m_pos; }
  void seek(std::uint64_t pos) { m_pos = pos; }
  std::size_t chunkSize() const { return m_chunk; }
  const std::u16string& piece() const { return m_piece; }

  // ReadLinePiece: false at the end of the file or for n = 0; ended is set
  // as the class sets it.
  bool readLinePiece(std::uint32_t n, bool& ended);
  // ReadString, buffer form: nothing for a null result.
  std::optional<std::u16string> readString(std::uint32_t nMax);
  // ReadString, string form: nothing for FALSE.
  std::optional<std::u16string> readWholeLine();

 private:
  std::size_t charSize() const { return m_encoding == Encoding::utf16le ? 2 : 1; }
  bool utf8Piece(std::uint64_t start, std::size_t got, bool atEnd, std::uint32_t n, bool& ended);

  std::vector<std::uint8_t> m_bytes;
  const platform::CodePage& m_codePage;
  Encoding m_encoding = Encoding::utf16le;
  std::uint64_t m_pos = 0;
  std::size_t m_chunk = 128;
  std::u16string m_piece;
};

}  // namespace orvela::fuzz
