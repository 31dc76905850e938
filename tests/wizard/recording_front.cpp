/*
 * Keeps what each view or dialog call shows in the fields a test reads, and for many calls also
 * adds a "kind:value" entry to one ordered log. File dialogs take their answers from scripted
 * queues, and yes-or-no questions all get the one answer in yes. Calls that only set a field, such
 * as lists, chunk edits, marks and progress bars, leave no log entry. Logged and FirstAt search
 * the log by prefix, so a test can check which calls happened and in what order.
 */
#include "recording_front.h"

namespace wizard_test {
namespace {

// Booleans go into the log as "1" or "0", as in "next:1".
std::string Flag(bool value) {
  return value ? "1" : "0";
}

// Takes the next scripted answer. With none left it returns nullopt, the same as a queued nullopt:
// the user cancels.
std::optional<std::string> NextAnswer(std::deque<std::optional<std::string>>& answers) {
  if (answers.empty()) {
    return std::nullopt;
  }
  std::optional<std::string> answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

void RecordingFront::ShowPage(WizardPage shown) {
  page = shown;
  // The page is logged as its enum's integer value.
  log.push_back("page:" + std::to_string(static_cast<int>(shown)));
}

void RecordingFront::EnableNext(bool enabled) {
  next = enabled;
  log.push_back("next:" + Flag(enabled));
}

void RecordingFront::EnableBack(bool enabled) {
  back = enabled;
  log.push_back("back:" + Flag(enabled));
}

void RecordingFront::ShowPorts(const std::vector<PortListItem>& shown, int32_t chosenItem) {
  ports = shown;
  chosenPort = chosenItem;
  // Only the chosen index is logged, not the items.
  log.push_back("ports:" + std::to_string(chosenItem));
}

void RecordingFront::ShowList(LineList list, const std::vector<std::string>& items,
                              int32_t chosenItem) {
  // Each list keeps only its latest items and chosen index; nothing is logged.
  lists[list] = items;
  chosen[list] = chosenItem;
}

void RecordingFront::ShowChosenDevice(const std::string& text) {
  chosenDevice = text;
}

void RecordingFront::ShowStatusLine1(const std::string& text) {
  status1 = text;
  log.push_back("status1:" + text);
}

void RecordingFront::ShowStatusLine2(const std::string& text) {
  status2 = text;
  log.push_back("status2:" + text);
}

void RecordingFront::ShowOpenFailure(const std::string& text) {
  openFailure = text;
}

void RecordingFront::EnableDump(bool enabled) {
  dump = enabled;
  log.push_back("dump:" + Flag(enabled));
}

void RecordingFront::ShowListsAndDump(bool shown) {
  listsShown = shown;
}

void RecordingFront::ShowChunks(const std::vector<ChunkListItem>& items) {
  chunks = items;
  log.push_back("chunks:" + std::to_string(items.size()));
}

void RecordingFront::ShowChunk(int32_t position, const ChunkListItem& item) {
  // Replaces one item in place. at() throws when position is past the chunks last shown, and a
  // negative position turns into a huge size_t and throws too.
  chunks.at(static_cast<size_t>(position)) = item;
}

void RecordingFront::ShowWholeImageMode(bool whole) {
  wholeImage = whole;
}

void RecordingFront::ShowIncludeBootBox(bool shown, bool ticked) {
  includeBootShown = shown;
  includeBootTicked = ticked;
}

void RecordingFront::ShowImagePath(const std::string& path) {
  imagePath = path;
}

void RecordingFront::TickVerify(bool ticked) {
  verifyTicked = ticked;
}

void RecordingFront::ShowProgress(ProgressBar bar, int32_t percent) {
  // bars has three slots, so a bar past the third throws from at().
  bars.at(static_cast<size_t>(bar)) = percent;
}

void RecordingFront::ShowVerifyBar(bool shown) {
  verifyBarShown = shown;
}

void RecordingFront::ShowMessageLine1(const std::string& text) {
  line1 = text;
}

void RecordingFront::ShowMessageLine2(const std::string& text) {
  line2 = text;
}

void RecordingFront::ShowPanel(bool shown) {
  panelShown = shown;
  log.push_back("panel:" + Flag(shown));
}

void RecordingFront::ShowStep(UploadStep step, bool shown) {
  // A hidden step is stored but not logged; only shown steps enter the log, as "step:<number>".
  steps[step] = shown;
  if (shown) {
    log.push_back("step:" + std::to_string(static_cast<int>(step)));
  }
}

void RecordingFront::ShowMark(UploadStep mark, const std::string& text) {
  marks[mark] = text;
}

void RecordingFront::ShowUploadBar(bool shown) {
  uploadBarShown = shown;
}

void RecordingFront::ShowUploadProgress(int32_t percent) {
  uploadPercent = percent;
}

void RecordingFront::ShowSavedFile(const std::string& text) {
  savedFile = text;
}

void RecordingFront::ShowFinishButton(bool finish) {
  finishShown = finish;
}

void RecordingFront::ShowMessage(const MessageBoxText& message) {
  messages.push_back(message);
  log.push_back("box:" + message.text);
}

bool RecordingFront::AskYesNo(const MessageBoxText& question) {
  log.push_back("question:" + question.text);
  // The question is logged, and every question gets the same answer from yes.
  return yes;
}

std::optional<std::string> RecordingFront::AskOpenFile(const std::string& filter,
                                                       const std::string& title) {
  // Logged as title then filter, while the save dialog logs filter then extension.
  log.push_back("open:" + title + "|" + filter);
  return NextAnswer(openAnswers);
}

std::optional<std::string> RecordingFront::AskSaveFile(const std::string& filter,
                                                       const std::string& defaultExtension) {
  log.push_back("save:" + filter + "|" + defaultExtension);
  return NextAnswer(saveAnswers);
}

// A linear scan, so the entries keep their log order.
std::vector<std::string> RecordingFront::Logged(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& entry : log) {
    if (entry.starts_with(prefix)) {
      found.push_back(entry);
    }
  }
  return found;
}

// Comparing two FirstAt results tells which call came first.
int32_t RecordingFront::FirstAt(const std::string& prefix) const {
  for (size_t at = 0; at < log.size(); ++at) {
    if (log[at].starts_with(prefix)) {
      return static_cast<int32_t>(at);
    }
  }
  return -1;
}

}  // namespace wizard_test
