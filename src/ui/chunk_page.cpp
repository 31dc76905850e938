/*
 * Shows the chunk page and passes what the user does on it to a ChunkPagePresenter. The presenter
 * fills the list through ShowChunks and redraws single rows through ShowChunk. Wire connects the
 * list, the three check boxes and the browse button back to it. Every row shows one of two icons,
 * chosen by whether the chunk has a file. Until Wire is called no user action reaches a presenter,
 * and each call to Wire adds another set of connections.
 */
#include "ui/chunk_page.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "wizard/wizard_pages.h"

namespace {

constexpr int kListColumnWidth = 330;
constexpr int kIconSize = 16;
constexpr int kNoFileImage = 0;
constexpr int kFileChosenImage = 1;

// The two list images from their 32 x 16 strip, pure green showing what lies beneath.
std::array<QIcon, 2> LoadChunkIcons() {
  QPixmap strip(QString::fromLatin1(kChunkIconStripPath));
  strip.setMask(strip.createMaskFromColor(QColor(0, 255, 0), Qt::MaskInColor));
  // The left square becomes kNoFileImage and the right one kFileChosenImage, the order in which
  // SetItem indexes icons_.
  return {QIcon(strip.copy(0, 0, kIconSize, kIconSize)),
          QIcon(strip.copy(kIconSize, 0, kIconSize, kIconSize))};
}

QString LatinText(const std::string& text) {
  // Each byte becomes one character, so no name fails to decode, and the explicit length keeps any
  // embedded zero byte.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString PathText(const std::string& path) {
  // Paths use the local file-name encoding, unlike chunk names, which are taken as Latin-1.
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// SinkPage runs before the controls are built, so they sit inside the sunken edge, offset by its
// frame width.
ChunkPage::ChunkPage(QWidget& parent)
    : QFrame(&parent),
      controls_(kChunkPageTemplate, *this, SinkPage(*this)),
      icons_(LoadChunkIcons()) {
  auto& list = List();
  list.setHeaderLabels({QStringLiteral("Item")});
  list.setColumnWidth(0, kListColumnWidth);
  // With this policy a right click emits customContextMenuRequested, which Wire connects to
  // ShowMenu.
  list.setContextMenuPolicy(Qt::CustomContextMenu);
}

void ChunkPage::Wire(ChunkPagePresenter& chunks) {
  auto& list = List();
  // The click position is ignored: the menu acts on the selected row and opens at the cursor.
  connect(&list, &QTreeWidget::customContextMenuRequested, this,
          [this, &chunks] { ShowMenu(chunks); });
  connect(&list, &QTreeWidget::itemDoubleClicked, this,
          [this, &chunks] { chunks.OnOpenFile(SelectedItem()); });
  connect(&controls_.Get<QCheckBox>(kUpdateAllBox), &QCheckBox::clicked, this,
          [&chunks](bool ticked) { chunks.OnUpdateAllClicked(ticked); });
  connect(&controls_.Get<QCheckBox>(kIncludeBootBox), &QCheckBox::clicked, this,
          [&chunks](bool ticked) { chunks.OnIncludeBootClicked(ticked); });
  connect(&controls_.Get<QCheckBox>(kVerifyBox), &QCheckBox::clicked, this,
          [&chunks](bool ticked) { chunks.OnVerifyClicked(ticked); });
  connect(&controls_.Get<QPushButton>(kBrowseButton), &QPushButton::clicked, this,
          [&chunks] { chunks.OnBrowse(); });
}

QTreeWidget& ChunkPage::List() const {
  return controls_.Get<QTreeWidget>(kChunkList);
}

void ChunkPage::SetItem(QTreeWidgetItem& shown, const ChunkListItem& item) const {
  QString text = LatinText(item.name);
  if (item.file) {
    // A chunk with a file shows its name, kChosenChunkSeparator, then the path; a chunk without
    // one shows only its name.
    text += LatinText(std::string(kChosenChunkSeparator)) + PathText(*item.file);
  }
  shown.setText(0, text);
  shown.setIcon(0, icons_[item.file ? kFileChosenImage : kNoFileImage]);
  // The chunk's index travels with the row as Qt::UserRole data and need not equal its row
  // position.
  shown.setData(0, Qt::UserRole, item.index);
}

void ChunkPage::ShowChunks(const std::vector<ChunkListItem>& items) {
  auto& list = List();
  list.clear();
  for (const ChunkListItem& item : items) {
    // The list owns each new item and deletes them all on the next clear.
    SetItem(*new QTreeWidgetItem(&list), item);
  }
  // A list refilled after a reconnect starts at its first chunk, not where the last one was.
  list.scrollToTop();
}

void ChunkPage::ShowChunk(int32_t position, const ChunkListItem& item) {
  // topLevelItem gives null for a position outside the list, so such a call changes nothing.
  if (QTreeWidgetItem* shown = List().topLevelItem(position)) {
    SetItem(*shown, item);
  }
}

void ChunkPage::ShowWholeImageMode(bool wholeImage) {
  controls_.Get<QCheckBox>(kUpdateAllBox).setChecked(wholeImage);
  // In whole-image mode the list is greyed out while browsing and the boot box become usable;
  // otherwise it is the reverse.
  List().setEnabled(!wholeImage);
  controls_.Find(kBrowseButton)->setEnabled(wholeImage);
  controls_.Find(kIncludeBootBox)->setEnabled(wholeImage);
}

void ChunkPage::ShowIncludeBootBox(bool shown, bool ticked) {
  auto& box = controls_.Get<QCheckBox>(kIncludeBootBox);
  box.setVisible(shown);
  box.setChecked(ticked);
}

void ChunkPage::ShowImagePath(const std::string& path) {
  controls_.Get<QLineEdit>(kImagePathField).setText(PathText(path));
}

void ChunkPage::TickVerify(bool ticked) {
  controls_.Get<QCheckBox>(kVerifyBox).setChecked(ticked);
}

int32_t ChunkPage::SelectedItem() const {
  const auto& list = List();
  const auto selected = list.selectedItems();
  if (selected.isEmpty()) {
    return -1;
  }
  // The list allows a single selection, so the first selected item is the only one.
  return list.indexOfTopLevelItem(selected.constFirst());
}

void ChunkPage::ShowMenu(ChunkPagePresenter& chunks) {
  const int32_t position = SelectedItem();
  if (position == -1) {
    return;
  }
  // exec runs a local event loop until an entry is chosen or the menu is dismissed, and gives null
  // when dismissed.
  QMenu menu(this);
  for (const MenuEntry& entry : kChunkMenu) {
    menu.addAction(QString::fromLatin1(entry.text))->setData(entry.command);
  }
  const QAction* chosen = menu.exec(QCursor::pos());
  if (chosen == nullptr) {
    return;
  }
  // An entry with any other command does nothing.
  if (chosen->data().toInt() == kOpenFileCommand) {
    chunks.OnOpenFile(position);
  } else if (chosen->data().toInt() == kCancelSelectCommand) {
    chunks.OnCancelSelect(position);
  }
}
