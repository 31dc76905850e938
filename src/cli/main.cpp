// stbflash-cli: the wizard's jobs from a terminal. See --help.
#include "cli/commands/program.h"
#include "cli/system/system_console.h"

int main(int argc, char** argv) {
  cli::PrepareConsole();
  return cli::RunProgram(cli::Utf8Arguments(argc, argv));
}
