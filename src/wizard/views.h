#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wizard/port_list.h"
#include "wizard/wizard_pages.h"
#include "workflow/job_events.h"

// What the presenters ask of a toolkit's windows: passive views that show what they are told,
// called on the user-interface thread only. What the user does reaches the presenters through
// the toolkit's wiring, with what the widget knows (a position, a tick).

// The frame: its pages on one spot and its buttons. "Exit" is never disabled.
class FrameView {
 public:
  virtual ~FrameView() = default;
  // Shows the page and hides the other two.
  virtual void ShowPage(WizardPage page) = 0;
  virtual void EnableNext(bool enabled) = 0;
  virtual void EnableBack(bool enabled) = 0;
};

// The lists of the port page that are not the port list: rate and parity.
enum class LineList { Rate, Parity };

// The port page.
class PortPageView {
 public:
  virtual ~PortPageView() = default;
  // The port list's items, with the chosen one selected.
  virtual void ShowPorts(const std::vector<PortListItem>& ports, int32_t chosen) = 0;
  virtual void ShowList(LineList list, const std::vector<std::string>& items, int32_t chosen) = 0;
  // What stands beside the lists for the chosen port.
  virtual void ShowChosenDevice(const std::string& text) = 0;
  virtual void ShowStatusLine1(const std::string& text) = 0;
  virtual void ShowStatusLine2(const std::string& text) = 0;
  // Where and why the port did not open, under the lists; empty hides it.
  virtual void ShowOpenFailure(const std::string& text) = 0;
  virtual void EnableDump(bool enabled) = 0;
  // "Dump" and the three lists (their labels stay), hidden while the upload panel covers them.
  virtual void ShowListsAndDump(bool shown) = 0;
};

// One item of the chunk list: the chunk's name as the target sent it (bytes shown as Latin-1),
// the chunk's index in the target's table (the item's data), and the file chosen for it.
struct ChunkListItem {
  int32_t index = 0;
  std::string name;
  std::optional<std::string> file;
  bool operator==(const ChunkListItem&) const = default;
};

// The chunk page.
class ChunkPageView {
 public:
  virtual ~ChunkPageView() = default;
  // Replaces the list's items and shows it from its first item.
  virtual void ShowChunks(const std::vector<ChunkListItem>& items) = 0;
  // One item anew: with a file, the tick and "name:    file"; without, the page symbol and the
  // name.
  virtual void ShowChunk(int32_t position, const ChunkListItem& item) = 0;
  // "Update All Chunk" ticked: the image path, "..." and "Include bootloader" live and the list
  // not; the other way round when not.
  virtual void ShowWholeImageMode(bool wholeImage) = 0;
  virtual void ShowIncludeBootBox(bool shown, bool ticked) = 0;
  virtual void ShowImagePath(const std::string& path) = 0;
  virtual void TickVerify(bool ticked) = 0;
};

// The progress page's bars, in the order the page shows them.
enum class ProgressBar { Download, Burn, Verify };

// The progress page: the download, burn and verify bars with their percentages, and the two
// lines that tell the outcome.
class ProgressPageView {
 public:
  virtual ~ProgressPageView() = default;
  // The bar and its label.
  virtual void ShowProgress(ProgressBar bar, int32_t percent) = 0;
  virtual void ShowVerifyBar(bool shown) = 0;
  virtual void ShowMessageLine1(const std::string& text) = 0;
  virtual void ShowMessageLine2(const std::string& text) = 0;
};

// The upload panel laid over the port page.
class UploadPanelView {
 public:
  virtual ~UploadPanelView() = default;
  // Shown on top of the port page, or hidden.
  virtual void ShowPanel(bool shown) = 0;
  // A step's label, or its mark's; a mark reads text ("Finished" or "Failed").
  virtual void ShowStep(UploadStep step, bool shown) = 0;
  virtual void ShowMark(UploadStep mark, const std::string& text) = 0;
  virtual void ShowUploadBar(bool shown) = 0;
  virtual void ShowUploadProgress(int32_t percent) = 0;
  // Where the file was saved, under the steps; empty hides it.
  virtual void ShowSavedFile(const std::string& text) = 0;
  // "Finish" in place of "Cancel", or "Cancel" back.
  virtual void ShowFinishButton(bool finish) = 0;
};
