/*
 * Parses one JSON text into a tree of Json values by recursive descent, and gives the accessors
 * that read the tree. Json::Parse hands the text to a JsonParser, whose single cursor i_ moves
 * forward through parseValue and parseString as they consume input. Malformed text ends in an
 * exception, while look-ups of absent keys or indexes give a null value, so that chains of
 * look-ups need no checks between steps.
 */
#include "tests/support/json.h"

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

class JsonParser {
 public:
  explicit JsonParser(std::string_view t) : t_(t) {}

  // One value must fill the whole text apart from surrounding blanks, so "1 2" fails with
  // "trailing text".
  Json parseDocument() {
    Json v = parseValue();
    skipSpace();
    if (i_ != t_.size()) fail("trailing text");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("bad JSON (") + what + ") at " + std::to_string(i_) +
                             ": " + std::string(t_));
  }
  void skipSpace() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  // Skips blanks first and leaves the cursor on the character it returns, so the caller must step
  // past it. It never returns at the end of the text; it throws.
  char peek() {
    skipSpace();
    if (i_ >= t_.size()) fail("unexpected end");
    return t_[i_];
  }
  void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++i_;
  }
  // Moves the cursor only on a match, so parseValue can try one word after another from the same
  // place.
  bool literal(std::string_view word) {
    if (t_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  Json parseValue() {
    Json v;
    char c = peek();
    if (c == '{') {
      v.kind_ = Json::Kind::Object;
      ++i_;
      if (peek() == '}') { ++i_; return v; }
      for (;;) {
        std::string key = parseString();
        expect(':');
        // A repeated key keeps its last value. After a comma the loop goes back to parseString, so
        // a comma before the closing brace is an error.
        v.members_[key] = parseValue();
        if (peek() == ',') { ++i_; continue; }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind_ = Json::Kind::Array;
      ++i_;
      if (peek() == ']') { ++i_; return v; }
      for (;;) {
        v.items_.push_back(parseValue());
        if (peek() == ',') { ++i_; continue; }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind_ = Json::Kind::String;
      v.string_ = parseString();
      return v;
    }
    if (literal("true")) { v.kind_ = Json::Kind::Bool; v.bool_ = true; return v; }
    if (literal("false")) { v.kind_ = Json::Kind::Bool; return v; }
    if (literal("null")) return v;
    const char* begin = t_.data() + i_;
    char* end = nullptr;
    // strtod needs a terminating null, which a string_view does not promise, hence the copy. The
    // distance it advanced in the copy is then added to i_.
    std::string copy(begin, t_.size() - i_);
    v.number_ = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str()) fail("not a value");
    i_ += static_cast<std::size_t>(end - copy.c_str());
    v.kind_ = Json::Kind::Number;
    return v;
  }

  // Writes a code point as one to four UTF-8 bytes, six bits in each trailing byte. 0xE9 becomes
  // C3 A9: 0xC0 | 3, then 0x80 | 0x29.
  static void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
    else { out += static_cast<char>(0xF0 | (cp >> 18)); out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
  }

  unsigned hex4() {
    if (i_ + 4 > t_.size()) fail("short escape");
    unsigned v = static_cast<unsigned>(std::stoul(std::string(t_.substr(i_, 4)), nullptr, 16));
    i_ += 4;
    return v;
  }

  std::string parseString() {
    expect('"');
    std::string out;
    // Stops at the closing quote or at the end of the text; the expect after the loop tells them
    // apart and throws for an unterminated string.
    while (i_ < t_.size() && t_[i_] != '"') {
      char c = t_[i_++];
      if (c != '\\') { out += c; continue; }
      if (i_ >= t_.size()) fail("bad escape");
      char e = t_[i_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          unsigned cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && t_.substr(i_, 2) == "\\u") {
            i_ += 2;
            unsigned lo = hex4();
            // Joins a surrogate pair, ten bits from each half: D83D and DE00 give 0x10000 + 0xF400
            // + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          appendUtf8(out, cp);
          break;
        }
        // Covers the quote, the backslash and the slash, which stand for themselves.
        default: out += e; break;
      }
    }
    expect('"');
    return out;
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

Json Json::Parse(std::string_view text) { return JsonParser(text).parseDocument(); }

bool Json::asBool() const {
  if (kind_ != Kind::Bool) throw std::runtime_error("not a bool");
  return bool_;
}
double Json::asNumber() const {
  if (kind_ != Kind::Number) throw std::runtime_error("not a number");
  return number_;
}
const std::string& Json::asString() const {
  if (kind_ != Kind::String) throw std::runtime_error("not a string");
  return string_;
}
const std::vector<Json>& Json::items() const { return items_; }
bool Json::has(const std::string& key) const { return members_.count(key) != 0; }
const Json& Json::operator[](const std::string& key) const {
  // Static, so the reference returned for an absent key stays valid after the call.
  static const Json null;
  auto it = members_.find(key);
  return it == members_.end() ? null : it->second;
}
const Json& Json::operator[](std::size_t i) const {
  static const Json null;
  return i < items_.size() ? items_[i] : null;
}
// Strings, numbers, booleans and null have no members, so their size is 0.
std::size_t Json::size() const { return kind_ == Kind::Array ? items_.size() : members_.size(); }

}  // namespace testsupport
