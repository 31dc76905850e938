/*
 * Puts the program's message boxes and its open and save file dialogs on the Win32 API, widening
 * UTF-8 texts to UTF-16 and narrowing the chosen path back to UTF-8. ShowBox underlies both
 * message calls and uses the program file's name as the caption when none is given. FileDialog
 * gathers the OPENFILENAMEW setup that both file dialogs share. Each dialog then adds its own
 * flags before the call and turns the result into an optional path.
 */
#include "ui_win32/win32_dialogs.h"

#include <windows.h>

#include <commdlg.h>

#include <array>
#include <filesystem>

#include "ui_win32/wide_text.h"

namespace {

// Long enough for any path the system allows.
constexpr size_t kPathCapacity = 32768;

UINT IconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return 0;
    case MessageIcon::Warning:
      return MB_ICONWARNING;
    case MessageIcon::Error:
      return MB_ICONERROR;
  }
  // Reached only for a value outside the three cases; the box then gets no icon.
  return 0;
}

// The program file's name without its extension.
std::wstring ProgramName() {
  std::array<wchar_t, MAX_PATH> path{};
  GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // stem() drops both the folder and the extension: C:\tools\flash.exe gives flash.
  return std::filesystem::path(path.data()).stem().wstring();
}

int ShowBox(const MessageBoxText& message, UINT buttons) {
  const std::wstring caption = message.caption.empty() ? ProgramName() : Widen(message.caption);
  return MessageBoxW(GetActiveWindow(), Widen(message.text).c_str(), caption.c_str(),
                     buttons | IconStyle(message.icon));
}

// The common part of both file dialogs: the filter (its first entry chosen), the owner, the
// buffer for the answer, no read-only box.
struct FileDialog {
  explicit FileDialog(std::string_view filterText)
      : filter(FileDialogFilter(filterText)), path(kPathCapacity, L'\0') {
    request.lStructSize = sizeof request;
    request.hwndOwner = GetActiveWindow();
    request.lpstrFilter = filter.c_str();
    // nFilterIndex counts from 1, so this picks the first description and pattern pair.
    request.nFilterIndex = 1;
    request.lpstrFile = path.data();
    request.nMaxFile = static_cast<DWORD>(path.size());
    // OFN_NOCHANGEDIR puts the current directory back after the dialog, so browsing does not move
    // it.
    request.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
  }
  std::optional<std::string> Answer(BOOL accepted) const {
    if (!accepted) {
      return std::nullopt;
    }
    // c_str() stops at the first NUL, which drops the unused rest of the 32768-character buffer.
    return Narrow(path.c_str());
  }

  std::wstring filter;
  std::wstring path;
  OPENFILENAMEW request{};
};

}  // namespace

// Example: "Image(*.bin)|*.bin|" becomes "Image(*.bin)\0*.bin\0\0": each bar turns into a NUL and
// one more NUL ends the list.
std::wstring FileDialogFilter(std::string_view filter) {
  std::wstring fields = Widen(filter);
  for (wchar_t& character : fields) {
    if (character == L'|') {
      character = L'\0';
    }
  }
  fields.push_back(L'\0');
  return fields;
}

void Win32DialogService::ShowMessage(const MessageBoxText& message) {
  ShowBox(message, MB_OK);
}

bool Win32DialogService::AskYesNo(const MessageBoxText& question) {
  return ShowBox(question, MB_YESNO) == IDYES;
}

std::optional<std::string> Win32DialogService::AskOpenFile(const std::string& filter,
                                                           const std::string& title) {
  FileDialog dialog(filter);
  const std::wstring wideTitle = Widen(title);
  // wideTitle lives until the function returns, so the pointer stays valid during the dialog.
  dialog.request.lpstrTitle = wideTitle.c_str();
  dialog.request.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  return dialog.Answer(GetOpenFileNameW(&dialog.request));
}

std::optional<std::string> Win32DialogService::AskSaveFile(const std::string& filter,
                                                           const std::string& defaultExtension) {
  FileDialog dialog(filter);
  const std::wstring extension = Widen(defaultExtension);
  // The dialog appends lpstrDefExt when the user types a name with no extension.
  dialog.request.lpstrDefExt = extension.c_str();
  dialog.request.Flags |= OFN_OVERWRITEPROMPT;
  return dialog.Answer(GetSaveFileNameW(&dialog.request));
}
