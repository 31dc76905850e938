// The production window's logic without a toolkit: the command line's bench on simulated boxes,
// each port's tile as a window would show it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "served_ui_thread.h"
#include "support/programs.h"
#include "support/small_flash.h"
#include "support/temp_dir.h"
#include "wizard/production_presenter.h"

namespace {

using testing::HasSubstr;

// Settings text parsed into settings_ once per test; the presenter is given that record.
constexpr const char* kSettings = "[TRANSFER_FORMAT2]: 2\n[Include_Boot]: 0\n[Chunk_Masked]:\n";

// What the window shows now, and every tile it was shown, in order.
class RecordingView final : public ProductionView {
 public:
  // A new port list clears every tile and history, so tiles and history are indexed the same way
  // as ports.
  void ShowPorts(const std::vector<ProductionPort>& ports) override {
    ports_ = ports;
    tiles.assign(ports.size(), Tile{});
    history.assign(ports.size(), {});
  }
  // at() throws for a port index the view was never shown, so a stray tile fails the test instead
  // of writing out of range.
  void ShowTile(size_t port, const Tile& tile) override {
    tiles.at(port) = tile;
    history.at(port).push_back(tile.state);
  }
  void ShowJob(const ProductionJob& job) override { shownJob = job; }
  void ShowRunning(bool isRunning) override { running = isRunning; }
  void ShowProblem(const std::string& text) override { problems.push_back(text); }

  // True when every listed port's current tile is in one of states, and also true for an empty
  // list. tiles[port] is unchecked, so each port must be below the number of ports shown.
  bool AllShow(const std::vector<size_t>& ports, std::initializer_list<TileState> states) const {
    for (size_t port : ports) {
      if (std::find(states.begin(), states.end(), tiles[port].state) == states.end()) {
        return false;
      }
    }
    return true;
  }

  std::vector<ProductionPort> ports_;
  std::vector<Tile> tiles;
  std::vector<std::vector<TileState>> history;
  ProductionJob shownJob;
  bool running = false;
  std::vector<std::string> problems;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class ProductionPresenterTest : public testing::Test {
 protected:
  // Each test starts with the small flash's files written into the temporary directory, the
  // settings parsed, and a job for new.abs with a day.csv report.
  ProductionPresenterTest() {
    flash_.WriteFiles(dir_.Path());
    ParseSettings(kSettings, settings_);
    job_.image = "new.abs";
    job_.report = "day.csv";
  }

  // A box on a port of its own; extra: stbsim's options (faults).
  void AddBox(const std::vector<std::string>& extra = {}) {
    // The box count is taken before and after the push, so the k-th AddBox gets box k on COMk.
    const std::string name = "box" + std::to_string(boxes_.size() + 1);
    boxes_.push_back(std::make_unique<test_support::SimulatedBox>("flash.bin", extra, name));
    ports_.push_back({"COM" + std::to_string(boxes_.size()), boxes_.back()->Link(), "", "", true});
  }
  // Make the presenter only after the last AddBox, because it takes the port list when it is
  // built. The fixture's job is set before any Start.
  std::unique_ptr<ProductionPresenter> Presenter() {
    auto presenter = std::make_unique<ProductionPresenter>(view_, ui_, settings_, ports_);
    presenter->SetJob(job_);
    return presenter;
  }
  // The test thread serves the UI thread's work until done holds or 120 seconds pass. False means
  // the wait ran out.
  bool ServeUntil(const std::function<bool()>& done) {
    return ui_.ServeUntil(done, std::chrono::seconds(120));
  }

  // Declared first, so it is destroyed after every other member, including the boxes.
  test_support::TempWorkDir dir_;
  const test_support::SmallFlash flash_;
  UpgradeSettingsRecord settings_;
  ProductionJob job_;
  std::vector<std::unique_ptr<test_support::SimulatedBox>> boxes_;
  std::vector<ProductionPort> ports_;
  RecordingView view_;
  wizard_test::ServedUiThread ui_;
};

// Eight ports at once: one box whose burn fails and one taken away mid-write fail on their own
// tiles with the reason, the others are written; the report has a row for each box, as the
// command line writes it.
TEST_F(ProductionPresenterTest, EightPortsRunAtOnceAndAFailingBoxStopsNoOther) {
  // Index 2 (COM3) gets a burn fault, and index 5 (COM6) goes silent after 1 KiB and is unplugged.
  // The other six boxes are healthy.
  for (size_t i = 0; i < 8; ++i) {
    AddBox(i == 2   ? std::vector<std::string>{"--burn-error"}
           : i == 5 ? std::vector<std::string>{"--silent-after-kib", "1", "--unplug"}
                    : std::vector<std::string>{});
  }
  const auto presenter = Presenter();
  ASSERT_TRUE(presenter->Start());
  EXPECT_TRUE(view_.running);
  const std::vector<size_t> all = {0, 1, 2, 3, 4, 5, 6, 7};
  // Wait until all eight tiles reach an end state before stopping.
  ASSERT_TRUE(ServeUntil([&] { return view_.AllShow(all, {TileState::Done, TileState::Failed}); }));
  presenter->Stop();
  // running goes false only when the view is told through the UI thread, so the test serves until
  // then.
  ASSERT_TRUE(ServeUntil([&] { return !view_.running; }));

  for (size_t port : all) {
    SCOPED_TRACE("COM" + std::to_string(port + 1));
    const Tile& tile = view_.tiles[port];
    const bool failing = port == 2 || port == 5;
    EXPECT_EQ(tile.state, failing ? TileState::Failed : TileState::Done);
    // done and failed count per port. Each box is written once, so a healthy tile shows one done
    // and a failing tile one failure.
    EXPECT_EQ(tile.done, failing ? 0u : 1u);
    EXPECT_EQ(tile.failed, failing ? 1u : 0u);
    // COM6 is lost during the write, before any burn, so it is the only port not checked for
    // Burning.
    if (port != 5) {
      EXPECT_THAT(view_.history[port], testing::Contains(TileState::Burning));
    }
  }
  // COM3's reason names the burn; COM6 only has to give some reason.
  EXPECT_THAT(view_.tiles[2].detail, HasSubstr("Burn"));
  EXPECT_FALSE(view_.tiles[5].detail.empty());

  const std::string report = ReadText("day.csv");
  EXPECT_TRUE(
      report.starts_with("time,port,box,command,result,seconds,sha256,module,operate,"
                         "error,remark\n"));
  size_t ok = 0;
  size_t failed = 0;
  // Counts rows by their result field. Each search starts one past the last match, so six healthy
  // and two failing boxes give 6 and 2, as long as no other field holds ",ok," or ",failed,".
  for (size_t at = report.find(",ok,"); at != std::string::npos; at = report.find(",ok,", at + 1)) {
    ++ok;
  }
  for (size_t at = report.find(",failed,"); at != std::string::npos;
       at = report.find(",failed,", at + 1)) {
    ++failed;
  }
  EXPECT_EQ(ok, 6u);
  EXPECT_EQ(failed, 2u);
  EXPECT_THAT(report, HasSubstr(",COM3,"));
  // The failing COM3 also leaves an error log of its own for that port.
  EXPECT_TRUE(std::filesystem::exists("ErrorInfo-COM3.log")) << "the per-port log";

  // AfterWholeImage(false) is the flash the write is expected to leave. Each of the first and last
  // boxes is stopped before its saved flash is read and must begin with those bytes.
  const std::vector<uint8_t> written = flash_.AfterWholeImage(false);
  for (size_t port : {0, 7}) {
    boxes_[port]->Stop();
    const std::vector<uint8_t> flash = boxes_[port]->SavedFlash();
    ASSERT_GE(flash.size(), written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), flash.begin()));
  }
}

