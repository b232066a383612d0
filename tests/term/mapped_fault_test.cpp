// The terminal's guard and the mapped reading's SIGBUS handler, in either
// order: a fault of a guarded scan is recovered, and any other SIGBUS gives
// the terminal back and ends the process with that signal. The guard writes
// its undo sequence to standard error here, where the death test reads it.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/mapped_reading.h"
#include "platform/term/terminal_restore.h"

namespace {

using orvela::platform::FileMapping;
using orvela::platform::MappingPageSize;
using orvela::platform::RunGuarded;

void ReadFirstByte(void* context) { (void)*static_cast<const volatile unsigned char*>(context); }

// A file of two pages mapped whole, then cut to one.
struct CutMapping {
  std::string path;
  int fd = -1;
  FileMapping mapping;
  const unsigned char* second = nullptr;
  CutMapping() {
    char name[] = "/tmp/orvela-mapped-fault-XXXXXX";
    fd = ::mkstemp(name);
    path = name;
    const std::string bytes(2 * MappingPageSize(), 'x');
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::_Exit(5);
    if (!mapping.Map(fd, 0, bytes.size())) std::_Exit(6);
    if (::ftruncate(fd, static_cast<off_t>(MappingPageSize())) != 0) std::_Exit(7);
    ::unlink(name);
    second = mapping.Data() + MappingPageSize();
  }
  bool Guarded() { return RunGuarded(mapping.Data(), mapping.PageSpan(), ReadFirstByte, const_cast<unsigned char*>(second)); }
};

enum class Order { terminalFirst, mappingFirst, terminalRemovedAfter };

// In the child: both handlers, a guarded fault, then an unguarded one.
[[noreturn]] void FaultTwice(Order order) {
  if (order != Order::mappingFirst) orvela::platform::term::InstallTerminalGuard(2);
  CutMapping cut;  // its mapping puts the SIGBUS handler in place
  if (order == Order::mappingFirst) orvela::platform::term::InstallTerminalGuard(2);
  orvela::platform::term::ArmTerminalGuard("<terminal given back>");
  if (order == Order::terminalRemovedAfter) {
    orvela::platform::term::RemoveTerminalGuard();
    if (cut.Guarded()) std::_Exit(3);
    std::fputs("recovered after removal\n", stderr);
    ::raise(SIGBUS);
    std::_Exit(0);
  }
  if (cut.Guarded()) std::_Exit(3);
  std::fputs("recovered\n", stderr);
  std::fflush(stderr);
  (void)*static_cast<const volatile unsigned char*>(cut.second);
  std::_Exit(0);
}

class MappedFaultWithTerminalGuard : public ::testing::TestWithParam<Order> {};

TEST_P(MappedFaultWithTerminalGuard, AGuardedFaultIsRecoveredAndAnyOtherGivesTheTerminalBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FaultTwice(GetParam()), ::testing::KilledBySignal(SIGBUS), "recovered\n<terminal given back>");
}

INSTANTIATE_TEST_SUITE_P(InstalledInEitherOrder, MappedFaultWithTerminalGuard,
                         ::testing::Values(Order::terminalFirst, Order::mappingFirst));

// Removing the terminal's guard leaves the mapped reading's handler, put in
// place after it, where it is; the rest ends with the default action.
TEST(MappedFaultAfterTerminalGuard, RemovingTheTerminalGuardKeepsTheMappedHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FaultTwice(Order::terminalRemovedAfter), ::testing::KilledBySignal(SIGBUS),
              "recovered after removal\n$");
}

}  // namespace
