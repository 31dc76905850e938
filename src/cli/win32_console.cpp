#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <io.h>
#include <atomic>
#include <cstdio>

#include "platform/win32_text.h"
#include "system_console.h"

namespace cli {
namespace {

// The status a program ended by Ctrl-C gets, as on Linux.
constexpr UINT kInterruptedStatus = 130;

std::atomic<bool> interrupted{false};
// The line the console's handler cancels; set once, before any job starts.
std::shared_ptr<Link> interruptedLine;

BOOL WINAPI OnConsoleEvent(DWORD /*event*/) {
  if (interrupted.exchange(true)) {
    ExitProcess(kInterruptedStatus);
  }
  CancelJob(*interruptedLine);
  constexpr char kNote[] = "\nstopping at the next check; press Ctrl-C again to quit at once\n";
  std::fputs(kNote, stderr);
  return TRUE;
}

}  // namespace

bool StandardErrorIsTerminal() {
  return _isatty(_fileno(stderr)) != 0;
}

std::vector<std::string> Utf8Arguments(int /*argc*/, char** /*argv*/) {
  // main's arguments are in the console's code page; the wide command line has them all.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i) {
    arguments.push_back(platform::Utf8FromWide(wide[i]));
  }
  LocalFree(wide);
  // What the program prints (file names among it) is UTF-8 as well.
  SetConsoleOutputCP(CP_UTF8);
  return arguments;
}

void InstallInterruptHandling(std::shared_ptr<Link> line) {
  interruptedLine = std::move(line);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool Interrupted() {
  return interrupted.load();
}

}  // namespace cli
