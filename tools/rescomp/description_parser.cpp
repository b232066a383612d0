/*
 * Turns the text of a resource description into strings, menus and accelerator tables in a
 * CResourceModule. A Lexer cuts the text into tokens on demand, and a recursive-descent Parser
 * looks at one token at a time and fills the module. An #include either adds a C++ header's
 * numeric defines to the symbol map or runs a nested Parser that writes into the same map and
 * module. Names are looked up when they are read, so a definition must come before its use. Errors
 * travel as thrown Failure values: an including Parser adds its own position, and ParseDescription
 * turns the result into the error text.
 */
#include "tools/rescomp/description_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/utf8.h"
#include "platform/window_system.h"

namespace orvela::rescomp {
namespace {

using Symbols = std::map<std::string, std::uint64_t, std::less<>>;

constexpr std::uint32_t kMaxId = 0xFFFF;
constexpr int kMaxMenuDepth = 16;  // the deepest nesting a module may hold
constexpr std::uint32_t kKnownAccelFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

// The kind tells which other field holds a value: word for kWord, number for kNumber, text for
// kString. The line is set for every token, so that an error can point at it.
struct Token {
  enum Kind { kEnd, kWord, kNumber, kString, kComma, kBar, kBegin, kFinish, kInclude, kDefine } kind = kEnd;
  std::string word;
  std::uint64_t number = 0;
  std::u16string text;
  int line = 0;
};

// Thrown by both Lexer and Parser. The line counts from 1 within the text being parsed at that
// moment, which for an included description is not the outermost one.
struct Failure {
  int line;
  std::string message;
};

// Keeps only a view of the text, so the text must outlive the Lexer.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : m_s(text) {
    if (m_s.substr(0, 3) == "\xEF\xBB\xBF") m_i = 3;  // a byte-order mark
  }

  Token Next() {
    SkipSpaceAndComments();
    Token t;
    // Taken after blanks and comments are skipped, so it is the line where the token starts. At
    // the end of the text the token stays kEnd, however often Next is called.
    t.line = m_line;
    if (m_i >= m_s.size()) return t;
    char c = m_s[m_i];
    if (c == ',') {
      ++m_i;
      t.kind = Token::kComma;
    } else if (c == '|') {
      ++m_i;
      t.kind = Token::kBar;
    } else if (c == '#') {
      ++m_i;
      // The directive must follow '#' directly: "# define" yields an empty word and is refused
      // here, though ReadDefines accepts that spacing in a header.
      std::string directive = Word();
      if (directive == "include") {
        t.kind = Token::kInclude;
      } else if (directive == "define") {
        t.kind = Token::kDefine;
      } else {
        throw Failure{m_line, "unknown directive '#" + directive + "'"};
      }
    } else if (c == '{') {
      ++m_i;
      t.kind = Token::kBegin;
    } else if (c == '}') {
      ++m_i;
      t.kind = Token::kFinish;
    } else if (c == '"') {
      t.kind = Token::kString;
      t.text = String();
    } else if (c >= '0' && c <= '9') {
      t.kind = Token::kNumber;
      t.number = Number();
    } else if (IsWordChar(c)) {
      t.word = Word();
      // The words and the braces give the same tokens, so BEGIN may be closed by '}'. It also
      // means neither word can serve as a #define name.
      t.kind = t.word == "BEGIN" ? Token::kBegin : t.word == "END" ? Token::kFinish : Token::kWord;
    } else {
      throw Failure{m_line, "unexpected character '" + std::string(1, c) + "'"};
    }
    return t;
  }

 private:
  static bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

  std::string Word() {
    std::size_t start = m_i;
    while (m_i < m_s.size() && (IsWordChar(m_s[m_i]) || (m_s[m_i] >= '0' && m_s[m_i] <= '9'))) ++m_i;
    return std::string(m_s.substr(start, m_i - start));
  }

