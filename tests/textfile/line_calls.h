// Reading a whole file with the buffer form of ReadString, and checking the
// seek-back rule on every call that was made.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/test_files.h"
#include "textfile/tsm_stdio_file.h"

namespace orvela::testing {

constexpr UINT kViewerFlags = CFile::modeRead | CFile::shareDenyWrite;

struct LineCall {
  ULONGLONG before = 0;
  std::optional<std::u16string> text;  // nothing: the call returned null
  ULONGLONG after = 0;
};

inline LineCall ReadOneCall(CTSMStdioFile& f, UINT nMax) {
  LineCall c;
  c.before = f.GetReadPosition();
  std::vector<char16_t> buf(nMax + 1, u'#');
  UINT length = 0;
  LPTSTR r = f.ReadString(buf.data(), nMax, length);
  if (r) {
    EXPECT_EQ(r, buf.data());
    EXPECT_EQ(buf[length], u'\0');
    c.text = std::u16string(buf.data(), length);
    EXPECT_LT(c.text->size(), nMax);
  }
  c.after = f.GetReadPosition();
  return c;
}

// Every call up to and including the first null one.
inline std::vector<LineCall> ReadAllCalls(CTSMStdioFile& f, UINT nMax, std::size_t limit = 1000000) {
  std::vector<LineCall> calls;
  for (std::size_t i = 0; i < limit; ++i) {
    calls.push_back(ReadOneCall(f, nMax));
    if (!calls.back().text) break;
  }
  return calls;
}

// Seeking to the position before any call and calling again gives the same
// text and the same position after it, in whatever order the calls are made.
inline void ExpectSeekBack(CTSMStdioFile& f, const std::vector<LineCall>& calls, UINT nMax) {
  for (std::size_t k = calls.size(); k-- > 0;) {
    const LineCall& c = calls[k];
    f.Seek(static_cast<LONGLONG>(c.before), CFile::begin);
    LineCall again = ReadOneCall(f, nMax);
    EXPECT_EQ(again.text, c.text) << "call " << k << " at " << c.before;
    EXPECT_EQ(again.after, c.after) << "call " << k << " at " << c.before;
  }
}

inline std::string Printable(const std::optional<std::u16string>& t) {
  if (!t) return "(null)";
  return ::testing::PrintToString(CString(std::u16string_view(*t)).ToUtf8());
}

}  // namespace orvela::testing
