// How a piece of a line is formed from the bytes one request delivered: where
// its text ends, how many bytes it consumes, whether it ends the line, and its
// UTF-16 text. Every reader of lines goes through these rules, so that a line
// read, or only measured, advances the same way.
#pragma once
#include <cstddef>

#include "framework/string.h"
#include "platform/code_page.h"

namespace orvela::textfile {

enum class TextEncoding {
  utf16le,     // two bytes per unit, little-endian
  singleByte,  // one byte per character through the code page's table
  utf8,        // the 8-bit code page is UTF-8
};

// Bytes per character for sizing requests: 2 in UTF-16, 1 otherwise.
inline std::size_t CharSize(TextEncoding encoding) {
  return encoding == TextEncoding::utf16le ? 2 : 1;
}

struct PieceBounds {
  std::size_t textBytes = 0;  // the leading bytes that form the piece's text
  std::size_t consumed = 0;   // the bytes the piece takes; the position moves by this
  bool lineEnded = false;
  // UTF-8 only, when every byte delivered is the start of one character cut
  // off by the request: the length of that character's sequence. The piece is
  // then that one character (see FirstCharacterBounds), never nothing.
  std::size_t wholeCharacterBytes = 0;
};

// The bounds of a piece from count bytes. atEnd says the request was cut short
// by the end of the file. Text ends at the first LF character, which ends the
// line and is consumed; the bytes after it are not. A NUL is a character like
// any other. Without an LF every byte is consumed, except that in UTF-8 a
// sequence cut by the end of the bytes is left for the next piece unless the
// file ends there.
PieceBounds FindPieceBounds(const unsigned char* bytes, std::size_t count, TextEncoding encoding,
                            bool atEnd, const platform::CodePage& codePage);

// UTF-8: the bounds of a piece that is the first character of bytes alone (a
// byte that forms no character counts as one).
PieceBounds FirstCharacterBounds(const unsigned char* bytes, std::size_t count);

// The piece's text: the textBytes converted to UTF-16, every CR removed.
void ConvertPieceText(const unsigned char* bytes, std::size_t textBytes, TextEncoding encoding,
                      const platform::CodePage& codePage, CString& text);

// The length in UTF-16 units that ConvertPieceText would give, without the text.
std::size_t PieceTextLength(const unsigned char* bytes, std::size_t textBytes,
                            TextEncoding encoding, const platform::CodePage& codePage);

}  // namespace orvela::textfile
