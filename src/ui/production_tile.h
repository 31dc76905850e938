#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QString>

#include "wizard/production_presenter.h"

// A port's tile in the production window: the port ticked in or out, its state in large bold
// type on the state's colour so that it reads from across the room, why a box failed under it,
// and the boxes done and failed on the port.
class ProductionTile final : public QFrame {
 public:
  ProductionTile(const ProductionPort& port, QWidget* parent);

  void Show(const Tile& tile);

  QCheckBox& Tick() const { return *tick_; }
  const QLabel& State() const { return *state_; }
  const QLabel& Detail() const { return *detail_; }
  const QLabel& Counts() const { return *counts_; }

 private:
  QCheckBox* tick_;
  QLabel* state_;
  QLabel* detail_;
  QLabel* counts_;
};

// What a port's check box says: its COM name and device, then its adapter and serial number
// on a line of their own, so that a quarter of the window holds them.
QString PortCaption(const ProductionPort& port);
// The font of a tile's state, in the window's font.
QFont StateFont(const QFont& windowFont);
// The least height that shows a tile's texts: its port's two lines, two of its state, one of
// detail and the counts.
int TileMinimumHeight(const QFont& windowFont);
