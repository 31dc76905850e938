#pragma once

#include <QFrame>
#include <QIcon>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "ui/dialog_builder.h"
#include "wizard/chunk_page_presenter.h"
#include "wizard/views.h"

// The wizard's second page: a whole image file ("Update All Chunk" ticked) or a file of its
// own for each chosen chunk of the target's list.
class ChunkPage final : public QFrame, public ChunkPageView {
 public:
  explicit ChunkPage(QWidget& parent);

  // What the user does on the page goes to its presenter.
  void Wire(ChunkPagePresenter& chunks);

  void ShowChunks(const std::vector<ChunkListItem>& items) override;
  void ShowChunk(int32_t position, const ChunkListItem& item) override;
  void ShowWholeImageMode(bool wholeImage) override;
  void ShowIncludeBootBox(bool shown, bool ticked) override;
  void ShowImagePath(const std::string& path) override;
  void TickVerify(bool ticked) override;

  // Position of the selected item; -1 when none is.
  int32_t SelectedItem() const;
  QTreeWidget& List() const;
  const DialogControls& Controls() const { return controls_; }

 private:
  void ShowMenu(ChunkPagePresenter& chunks);
  void SetItem(QTreeWidgetItem& shown, const ChunkListItem& item) const;

  DialogControls controls_;
  std::array<QIcon, 2> icons_;
};
