#include "search/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "search/case_fold.h"
#include "search/regex_literal.h"

namespace orvela::search {

struct Pattern::Regex {
  pcre2_code* code = nullptr;
  pcre2_match_data* match = nullptr;
  ~Regex() {
    if (match) pcre2_match_data_free(match);
    if (code) pcre2_code_free(code);
  }
};

namespace {

bool HasCapital(std::u16string_view text, bool regex) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (regex && text[i] == u'\\') {
      ++i;  // \S, \W, \D and the like name classes, not letters
      continue;
    }
    if (IsCapital(text[i])) return true;
  }
  return false;
}

// The part of a required literal that the library's caseless matching folds
// exactly as FoldCase does: ASCII, except k and s, which it also matches with
// the Kelvin sign and the long s.
std::u16string CaselessSafeLiteral(const std::u16string& literal) {
  std::u16string best;
  std::u16string run;
  for (const char16_t c : literal) {
    const char16_t f = FoldCase(c);
    if (c < 0x80 && f != u'k' && f != u's') {
      run += f;
      continue;
    }
    if (run.size() > best.size()) best = run;
    run.clear();
  }
  return run.size() > best.size() ? run : best;
}

std::u16string ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
  return n > 0 ? std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n))
               : std::u16string(u"invalid expression");
}

}  // namespace

Pattern::~Pattern() = default;

std::unique_ptr<Pattern> Pattern::Compile(std::u16string_view typed, PatternError& error) {
  std::unique_ptr<Pattern> p(new Pattern);
  p->m_typed = std::u16string(typed);
  const bool regex = typed.substr(0, kRegexPrefix.size()) == kRegexPrefix;
  const std::u16string_view body = regex ? typed.substr(kRegexPrefix.size()) : typed;
  p->m_caseSensitive = HasCapital(body, regex);
  if (!regex) {
    p->m_literal = p->m_caseSensitive ? std::u16string(body) : FoldText(body);
    p->m_required = p->m_literal;
    return p;
  }
  // The text is UTF-16 whatever the file's encoding; units that form no
  // character (a lone surrogate from a UTF-16 file) simply never match.
  std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (!p->m_caseSensitive) options |= PCRE2_CASELESS;
  int code = 0;
  PCRE2_SIZE offset = 0;
  auto r = std::make_unique<Regex>();
  r->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(body.data()), body.size(), options, &code,
                          &offset, nullptr);
  if (!r->code) {
    error.message = ErrorText(code);
    error.offset = offset;
    return nullptr;
  }
  pcre2_jit_compile(r->code, PCRE2_JIT_COMPLETE);  // without a JIT the interpreter matches
  r->match = pcre2_match_data_create_from_pattern(r->code, nullptr);
  p->m_regex = std::move(r);
  const std::u16string required = orvela::search::RequiredLiteral(body);
  p->m_required = p->m_caseSensitive ? required : CaselessSafeLiteral(required);
  return p;
}

std::optional<Span> Pattern::Find(std::u16string_view text, std::size_t from) const {
  if (from > text.size()) return std::nullopt;
  if (!m_regex) {
    std::size_t at;
    if (m_caseSensitive) {
      at = text.find(m_literal, from);
    } else {
      // Folding keeps every unit's place, so the folded text's positions are the text's.
      const std::u16string folded = FoldText(text);
      at = std::u16string_view(folded).find(m_literal, from);
    }
    if (at == std::u16string_view::npos) return std::nullopt;
    return Span{at, at + m_literal.size()};
  }
  const int rc = pcre2_match(m_regex->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                             m_regex->match, nullptr);
  if (rc < 0) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(m_regex->match);
  // \K can put the start after the end; such a match is taken as empty.
  return Span{ov[0], ov[1] < ov[0] ? ov[0] : ov[1]};
}

std::vector<Span> Pattern::FindAll(std::u16string_view text) const {
  std::vector<Span> spans;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::optional<Span> s = Find(text, from);
    if (!s) break;
    if (s->end == s->begin) {
      from = s->begin + 1;
      continue;
    }
    spans.push_back(*s);
    from = s->end;
  }
  return spans;
}

}  // namespace orvela::search
