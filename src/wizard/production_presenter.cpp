/*
 * Runs the production window: it holds the job and the port ticks, loads and saves job files, and
 * on Start runs the command line's bench on a thread of its own. That thread reports through
 * TileFront, which keeps each port's tile and posts copies to the user-interface thread. Finished
 * is posted the same way and clears running_. While running_ is set, the job and ticks do not
 * change.
 */
#include "wizard/production_presenter.h"

#include <charconv>
#include <optional>
#include <utility>

#include "cli/bench/bench.h"
#include "cli/system/port_options.h"
#include "image/input_file.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kHintPrefix = "hint: ";

// The rate the job names: a number, or auto rate.
std::optional<uint32_t> BaudRateOf(const std::string& baud) {
  if (baud == cli::kAutoRateName) {
    return cli::kAutoRate;
  }
  uint32_t rate = 0;
  const auto [end, error] = std::from_chars(baud.data(), baud.data() + baud.size(), rate);
  // The whole string must be a nonzero number that fits: 115200 gives 115200, while 115200x, 0 or
  // a value past uint32_t's range give nothing.
  if (error != std::errc() || end != baud.data() + baud.size() || rate == 0) {
    return std::nullopt;
  }
  return rate;
}

// Why the job can not run as it stands; nothing when it can.
std::optional<std::string> JobProblem(const ProductionJob& job) {
  // Checked in this order, so only the first problem is reported. Start relies on the rate and
  // parity checks passing before it dereferences their results.
  if (!job.singleChunks && job.image.empty()) {
    return "Choose the image to write.";
  }
  if (job.singleChunks && job.chunks.empty()) {
    return "Give a file to at least one chunk.";
  }
  if (!BaudRateOf(job.baud)) {
    return "The rate " + job.baud + " is not a rate.";
  }
  if (!cli::ParityCode(job.parity)) {
    return "The parity " + job.parity + " is not none, even, odd, mark or space.";
  }
  return std::nullopt;
}

// Only state and text change; the counts and detail of the tile passed in are kept.
Tile TileIn(TileState state, int32_t percent, Tile tile) {
  tile.state = state;
  tile.text = TileText(state, percent);
  return tile;
}

}  // namespace

// The bench's front: each port's tile, kept by the port's own thread and shown on the window's.
class ProductionPresenter::TileFront final : public cli::BenchFront {
 public:
  // Bench port i reports to ports_[i] and shows on window tile windowPorts_[i]. With rows 1 and 3
  // ticked, bench port 1 is window tile 3.
  TileFront(ProductionPresenter& presenter, std::vector<size_t> windowPorts, std::stop_token stop)
      : presenter_(presenter),
        windowPorts_(std::move(windowPorts)),
        stop_(std::move(stop)),
        ports_(windowPorts_.size()) {
    // ports_ is sized once, here, and never grows, because PortReporter hands out references into
    // it.
    for (size_t i = 0; i < ports_.size(); ++i) {
      ports_[i].reporter.front = this;
      ports_[i].reporter.port = i;
    }
  }

  cli::Reporter& PortReporter(size_t port, const std::shared_ptr<Link>& /*line*/) override {
    return ports_[port].reporter;
  }
  void AwaitingBox(size_t port) override { Show(port, TileState::Waiting, ""); }
  void AwaitingLeaving(size_t /*port*/) override {}  // the tile keeps the box's result meanwhile
  void BoxStarted(size_t port, unsigned box) override {
    // A hint belongs to one box. It is cleared so that an earlier box's hint does not join this
    // box's failure.
    ports_[port].hint.clear();
    Show(port, TileState::Connecting, "box " + std::to_string(box));
  }
  void BoxFinished(size_t port, const cli::BoxResult& result) override {
    PortTile& tile = ports_[port];
    std::string detail = cli::ResultReason(result);
    if (!tile.hint.empty()) {
      detail += "\n" + tile.hint;
    }
    if (result.status == cli::kSucceeded) {
      ++tile.tile.done;
      Show(port, TileState::Done, "");
    } else {
      ++tile.tile.failed;
      // A failure after a stop was requested shows as Stopped, still counted as failed, with its
      // reason kept.
      Show(port, stop_.stop_requested() ? TileState::Stopped : TileState::Failed, detail);
    }
  }
  void Complaint(size_t port, const std::string& text) override {
    Show(port, ports_[port].tile.state, text);
  }

