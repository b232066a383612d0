#include "search/case_fold.h"

namespace orvela::search {

namespace {

// Latin Extended-A alternates capital and small forms; the pairs start on an
// even unit in three stretches and on an odd one in two.
char16_t FoldLatinExtendedA(char16_t c) {
  const bool evenCapital = (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) ||
                           (c >= 0x014A && c <= 0x0177);
  const bool oddCapital = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
  if (evenCapital && c % 2 == 0) return static_cast<char16_t>(c + 1);
  if (oddCapital && c % 2 == 1) return static_cast<char16_t>(c + 1);
  if (c == 0x0178) return 0x00FF;  // Y with diaeresis; its small form is in Latin-1
  return c;
}

}  // namespace

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 32);
  if (c >= 0x0100 && c <= 0x017F) return FoldLatinExtendedA(c);
  if ((c >= 0x0391 && c <= 0x03A1) || (c >= 0x03A3 && c <= 0x03AB)) return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);
  return c;
}

CaseVariants VariantsOf(char16_t c) {
  const char16_t small = FoldCase(c);
  // The capital form lies 1, 32 or 80 below its small form, or is U+0178.
  for (const int below : {1, 32, 80}) {
    if (small < below) continue;
    const char16_t capital = static_cast<char16_t>(small - below);
    if (capital != small && FoldCase(capital) == small) return {small, capital};
  }
  if (small == 0x00FF) return {small, 0x0178};
  return {small, 0};
}

std::u16string FoldText(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) c = FoldCase(c);
  return folded;
}

}  // namespace orvela::search
