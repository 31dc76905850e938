/*
 * Holds the chunk page's state and answers its events: the chunks of the connected target, one
 * ChunkSelection per chunk, the whole-image path and the check boxes. FillChunkList must run
 * before the item handlers, because they turn a list position into a chunk index through the
 * items_ it builds. ValidateSelection bundles the state into a ChunkChoice for the download,
 * unless SelectionProblem finds something to tell the user.
 */
#include "wizard/chunk_page_presenter.h"

#include <algorithm>
#include <variant>

#include "image/choose_chunk.h"
#include "resources/dialog_templates.h"
#include "wizard/wizard_pages.h"

ChunkPagePresenter::ChunkPagePresenter(ChunkPageView& view, DialogService& dialogs,
                                       const UpgradeSettingsRecord& settings)
    : view_(view), dialogs_(dialogs), settings_(settings) {}

void ChunkPagePresenter::Start() {
  // Taken from the loaded settings on each Start, so it replaces any earlier tick.
  verifyAfterBurn_ = settings_.verifyAfterBurn;
  view_.TickVerify(verifyAfterBurn_);
  view_.ShowWholeImageMode(updateAllChunks_);
  view_.ShowImagePath(imagePath_);
}

void ChunkPagePresenter::FillChunkList(const UpgradeJob& connected) {
  const TargetInfo& info = connected.targetInfo;
  // A target reporting more than kMaxChunks chunks gets only its first kMaxChunks listed.
  const uint32_t count = std::min(info.chunkCount, kMaxChunks);
  chunks_.clear();
  selections_.clear();
  items_.clear();
  // The view is not touched on this path, so the list shown stays as it was while the presenter
  // holds no chunks.
  if (count == 0) {
    return;
  }
  chunks_.assign(info.chunks, info.chunks + count);
  bootVersion_ = connected.bootVersionText;
  // One selection per chunk, masked ones included, so selections_ is indexed the same way as
  // chunks_.
  selections_.resize(count);
  // With the option off, the bootloader is never included, whatever was ticked before.
  if (settings_.includeBootOption == 0) {
    includeBootloader_ = false;
  }
  view_.ShowIncludeBootBox(settings_.includeBootOption != 0, includeBootloader_);
  std::vector<ChunkListItem> items;
  for (const ChunkRow& row :
       ChunkRows(chunks_.data(), static_cast<int32_t>(chunks_.size()), settings_)) {
    // Masked chunks leave gaps: rows for chunks 0, 2 and 3 give items_ {0, 2, 3}, so position 1
    // stands for chunk 2.
    items_.push_back(row.index);
    items.push_back(ItemFor(static_cast<size_t>(row.index)));
  }
  view_.ShowChunks(items);
}

ChunkListItem ChunkPagePresenter::ItemFor(size_t chunk) const {
  return {static_cast<int32_t>(chunk), ChunkName(chunks_[chunk]), selections_[chunk].path};
}

std::optional<size_t> ChunkPagePresenter::ChunkAt(int32_t position) const {
  // The negative check comes first so the cast to size_t never wraps; -1, meaning no selection,
  // gives nothing.
  if (position < 0 || static_cast<size_t>(position) >= items_.size()) {
    return std::nullopt;
  }
  return static_cast<size_t>(items_[static_cast<size_t>(position)]);
}

void ChunkPagePresenter::OnUpdateAllClicked(bool ticked) {
  updateAllChunks_ = ticked;
  view_.ShowWholeImageMode(ticked);
}

void ChunkPagePresenter::OnIncludeBootClicked(bool ticked) {
  includeBootloader_ = ticked;
}

void ChunkPagePresenter::OnVerifyClicked(bool ticked) {
  verifyAfterBurn_ = ticked;
  SaveVerifySetting(settings_.path, ticked);
}

void ChunkPagePresenter::OnBrowse() {
  if (const auto path = dialogs_.AskOpenFile(kImageFileFilter, kImageFileTitle)) {
    imagePath_ = *path;
    view_.ShowImagePath(imagePath_);
  }
}

void ChunkPagePresenter::OnOpenFile(int32_t position) {
  const std::optional<size_t> chunk = ChunkAt(position);
  if (!chunk) {
    return;
  }
  const ChunkInfo& info = chunks_[*chunk];
  const auto path = dialogs_.AskOpenFile(kChunkFileFilter, ChunkFileDialogTitle(info));
  if (!path) {
    return;
  }
  // Judged against the bootloader version that FillChunkList recorded from the target.
  const ChunkFileVerdict verdict = JudgeChunkFile(*path, info, bootVersion_);
  if (const auto* refusal = std::get_if<ChunkFileRefusal>(&verdict)) {
    dialogs_.ShowMessage(RefusalMessage(*refusal));
    return;
  }
  // The selection is stored under the chunk index, but the view is updated at the list position.
  selections_[*chunk] = std::get<ChunkSelection>(verdict);
  view_.ShowChunk(position, ItemFor(*chunk));
}

void ChunkPagePresenter::OnCancelSelect(int32_t position) {
  const std::optional<size_t> chunk = ChunkAt(position);
  if (!chunk) {
    return;
  }
  // An empty ChunkSelection means the chunk has no file.
  selections_[*chunk] = ChunkSelection{};
  view_.ShowChunk(position, ItemFor(*chunk));
}

std::optional<ChunkChoice> ChunkPagePresenter::ValidateSelection() const {
  if (const std::optional<MessageBoxText> problem =
          SelectionProblem(updateAllChunks_, imagePath_, selections_)) {
    dialogs_.ShowMessage(*problem);
    return std::nullopt;
  }
  return ChunkChoice{updateAllChunks_, includeBootloader_, imagePath_, selections_,
                     verifyAfterBurn_};
}
