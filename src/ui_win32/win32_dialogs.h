#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "image/dialog_service.h"

// The "Name(*.ext) |*.ext|" filter form as the file dialogs take it: each field ended by a NUL
// instead of its bar, and the whole ended by one more.
std::wstring FileDialogFilter(std::string_view filter);

// Real message boxes and file dialogs, owned by the active window. Call only on the
// user-interface thread.
class Win32DialogService final : public DialogService {
 public:
  void ShowMessage(const MessageBoxText& message) override;
  bool AskYesNo(const MessageBoxText& question) override;
  std::optional<std::string> AskOpenFile(const std::string& filter,
                                         const std::string& title) override;
  std::optional<std::string> AskSaveFile(const std::string& filter,
                                         const std::string& defaultExtension) override;
};
