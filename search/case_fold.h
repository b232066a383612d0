// Case folding for searches that ignore case: one UTF-16 unit to one, so that
// a folded text keeps the positions of the text it came from. It covers the
// letters of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic; every other
// unit folds to itself. A letter and its other case are always encoded in the
// same number of bytes, in UTF-8 as in UTF-16.
#pragma once
#include <string>
#include <string_view>

namespace orvela::search {

char16_t FoldCase(char16_t c);

// Whether c is a capital letter: one that folds to another unit.
inline bool IsCapital(char16_t c) { return FoldCase(c) != c; }

// Up to two units that fold as c does (c's small and capital forms); the
// second is 0 when there is only one.
struct CaseVariants {
  char16_t first;
  char16_t second;
};
CaseVariants VariantsOf(char16_t c);

std::u16string FoldText(std::u16string_view text);

}  // namespace orvela::search