// Stop during a burn: the box being burnt finishes, a port that waits for a box stops at once.
TEST_F(ProductionPresenterTest, StopDuringABurnLetsThatBoxFinish) {
  AddBox();
  // The second box is silent, so its port keeps waiting for a box.
  AddBox({"--silent"});
  const auto presenter = Presenter();
  ASSERT_TRUE(presenter->Start());
  // Stop is called only once COM1 shows Burning, so it lands mid-burn.
  ASSERT_TRUE(ServeUntil([&] { return view_.tiles[0].state == TileState::Burning; }));
  presenter->Stop();
  ASSERT_TRUE(ServeUntil([&] { return !view_.running; }));
  EXPECT_EQ(view_.tiles[0].state, TileState::Done);
  EXPECT_EQ(view_.tiles[0].done, 1u);
  // The waiting port ends Stopped with neither count raised.
  EXPECT_EQ(view_.tiles[1].state, TileState::Stopped);
  EXPECT_EQ(view_.tiles[1].done + view_.tiles[1].failed, 0u);
}

TEST_F(ProductionPresenterTest, AJobThatCanNotRunIsRefusedWithItsReason) {
  AddBox();
  const struct {
    ProductionJob job;
    bool ticked;
    const char* problem;
  } kCases[] = {
      {ProductionJob{}, true, "Choose the image to write."},
      {ProductionJob{.singleChunks = true}, true, "Give a file to at least one chunk."},
      {ProductionJob{.image = "new.abs", .baud = "fast"}, true, "The rate fast is not a rate."},
      {ProductionJob{.image = "new.abs"}, false, "Tick the ports to run on."},
  };
  // One presenter serves every case, so each case sets both its job and the tick again. Each time,
  // Start must return false, show the reason as the latest problem, and leave running false.
  const auto presenter = Presenter();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.problem);
    presenter->SetJob(c.job);
    presenter->TickPort(0, c.ticked);
    EXPECT_FALSE(presenter->Start());
    EXPECT_EQ(view_.problems.back(), c.problem);
    EXPECT_FALSE(view_.running);
  }
}

TEST_F(ProductionPresenterTest, AJobIsSavedAndLoadedAsAJobFile) {
  AddBox();
  const auto presenter = Presenter();
  // job_ is changed after Presenter() was made, so it is set on the presenter again before saving.
  job_.verify = true;
  job_.baud = "auto";
  presenter->SetJob(job_);
  ASSERT_TRUE(presenter->SaveJob("day.job"));
  EXPECT_EQ(ReadText("day.job"), JobFileText(job_));
  // The job is cleared first, so the shown job can only have come from the file.
  presenter->SetJob({});
  ASSERT_TRUE(presenter->LoadJob("day.job"));
  EXPECT_EQ(view_.shownJob, job_);
  EXPECT_FALSE(presenter->LoadJob("missing.job"));
  // A missing file is refused with its name followed by ": cannot read it".
  EXPECT_EQ(view_.problems.back(), "missing.job: cannot read it");
}

}  // namespace
