// Checks shared by the fault tests: a run ended by itself, without a signal,
// a time-out or a sanitizer report, and the usual outcomes.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_viewer.h"

namespace faults {

inline void ExpectCleanEnd(bool timedOut, int signal, const std::string& err) {
  EXPECT_FALSE(timedOut) << "the viewer hung";
  EXPECT_EQ(signal, 0) << "the viewer died of signal " << signal << "\n" << err;
  EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

inline void ExpectCleanEnd(const testsupport::ScriptedViewer::Run& r) {
  ExpectCleanEnd(r.process.timedOut, r.process.signal, r.process.err);
}

// One message box with this text, and the exit status 1 of a failed start.
inline void ExpectStartRefused(const testsupport::ScriptedViewer::Run& r, const std::string& text) {
  ExpectCleanEnd(r);
  auto boxes = r.of("messagebox");
  ASSERT_EQ(boxes.size(), 1u) << r.process.out;
  EXPECT_EQ(boxes[0]["text"].asString(), text);
  EXPECT_EQ(boxes[0]["caption"].asString(), "Folium");
  EXPECT_TRUE(r.of("state").empty()) << "no window should exist";
  EXPECT_EQ(r.exitEventCode(), 1);
  EXPECT_EQ(r.process.exitCode, 1);
}

inline void ExpectNotFound(const testsupport::ScriptedViewer::Run& r) {
  ExpectStartRefused(r, "File not found !");
}

// A normal run: no message, exit status 0, at least one state printed.
inline void ExpectShown(const testsupport::ScriptedViewer::Run& r) {
  ExpectCleanEnd(r);
  EXPECT_TRUE(r.of("messagebox").empty()) << r.process.out;
  ASSERT_FALSE(r.of("state").empty()) << r.process.out << r.process.err;
  EXPECT_EQ(r.exitEventCode(), 0);
  EXPECT_EQ(r.process.exitCode, 0);
}

}  // namespace faults