  void SkipSpaceAndComments() {
    while (m_i < m_s.size()) {
      char c = m_s[m_i];
      if (c == '\n') {
        ++m_line;
        ++m_i;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++m_i;
      } else if (m_s.substr(m_i, 2) == "//") {
        while (m_i < m_s.size() && m_s[m_i] != '\n') ++m_i;
      } else if (m_s.substr(m_i, 2) == "/*") {
        int startLine = m_line;
        std::size_t end = m_s.find("*/", m_i + 2);
        if (end == std::string_view::npos) throw Failure{startLine, "unterminated comment"};
        // The jump to the end of the comment passes over its newlines, so they are counted here;
        // otherwise later errors would name too small a line.
        for (std::size_t k = m_i; k < end; ++k) m_line += m_s[k] == '\n';
        m_i = end + 2;
      } else {
        return;
      }
    }
  }

  // Takes the whole run of letters and digits before converting it, so "12ab" is one bad number
  // and not 12 followed by a word. "0x1F" gives 31; a leading zero does not mean octal, so "010"
  // is ten.
  std::uint64_t Number() {
    std::size_t start = m_i;
    int base = 10;
    if (m_s.substr(m_i, 2) == "0x" || m_s.substr(m_i, 2) == "0X") {
      base = 16;
      m_i += 2;
      start = m_i;
    }
    while (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) != 0)) ++m_i;
    std::uint64_t value = 0;
    const char* first = m_s.data() + start;
    const char* last = m_s.data() + m_i;
    auto [end, ec] = std::from_chars(first, last, value, base);
    // The three tests catch a bare "0x", a value beyond 64 bits, and a digit that the base does
    // not have.
    if (first == last || ec != std::errc() || end != last) {
      throw Failure{m_line, "bad number '" + std::string(m_s.substr(start, m_i - start)) + "'"};
    }
    return value;
  }

  std::u16string String() {
    std::u16string out;
    ++m_i;  // the opening quote
    for (;;) {
      // A string cannot run over a line end, so m_line still names the line of its opening quote
      // in every error below.
      if (m_i >= m_s.size() || m_s[m_i] == '\n') throw Failure{m_line, "unterminated string"};
      char c = m_s[m_i];
      if (c == '"') {
        ++m_i;
        return out;
      }
      if (c == '\\') {
        Escape(out);
        continue;
      }
      if (c == '\0' || (static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
        throw Failure{m_line, "control character in a string; write it as an escape"};
      }
      const platform::Utf8Step step =
          platform::DecodeUtf8(reinterpret_cast<const unsigned char*>(m_s.data()) + m_i, m_s.size() - m_i);
      if (step.kind != platform::Utf8Kind::valid) throw Failure{m_line, "the description is not valid UTF-8"};
      platform::AppendUtf16(out, step.codePoint);
      m_i += step.length;
    }
  }

  // Entered with m_i on the backslash; on return m_i is just past the escape, where String() goes
  // on.
  void Escape(std::u16string& out) {
    if (m_i + 1 >= m_s.size()) throw Failure{m_line, "unterminated string"};
    char e = m_s[m_i + 1];
    m_i += 2;
    switch (e) {
      case 'n': out += u'\n'; return;
      case 't': out += u'\t'; return;
      case 'r': out += u'\r'; return;
      case '\\': out += u'\\'; return;
      case '"': out += u'"'; return;
      case 'u': {
        std::uint32_t cp = 0;
        auto [end, ec] = std::from_chars(m_s.data() + m_i, m_s.data() + std::min(m_i + 4, m_s.size()), cp, 16);
        if (ec != std::errc() || end != m_s.data() + m_i + 4) {
          throw Failure{m_line, "\\u needs four hexadecimal digits"};
        }
        // Since each surrogate half is refused, two escapes in a row cannot build a pair, and the
        // cast below always yields one whole character.
        if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
          throw Failure{m_line, "\\u may not name NUL or a surrogate; write the character itself"};
        }
        m_i += 4;
        out += static_cast<char16_t>(cp);
        return;
      }
      default:
        throw Failure{m_line, std::string("unknown escape \\") + e};
    }
  }

  std::string_view m_s;
  std::size_t m_i = 0;
  int m_line = 1;
};

