// The spool lies in $TMPDIR without a name from the moment it is made, so
// nothing is left there however the viewer ends: normally, by SIGTERM or by
// SIGKILL.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/input/input_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/scripted_viewer.h"

namespace {

namespace fs = std::filesystem;

// The descriptors of process pid that name a file in dir, as the system
// shows them ("dir/... (deleted)" for a file without a name).
std::vector<std::string> OpenFilesIn(int pid, const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(e.path(), linkError).string();
    if (!linkError && target.rfind(dir.string() + "/", 0) == 0) found.push_back(target);
  }
  return found;
}

bool Empty(const fs::path& dir) { return fs::is_empty(dir); }

TEST(SpoolRemoval, NothingIsLeftInTheTemporaryFolderHoweverTheViewerEnds) {
  testsupport::ScriptedViewer v;
  const auto file = v.writeFile("log.gz", inputtest::Filter("gzip -c", inputtest::NumberedLines(200000)));
  const fs::path tmp = v.dir() / "tmp";
  fs::create_directory(tmp);
  for (const int signal : {0, SIGTERM, SIGKILL}) {
    testsupport::ProcessOptions options;
    options.env = {{"ORVELA_UI", "headless"}, {"TMPDIR", tmp.string()}};
    const testsupport::SpawnedProcess child = testsupport::SpawnProcess(v.executable().string(), {file.string()}, options);
    // Wait until the viewer holds its spool, then look: no name in the folder.
    std::vector<std::string> open;
    for (int i = 0; i < 6000 && open.empty(); ++i) {
      open = OpenFilesIn(child.pid, tmp);
      if (open.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The spool's own descriptor and the viewer's reading one.
    ASSERT_FALSE(open.empty()) << "signal " << signal;
    for (const auto& name : open) EXPECT_NE(name.find("(deleted)"), std::string::npos) << name;
    EXPECT_TRUE(Empty(tmp)) << "signal " << signal;
    if (signal == 0) {
      ::close(child.in);  // the end of the script: the viewer closes and ends
    } else {
      ::kill(child.pid, signal);
      ::close(child.in);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    if (signal == 0)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    else
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    ::close(child.out);
    ::close(child.err);
    EXPECT_TRUE(Empty(tmp)) << "signal " << signal;
  }
}

}  // namespace
