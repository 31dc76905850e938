#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries.h"
#include "fuzz/invariant.h"
#include "support/temp_dir.h"

namespace fuzz {
// Test output names a target instead of dumping its bytes.
void PrintTo(const FuzzTarget& target, std::ostream* os);
void PrintTo(const FuzzTarget& target, std::ostream* os) {
  *os << target.name;
}
}  // namespace fuzz

namespace {

using fuzz::Bytes;
using testing::IsEmpty;

std::vector<std::string> brokenInvariants;

void CollectBroken(const char* what) {
  brokenInvariants.emplace_back(what);
}

Bytes ReadInput(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> Regressions(const char* target) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(fuzz::RegressionFolder(target), error)) {
    files.push_back(entry.path());
  }
  std::ranges::sort(files);
  return files;
}

// Each fuzz target's entry, run on the inputs kept with the sources. A broken invariant is
// collected rather than aborting, so that the failure names it; a memory fault shows in the
// sanitizer build.
class FuzzReplayTest : public testing::TestWithParam<fuzz::FuzzTarget> {
 protected:
  void SetUp() override {
    brokenInvariants.clear();
    fuzz::SetInvariantHandler(CollectBroken);
  }
  void TearDown() override { fuzz::SetInvariantHandler(nullptr); }

  test_support::TempWorkDir workDir_;
};

TEST_P(FuzzReplayTest, SeedsRunToSuccess) {
  const std::vector<Bytes> seeds = GetParam().seeds();
  ASSERT_THAT(seeds, testing::Not(IsEmpty()));
  for (size_t i = 0; i < seeds.size(); ++i) {
    EXPECT_TRUE(GetParam().entry(seeds[i])) << "seed " << i;
    EXPECT_THAT(brokenInvariants, IsEmpty()) << "seed " << i;
  }
}

// A prefix is the same exchange with the box falling silent, or the file ending, there. Long
// seeds are cut at evenly spread points only, which keeps the test quick.
constexpr size_t kPrefixesPerSeed = 256;

TEST_P(FuzzReplayTest, PrefixesOfTheSeedsKeepTheInvariants) {
  for (const Bytes& seed : GetParam().seeds()) {
    const size_t step = std::max<size_t>(1, seed.size() / kPrefixesPerSeed);
    for (size_t size = 0; size < seed.size(); size += step) {
      GetParam().entry(std::span(seed).first(size));
      ASSERT_THAT(brokenInvariants, IsEmpty()) << "prefix of " << size << " bytes";
    }
  }
}

TEST_P(FuzzReplayTest, KeptRegressionsKeepTheInvariants) {
  const std::vector<std::filesystem::path> files = Regressions(GetParam().name);
  if (files.empty()) {
    GTEST_SKIP() << "no regressions kept for " << GetParam().name;
  }
  for (const auto& file : files) {
    GetParam().entry(ReadInput(file));
    EXPECT_THAT(brokenInvariants, IsEmpty()) << file;
    brokenInvariants.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest,
                         testing::ValuesIn(fuzz::FuzzTargets().begin(), fuzz::FuzzTargets().end()),
                         [](const testing::TestParamInfo<fuzz::FuzzTarget>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