// Also stops a description that includes itself. The outermost text has depth 0, so sixteen levels
// may lie below it.
constexpr int kMaxIncludeDepth = 16;

// Names a description may use wherever it writes a number: the virtual-key
// codes of the window-system interface and the accelerator flags.
const std::map<std::string, std::uint64_t, std::less<>>& BuiltinNames() {
  static const std::map<std::string, std::uint64_t, std::less<>> names = [] {
    std::map<std::string, std::uint64_t, std::less<>> m{
        {"VIRTKEY", FVIRTKEY}, {"NOINVERT", FNOINVERT}, {"SHIFT", FSHIFT}, {"CONTROL", FCONTROL}, {"ALT", FALT}};
#define ORVELA_NAME_VIRTUAL_KEY(name, code) m.emplace(#name, code);
    ORVELA_VIRTUAL_KEYS(ORVELA_NAME_VIRTUAL_KEY)
#undef ORVELA_NAME_VIRTUAL_KEY
    return m;
  }();
  return names;
}

// Decides how an include is treated: a header is only searched for defines, other files are parsed
// as descriptions. The match is case-sensitive.
bool IsHeader(std::string_view name) { return name.size() > 2 && name.substr(name.size() - 2) == ".h"; }

// Takes the `#define NAME NUMBER` lines of a C++ header and ignores the rest,
// so the command ids are written once, in the header the code includes.
void ReadDefines(std::string_view text, Symbols& symbols) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    // After a last line without a newline this is one past the size, which ends the loop.
    pos = eol + 1;
    auto skipBlanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    auto word = [&line] {
      std::size_t n = 0;
      while (n < line.size() && (std::isalnum(static_cast<unsigned char>(line[n])) != 0 || line[n] == '_')) ++n;
      std::string_view w = line.substr(0, n);
      line.remove_prefix(n);
      return w;
    };
    skipBlanks();
    if (line.empty() || line.front() != '#') continue;
    line.remove_prefix(1);
    skipBlanks();
    if (word() != "define") continue;
    skipBlanks();
    std::string_view name = word();
    // Tested before blanks are skipped, because only a parenthesis directly after the name makes a
    // macro function-like.
    if (name.empty() || (!line.empty() && line.front() == '(')) continue;  // a function-like macro
    skipBlanks();
    std::string_view value = word();
    skipBlanks();
    // Only a line comment or the carriage return of a CRLF line may follow the value; "1 + 2"
    // leaves "+ 2" and is skipped.
    if (!line.empty() && !line.starts_with("//") && line != "\r") continue;  // not a plain number
    int base = 10;
    if (value.starts_with("0x") || value.starts_with("0X")) {
      base = 16;
      value.remove_prefix(2);
    }
    std::uint64_t number = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number, base);
    // A value such as "100u" is passed over without an error, since a header may define things
    // that are no concern of the description. Using a name that was skipped fails later in Term,
    // unless it is known from elsewhere.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size()) continue;
    symbols[std::string(name)] = number;
  }
}

// Each rule starts with m_tok on its first token and leaves it on the first token after the rule.
// The symbols and the loader are held by reference and must outlive the Parser.
class Parser {
 public:
  Parser(std::string_view text, std::string path, Symbols& symbols, const IncludeLoader& loader, int depth)
      : m_lex(text), m_path(std::move(path)), m_symbols(symbols), m_loader(loader), m_depth(depth) {
    // Reads the first token, so the constructor itself can throw a Failure; callers construct the
    // Parser inside their try block.
    Advance();
  }

