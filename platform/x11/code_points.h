// UTF-16 text as Unicode code points, for drawing and measuring. A surrogate
// without its partner becomes U+FFFD, so that nothing is lost from a row.
#pragma once
#include <string>
#include <string_view>

namespace orvela::platform::x11 {

std::u32string CodePointsFromUtf16(std::u16string_view text);

}  // namespace orvela::platform::x11