  // The ports that were waiting for a box when the run ended.
  void ShowStopped() {
    for (size_t port = 0; port < ports_.size(); ++port) {
      // Tiles showing Done or Failed keep their last box's result.
      if (ports_[port].tile.state == TileState::Waiting) {
        Show(port, TileState::Stopped, "");
      }
    }
  }

 private:
  // A port's jobs report here: the steps' progress onto the tile, a hint kept for a failure.
  struct TileReporter final : public cli::Reporter {
    void Progress(Phase phase, int32_t percent) override {
      front->ShowProgress(port, StateOfPhase(phase), percent);
    }
    void Status(const std::string& /*text*/) override {}
    void ProbeTry(int32_t /*tryNumber*/) override {}
    void Line(const std::string& text) override {
      // Only lines starting with hint: are kept, and the last one of a box wins. BoxFinished adds
      // it under the reason.
      if (text.starts_with(kHintPrefix)) {
        front->ports_[port].hint = text;
      }
    }
    void Message(const MessageBoxText& /*message*/) override {}  // the result says it
    void Answer(const std::string& /*text*/) override {}

    TileFront* front = nullptr;
    size_t port = 0;
  };
  struct PortTile {
    Tile tile;
    int32_t percent = -1;
    std::string hint;
    TileReporter reporter;
  };

  void ShowProgress(size_t port, TileState state, int32_t percent) {
    PortTile& tile = ports_[port];
    // A repeat of the same state and percent posts nothing, so the window's thread is not sent
    // identical tiles.
    if (state == tile.tile.state && percent == tile.percent) {
      return;
    }
    tile.percent = percent;
    tile.tile = TileIn(state, percent, tile.tile);
    presenter_.ShowTileLater(windowPorts_[port], tile.tile);
  }
  void Show(size_t port, TileState state, std::string detail) {
    PortTile& tile = ports_[port];
    // Reset so that the next progress report is never taken for a repeat.
    tile.percent = -1;
    tile.tile = TileIn(state, 0, tile.tile);
    tile.tile.detail = std::move(detail);
    presenter_.ShowTileLater(windowPorts_[port], tile.tile);
  }

  ProductionPresenter& presenter_;
  const std::vector<size_t> windowPorts_;
  const std::stop_token stop_;
  std::vector<PortTile> ports_;
};

ProductionPresenter::ProductionPresenter(ProductionView& view, UiThread& ui,
                                         UpgradeSettingsRecord settings,
                                         std::vector<ProductionPort> ports)
    : view_(view), ui_(ui), settings_(std::move(settings)), ports_(std::move(ports)) {
  view_.ShowPorts(ports_);
  view_.ShowJob(job_);
  for (size_t port = 0; port < ports_.size(); ++port) {
    view_.ShowTile(port, TileIn(TileState::Waiting, 0, {}));
  }
  view_.ShowRunning(false);
}

// run_, declared last, is destroyed first. jthread's destructor requests a stop and joins while
// settings_ and the other members the thread uses still exist.
ProductionPresenter::~ProductionPresenter() {
  // The run's calls to the window return at once from here on, so that it can end while this
  // thread waits for it.
  ui_.Detach();
}

void ProductionPresenter::SetJob(ProductionJob job) {
  if (!running_) {
    job_ = std::move(job);
  }
}

void ProductionPresenter::TickPort(size_t port, bool ticked) {
  if (!running_ && port < ports_.size()) {
    ports_[port].ticked = ticked;
  }
}

