#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

#include "image/dialog_service.h"

// The "Name(*.ext) |*.ext|" filter form as Qt name filters: one "Name (patterns)" per pair.
QStringList ToQtNameFilters(std::string_view filter);

// A message box text whose lines name fields ("Operate:\tConnect STB") as rich text with the
// names and the values in two aligned columns, whatever width the tabs would reach in the
// desktop's font; nothing for a text without such lines.
std::optional<QString> FieldColumns(const std::string& text);

// Real message boxes and file dialogs, shown modally over the active window. Call only on the
// user-interface thread.
class QtDialogService final : public DialogService {
 public:
  void ShowMessage(const MessageBoxText& message) override;
  bool AskYesNo(const MessageBoxText& question) override;
  std::optional<std::string> AskOpenFile(const std::string& filter,
                                         const std::string& title) override;
  std::optional<std::string> AskSaveFile(const std::string& filter,
                                         const std::string& defaultExtension) override;
};
