#pragma once

#include <QDialog>
#include <QGridLayout>
#include <memory>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "ui/dialog_builder.h"
#include "ui/production_tile.h"
#include "ui/qt_ui_thread.h"
#include "wizard/production_presenter.h"

// The production window in Qt: the job above, a tile for each port in the middle, Start and Stop
// below; modal over the wizard, driven by the production presenter on a user-interface thread
// of its own.
class ProductionWindow final : public QDialog, public ProductionView {
 public:
  ProductionWindow(QWidget* parent, DialogService& dialogs, const UpgradeSettingsRecord& settings,
                   std::vector<ProductionPort> ports);
  // Waits for a run to end: a burn under way finishes first.
  ~ProductionWindow() override;

  void ShowPorts(const std::vector<ProductionPort>& ports) override;
  void ShowTile(size_t port, const Tile& tile) override;
  void ShowJob(const ProductionJob& job) override;
  void ShowRunning(bool running) override;
  void ShowProblem(const std::string& text) override;

  const DialogControls& Controls() const { return controls_; }
  ProductionTile& TileOf(size_t port) { return *tiles_.at(port); }
  // Close and the close box ask a run to stop; the window waits for it as it goes.
  void done(int result) override;

 private:
  void Wire();
  void WireField(int32_t id);
  // The job as the fields hold it, handed to the presenter.
  void TakeJob();
  ProductionJob JobOfFields() const;
  void ShowSingleChunks(bool single);
  void ChooseImage();
  void ChooseBackupFolder();
  void ChooseReport();
  void LoadJob();
  void SaveJob();
  void Start();

  DialogService& dialogs_;
  DialogControls controls_;
  QGridLayout* grid_;
  std::vector<ProductionTile*> tiles_;
  bool showingJob_ = false;  // the fields are being filled from the job, not edited
  bool running_ = false;
  QtUiThread ui_;
  std::unique_ptr<ProductionPresenter> presenter_;
};
