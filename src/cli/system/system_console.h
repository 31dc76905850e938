#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

// What the command line needs of the system's console, one implementation per system.
namespace cli {

// Readies the console for the program: on Windows it prints UTF-8 (until the program ends) and
// understands the escape that clears the rest of a line. Call first.
void PrepareConsole();

// Whether standard error is a terminal that can redraw a line in place.
bool StandardErrorIsTerminal();
// Whether standard input is a terminal, where a person can answer a question.
bool StandardInputIsTerminal();

// The program's arguments as UTF-8 text, whatever the system handed to main.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// The columns of the terminal on standard error; 80 when it does not say.
size_t TerminalWidth();

// While one lives, Ctrl-C (or SIGTERM on Linux) asks every job of the run to stop: a transfer,
// probe or dump stops at its next check with its recorded error. A second one ends the program
// at once. On Windows, closing the console stops the jobs too, and the program has the few
// seconds the system allows to end it. Make it before any other thread starts.
class InterruptHandling {
 public:
  InterruptHandling();
  ~InterruptHandling();
  InterruptHandling(const InterruptHandling&) = delete;
  InterruptHandling& operator=(const InterruptHandling&) = delete;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

// The token every job of the run takes: stopped once the user has asked to stop.
std::stop_token InterruptToken();
// Whether the user has asked to stop; a run takes no further step after that.
bool Interrupted();

}  // namespace cli
