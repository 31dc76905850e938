/*
 * Builds the production window from its dialog template, with a scrolling grid of port tiles in
 * the tile area, then makes the presenter and connects the controls to it. Each edit of a job
 * field goes through TakeJob, which reads every field into a ProductionJob and hands the whole job
 * to the presenter. The presenter drives the window back through the Show methods, which fill the
 * fields, the tiles and the enabled state. ShowJob raises showingJob_ while it writes the fields,
 * so its own writes are not sent back as edits. running_ and the single-chunks box together decide
 * which job controls can be edited.
 */
#include "ui/production_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <filesystem>

#include "cli/system/port_options.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "wizard/production_job.h"
#include "wizard/wizard_pages.h"

namespace {

// Eight ports fill the tile area in two rows; more scroll.
constexpr int kTileColumns = 4;
constexpr int kTileSpacing = 4;
// Chunk entries share one line edit. ChunkEntries splits it on this character and ChunkField joins
// with it, so a job's list round-trips through the field.
constexpr char kChunkSeparator = ';';

// The controls a run leaves alone: the job's and the job file buttons.
constexpr std::array kJobControls = {
    kProductionSingleChunksBox, kProductionImageField,   kProductionImageBrowse,
    kProductionChangedOnlyBox,  kProductionChunksField,  kProductionVerifyBox,
    kProductionBackupField,     kProductionBackupBrowse, kProductionBaudList,
    kProductionParityList,      kProductionReportField,  kProductionReportBrowse,
    kProductionLoadJob,         kProductionSaveJob};

// The automatic rate is shown as the list's own item text, and any other rate as its number.
// RateOf maps back, so RateOf(RateItem(x)) gives x again.
QString RateItem(const std::string& baud) {
  return baud == cli::kAutoRateName ? QString::fromLatin1(kAutoRateText)
                                    : QString::fromStdString(baud);
}

std::string RateOf(const QString& item) {
  return item == QLatin1String(kAutoRateText) ? std::string(cli::kAutoRateName)
                                              : item.toStdString();
}

// Shows the item with this text, added at the end when the list lacks it (a rate a job file
// names that the list does not offer).
void ShowItem(QComboBox& list, const QString& text) {
  // MatchFixedString compares without regard to case, so a job's "even" finds an "Even" item.
  // JobOfFields lowercases parity on the way back.
  int position = list.findText(text, Qt::MatchFixedString);
  if (position < 0) {
    list.addItem(text);
    position = list.count() - 1;
  }
  list.setCurrentIndex(position);
}

// SkipEmptyParts drops only entries that are wholly empty, and the trimmed check drops blank ones.
// For example, "a; b ;; ;c" gives a, b and c.
std::vector<std::string> ChunkEntries(const QString& field) {
  std::vector<std::string> entries;
  for (const QString& entry : field.split(QLatin1Char(kChunkSeparator), Qt::SkipEmptyParts)) {
    if (!entry.trimmed().isEmpty()) {
      entries.push_back(entry.trimmed().toStdString());
    }
  }
  return entries;
}

// Joined without spaces. A field that ChunkEntries has already cleaned comes back unchanged.
QString ChunkField(const std::vector<std::string>& entries) {
  QStringList texts;
  for (const std::string& entry : entries) {
    texts << QString::fromStdString(entry);
  }
  return texts.join(QLatin1Char(kChunkSeparator));
}

// The backup field holds a folder, each box's flash going in as its own file; a job file's
// pattern that is not one of a folder is shown and kept as it stands.
bool IsPattern(const std::string& backup) {
  // Any '{' at all makes the text count as a pattern, not a folder.
  return backup.find('{') != std::string::npos;
}

// An empty field stays empty, and a pattern is kept as typed. A folder becomes the pattern
// BackupPatternIn builds for it.
std::string BackupOfField(const std::string& field) {
  return field.empty() || IsPattern(field) ? field : BackupPatternIn(field);
}

// The field shows a folder only when the backup is exactly the pattern BackupPatternIn builds for
// its own parent path. Any other backup, such as a hand-written pattern, is shown as it stands.
std::string FieldOfBackup(const std::string& backup) {
  const std::string folder = std::filesystem::path(backup).parent_path().string();
  return backup == BackupPatternIn(folder) ? folder : backup;
}

}  // namespace

