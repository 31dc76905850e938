#include "ui/production_tile.h"

#include <QColor>
#include <QFontMetrics>
#include <QPalette>
#include <QStringList>
#include <QVBoxLayout>

#include "wizard/production_states.h"

namespace {

// Large enough to read from across the room, small enough for a wrapped line of a quarter of the
// window.
constexpr double kStateFontScale = 1.5;
// Tight, so that eight tiles leave their texts the room.
constexpr int kMargin = 4;
constexpr int kSpacing = 2;

QString Joined(const QStringList& parts) {
  QStringList present;
  for (const QString& part : parts) {
    if (!part.isEmpty()) {
      present << part;
    }
  }
  return present.join(QStringLiteral("  "));
}

QLabel* WrappedLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

QString PortCaption(const ProductionPort& port) {
  const QString where =
      Joined({QString::fromStdString(port.name), QString::fromStdString(port.device)});
  const QString adapter =
      Joined({QString::fromStdString(port.adapter), QString::fromStdString(port.serial)});
  return adapter.isEmpty() ? where : where + QLatin1Char('\n') + adapter;
}

QFont StateFont(const QFont& windowFont) {
  QFont font = windowFont;
  font.setPointSizeF(windowFont.pointSizeF() * kStateFontScale);
  font.setBold(true);
  return font;
}

int TileMinimumHeight(const QFont& windowFont) {
  constexpr int kLines = 4;  // the port's two, one of detail, the counts
  constexpr int kStateLines = 2;
  constexpr int kGaps = 3;
  return kLines * QFontMetrics(windowFont).lineSpacing() +
         kStateLines * QFontMetrics(StateFont(windowFont)).lineSpacing() + kGaps * kSpacing +
         2 * kMargin;
}

ProductionTile::ProductionTile(const ProductionPort& port, QWidget* parent)
    : QFrame(parent),
      tick_(new QCheckBox(PortCaption(port), this)),
      state_(WrappedLabel(this)),
      detail_(WrappedLabel(this)),
      counts_(new QLabel(this)) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  tick_->setChecked(port.ticked);
  // A long device path is cut off rather than widen the tile out of the window; its tip holds
  // all of it.
  tick_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  tick_->setToolTip(tick_->text());
  state_->setFont(StateFont(font()));
  detail_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kSpacing);
  layout->addWidget(tick_);
  layout->addWidget(state_);
  layout->addWidget(detail_, 1);
  layout->addWidget(counts_);
}

void ProductionTile::Show(const Tile& tile) {
  const TileLook& look = LookOf(tile.state);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor::fromRgb(look.background));
  colours.setColor(QPalette::WindowText, QColor::fromRgb(look.foreground));
  setPalette(colours);
  state_->setText(QString::fromStdString(tile.text));
  detail_->setText(QString::fromStdString(tile.detail));
  // The detail may be longer than the tile shows; the tip holds all of it.
  detail_->setToolTip(detail_->text());
  counts_->setText(QStringLiteral("done %1  failed %2").arg(tile.done).arg(tile.failed));
}