  void File(CResourceModule& out) {
    while (m_tok.kind != Token::kEnd) {
      if (m_tok.kind == Token::kInclude) {
        Include(out);
      } else if (m_tok.kind == Token::kDefine) {
        Advance();
        if (m_tok.kind != Token::kWord) Fail(m_tok.line, "expected a name after #define");
        std::string name = m_tok.word;
        Advance();
        // The value is computed at once: after "#define A 1", "#define B A|4" stores 5 in B, and
        // redefining A later leaves B alone. The range is checked where the name is used.
        m_symbols[name] = Number("value", UINT64_MAX);
      } else if (IsWord("STRINGTABLE")) {
        Advance();
        StringTable(out);
      } else if (IsWord("MENU")) {
        Advance();
        int line = m_tok.line;
        UINT id = Id("menu id");
        std::vector<MenuItem> items;
        Expect(Token::kBegin, "BEGIN");
        while (m_tok.kind != Token::kFinish) items.push_back(Item(1));
        Advance();
        // Included descriptions fill the same module, so an id repeated in another file is refused
        // too.
        if (!out.menus.emplace(id, std::move(items)).second) Fail(line, "menu " + std::to_string(id) + " defined twice");
      } else if (IsWord("ACCELERATORS")) {
        Advance();
        int line = m_tok.line;
        UINT id = Id("accelerator table id");
        std::vector<AccelEntry> table = Accelerators();
        if (!out.accelerators.emplace(id, std::move(table)).second) {
          Fail(line, "accelerator table " + std::to_string(id) + " defined twice");
        }
      } else {
        Fail(m_tok.line, "expected STRINGTABLE, MENU or ACCELERATORS");
      }
    }
  }

 private:
  [[noreturn]] static void Fail(int line, std::string message) { throw Failure{line, std::move(message)}; }

  void Include(CResourceModule& out) {
    const int line = m_tok.line;
    Advance();
    if (m_tok.kind != Token::kString) Fail(line, "expected a quoted file name after #include");
    const std::string name = CString(std::u16string_view(m_tok.text)).ToUtf8();
    Advance();
    if (m_depth >= kMaxIncludeDepth) Fail(line, "includes nest too deep");
    // This reason is reported when there is no loader, or when the loader fails without giving its
    // own.
    std::string text, path, why = "includes are not read here";
    if (!m_loader || !m_loader(m_path, name, text, path, why)) {
      Fail(line, "cannot include \"" + name + "\": " + why);
    }
    if (IsHeader(name)) {
      ReadDefines(text, m_symbols);
      return;
    }
    try {
      // The text must live until File returns, because the nested Lexer only views it. Names
      // defined inside stay known after the include.
      Parser(text, path, m_symbols, m_loader, m_depth + 1).File(out);
    } catch (const Failure& f) {
      Fail(line, "in " + path + ":" + std::to_string(f.line) + ": " + f.message);
    }
  }

  void Advance() { m_tok = m_lex.Next(); }
  bool IsWord(const char* w) const { return m_tok.kind == Token::kWord && m_tok.word == w; }
  void SkipComma() {
    if (m_tok.kind == Token::kComma) Advance();
  }
  void Expect(Token::Kind kind, const char* what) {
    if (m_tok.kind != kind) Fail(m_tok.line, std::string("expected ") + what);
    Advance();
  }

  // A number, a name (#define'd, or a built-in key or flag name) or several
  // of them joined by '|'.
  std::uint64_t Number(const char* what, std::uint64_t max) {
    const int line = m_tok.line;
    std::uint64_t v = Term(what);
    while (m_tok.kind == Token::kBar) {
      Advance();
      v |= Term(what);
    }
    if (v > max) Fail(line, std::string(what) + " out of range (at most " + std::to_string(max) + ")");
    return v;
  }

  std::uint64_t Term(const char* what) {
    std::uint64_t v = 0;
    if (m_tok.kind == Token::kNumber) {
      v = m_tok.number;
    } else if (m_tok.kind == Token::kWord) {
      // The description's own names come first, so a #define may override a built-in one.
      auto own = m_symbols.find(m_tok.word);
      if (own != m_symbols.end()) {
        v = own->second;
      } else if (auto builtin = BuiltinNames().find(m_tok.word); builtin != BuiltinNames().end()) {
        v = builtin->second;
      } else {
        Fail(m_tok.line, "unknown name '" + m_tok.word + "'");
      }
    } else {
      Fail(m_tok.line, std::string("expected ") + what);
    }
    Advance();
    return v;
  }
  UINT Id(const char* what) { return static_cast<UINT>(Number(what, kMaxId)); }

