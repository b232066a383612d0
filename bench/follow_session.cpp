/*
 * Measures how far the viewer lags behind a file that grows while it is followed. A writer thread
 * appends numbered lines and notes when each write returned; the main thread pumps the desktop
 * about once a millisecond and notes when the number on the last row of the screen moved. After
 * the writer has been joined, its list is read without the lock, every index entry is checked
 * against the file's bytes, and the two time-ordered lists are merged into a lag for each line.
 * The session runs through RunInChildProcess and fills in one FollowFigures.
 */
#include "bench/follow_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench/real_clock_desktop.h"
#include "bench/session_support.h"
#include "platform/module_file.h"

namespace orvela::bench {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Every line begins with its number in nine digits, so that the row on
// screen tells which line it is.
constexpr int kNumberDigits = 9;

// The line is 20 to 120 characters without its line feed. A remainder of 0 gives 20: nine digits,
// a space and ten letters.
void AppendLine(std::string& out, std::uint64_t number, std::mt19937_64& random) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*llu", kNumberDigits, static_cast<unsigned long long>(number));
  out += digits;
  const int length = 20 + static_cast<int>(random() % 101);
  out += ' ';
  for (int i = kNumberDigits + 1; i < length; ++i) out += static_cast<char>('a' + random() % 26);
  out += '\n';
}

// One write: the lines first..last (inclusive), whole, and when write()
// returned.
struct Chunk {
  // The number of the write's last line. The first is not stored, as it follows on from the chunk
  // before.
  std::uint64_t last;
  Clock::time_point written;
};

// The number of the last row on screen that holds a line, or -1.
long long LastLineShown(COrvelaView* view) {
  const int rows = static_cast<int>(std::min<long long>(view->m_nVisibleRows, view->m_rowText.GetSize()));
  for (int r = rows - 1; r >= 0; --r) {
    const std::string text = view->m_rowText[r].ToUtf8();
    // Rows that are too short or have no space after the digits are passed over, so the search
    // goes on upwards. Base 10 is given because of the leading zeros: "000001234" is 1234.
    if (text.size() > static_cast<std::size_t>(kNumberDigits) && text[kNumberDigits] == ' ')
      return std::strtoll(text.substr(0, kNumberDigits).c_str(), nullptr, 10);
  }
  return -1;
}

