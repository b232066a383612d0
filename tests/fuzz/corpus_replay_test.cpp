// Every build runs each fuzz target over its committed corpus, so the seeds
// and the regression inputs of crashes once found are checked by every
// compiler and under the sanitizers, not only by the fuzzing build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(ORVELA_FUZZ_CORPUS))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ORVELA_FUZZ_SUITE, EveryInputRunsClean) {
  const std::vector<std::filesystem::path> files = CorpusFiles();
  ASSERT_FALSE(files.empty()) << "no corpus in " << ORVELA_FUZZ_CORPUS;
  for (const auto& file : files) {
    // Named first: a failed check aborts the whole test.
    std::fprintf(stderr, "input %s\n", file.filename().c_str());
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // A failed check aborts, which fails the test with the input's name above.
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