  std::u16string Text() {
    if (m_tok.kind != Token::kString) Fail(m_tok.line, "expected a quoted string");
    // Moved out before Advance() overwrites the token.
    std::u16string t = std::move(m_tok.text);
    Advance();
    return t;
  }

  void StringTable(CResourceModule& out) {
    Expect(Token::kBegin, "BEGIN");
    while (m_tok.kind != Token::kFinish) {
      int line = m_tok.line;
      UINT id = Id("string id");
      SkipComma();
      if (!out.strings.emplace(id, Text()).second) Fail(line, "string " + std::to_string(id) + " defined twice");
    }
    Advance();
  }

  // Items directly in a menu have depth 1. A POPUP at depth 16 passes its own check, but its
  // children would be at 17 and it may not be empty, so popups in effect end at 15 and plain items
  // at 16.
  MenuItem Item(int depth) {
    MenuItem item;
    if (IsWord("POPUP")) {
      int line = m_tok.line;
      if (depth > kMaxMenuDepth) Fail(line, "menu nesting is too deep");
      Advance();
      item.text = Text();
      Expect(Token::kBegin, "BEGIN");
      while (m_tok.kind != Token::kFinish) item.children.push_back(Item(depth + 1));
      Advance();
      if (item.children.empty()) Fail(line, "a POPUP needs at least one item");
    } else if (IsWord("MENUITEM")) {
      if (depth > kMaxMenuDepth) Fail(m_tok.line, "menu nesting is too deep");
      Advance();
      item.text = Text();
      SkipComma();
      item.id = Id("command id");
    } else {
      Fail(m_tok.line, "expected POPUP, MENUITEM or END");
    }
    return item;
  }

  // Reads key, flags and command in that order, with optional commas. The limits given to Number
  // match the widths of the fields, so the casts lose nothing. Repeated keys are kept in the order
  // written.
  std::vector<AccelEntry> Accelerators() {
    std::vector<AccelEntry> table;
    Expect(Token::kBegin, "BEGIN");
    while (m_tok.kind != Token::kFinish) {
      AccelEntry e;
      e.key = static_cast<WORD>(Number("key code", 0xFFFF));
      SkipComma();
      int flagsLine = m_tok.line;
      std::uint64_t flags = Number("flags", 0xFF);
      if ((flags & ~std::uint64_t{kKnownAccelFlags}) != 0) Fail(flagsLine, "unknown accelerator flags");
      e.fVirt = static_cast<BYTE>(flags);
      SkipComma();
      e.cmd = static_cast<WORD>(Number("command id", 0xFFFF));
      table.push_back(e);
    }
    Advance();
    return table;
  }

  Lexer m_lex;
  Token m_tok;
  std::string m_path;
  Symbols& m_symbols;
  const IncludeLoader& m_loader;
  int m_depth;
};

}  // namespace

bool ParseDescription(std::string_view text, CResourceModule& out, std::string& error) {
  // The empty loader makes every #include fail. The temporary lasts until the call returns, as the
  // Parser's reference to it requires.
  return ParseDescription(text, std::string(), IncludeLoader(), out, error);
}

bool ParseDescription(std::string_view text, const std::string& path, const IncludeLoader& loader,
                      CResourceModule& out, std::string& error) {
  try {
    // Filled apart from out, so a failed parse leaves the caller's module as it was.
    CResourceModule parsed;
    Symbols symbols;
    Parser(text, path, symbols, loader, 0).File(parsed);
    out = std::move(parsed);
    return true;
  } catch (const Failure& f) {
    error = std::to_string(f.line) + ": " + f.message;
    return false;
  }
}

}  // namespace orvela::rescomp