void RunInChild(const std::string& folder, double bytesPerSecond, double seconds, FollowFigures& f) {
  constexpr std::uint64_t kStartLines = 1000;
  const std::string path = folder + "/growing.log";
  // A fixed seed, so that each session writes the same sequence of lines.
  std::mt19937_64 random(14);
  {
    std::string start;
    for (std::uint64_t n = 0; n < kStartLines; ++n) AppendLine(start, n, random);
    std::ofstream(path, std::ios::binary) << start;
  }
  // Lines average about 71 bytes with the line feed, so dividing by 60 and doubling leaves ample
  // room. At 1,000,000 bytes a second for 60 seconds this gives 2,001,000 lines, while about
  // 845,000 are written.
  const auto expected = static_cast<std::uint64_t>(bytesPerSecond * seconds / 60 * 2) + kStartLines;
  platform::OverrideExecutableFilePath(folder + "/orvela");
  std::ofstream(folder + "/Orvela.INI") << "[Alloc]\nMaxNumLines=" << expected
                                        << "\n[View]\nFollow=1\nStatusLine=1\nLineNumbers=1\n";

  auto system = std::make_unique<RealClockDesktop>();
  // Taken before system is moved into the framework, since the pointer is empty afterwards.
  platform::HeadlessWindowSystem& desktop = system->desktop();
  auto app = std::make_unique<COrvelaApp>();
  if (!AfxWinInit(std::move(system), CString::FromUtf8("\"" + path + "\"")))
    throw std::runtime_error("the framework did not start");
  if (!app->InitInstance()) throw std::runtime_error("the viewer did not start");
  Pump(desktop);
  COrvelaView* view = ActiveOrvelaView();
  if (!view) throw std::runtime_error("no view");
  // Without follow mode the lags below would mean nothing, so the session stops here rather than
  // report them.
  if (!view->m_bFollow) throw std::runtime_error("Follow=1 did not start follow mode");

  std::mutex lock;
  std::vector<Chunk> chunks;
  std::atomic<bool> writing{true};
  // Needs no lock: only the writer thread uses it until the join.
  std::uint64_t bytesWritten = 0;
  const auto writeStart = Clock::now();
  std::thread writer([&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) {
      writing = false;
      return;
    }
    std::uint64_t next = kStartLines;
    std::string block;
    for (;;) {
      const double elapsed = Seconds(Clock::now() - writeStart);
      if (elapsed >= seconds) break;
      // What is due comes from the whole time elapsed, not from the last step, so a sleep that ran
      // long is made up in the next write. At 1,000,000 bytes a second, 500,000 are due after half
      // a second; with 499,000 written, whole lines are added until the block holds at least 1,000
      // bytes.
      const auto due = static_cast<std::uint64_t>(bytesPerSecond * elapsed);
      block.clear();
      while (bytesWritten + block.size() < due) AppendLine(block, next++, random);
      if (!block.empty()) {
        // A short or failed write ends the writing. Its lines are not entered in chunks and so do
        // not count as written.
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
        bytesWritten += block.size();
        const std::lock_guard<std::mutex> hold(lock);
        chunks.push_back({next - 1, Clock::now()});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
    writing = false;
  });

  // After each handling of what the desktop has ready: the last line on
  // screen, when it moved.
  struct Seen {
    long long last;
    Clock::time_point at;
  };
  std::vector<Seen> seen;
  long long shown = LastLineShown(view);
  auto watch = [&] {
    const auto t = Clock::now();
    const UINT before = view->m_lineIndex.Count();
    Pump(desktop);
    const auto done = Clock::now();
    // A pump that left the line count as it was is not counted as a tick, so idle turns do not
    // enter the figures.
    if (view->m_lineIndex.Count() != before) {
      ++f.ticksWithNewLines;
      f.longestTickSeconds = std::max(f.longestTickSeconds, Seconds(done - t));
    }
    const long long now = LastLineShown(view);
    // Only moves are recorded, with the time after the pump, when the new row is already in place.
    if (now != shown) seen.push_back({now, done});
    shown = now;
  };
  while (writing) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    watch();
  }
  // The join has to come before chunks and bytesWritten are read, as the writer changes both.
  writer.join();
  const auto writerEnd = Clock::now();
  f.writeSeconds = Seconds(writerEnd - writeStart);
  f.indexedWhenWriterStopped = view->m_lineIndex.Count();
  f.bytesWritten = bytesWritten;
  f.linesWritten = chunks.empty() ? 0 : chunks.back().last + 1 - kStartLines;
  f.linesInFile = f.linesWritten + kStartLines;
  // A few more ticks show the last of it.
  while (Seconds(Clock::now() - writerEnd) < 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    watch();
    // The starting value -1 marks that the index has not caught up yet, so only the first time is
    // kept. It stays -1 if two seconds are not enough.
    if (f.catchUpSeconds < 0 && view->m_lineIndex.Count() >= f.linesInFile)
      f.catchUpSeconds = Seconds(Clock::now() - writerEnd);
  }
  f.indexedAtEnd = view->m_lineIndex.Count();
  // Each entry must be the start of a line of the file, once.
  {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t previous = 0;
    for (UINT i = 0; i < view->m_lineIndex.Count(); ++i) {
      const std::uint64_t pos = view->m_lineIndex.At(i);
      // An entry is amiss if it does not lie after the one before it, lies at or past the end of
      // the file, or does not follow a line feed. Position 0 needs no line feed before it.
      if ((i > 0 && pos <= previous) || pos >= text.size() || (pos > 0 && text[pos - 1] != '\n')) {
        if (f.entriesAmiss == 0) {
          f.firstEntryAmiss = i;
          f.firstAmissPos = pos;
          f.firstAmissRepeats = i > 0 && pos <= previous;
        }
        ++f.entriesAmiss;
      }
      previous = pos;
    }
  }
  f.stillFollowing = view->m_bFollow != FALSE;

  // Each written line's lag: its chunk's write to the first sighting of it
  // or a later line at the bottom of the screen.
  std::vector<double> lags;
  lags.reserve(f.linesWritten);
  std::size_t s = 0;
  std::uint64_t line = kStartLines;
  for (const Chunk& c : chunks) {
    for (; line <= c.last; ++line) {
      while (s < seen.size() && seen[s].last < static_cast<long long>(line)) ++s;
      // Lines after the last sighting get no lag, which is why linesShown can be less than
      // linesWritten.
      if (s == seen.size()) break;
      // The viewer may read a write before the writer has taken its time.
      lags.push_back(std::max(0.0, Seconds(seen[s].at - c.written)));
      if (lags.back() > f.maxLagSeconds) {
        f.maxLagSeconds = lags.back();
        f.maxLagWrittenSeconds = Seconds(c.written - writeStart);
      }
    }
    if (s == seen.size()) break;
  }
  f.linesShown = lags.size();
  for (std::size_t i = 1; i < seen.size(); ++i)
    if (seen[i].at <= writerEnd) f.longestGapSeconds = std::max(f.longestGapSeconds, Seconds(seen[i].at - seen[i - 1].at));
  if (!lags.empty()) {
    std::sort(lags.begin(), lags.end());
    f.medianLagSeconds = lags[lags.size() / 2];
    // For 200 lags this is entry 198, and the median above is entry 100; both indexes stay below
    // the size for any list that is not empty.
    f.p99LagSeconds = lags[lags.size() * 99 / 100];
  }
  f.ok = true;
}

}  // namespace

FollowFigures RunFollowSession(const std::string& folder, double bytesPerSecond, double seconds) {
  return RunInChildProcess<FollowFigures>([&](FollowFigures& f) { RunInChild(folder, bytesPerSecond, seconds, f); });
}

}  // namespace orvela::bench
