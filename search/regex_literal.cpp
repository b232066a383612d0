#include "search/regex_literal.h"

namespace orvela::search {

namespace {

bool IsAsciiAlphanumeric(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The index just after the character class that starts at i (at its '[').
std::size_t SkipClass(std::u16string_view r, std::size_t i) {
  ++i;
  if (i < r.size() && r[i] == u'^') ++i;
  if (i < r.size() && r[i] == u']') ++i;  // a ']' first is a member
  while (i < r.size() && r[i] != u']') i += (r[i] == u'\\') ? 2 : 1;
  return i + 1;
}

}  // namespace

std::u16string RequiredLiteral(std::u16string_view r) {
  // Alternatives need not share a literal; inline options and quoting change
  // what the characters mean.
  if (r.find(u'|') != std::u16string_view::npos || r.find(u"(?") != std::u16string_view::npos ||
      r.find(u"\\Q") != std::u16string_view::npos)
    return {};
  std::u16string best;
  std::u16string run;
  auto endRun = [&]() {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  int depth = 0;
  std::size_t i = 0;
  while (i < r.size()) {
    const char16_t c = r[i];
    switch (c) {
      case u'*':
      case u'?':
      case u'{':
        // The character before may be absent: it leaves the run.
        if (!run.empty()) run.pop_back();
        endRun();
        if (c == u'{') {
          const std::size_t close = r.find(u'}', i);
          i = close == std::u16string_view::npos ? r.size() : close + 1;
        } else {
          ++i;
        }
        continue;
      case u'+':
        endRun();  // the character stays, but what follows may repeat it
        ++i;
        continue;
      case u'[':
        endRun();
        i = SkipClass(r, i);
        continue;
      case u'(':
        ++depth;
        endRun();
        ++i;
        continue;
      case u')':
        if (depth > 0) --depth;
        endRun();
        ++i;
        continue;
      case u'.':
      case u'^':
      case u'$':
        endRun();
        ++i;
        continue;
      case u'\\': {
        if (i + 1 >= r.size()) return {};
        const char16_t next = r[i + 1];
        // Only an escaped sign is a plain character; letters and digits name
        // classes, assertions, references and codes.
        if (IsAsciiAlphanumeric(next) || next >= 0x80) {
          endRun();
        } else if (depth == 0) {
          run += next;
        }
        i += 2;
        continue;
      }
      default:
        if (depth == 0) run += c;
        else endRun();
        ++i;
        continue;
    }
  }
  endRun();
  return best;
}

}  // namespace orvela::search
