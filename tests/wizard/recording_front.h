#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "wizard/views.h"

namespace wizard_test {

// The wizard's windows and dialogs as a test sees them: what each view shows now, and one log
// of every call in order ("status2:Test serial port .", "box:<text>", "next:1", ...). Dialogs are
// answered as scripted. Used on the test's thread only, which serves the user-interface thread.
class RecordingFront final : public FrameView,
                             public PortPageView,
                             public ChunkPageView,
                             public ProgressPageView,
                             public UploadPanelView,
                             public DialogService {
 public:
  void ShowPage(WizardPage page) override;
  void EnableNext(bool enabled) override;
  void EnableBack(bool enabled) override;

  void ShowPorts(const std::vector<PortListItem>& ports, int32_t chosen) override;
  void ShowList(LineList list, const std::vector<std::string>& items, int32_t chosen) override;
  void ShowChosenDevice(const std::string& text) override;
  void ShowStatusLine1(const std::string& text) override;
  void ShowStatusLine2(const std::string& text) override;
  void ShowOpenFailure(const std::string& text) override;
  void EnableDump(bool enabled) override;
  void ShowListsAndDump(bool shown) override;

  void ShowChunks(const std::vector<ChunkListItem>& items) override;
  void ShowChunk(int32_t position, const ChunkListItem& item) override;
  void ShowWholeImageMode(bool wholeImage) override;
  void ShowIncludeBootBox(bool shown, bool ticked) override;
  void ShowImagePath(const std::string& path) override;
  void TickVerify(bool ticked) override;

  void ShowProgress(ProgressBar bar, int32_t percent) override;
  void ShowVerifyBar(bool shown) override;
  void ShowMessageLine1(const std::string& text) override;
  void ShowMessageLine2(const std::string& text) override;

  void ShowPanel(bool shown) override;
  void ShowStep(UploadStep step, bool shown) override;
  void ShowMark(UploadStep mark, const std::string& text) override;
  void ShowUploadBar(bool shown) override;
  void ShowUploadProgress(int32_t percent) override;
  void ShowSavedFile(const std::string& text) override;
  void ShowFinishButton(bool finish) override;

  void ShowMessage(const MessageBoxText& message) override;
  bool AskYesNo(const MessageBoxText& question) override;
  std::optional<std::string> AskOpenFile(const std::string& filter,
                                         const std::string& title) override;
  std::optional<std::string> AskSaveFile(const std::string& filter,
                                         const std::string& defaultExtension) override;

  // The log's entries that start with prefix, in order.
  std::vector<std::string> Logged(const std::string& prefix) const;
  // Where in the log the first entry starting with prefix stands; -1 when there is none.
  int32_t FirstAt(const std::string& prefix) const;

  // What the windows show now.
  WizardPage page = WizardPage::Port;
  bool next = true;
  bool back = false;
  std::vector<PortListItem> ports;
  int32_t chosenPort = -1;
  std::map<LineList, std::vector<std::string>> lists;
  std::map<LineList, int32_t> chosen;
  std::string chosenDevice;
  std::string status1;
  std::string status2;
  std::string openFailure;
  bool dump = true;
  bool listsShown = true;
  std::vector<ChunkListItem> chunks;
  bool wholeImage = true;
  bool includeBootShown = true;
  bool includeBootTicked = false;
  std::string imagePath;
  bool verifyTicked = false;
  std::array<int32_t, 3> bars{};
  bool verifyBarShown = false;
  std::string line1;
  std::string line2;
  bool panelShown = false;
  std::map<UploadStep, bool> steps;
  std::map<UploadStep, std::string> marks;
  bool uploadBarShown = false;
  int32_t uploadPercent = 0;
  std::string savedFile;
  bool finishShown = false;

  // The messages shown and the questions asked.
  std::vector<MessageBoxText> messages;
  bool yes = false;
  std::deque<std::optional<std::string>> openAnswers;  // none left: the user cancels
  std::deque<std::optional<std::string>> saveAnswers;
  std::vector<std::string> log;
};

}  // namespace wizard_test
