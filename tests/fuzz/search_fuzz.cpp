// Search against reading: random bytes in a file, in UTF-16, UTF-8 or an 8-bit
// code page, and a random pattern (a piece of one of its lines, its case
// changed or not, random text, or an expression). The entries FileSearch
// finds, forward and backward, at once or in slices, must be exactly those
// whose text, read with ReadString, matches.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "search/case_fold.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/input_bytes.h"
#include "tests/search/indexed_file.h"

namespace {

using orvela::platform::CodePage;

const CodePage& PageFor(unsigned choice) {
  static const CodePage utf8 = CodePage::Utf8();
  static const CodePage cp1252 = CodePage::ForCharset("CP1252").value_or(utf8);
  static const CodePage cp1251 = CodePage::ForCharset("CP1251").value_or(utf8);
  switch (choice % 3) {
    case 0: return utf8;
    case 1: return cp1252;
    default: return cp1251;
  }
}

std::string Show(const std::vector<std::uint64_t>& v) {
  std::string s = "{";
  for (auto e : v) s += std::to_string(e) + " ";
  return s + "}";
}

std::u16string Widen(const std::string& s) {
  std::u16string w;
  for (unsigned char c : s) w += static_cast<char16_t>(c);
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvela::fuzz::InputBytes in(data, size);
  const unsigned page = in.byte();
  const unsigned kind = in.byte() % 5;
  const unsigned flip = in.byte();
  const unsigned repeat = in.byte() % 64 == 0 ? 40 : 1;  // now and then past the first read window
  const std::uint32_t budget = in.range(1, 3000);
  const std::uint32_t pick = in.u32();
  const std::string typed = in.text(12);
  std::vector<std::uint8_t> body = in.rest();
  std::string bytes;
  for (unsigned r = 0; r < repeat; ++r) bytes.append(body.begin(), body.end());
  if (repeat > 1) while (bytes.size() < 66000 && !body.empty()) bytes.append(body.begin(), body.end());

  const CodePage saved = orvela::platform::SystemCodePage();
  orvela::platform::SetSystemCodePage(PageFor(page));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orvela-fuzz-search-" + std::to_string(::getpid()) + ".txt");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr, "cannot write " << path.c_str());
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  orvela::testing::IndexedFile file;
  FUZZ_CHECK(file.Open(path.string()), "cannot open " << path.c_str());

  std::u16string pattern;
  if (kind <= 1 && !file.texts.empty()) {
    // A piece of a line, so that something matches.
    const std::u16string& line = file.texts[pick % file.texts.size()];
    const std::size_t start = line.empty() ? 0 : (pick >> 8) % line.size();
    pattern = line.substr(start, 1 + (pick >> 20) % 6);
    if (kind == 1)
      for (std::size_t i = 0; i < pattern.size(); ++i)
        if ((flip >> (i % 8)) & 1) pattern[i] = orvela::search::VariantsOf(pattern[i]).second ?: pattern[i];
  } else if (kind == 4) {
    pattern = u"re:" + Widen(typed);
  } else {
    pattern = Widen(typed);
  }
  orvela::search::PatternError error;
  auto compiled = pattern.empty() ? nullptr : orvela::search::Pattern::Compile(pattern, error);
  if (compiled) {
    const auto expected = file.MatchesByReading(*compiled);
    const auto forward = file.MatchesForward(*compiled);
    FUZZ_CHECK(forward == expected, "forward " << Show(forward) << ", reading " << Show(expected));
    const auto sliced = file.MatchesForward(*compiled, budget);
    FUZZ_CHECK(sliced == expected, "forward in slices " << Show(sliced) << ", reading " << Show(expected));
    const auto backward = file.MatchesBackward(*compiled, budget);
    FUZZ_CHECK(backward == expected, "backward " << Show(backward) << ", reading " << Show(expected));
  }
  file.file.Close();
  std::error_code ec;
  std::filesystem::remove(path, ec);
  orvela::platform::SetSystemCodePage(saved);
  return 0;
}
