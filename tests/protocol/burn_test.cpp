/*
 * Tests Burn, which sends "burn\r", expects 'O' as the go-ahead, then reads 'B' progress reports
 * until 'F' and turns each report into a percentage of the given total. BurnTest scripts the
 * target's answer to the command, connects it, and runs Burn with RecordProgress, whose values the
 * tests read back from progressSeen. The failure rows pin down the outcome recorded for each
 * fault, including the step it names, and how many polls the line spent waiting before giving up.
 */
#include "protocol/burn.h"

#include <gtest/gtest.h>

#include <string>

#include "line_fixture.h"

namespace protocol_test {
namespace {

using protocol_test::PrintTo;

using test_support::ScriptedTarget;

// Reports count units of 1024 bytes: "0256" of this total is 256 * 1024 / 1048576, which is 25
// percent.
constexpr int32_t kOneMiB = 1048576;

class BurnTest : public LineTest {
 protected:
  // The answer is scripted before Connect. Without echo the target sends back nothing for the
  // command, so Burn fails while still sending it.
  int32_t Run(const Bytes& answer, int32_t total = kOneMiB, bool echo = true) {
    target_.SetEcho(echo);
    target_.After("burn\r", answer);
    Connect(target_);
    return Burn(link_, total, RecordProgress);
  }
  ScriptedTarget target_;
};

// A 'B' report: the head, four characters of units burnt and two bytes that mean nothing.
Bytes Report(std::string_view units) {
  return Join({{'B'}, Text(units), {'\r', '\n'}});
}

// The stray 'x' and '\n' between reports are skipped. Progress runs 25, 50, then 100 at 'F', and
// no poll is spent because every byte is already waiting when read.
TEST_F(BurnTest, FollowsReportsToTheEndAndSkipsStrayBytes) {
  const Bytes answer =
      Join({{'O', '\r', '\n'}, Report("0256"), {'x'}, Report("0512"), {'\n'}, {'F'}});
  ExpectOutcome(Run(answer), {RC_SUCCESS});
  EXPECT_EQ(progressSeen, (std::vector<int32_t>{25, 50, 100}));
  EXPECT_EQ(line_.HostBytes(), Text("burn\r"));
  EXPECT_EQ(line_.Polls(), 0u);
  EXPECT_EQ(line_.SleptMs(), 100u);
}

// With 'F' straight after 'O', the only progress value reported is the final 100.
TEST_F(BurnTest, FinishedRightAfterTheGoAheadReportsOnlyTheEnd) {
  ExpectOutcome(Run({'O', 'F'}), {RC_SUCCESS});
  EXPECT_EQ(progressSeen, (std::vector<int32_t>{100}));
}

struct ReportCase {
  const char* units;
  int32_t total;
  int32_t percent;
};

void PrintTo(const ReportCase& row, std::ostream* os) {
  *os << '"' << row.units << "\" of " << row.total;
}

class BurnReport : public BurnTest, public testing::WithParamInterface<ReportCase> {};

// Units are read as atoi reads them: leading spaces are skipped, '+' is taken, and reading stops
// at the first non-digit, so "12ab" of 122880 is 12 * 1024 / 122880, which is 10 percent. "abcd"
// reads as 0. "-001" of 1024 gives -100, which is clamped to 0, and a total of zero or less yields
// 0 rather than dividing.
TEST_P(BurnReport, ReadsUnitsLikeAtoiAndClampsThePercentage) {
  const Bytes answer = Join({{'O'}, Report(GetParam().units), {'F'}});
  ExpectOutcome(Run(answer, GetParam().total), {RC_SUCCESS});
  EXPECT_EQ(progressSeen, (std::vector<int32_t>{GetParam().percent, 100}));
}

INSTANTIATE_TEST_SUITE_P(
    Units, BurnReport,
    testing::Values(ReportCase{"0256", kOneMiB, 25}, ReportCase{"1024", kOneMiB, 100},
                    ReportCase{"2000", kOneMiB, 100},  // 195, clamped
                    ReportCase{"  12", 122880, 10}, ReportCase{"12ab", 122880, 10},
                    ReportCase{"+012", 122880, 10}, ReportCase{"abcd", 122880, 0},
                    ReportCase{"-001", 1024, 0},  // -100, clamped
                    ReportCase{"0512", 0, 0}, ReportCase{"0512", -5, 0}));

struct BurnFailureCase {
  const char* name;
  bool echo;
  Bytes answer;
  Outcome outcome;
  uint64_t polls;
};

class BurnFailure : public BurnTest, public testing::WithParamInterface<BurnFailureCase> {};

// The polls show each wait's budget: 100 for a missing echo and 1000 for a missing go-ahead, a
// cut-short report or a cut-short error position. A missing report head costs 30000. A wrong
// go-ahead or an 'E' followed by a full eight-character position fails at once, with no poll
// spent.
TEST_P(BurnFailure, RecordsTheStep) {
  ExpectOutcome(Run(GetParam().answer, kOneMiB, GetParam().echo), GetParam().outcome);
  EXPECT_EQ(line_.Polls(), GetParam().polls);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BurnFailure,
    testing::Values(BurnFailureCase{"NotEchoed", false, {}, {5, OP_BURN, STEP_SEND_COMMAND}, 100},
                    BurnFailureCase{"NoGoAhead", true, {}, {8, OP_BURN, STEP_READ_RESULT}, 1000},
                    BurnFailureCase{
                        "GoAheadNotO", true, {'B'}, {10, OP_BURN, STEP_CHECK_RESULT}, 0},
                    BurnFailureCase{"NoReportHead",
                                    true,
                                    Join({{'O'}, Report("0001")}),
                                    {8, OP_BURN, STEP_READ_DATA, "Read burn progress head"},
                                    30000},
                    BurnFailureCase{"ReportCutShort",
                                    true,
                                    {'O', 'B', '0', '0', '0'},
                                    {8, OP_BURN, STEP_READ_DATA, "Read burn progress"},
                                    1000},
                    BurnFailureCase{"TargetReportsBurnError",
                                    true,
                                    Join({{'O', 'E'}, Bytes(8, '7')}),
                                    {13, OP_BURN, STEP_BURN},
                                    0},
                    BurnFailureCase{"ErrorPositionCutShort",
                                    true,
                                    Join({{'O', 'E'}, Bytes(5, '7')}),
                                    {8, OP_BURN, STEP_READ_DATA, "Read burn error position"},
                                    1000}),
    [](const testing::TestParamInfo<BurnFailureCase>& row) { return row.param.name; });

}  // namespace
}  // namespace protocol_test
