#pragma once

#include <optional>
#include <string>

enum class MessageIcon { None, Warning, Error };

// A message box with one OK button. An empty caption means the application's name.
struct MessageBoxText {
  std::string text;
  std::string caption;
  MessageIcon icon = MessageIcon::Warning;
  bool operator==(const MessageBoxText&) const = default;
};

// The modal dialogs of the tool. The wizard shows real dialogs on its user-interface thread;
// tests and the command line answer them themselves.
class DialogService {
 public:
  virtual ~DialogService() = default;
  // Returns when the user has closed the box.
  virtual void ShowMessage(const MessageBoxText& message) = 0;
  // A question with the buttons Yes and No; true for Yes.
  virtual bool AskYesNo(const MessageBoxText& question) = 0;
  // filter uses the "Name(*.ext) |*.ext|" form, one field per bar; title names what the file
  // is for. Nothing when cancelled.
  virtual std::optional<std::string> AskOpenFile(const std::string& filter,
                                                 const std::string& title) = 0;
  // Asks before overwriting an existing file. Nothing when cancelled.
  virtual std::optional<std::string> AskSaveFile(const std::string& filter,
                                                 const std::string& defaultExtension) = 0;
};
