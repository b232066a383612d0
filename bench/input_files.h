// The benchmark's inputs, made afresh in a temporary folder: text of the kind
// the viewer is for, in the encodings and line shapes it must be fast on.
#pragma once
#include <cstdint>
#include <string>

namespace orvela::bench {

enum class InputKind {
  typical,     // 8-bit text, lines of 20 to 120 characters, LF
  utf16,       // the same kind of lines in UTF-16 with the mark FF FE
  crlf,        // the same kind of lines, CR LF
  longLines,   // lines of 100 000 characters
  utf8Mixed,   // UTF-8 lines of 20 to 120 characters, a fifth of them beyond ASCII
  shortLines,  // 8-bit text, lines of 1 to 9 characters
  oneCharacter,  // lines of one character
  randomLengths,  // lines of 0 to 100 000 characters, their lengths spread evenly on a log scale
  // typical lines written 4 KiB at a time, as a program writes its log: the
  // system caches such a file in single pages rather than large folios
  typicalSmallWrites,
};

const char* InputName(InputKind kind);

// The inputs of the index tables, each with the code page it is read in.
struct TableRow {
  InputKind kind;
  const char* codePage;
};
inline constexpr TableRow kTableRows[] = {
    {InputKind::typical, "ISO-8859-1"},    {InputKind::typical, "UTF-8"},
    {InputKind::utf16, "UTF-8"},           {InputKind::crlf, "ISO-8859-1"},
    {InputKind::longLines, "ISO-8859-1"},  {InputKind::utf8Mixed, "UTF-8"},
    {InputKind::shortLines, "ISO-8859-1"}, {InputKind::oneCharacter, "ISO-8859-1"},
    {InputKind::randomLengths, "ISO-8859-1"}};

struct InputFile {
  std::string path;
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;  // LFs written
};

// Writes about `bytes` bytes of the kind (whole lines) to path.
InputFile MakeInput(InputKind kind, const std::string& path, std::uint64_t bytes);

// `lines` lines: all but the last of one character "a", the last "z".
InputFile MakeLinesOfOne(const std::string& path, std::uint64_t lines);

// A private temporary folder, removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& parent);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

}  // namespace orvela::bench