// grid_ is built before the presenter, because ShowPorts adds tiles to it. Wire runs last, so that
// filling the lists, whose first addItem changes the current index, cannot reach TakeJob before
// presenter_ exists.
ProductionWindow::ProductionWindow(QWidget* parent, DialogService& dialogs,
                                   const UpgradeSettingsRecord& settings,
                                   std::vector<ProductionPort> ports)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      controls_(kProductionTemplate, *this) {
  setWindowTitle(QString::fromLatin1(kProductionTemplate.caption));
  auto& rates = controls_.Get<QComboBox>(kProductionBaudList);
  for (const uint32_t rate : BaudRates) {
    rates.addItem(QString::number(rate));
  }
  // The automatic rate is appended after the numeric rates, as the last item.
  rates.addItem(QString::fromLatin1(kAutoRateText));
  for (const char* parity : ParityNames) {
    controls_.Get<QComboBox>(kProductionParityList).addItem(QString::fromLatin1(parity));
  }
  // The tile grid is resizable and has no horizontal bar, so tiles share the area's width in their
  // columns, and only rows that do not fit scroll.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* tiles = new QWidget;
  grid_ = new QGridLayout(tiles);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(kTileSpacing);
  scroll->setWidget(tiles);
  (new QVBoxLayout(&controls_.Get<QGroupBox>(kProductionTileArea)))->addWidget(scroll);
  // ui_ is made in this constructor's thread. That makes it the user-interface thread the
  // presenter's jobs are sent to.
  presenter_ = std::make_unique<ProductionPresenter>(*this, ui_, settings, std::move(ports));
  Wire();
}

// The presenter goes first: it detaches the window's thread and waits for the run.
ProductionWindow::~ProductionWindow() {
  presenter_.reset();
}

// Every job field, whatever its kind, reports an edit the same way, by handing the presenter the
// whole job.
void ProductionWindow::Wire() {
  for (const int32_t id :
       {kProductionImageField, kProductionChunksField, kProductionBackupField,
        kProductionReportField, kProductionBaudList, kProductionParityList,
        kProductionChangedOnlyBox, kProductionVerifyBox, kProductionSingleChunksBox}) {
    WireField(id);
  }
  // The single-chunks box is also wired as a field above. Here it additionally switches which
  // chunk or image controls are editable.
  connect(&controls_.Get<QCheckBox>(kProductionSingleChunksBox), &QCheckBox::toggled, this,
          [this](bool single) { ShowSingleChunks(single); });
  // Connects a button's clicked signal straight to one of the window's own slots.
  const auto button = [this](int32_t id, void (ProductionWindow::*act)()) {
    connect(&controls_.Get<QPushButton>(id), &QPushButton::clicked, this, act);
  };
  button(kProductionImageBrowse, &ProductionWindow::ChooseImage);
  button(kProductionBackupBrowse, &ProductionWindow::ChooseBackupFolder);
  button(kProductionReportBrowse, &ProductionWindow::ChooseReport);
  button(kProductionLoadJob, &ProductionWindow::LoadJob);
  button(kProductionSaveJob, &ProductionWindow::SaveJob);
  button(kProductionStart, &ProductionWindow::Start);
  connect(&controls_.Get<QPushButton>(kProductionStop), &QPushButton::clicked, this,
          [this] { presenter_->Stop(); });
  // reject goes through the overridden done, so Cancel also asks a run to stop.
  connect(&controls_.Get<QPushButton>(kCancelButton), &QPushButton::clicked, this,
          &QDialog::reject);
}

