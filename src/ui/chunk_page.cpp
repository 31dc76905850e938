#include "ui/chunk_page.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

#include "image/choose_chunk.h"
#include "image/settings.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "workflow/wizard_pages.h"

namespace {

constexpr int kListColumnWidth = 330;
constexpr int kIconSize = 16;
constexpr int kNoFileImage = 0;
constexpr int kFileChosenImage = 1;

// The two list images from their 32 x 16 strip, pure green showing what lies beneath.
std::array<QIcon, 2> LoadChunkIcons() {
  QPixmap strip(QString::fromLatin1(kChunkIconStripPath));
  strip.setMask(strip.createMaskFromColor(QColor(0, 255, 0), Qt::MaskInColor));
  return {QIcon(strip.copy(0, 0, kIconSize, kIconSize)),
          QIcon(strip.copy(kIconSize, 0, kIconSize, kIconSize))};
}

QString LatinText(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString PathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathFromText(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

}  // namespace

ChunkPage::ChunkPage(QWidget& parent, DialogService& dialogs, const UpgradeSettingsRecord& settings)
    : QFrame(&parent),
      dialogs_(dialogs),
      settings_(settings),
      controls_(kChunkPageTemplate, *this, SinkPage(*this)),
      icons_(LoadChunkIcons()) {
  auto& list = List();
  list.setHeaderLabels({QStringLiteral("Item")});
  list.setColumnWidth(0, kListColumnWidth);
  list.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&list, &QTreeWidget::customContextMenuRequested, this, &ChunkPage::OnListContextMenu);
  connect(&list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOpenFile(); });
  connect(&controls_.Get<QCheckBox>(kUpdateAllBox), &QCheckBox::clicked, this,
          &ChunkPage::OnUpdateAllClicked);
  connect(&controls_.Get<QPushButton>(kBrowseButton), &QPushButton::clicked, this,
          &ChunkPage::OnBrowse);
  auto& verify = controls_.Get<QCheckBox>(kVerifyBox);
  verify.setChecked(settings_.verifyAfterBurn);
  // Remembered for the next time; a file that can not be rewritten only forgets it.
  connect(&verify, &QCheckBox::clicked, this,
          [this](bool ticked) { SaveVerifySetting(settings_.path, ticked); });
}

QTreeWidget& ChunkPage::List() const {
  return controls_.Get<QTreeWidget>(kChunkList);
}

QString ChunkPage::ChunkText(int32_t index) const {
  return LatinText(ChunkName(chunks_[index]));
}

bool ChunkPage::FillChunkList(const ChunkInfo* chunks, int32_t count,
                              const BootVersionText& bootVersion) {
  chunks_ = nullptr;
  chunkCount_ = 0;
  selections_.clear();
  if (chunks == nullptr || count <= 0) {
    return false;
  }
  chunks_ = chunks;
  chunkCount_ = count;
  bootVersion_ = bootVersion;
  selections_.resize(static_cast<size_t>(count));
  auto& bootBox = controls_.Get<QCheckBox>(kIncludeBootBox);
  bootBox.setVisible(settings_.includeBootOption != 0);
  if (settings_.includeBootOption == 0) {
    bootBox.setChecked(false);
  }
  auto& list = List();
  list.clear();
  for (const ChunkRow& row : ChunkRows(chunks, count, settings_)) {
    auto* item = new QTreeWidgetItem(&list, {LatinText(row.name)});
    item->setIcon(0, icons_[kNoFileImage]);
    item->setData(0, Qt::UserRole, row.index);
  }
  // A list refilled after a reconnect starts at its first chunk, not where the last one was.
  list.scrollToTop();
  return true;
}

