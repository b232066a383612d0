// UTF-8 <-> UTF-16 at the edges of the program: file names, the command line,
// output. Bytes that are not valid UTF-8 map to the lone surrogates
// U+DC80..U+DCFF and back, so any Linux path survives the round trip.
#pragma once
#include <string>
#include <string_view>

namespace orvela::platform {

std::u16string Utf8ToUtf16Escaped(std::string_view utf8);
std::string Utf16ToUtf8Escaped(std::u16string_view utf16);

}  // namespace orvela::platform