// A control that is not a line edit, combo box or check box gets no connection.
void ProductionWindow::WireField(int32_t id) {
  QWidget* control = controls_.Find(id);
  const auto changed = [this] { TakeJob(); };
  if (auto* field = qobject_cast<QLineEdit*>(control)) {
    connect(field, &QLineEdit::textChanged, this, changed);
  } else if (auto* list = qobject_cast<QComboBox*>(control)) {
    connect(list, &QComboBox::currentIndexChanged, this, changed);
  } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
    connect(box, &QCheckBox::toggled, this, changed);
  }
}

// Edits made while ShowJob fills the fields are ignored, so the presenter never gets back a
// half-written job.
void ProductionWindow::TakeJob() {
  if (!showingJob_) {
    presenter_->SetJob(JobOfFields());
  }
}

// Text fields are trimmed. The chunks field is read raw, since ChunkEntries trims each entry
// itself. Parity is lowercased and the rate mapped through RateOf.
ProductionJob ProductionWindow::JobOfFields() const {
  const auto text = [this](int32_t id) {
    return controls_.Get<QLineEdit>(id).text().trimmed().toStdString();
  };
  const auto ticked = [this](int32_t id) { return controls_.Get<QCheckBox>(id).isChecked(); };
  ProductionJob job;
  job.singleChunks = ticked(kProductionSingleChunksBox);
  job.image = text(kProductionImageField);
  job.changedOnly = ticked(kProductionChangedOnlyBox);
  job.chunks = ChunkEntries(controls_.Get<QLineEdit>(kProductionChunksField).text());
  job.verify = ticked(kProductionVerifyBox);
  job.backup = BackupOfField(text(kProductionBackupField));
  job.baud = RateOf(controls_.Get<QComboBox>(kProductionBaudList).currentText());
  job.parity =
      controls_.Get<QComboBox>(kProductionParityList).currentText().toLower().toStdString();
  job.report = text(kProductionReportField);
  return job;
}

// Tiles are rebuilt from scratch each time. Deleting a tile widget also takes it out of the grid.
// There are at most four columns, and never fewer than one. For example, six ports give four
// columns, and port 5 goes in row 1, column 1. Two ports give two stretching columns, and the
// unused columns get zero stretch, so they take no width.
void ProductionWindow::ShowPorts(const std::vector<ProductionPort>& ports) {
  qDeleteAll(tiles_);
  tiles_.clear();
  const int columns = std::clamp(static_cast<int>(ports.size()), 1, kTileColumns);
  const int least = TileMinimumHeight(font());
  for (int column = 0; column < kTileColumns; ++column) {
    grid_->setColumnStretch(column, column < columns ? 1 : 0);
  }
  for (size_t port = 0; port < ports.size(); ++port) {
    auto* tile = new ProductionTile(ports[port], grid_->parentWidget());
    tile->setMinimumHeight(least);
    grid_->addWidget(tile, static_cast<int>(port) / columns, static_cast<int>(port) % columns);
    // The index captured here stays valid because tiles_ is rebuilt in the same order whenever the
    // ports change.
    connect(&tile->Tick(), &QCheckBox::toggled, this,
            [this, port](bool ticked) { presenter_->TickPort(port, ticked); });
    tiles_.push_back(tile);
  }
}

void ProductionWindow::ShowTile(size_t port, const Tile& tile) {
  // at throws for a port with no tile, rather than reading past the vector.
  tiles_.at(port)->Show(tile);
}

// Filling a check box only emits toggled when its state changes. So the editable controls are set
// explicitly below, whatever the box held before.
void ProductionWindow::ShowJob(const ProductionJob& job) {
  showingJob_ = true;
  controls_.Get<QCheckBox>(kProductionSingleChunksBox).setChecked(job.singleChunks);
  controls_.Get<QLineEdit>(kProductionImageField).setText(QString::fromStdString(job.image));
  controls_.Get<QCheckBox>(kProductionChangedOnlyBox).setChecked(job.changedOnly);
  controls_.Get<QLineEdit>(kProductionChunksField).setText(ChunkField(job.chunks));
  controls_.Get<QCheckBox>(kProductionVerifyBox).setChecked(job.verify);
  controls_.Get<QLineEdit>(kProductionBackupField)
      .setText(QString::fromStdString(FieldOfBackup(job.backup)));
  ShowItem(controls_.Get<QComboBox>(kProductionBaudList), RateItem(job.baud));
  ShowItem(controls_.Get<QComboBox>(kProductionParityList), QString::fromStdString(job.parity));
  controls_.Get<QLineEdit>(kProductionReportField).setText(QString::fromStdString(job.report));
  ShowSingleChunks(job.singleChunks);
  showingJob_ = false;
}

