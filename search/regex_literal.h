// The longest literal text that every match of a regular expression contains,
// found without compiling it, for a search that first looks for that text in
// the file's bytes. It errs on the side of nothing: an alternation, inline
// options or anything it does not know give an empty literal.
#pragma once
#include <string>
#include <string_view>

namespace orvela::search {

std::u16string RequiredLiteral(std::u16string_view regex);

}  // namespace orvela::search
