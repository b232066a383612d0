// Line reading against the reference reader: random bytes in a file, opened in
// every encoding, read with both forms of ReadString and with ReadLinePiece at
// random capacities, with seeks back to positions stored on the way. Every
// call must give the reference's text, position, end of file and chunk size.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "tests/fuzz/fast_index_path.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/input_bytes.h"
#include "tests/fuzz/reference_reader.h"
#include "textfile/tsm_stdio_file.h"

namespace {

using orvela::fuzz::ReferenceReader;
using orvela::platform::CodePage;

constexpr UINT kViewerFlags = CFile::modeRead | CFile::shareDenyWrite;
constexpr UINT kViewerCapacity = 2047;
constexpr std::size_t kMaxFileBytes = 160 * 1024;
constexpr std::size_t kMaxScanCalls = 400;

const CodePage& SingleByteCodePage() {
  // CP1252 leaves five bytes undefined, which then read as U+FFFD.
  static const CodePage page = [] {
    if (auto cp = CodePage::ForCharset("CP1252")) return *cp;
    return *CodePage::ForCharset("ISO-8859-1");
  }();
  return page;
}

const CodePage& Utf8CodePage() {
  static const CodePage page = CodePage::Utf8();
  return page;
}

// One file per process, rewritten for every input.
class ScratchFile {
 public:
  ScratchFile()
      : m_path(std::filesystem::temp_directory_path() /
               ("orvela-fuzz-lines-" + std::to_string(::getpid()) + ".txt")) {}
  ~ScratchFile() {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
  const std::filesystem::path& write(const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr, "cannot write " << m_path.c_str());
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return m_path;
  }

