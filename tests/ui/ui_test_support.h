#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "protocol/target_info.h"

namespace ui_test {

// Answers the wizard's dialogs the way the test scripted, and remembers what was asked.
class ScriptedDialogs final : public DialogService {
 public:
  void ShowMessage(const MessageBoxText& message) override { messages.push_back(message); }
  bool AskYesNo(const MessageBoxText& question) override {
    questions.push_back(question);
    return yes;
  }
  std::optional<std::string> AskOpenFile(const std::string& filter,
                                         const std::string& title) override;
  std::optional<std::string> AskSaveFile(const std::string& filter,
                                         const std::string& defaultExtension) override;

  std::vector<MessageBoxText> messages;
  std::vector<MessageBoxText> questions;
  bool yes = false;                                    // the answer to every question
  std::deque<std::optional<std::string>> openAnswers;  // none left: the user cancels
  std::deque<std::optional<std::string>> saveAnswers;
  std::vector<std::string> openFilters;
  std::vector<std::string> openTitles;
  std::vector<std::string> saveRequests;  // filter and extension, joined by " ext="
};

ChunkInfo MakeChunk(uint32_t id, const char* name, uint32_t nextOffset);

// A target with a bootloader chunk and three more; the third of them is masked by the settings
// the wizard tests write.
TargetInfo FourChunkTarget();
inline constexpr uint32_t kMaskedChunkId = 0x02FD0002;

// Runs the user-interface thread's event loop until done() holds or timeoutMs have passed;
// whether done() holds. Unlike a polling wait it serves a worker's calls the moment they come.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// setting.txt text with the required keys.
std::string SettingsText(int includeBoot, const std::string& masked);

}  // namespace ui_test
