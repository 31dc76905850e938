#include "ui/dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// The pictures live in a static library, whose resource registration a linker would drop.
static void RegisterPictures() {
  Q_INIT_RESOURCE(stbflash);
}

namespace {

// The system's dialog font, which every template names, is the desktop's font here, at the size
// the wizard has always had on Linux whatever size a template asks Windows for: every dialog
// gets the same font and so the same units.
constexpr int kShellFacePoints = 10;

// The letters whose mean width is a font's horizontal base unit.
constexpr const char* kAverageWidthSample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

QWidget* MakePicture(const ControlEntry& entry, QSize size) {
  auto* picture = new QLabel;
  const QPixmap source(QString::fromUtf8(entry.caption));
  picture->setPixmap(source.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  picture->setAlignment(Qt::AlignCenter);
  return picture;
}

QWidget* MakeText(const ControlEntry& entry) {
  auto* text = new QLabel(QString::fromUtf8(entry.caption));
  if ((entry.flags & kWrapped) != 0) {
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  return text;
}

QWidget* MakePushButton(const ControlEntry& entry) {
  auto* button = new QPushButton(QString::fromUtf8(entry.caption));
  // Enter never presses a button that merely has the focus; only a template's default does.
  button->setAutoDefault(false);
  button->setDefault((entry.flags & kDefaultButton) != 0);
  return button;
}

QWidget* MakeCheckBox(const ControlEntry& entry) {
  auto* box = new QCheckBox(QString::fromUtf8(entry.caption));
  box->setChecked((entry.flags & kChecked) != 0);
  return box;
}

QWidget* MakeReportList() {
  auto* list = new QTreeWidget;
  list->setHeaderHidden(true);
  list->header()->setStretchLastSection(false);
  list->setRootIsDecorated(false);
  list->setSortingEnabled(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setIconSize(QSize(16, 16));
  list->setColumnCount(1);
  return list;
}

QWidget* MakeTextField(const ControlEntry& entry) {
  auto* field = new QLineEdit(QString::fromUtf8(entry.caption));
  field->setReadOnly((entry.flags & kReadOnly) != 0);
  return field;
}

QWidget* MakeProgressBar() {
  auto* bar = new QProgressBar;
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QWidget* MakeControl(const ControlEntry& entry, QSize size) {
  const QString caption = QString::fromUtf8(entry.caption);
  switch (entry.kind) {
    case ControlKind::Picture:
      return MakePicture(entry, size);
    case ControlKind::Text:
      return MakeText(entry);
    case ControlKind::PushButton:
      return MakePushButton(entry);
    case ControlKind::CheckBox:
      return MakeCheckBox(entry);
    case ControlKind::GroupBox:
      return new QGroupBox(caption);
    case ControlKind::DropDownList:
      return new QComboBox;
    case ControlKind::ReportList:
      return MakeReportList();
    case ControlKind::TextField:
      return MakeTextField(entry);
    case ControlKind::ProgressBar:
      return MakeProgressBar();
  }
  return new QWidget;
}

// A drop-down list's template height is that of its open list; closed, it is as high as its
// font needs. Captions of texts and check boxes are never cut: when the desktop's font is
// wider than the template allowed for, they grow to the right (a wrapped text breaks instead).
QRect PlacedRect(const ControlEntry& entry, QRect rect, const QWidget& control) {
  switch (entry.kind) {
    case ControlKind::DropDownList:
      rect.setHeight(control.sizeHint().height());
      break;
    case ControlKind::Text:
    case ControlKind::CheckBox:
      if ((entry.flags & kWrapped) == 0) {
        rect.setWidth(std::max(rect.width(), control.sizeHint().width()));
      }
      break;
    default:
      break;
  }
  return rect;
}

}  // namespace

BaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int sampleWidth = metrics.horizontalAdvance(QString::fromLatin1(kAverageWidthSample));
  return BaseUnits{(sampleWidth / 26 + 1) / 2, metrics.height()};
}

QRect ToPixels(const DialogRect& rect, BaseUnits units) {
  return QRect(rect.x * units.x / 4, rect.y * units.y / 8, rect.width * units.x / 4,
               rect.height * units.y / 8);
}

QFont DialogFont(const DialogTemplate& dialog) {
  if (std::string_view(dialog.fontFace) == kShellDialogFace) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(kShellFacePoints);
    return font;
  }
  return QFont(QString::fromUtf8(dialog.fontFace), dialog.pointSize);
}

DialogControls::DialogControls(const DialogTemplate& dialog, QWidget& host, QPoint origin) {
  static const bool picturesRegistered = (RegisterPictures(), true);
  (void)picturesRegistered;
  const QFont font = DialogFont(dialog);
  host.setFont(font);
  units_ = BaseUnitsOf(font);
  const QSize client = ToPixels({0, 0, dialog.width, dialog.height}, units_).size();
  host.setFixedSize(client + QSize(2 * origin.x(), 2 * origin.y()));
  for (const ControlEntry& entry : dialog.controls) {
    const QRect rect = ToPixels(entry.rect, units_).translated(origin);
    QWidget* control = MakeControl(entry, rect.size());
    control->setParent(&host);
    control->setFont(font);
    control->setGeometry(PlacedRect(entry, rect, *control));
    control->setHidden((entry.flags & kHidden) != 0);
    control->setEnabled((entry.flags & kDisabled) == 0);
    if (entry.kind == ControlKind::GroupBox) {
      control->lower();
    }
    if (entry.id != kNoId) {
      controls_[entry.id] = control;
    }
  }
}

QWidget* DialogControls::Find(int32_t id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void DialogControls::MissingControl(int32_t id) {
  std::fprintf(stderr, "stbflash: dialog has no control %d of the expected kind\n", id);
  std::abort();
}

QPoint SinkPage(QFrame& page) {
  page.setFrameStyle(QFrame::Panel | QFrame::Sunken);
  page.setLineWidth(2);
  return QPoint(page.frameWidth(), page.frameWidth());
}