 private:
  std::filesystem::path m_path;
};

std::string Show(const std::optional<std::u16string>& text) {
  if (!text) return "(null)";
  std::string out = "\"";
  for (char16_t c : *text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out + "\"";
}

// Capacities: mostly small ones, where pieces and characters cut off at the
// end of a request matter; then the sizes of real lines; now and then one
// larger than the read window.
UINT Capacity(std::uint16_t arg) {
  const unsigned kind = arg >> 12;
  if (kind < 8) return arg % 40;
  if (kind < 15) return arg % 4200;
  return 32000 + arg % 40000;
}

// The buffer form, in a buffer guarded beyond its capacity.
std::optional<std::u16string> BufferRead(CTSMStdioFile& file, UINT nMax) {
  constexpr char16_t kGuard = 0xBEEF;
  constexpr std::size_t kGuardUnits = 8;
  // Exactly the capacity and the guard, so that the sanitizer sees any write
  // beyond; only the first unit and the guard are set beforehand.
  const std::size_t units = std::size_t{nMax} + kGuardUnits;
  std::unique_ptr<char16_t[]> buffer(new char16_t[units]);
  buffer[0] = kGuard;
  std::fill(buffer.get() + nMax, buffer.get() + units, kGuard);
  UINT length = 0;
  LPTSTR result = file.ReadString(buffer.get(), nMax, length);
  for (std::size_t k = nMax; k < units; ++k)
    FUZZ_CHECK(buffer[k] == kGuard, "ReadString(" << nMax << ") wrote at " << k);
  if (nMax == 0) {
    FUZZ_CHECK(result == nullptr && buffer[0] == kGuard, "ReadString(0) touched the buffer");
    return std::nullopt;
  }
  FUZZ_CHECK(buffer[0] == 0 || result != nullptr, "a null result left text in the buffer");
  if (!result) return std::nullopt;
  FUZZ_CHECK(result == buffer.get(), "ReadString returned another pointer");
  FUZZ_CHECK(length < nMax && buffer[length] == 0, "ReadString(" << nMax << ") gave the length " << length
                                                                  << " without a terminator there");
  // A NUL is a character of the line: the text is its length, not up to a NUL.
  std::u16string text(buffer.get(), length);
  FUZZ_CHECK(text.size() < nMax,
             "ReadString(" << nMax << ") gave " << text.size() << " characters");
  return text;
}

class SideBySide {
 public:
  SideBySide(CTSMStdioFile& file, ReferenceReader& ref, CTSMStdioFile* fast)
      : m_file(file), m_ref(ref), m_fast(fast) {}

  void seek(ULONGLONG pos) {
    ULONGLONG got = m_file.Seek(static_cast<LONGLONG>(pos), CFile::begin);
    FUZZ_CHECK(got == pos, "Seek(" << pos << ") gave " << got);
    m_ref.seek(pos);
    if (m_fast) m_fast->Seek(static_cast<LONGLONG>(pos), CFile::begin);
  }

  ULONGLONG position() {
    ULONGLONG pos = m_file.GetReadPosition();
    FUZZ_CHECK(pos == m_ref.position(), "position "
                                            << pos << ", reference "
                                            << static_cast<unsigned long long>(m_ref.position()));
    return pos;
  }

  std::optional<std::u16string> readString(UINT nMax) {
    const ULONGLONG before = position();
    std::optional<std::u16string> got = BufferRead(m_file, nMax);
    std::optional<std::u16string> want = m_ref.readString(nMax);
    FUZZ_CHECK(got == want, "ReadString(" << nMax << ") at " << before << " gave " << Show(got)
                                          << ", reference " << Show(want));
    checkState("ReadString", nMax, before);
    if (m_fast) {
      bool passed = orvela::fuzz::AdvanceWithoutText(*m_fast, nMax);
      FUZZ_CHECK(passed == got.has_value(), "fast path at " << before << ": end of file " << !passed
                                                            << ", ReadString " << !got);
      FUZZ_CHECK(m_fast->GetReadPosition() == m_file.GetReadPosition(),
                 "fast path from " << before << " ends at " << m_fast->GetReadPosition()
                                   << ", ReadString at " << m_file.GetReadPosition());
    }
    return got;
  }

  void readWholeLine() {
    const ULONGLONG before = position();
    CString line;
    std::optional<std::u16string> got;
    if (m_file.ReadString(line)) got = std::u16string(line.view());
    std::optional<std::u16string> want = m_ref.readWholeLine();
    FUZZ_CHECK(got == want, "ReadString(CString&) at " << before << " gave " << Show(got)
                                                       << ", reference " << Show(want));
    checkState("ReadString(CString&)", 0, before);
    if (m_fast) {
      CString ignored;
      m_fast->ReadString(ignored);
    }
  }

  void readLinePiece(UINT n) {
    const ULONGLONG before = position();
    BOOL ended = 2;  // neither value, to see whether it is set
    BOOL got = m_file.ReadLinePiece(n, ended);
    bool refEnded = false;
    bool want = m_ref.readLinePiece(n, refEnded);
    FUZZ_CHECK((got != FALSE) == want,
               "ReadLinePiece(" << n << ") at " << before << " gave " << got);
    if (want) {
      FUZZ_CHECK((ended != FALSE) == refEnded && ended != 2,
                 "ReadLinePiece(" << n << ") at " << before << ": ended " << ended);
    }
    std::u16string piece(m_file.m_strPiece.view());
    FUZZ_CHECK(piece == m_ref.piece(), "ReadLinePiece(" << n << ") at " << before << ": piece "
                                                        << Show(piece) << ", reference "
                                                        << Show(m_ref.piece()).c_str());
    checkState("ReadLinePiece", n, before);
    if (m_fast) m_fast->ReadLinePiece(n, ended);
  }

 private:
  void checkState(const char* call, UINT n, ULONGLONG before) {
    FUZZ_CHECK(m_file.GetReadPosition() == m_ref.position(),
               call << "(" << n << ") from " << before << " ends at " << m_file.GetReadPosition()
                    << ", reference " << static_cast<unsigned long long>(m_ref.position()));
    FUZZ_CHECK(static_cast<std::size_t>(m_file.m_chunk.GetSize()) == m_ref.chunkSize(),
               call << "(" << n << ") from " << before << ": chunk "
                    << static_cast<long long>(m_file.m_chunk.GetSize()) << " bytes, reference "
                    << m_ref.chunkSize());
  }

  CTSMStdioFile& m_file;
  ReferenceReader& m_ref;
  CTSMStdioFile* m_fast;
};

enum class Op : std::uint8_t {
  store,
  seekBack,
  read,
  readViewer,
  readWhole,
  piece,
  seekPastEnd,
  count
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScratchFile scratch;
  orvela::fuzz::InputBytes in(data, size);

  // The file: a prefix that fixes the encoding (or none, so that the bytes
  // decide), then the input's bytes, now and then repeated up to 64 times to
  // pass the read window.
  const std::uint8_t mode = in.byte();
  const std::uint8_t repeat = in.byte();
  const unsigned repeats = (repeat & 0xF0) == 0xF0 ? 1u << std::min(repeat & 0x0F, 6) : 1u;
  struct Step {
    Op op;
    std::uint16_t arg;
  };
  std::vector<Step> steps(in.range(0, 48));
  for (Step& s : steps) {
    s.op = static_cast<Op>(in.byte() % static_cast<int>(Op::count));
    s.arg = in.u16();
  }
  const std::vector<std::uint8_t> body = in.rest();

  static const std::vector<std::uint8_t> kPrefixes[] = {{}, {0xFF, 0xFE}, {'A', 0x00}, {'A', 'B'}};
  std::vector<std::uint8_t> bytes = kPrefixes[mode & 3];
  for (unsigned r = 0; r < repeats && bytes.size() + body.size() <= kMaxFileBytes; ++r)
    bytes.insert(bytes.end(), body.begin(), body.end());

  const CodePage& codePage = (mode & 4) ? Utf8CodePage() : SingleByteCodePage();
  orvela::platform::SetSystemCodePage(codePage);
  const std::filesystem::path& path = scratch.write(bytes);
  const CString name = CString::FromUtf8(path.string());

  CTSMStdioFile file;
  FUZZ_CHECK(file.Open(name, kViewerFlags), "cannot open " << path.c_str());
  std::optional<CTSMStdioFile> fast;
  if (orvela::fuzz::kHasFastIndexPath) {
    fast.emplace();
    FUZZ_CHECK(fast->Open(name, kViewerFlags), "cannot open " << path << " again");
  }
  ReferenceReader ref(bytes, codePage);
  FUZZ_CHECK((file.m_bUnicode != FALSE) == (ref.encoding() == ReferenceReader::Encoding::utf16le),
             "encoding: m_bUnicode " << file.m_bUnicode);
  SideBySide both(file, ref, fast ? &*fast : nullptr);

  const ULONGLONG first = both.position();
  std::vector<ULONGLONG> stored{0, first, bytes.size()};
  for (const Step& s : steps) {
    switch (s.op) {
      case Op::store:
        stored.push_back(both.position());
        break;
      case Op::seekBack:
        both.seek(stored[s.arg % stored.size()]);
        break;
      case Op::read:
        both.readString(Capacity(s.arg));
        break;
      case Op::readViewer:
        both.readString(kViewerCapacity);
        break;
      case Op::readWhole:
        both.readWholeLine();
        break;
      case Op::piece:
        both.readLinePiece(Capacity(s.arg));
        break;
      case Op::seekPastEnd:
        both.seek(bytes.size() + 1 + s.arg);
        break;
      case Op::count:
        break;
    }
  }

  // As the viewer reads (for half the inputs): every line from the first
  // character, recording each position, then every line again from its
  // stored position, last first.
  if ((mode & 8) == 0) return 0;
  both.seek(first);
  struct Call {
    ULONGLONG before;
    std::optional<std::u16string> text;
    ULONGLONG after;
  };
  std::vector<Call> calls;
  for (std::size_t k = 0; k < kMaxScanCalls; ++k) {
    Call c;
    c.before = both.position();
    c.text = both.readString(kViewerCapacity);
    c.after = both.position();
    calls.push_back(c);
    if (!c.text) break;
  }
  // The same call gives the same line again, whatever was read before it.
  for (std::size_t k = calls.size(); k-- > 0;) {
    both.seek(calls[k].before);
    std::optional<std::u16string> again = both.readString(kViewerCapacity);
    FUZZ_CHECK(again == calls[k].text && both.position() == calls[k].after,
               "line at " << calls[k].before << " read again: " << Show(again) << " to "
                          << both.position() << ", first " << Show(calls[k].text) << " to "
                          << calls[k].after);
  }
  return 0;
}
