#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "image/settings.h"
#include "platform/serial_devices.h"
#include "wizard/production_job.h"
#include "wizard/production_states.h"
#include "wizard/ui_thread.h"

// A port of the production window, as its list shows it.
struct ProductionPort {
  std::string name;     // COMn
  std::string device;   // what the bench opens
  std::string adapter;  // vendor and product, when the system names them
  std::string serial;   // the adapter's serial number
  bool ticked = true;   // the bench runs on it
};

// What a port's tile shows: its state, what the state needs said (the box's number, or why it
// failed), and the boxes done and failed on the port since the run started.
struct Tile {
  TileState state = TileState::Waiting;
  std::string text;    // TileText of the state
  std::string detail;  // a failure's reason, then its hint on a line of its own
  unsigned done = 0;
  unsigned failed = 0;
};

// What the production window shows; called on the user-interface thread only.
class ProductionView {
 public:
  virtual ~ProductionView() = default;
  virtual void ShowPorts(const std::vector<ProductionPort>& ports) = 0;
  virtual void ShowTile(size_t port, const Tile& tile) = 0;
  virtual void ShowJob(const ProductionJob& job) = 0;
  // While a run goes, Start is off, Stop on, and the job and the ticks can not change.
  virtual void ShowRunning(bool running) = 0;
  // Why the window can not do what was asked.
  virtual void ShowProblem(const std::string& text) = 0;
};

// The production window's logic: the job, the ports ticked in, and a run of the command line's
// bench (--wait) on them, each port's boxes shown on its tile. Used on the user-interface thread.
class ProductionPresenter {
 public:
  ProductionPresenter(ProductionView& view, UiThread& ui, UpgradeSettingsRecord settings,
                      std::vector<ProductionPort> ports);
  // Stops a run and waits for it: a burn under way finishes first.
  ~ProductionPresenter();
  ProductionPresenter(const ProductionPresenter&) = delete;
  ProductionPresenter& operator=(const ProductionPresenter&) = delete;

  // The job as the window's fields hold it.
  void SetJob(ProductionJob job);
  void TickPort(size_t port, bool ticked);
  // Reads a job file into the window; false, after saying why, when it is not one.
  bool LoadJob(const std::string& path);
  // Writes the job into a job file, replacing it whole; false, after saying why, when it fails.
  bool SaveJob(const std::string& path);

  // Starts the bench on the ticked ports; false, after saying why, when it can not start.
  bool Start();
  // Asks every port to stop at its next check; a box being burnt finishes first.
  void Stop();
  bool Running() const { return running_; }

 private:
  class TileFront;

  void ShowTileLater(size_t port, Tile tile);
  void Finished();

  ProductionView& view_;
  UiThread& ui_;
  const UpgradeSettingsRecord settings_;
  std::vector<ProductionPort> ports_;
  ProductionJob job_;
  bool running_ = false;
  std::jthread run_;
};

// The ports present now, as the production window lists them.
std::vector<ProductionPort> ProductionPorts(const std::vector<platform::NumberedPort>& ports);