void ChunkPage::SetItemChosen(int32_t position, bool chosen) {
  QTreeWidgetItem* item = List().topLevelItem(position);
  if (item == nullptr) {
    return;
  }
  const int32_t index = item->data(0, Qt::UserRole).toInt();
  if (selections_.empty() || index < 0 || index >= chunkCount_) {
    return;
  }
  ChunkSelection& selection = selections_[static_cast<size_t>(index)];
  if (chosen) {
    item->setIcon(0, icons_[kFileChosenImage]);
    item->setText(0, ChunkText(index) + LatinText(std::string(kChosenChunkSeparator)) +
                         PathText(selection.path.value_or("")));
    return;
  }
  item->setIcon(0, icons_[kNoFileImage]);
  item->setText(0, ChunkText(index));
  if (selection.path) {
    selection.path.reset();
    selection.offset = 0;
    selection.length = 0;
  }
}

int32_t ChunkPage::SelectedItem() const {
  const auto& list = List();
  const auto selected = list.selectedItems();
  if (selected.isEmpty()) {
    return -1;
  }
  const int position = list.indexOfTopLevelItem(selected.constFirst());
  return position >= 0 && position < list.topLevelItemCount() ? position : -1;
}

bool ChunkPage::ValidateSelection() {
  updateAllChunks_ = controls_.Get<QCheckBox>(kUpdateAllBox).isChecked();
  includeBootloader_ = controls_.Get<QCheckBox>(kIncludeBootBox).isChecked();
  imagePath_ = PathFromText(controls_.Get<QLineEdit>(kImagePathField).text());
  if (const std::optional<MessageBoxText> problem =
          SelectionProblem(updateAllChunks_, imagePath_, selections_)) {
    dialogs_.ShowMessage(*problem);
    return false;
  }
  return true;
}

ChunkChoice ChunkPage::Choice() const {
  return ChunkChoice{updateAllChunks_, includeBootloader_, imagePath_, selections_,
                     controls_.Get<QCheckBox>(kVerifyBox).isChecked()};
}

std::vector<int32_t> ChunkPage::ItemChunkIndices() const {
  const auto& list = List();
  std::vector<int32_t> indices;
  for (int position = 0; position < list.topLevelItemCount(); ++position) {
    indices.push_back(list.topLevelItem(position)->data(0, Qt::UserRole).toInt());
  }
  return indices;
}

void ChunkPage::OnOpenFile() {
  const int32_t position = SelectedItem();
  if (position == -1) {
    return;
  }
  const std::vector<int32_t> indices = ItemChunkIndices();
  const ChunkListModel model{std::span<const ChunkInfo>(chunks_, static_cast<size_t>(chunkCount_)),
                             selections_, indices, bootVersion_};
  if (ChooseChunkFile(position, model, dialogs_)) {
    SetItemChosen(position, true);
  }
}

void ChunkPage::OnCancelSelect() {
  const int32_t position = SelectedItem();
  if (position != -1) {
    SetItemChosen(position, false);
  }
}

void ChunkPage::OnMenuCommand(int32_t command) {
  if (command == kOpenFileCommand) {
    OnOpenFile();
  } else if (command == kCancelSelectCommand) {
    OnCancelSelect();
  }
}

void ChunkPage::OnListContextMenu(const QPoint& /*at*/) {
  if (SelectedItem() == -1) {
    return;
  }
  QMenu menu(this);
  for (const MenuEntry& entry : kChunkMenu) {
    menu.addAction(QString::fromLatin1(entry.text))->setData(entry.command);
  }
  if (const QAction* chosen = menu.exec(QCursor::pos())) {
    OnMenuCommand(chosen->data().toInt());
  }
}

void ChunkPage::OnUpdateAllClicked(bool ticked) {
  List().setEnabled(!ticked);
  controls_.Find(kBrowseButton)->setEnabled(ticked);
  controls_.Find(kIncludeBootBox)->setEnabled(ticked);
}

void ChunkPage::OnBrowse() {
  if (const auto path = dialogs_.AskOpenFile(kImageFileFilter, kImageFileTitle)) {
    controls_.Get<QLineEdit>(kImagePathField).setText(PathText(*path));
  }
}
