#include "bench/index_timing.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/heap.h"
#include "textfile/tsm_stdio_file.h"

namespace orvela::bench {

namespace {

constexpr UINT kCapacity = 2047;  // the viewer's line buffer
constexpr UINT kBatchLines = 1u << 16;
constexpr ULONGLONG kBatchBytes = 256 * 1024;

IndexRun IndexOnce(const std::string& path, IndexMethod method, std::uint64_t capacity) {
  // One block at full capacity, as the viewer allocates it: pages that are
  // never written are never resident.
  std::unique_ptr<ULONGLONG, decltype(&orvela::platform::HeapRelease)> index(
      static_cast<ULONGLONG*>(orvela::platform::HeapAllocate((capacity + 1) * sizeof(ULONGLONG))),
      &orvela::platform::HeapRelease);
  if (!index) throw std::runtime_error("cannot allocate the index");
  CTSMStdioFile file;
  const auto start = std::chrono::steady_clock::now();
  if (!file.Open(CString::FromUtf8(path), CFile::modeRead | CFile::shareDenyWrite))
    throw std::runtime_error("cannot open " + path);
  std::uint64_t count = 0;
  if (method == IndexMethod::skipLines) {
    while (count < capacity) {
      const UINT room = static_cast<UINT>(std::min<std::uint64_t>(capacity - count, kBatchLines));
      const auto got = file.SkipLines(kCapacity, index.get() + count, room, kBatchBytes);
      count += got.nLines;
      if (got.bEndOfFile) break;
    }
  } else {
    char16_t line[kCapacity + 1];
    while (count < capacity) {
      const ULONGLONG p = file.GetReadPosition();
      if (!file.ReadString(line, kCapacity)) break;
      index.get()[count++] = p;
    }
  }
  IndexRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.entries = count;
  run.finalPos = file.GetReadPosition();
  return run;
}

}  // namespace

IndexRun TimeIndex(const std::string& path, IndexMethod method, std::uint64_t capacity, int runs) {
  IndexRun best;
  for (int i = 0; i < runs; ++i) {
    const IndexRun r = IndexOnce(path, method, capacity);
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  return best;
}

}  // namespace orvela::bench
