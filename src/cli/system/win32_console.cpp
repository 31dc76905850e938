#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "cli/system/system_console.h"
#include "platform/win32_system.h"

namespace cli {
namespace {

// The status a program ended by Ctrl-C gets, as on Linux.
constexpr UINT kInterruptedStatus = 130;
// Windows ends a program this long after its console closes; the job gets most of it to stop.
constexpr DWORD kCloseGraceMs = 4000;
constexpr size_t kDefaultWidth = 80;

UINT userCodePage = 0;
bool terminal = false;

std::stop_source& Interrupts() {
  static std::stop_source interrupts;
  return interrupts;
}

void RestoreCodePage() {
  SetConsoleOutputCP(userCodePage);
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The program ends when this returns: the job stops meanwhile, and the end of the run ends
    // the program earlier.
    Interrupts().request_stop();
    Sleep(kCloseGraceMs);
    return TRUE;
  }
  if (!Interrupts().request_stop()) {
    // The second time: at once, without the runtime's clean-up, which could wait for a lock a
    // stopped thread held.
    RestoreCodePage();
    TerminateProcess(GetCurrentProcess(), kInterruptedStatus);
  }
  constexpr char kNote[] = "\nstopping at the next check; press Ctrl-C again to quit at once\n";
  std::fputs(kNote, stderr);
  return TRUE;
}

}  // namespace

void PrepareConsole() {
  userCodePage = GetConsoleOutputCP();
  if (userCodePage != 0 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(RestoreCodePage);
  }
  // A console redraws the progress bar in place once it understands the escape that clears
  // the rest of the line; one that does not (before Windows 10) gets plain lines instead.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  terminal = GetConsoleMode(error, &mode) &&
             SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

bool StandardErrorIsTerminal() {
  return terminal;
}

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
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
  return arguments;
}

size_t TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &screen)) {
    return kDefaultWidth;
  }
  return size_t(screen.srWindow.Right - screen.srWindow.Left + 1);
}

// The system calls the handler on threads of its own.
struct InterruptHandling::Watch {};

InterruptHandling::InterruptHandling() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptHandling::~InterruptHandling() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

std::stop_token InterruptToken() {
  return Interrupts().get_token();
}

bool Interrupted() {
  return Interrupts().stop_requested();
}

}  // namespace cli
