// Threads on kept stacks: each runs its body once, on a stack of its own
// while others run beside it, and a thread started after one has ended runs
// on a stack an ended one gave back, so no stack is made again.
#include <atomic>
#include <memory>
#include <thread>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kept_stack_thread.h"

using orvela::platform::KeptStackThread;

TEST(KeptStackThread, EachBodyRunsOnceOnItsOwnStackAndStacksAreUsedAgain) {
  constexpr int kThreads = 6;
  std::atomic<int> runs{0};
  std::vector<std::uintptr_t> locals(kThreads);
  std::atomic<int> started{0};
  {
    std::vector<KeptStackThread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        volatile int local = i;
        locals[i] = reinterpret_cast<std::uintptr_t>(&local);
        ++runs;
        // All alive at once, so that none can run on another's stack.
        ++started;
        while (started.load() < kThreads) {
        }
      });
    }
    for (KeptStackThread& t : threads) {
      EXPECT_TRUE(t.Joinable());
      t.Join();
      EXPECT_FALSE(t.Joinable());
    }
  }
  EXPECT_EQ(runs.load(), kThreads);
  // Each stack is 4 MiB: the first locals of two threads on distinct stacks
  // lie far apart, of one reused close together.
  for (int i = 0; i < kThreads; ++i)
    for (int j = i + 1; j < kThreads; ++j) {
      const std::uintptr_t d = locals[i] > locals[j] ? locals[i] - locals[j] : locals[j] - locals[i];
      EXPECT_GE(d, KeptStackThread::kStackBytes / 2) << i << " and " << j << " share a stack";
    }
  // One thread more, after all have ended: on one of their stacks.
  std::uintptr_t again = 0;
  KeptStackThread([&] {
    volatile int local = 0;
    again = reinterpret_cast<std::uintptr_t>(&local);
  }).Join();
  bool reused = false;
  for (std::uintptr_t l : locals) {
    const std::uintptr_t d = l > again ? l - again : again - l;
    reused = reused || d < KeptStackThread::kStackBytes / 2;
  }
  EXPECT_TRUE(reused) << "a new stack was made";
}

TEST(KeptStackThread, AThreadNotJoinedIsJoinedWhenDestroyed) {
  std::atomic<bool> ran{false};
  { KeptStackThread t([&] { ran = true; }); }
  EXPECT_TRUE(ran.load());
  KeptStackThread moved([] {});
  KeptStackThread target = std::move(moved);
  EXPECT_FALSE(moved.Joinable());
  EXPECT_TRUE(target.Joinable());
}

// A worker that never allocates must not free its body either: the C
// library would set up an allocator arena for that thread just for it.
TEST(KeptStackThread, TheBodyIsDestroyedByTheThreadThatJoins) {
  struct Recorder {
    std::thread::id* where = nullptr;
    ~Recorder() {
      if (where) *where = std::this_thread::get_id();
    }
  };
  std::thread::id destroyedOn;
  std::thread::id ranOn;
  {
    auto recorder = std::make_shared<Recorder>();
    recorder->where = &destroyedOn;
    KeptStackThread t([r = std::move(recorder), &ranOn] { ranOn = std::this_thread::get_id(); });
    t.Join();
  }
  EXPECT_NE(ranOn, std::thread::id());
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}