bool ProductionPresenter::LoadJob(const std::string& path) {
  const std::optional<std::string> text = ReadWholeFile(path);
  // The message used when the file can not be read; ProductionJobFrom replaces it with its own
  // reason.
  std::string error = "cannot read it";
  std::optional<ProductionJob> job = text ? ProductionJobFrom(*text, error) : std::nullopt;
  if (!job) {
    view_.ShowProblem(path + ": " + error);
    return false;
  }
  SetJob(std::move(*job));
  // Shows job_ rather than the loaded job, so during a run the window keeps showing the job being
  // run.
  view_.ShowJob(job_);
  return true;
}

bool ProductionPresenter::SaveJob(const std::string& path) {
  const std::string text = JobFileText(job_);
  const platform::WriteOutcome outcome =
      platform::ReplaceContents(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (outcome != platform::WriteResult::Written) {
    view_.ShowProblem("Can not write " + path + ": " + outcome.reason);
    return false;
  }
  return true;
}

bool ProductionPresenter::Start() {
  if (running_) {
    return false;
  }
  if (const std::optional<std::string> problem = JobProblem(job_)) {
    view_.ShowProblem(*problem);
    return false;
  }
  std::vector<size_t> ticked;
  std::vector<platform::PortChoice> choices;
  for (size_t port = 0; port < ports_.size(); ++port) {
    if (!ports_[port].ticked) {
      continue;
    }
    std::optional<platform::PortChoice> choice = cli::ChoosePort(
        ports_[port].device, *BaudRateOf(job_.baud), *cli::ParityCode(job_.parity), settings_);
    // A single ticked port that can not be opened stops the whole start, before any tile changes.
    if (!choice) {
      view_.ShowProblem(ports_[port].name + " opens " + ports_[port].device +
                        ", which is not a device.");
      return false;
    }
    // Named as the command line names a COM port, in the report and the per-port logs.
    choice->name = ports_[port].name;
    // ticked holds window rows and choices holds the matching ports in the same order. That is the
    // bench's port order, which TileFront maps back.
    ticked.push_back(port);
    choices.push_back(std::move(*choice));
  }
  if (ticked.empty()) {
    view_.ShowProblem("Tick the ports to run on.");
    return false;
  }
  running_ = true;
  view_.ShowRunning(true);
  for (size_t port : ticked) {
    // Starting from an empty tile zeroes the done and failed counts for the new run.
    view_.ShowTile(port, TileIn(TileState::Waiting, 0, {}));
  }
  // The thread takes its own copies of the ticks, choices and job. running_ is set before the
  // thread starts and is cleared only by Finished.
  run_ = std::jthread([this, ticked, choices, job = job_](std::stop_token stop) {
    TileFront front(*this, ticked, stop);
    cli::BenchOptions options{true, std::nullopt, std::nullopt, stop};
    if (!job.report.empty()) {
      options.reportPath = job.report;
    }
    cli::RunBench(choices, settings_, job.singleChunks ? "write-chunks" : "write",
                  ProductionPortJob(job), options, front);
    front.ShowStopped();
    // Posted rather than called, so running_ and the view are touched only on the user-interface
    // thread.
    ui_.Run([this] { Finished(); });
  });
  return true;
}

void ProductionPresenter::Stop() {
  run_.request_stop();
}

void ProductionPresenter::ShowTileLater(size_t port, Tile tile) {
  // The tile is copied into the call, because the port's thread keeps changing its own copy.
  ui_.Run([this, port, tile = std::move(tile)] { view_.ShowTile(port, tile); });
}

void ProductionPresenter::Finished() {
  running_ = false;
  view_.ShowRunning(false);
}

std::vector<ProductionPort> ProductionPorts(const std::vector<platform::NumberedPort>& ports) {
  std::vector<ProductionPort> rows;
  for (const platform::NumberedPort& port : ports) {
    ProductionPort row{"COM" + std::to_string(port.comNumber), port.device, "", "", true};
    if (port.found) {
      // Vendor and product are joined by a space, or the product stands alone when the vendor is
      // empty: vendor V and product P give V P.
      row.adapter =
          port.found->vendor + (port.found->vendor.empty() ? "" : " ") + port.found->product;
      row.serial = port.found->serialNumber;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}
