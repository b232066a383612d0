// A search pattern as the user typed it: a literal text, or, after the prefix
// "re:", a regular expression (PCRE2, compiled with its JIT). Case is ignored
// unless the pattern has a capital letter (smart case); in an expression a
// letter right after a backslash does not count. Matching works on the text
// of one line as the viewer reads it (UTF-16), so a match never spans two.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvela::search {

// A match: the UTF-16 units [begin, end) of the line's text.
struct Span {
  std::size_t begin;
  std::size_t end;
  bool operator==(const Span&) const = default;
};

struct PatternError {
  std::u16string message;  // the regular expression library's words
  std::size_t offset = 0;  // in the expression, after the prefix
};

class Pattern {
 public:
  static constexpr std::u16string_view kRegexPrefix = u"re:";

  // Null, with the error filled in, when an expression does not compile.
  static std::unique_ptr<Pattern> Compile(std::u16string_view typed, PatternError& error);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  const std::u16string& Typed() const { return m_typed; }
  bool IsRegex() const { return m_regex != nullptr; }
  bool CaseSensitive() const { return m_caseSensitive; }

  // A text that every match contains, compared folded unless the pattern is
  // case-sensitive. Empty when there is none (then every line must be tried).
  const std::u16string& RequiredLiteral() const { return m_required; }

  // The first match that starts at or after from. An expression may match
  // the empty text.
  std::optional<Span> Find(std::u16string_view text, std::size_t from = 0) const;
  bool Matches(std::u16string_view text) const { return Find(text).has_value(); }
  // Every match that is not empty, from left to right, none overlapping.
  std::vector<Span> FindAll(std::u16string_view text) const;

 private:
  struct Regex;
  Pattern() = default;

  std::u16string m_typed;
  bool m_caseSensitive = true;
  std::u16string m_literal;   // the literal, folded unless case-sensitive
  std::u16string m_required;
  std::unique_ptr<Regex> m_regex;
};

}  // namespace orvela::search