// While a run is on, all of these are off. Otherwise the chunks field is editable only for single
// chunks, and the image controls only when single chunks is off.
void ProductionWindow::ShowSingleChunks(bool single) {
  const bool editable = !running_;
  controls_.Find(kProductionChunksField)->setEnabled(editable && single);
  for (const int32_t id :
       {kProductionImageField, kProductionImageBrowse, kProductionChangedOnlyBox}) {
    controls_.Find(id)->setEnabled(editable && !single);
  }
}

// running_ is set first, and ShowSingleChunks runs after the loop. That way, when a run ends, the
// controls that the single-chunks setting excludes go back off.
void ProductionWindow::ShowRunning(bool running) {
  running_ = running;
  for (const int32_t id : kJobControls) {
    controls_.Find(id)->setEnabled(!running);
  }
  ShowSingleChunks(controls_.Get<QCheckBox>(kProductionSingleChunksBox).isChecked());
  for (ProductionTile* tile : tiles_) {
    tile->Tick().setEnabled(!running);
  }
  controls_.Find(kProductionStart)->setEnabled(!running);
  controls_.Find(kProductionStop)->setEnabled(running);
}

void ProductionWindow::ShowProblem(const std::string& text) {
  controls_.Get<QLabel>(kProductionProblemText).setText(QString::fromStdString(text));
}

void ProductionWindow::ChooseImage() {
  if (const auto path = dialogs_.AskOpenFile(kImageFileFilter, kImageFileTitle)) {
    controls_.Get<QLineEdit>(kProductionImageField).setText(QString::fromStdString(*path));
  }
}

// Asks Qt for a folder directly, starting at the field's current text. A cancelled dialog returns
// an empty string and leaves the field alone. Setting the text reaches TakeJob through
// textChanged.
void ProductionWindow::ChooseBackupFolder() {
  auto& field = controls_.Get<QLineEdit>(kProductionBackupField);
  const QString folder = QFileDialog::getExistingDirectory(this, QString(), field.text());
  if (!folder.isEmpty()) {
    field.setText(folder);
  }
}

void ProductionWindow::ChooseReport() {
  if (const auto path = dialogs_.AskSaveFile(kReportFileFilter, kReportFileExtension)) {
    controls_.Get<QLineEdit>(kProductionReportField).setText(QString::fromStdString(*path));
  }
}

// An earlier problem is cleared first. A cancelled dialog loads nothing.
void ProductionWindow::LoadJob() {
  ShowProblem("");
  if (const auto path = dialogs_.AskOpenFile(kJobFileFilter, kJobFileTitle)) {
    presenter_->LoadJob(*path);
  }
}

// The fields are handed over once more before asking for a path, so the job the presenter saves
// matches what is shown.
void ProductionWindow::SaveJob() {
  ShowProblem("");
  TakeJob();
  if (const auto path = dialogs_.AskSaveFile(kJobFileFilter, kJobFileExtension)) {
    presenter_->SaveJob(*path);
  }
}

// Clears an earlier problem and hands over the current fields, so the run uses what is shown.
void ProductionWindow::Start() {
  ShowProblem("");
  TakeJob();
  presenter_->Start();
}

// Cancel, Escape and the close box all end here. So the run is asked to stop before the dialog
// closes.
void ProductionWindow::done(int result) {
  presenter_->Stop();
  QDialog::done(result);
}
