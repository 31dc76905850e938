// How long auto rate takes to find a box in the worst cases: a box that answers only at the
// last setting of the search (110 bit/s, space parity, its line paced at that rate) and no box
// at all (every setting waits out its echo). stbsim serves the box on a pseudo-terminal and
// reads the host's settings from it; the tool's termios driver talks to it. The search must
// end within 10 s in both cases.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "bench_programs.h"
#include "platform/port_choice.h"
#include "platform/serial_driver.h"
#include "protocol/link.h"
#include "workflow/auto_rate.h"

namespace {

constexpr int kRuns = 3;
constexpr double kGoalSeconds = 10;

using Clock = std::chrono::steady_clock;

struct Case {
  const char* name;
  std::vector<std::string> simulatorOptions;
  LineSearchResult expected;
};

struct Figure {
  double medianSeconds = 0;
  double worstSeconds = 0;
  size_t tries = 0;
};

std::optional<Figure> Measure(const Case& c) {
  const std::optional<bench::Simulator> simulator = bench::StartSimulator(c.simulatorOptions);
  if (!simulator) {
    return std::nullopt;
  }
  Link link(platform::MakeSystemSerialDriver());
  const platform::PortChoice port{"COM1", simulator->slavePath, {}, true};
  std::vector<double> seconds;
  Figure figure;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    const LineSearch search = FindBoxLine(link, port, std::stop_token());
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    figure.tries = search.tried.size();
    if (search.result != c.expected) {
      std::fprintf(stderr, "%s: the search ended otherwise than expected\n", c.name);
      bench::StopSimulator(*simulator);
      return std::nullopt;
    }
  }
  bench::StopSimulator(*simulator);
  std::sort(seconds.begin(), seconds.end());
  figure.medianSeconds = seconds[seconds.size() / 2];
  figure.worstSeconds = seconds.back();
  return figure;
}

}  // namespace

int main() {
  const std::vector<Case> cases = {
      {"auto_rate_last_setting",
       {"--box-line", "110:space", "--baud", "110"},
       LineSearchResult::Found},
      {"auto_rate_no_box", {"--silent"}, LineSearchResult::NoneAnswered},
  };
  std::vector<Figure> figures;
  for (const Case& c : cases) {
    const std::optional<Figure> figure = Measure(c);
    if (!figure) {
      return 1;
    }
    std::printf("%s: %zu tries, median of %d runs %.3f s, slowest %.3f s (goal: under %.0f s)\n",
                c.name, figure->tries, kRuns, figure->medianSeconds, figure->worstSeconds,
                kGoalSeconds);
    figures.push_back(*figure);
  }
  bool withinGoal = true;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::printf("%s_seconds: %.3f\n", cases[i].name, figures[i].worstSeconds);
    withinGoal = withinGoal && figures[i].worstSeconds < kGoalSeconds;
  }
  return withinGoal ? 0 : 1;
}
