#pragma once

#include "cli11.h"

#include <string>

// What the command line takes and how its mistakes are told.
namespace cli {

// --baud: any positive whole number of bits per second that fits 32 bits, or "auto", which it
// turns into kAutoRate.
CLI::Validator BitRateValidator();
// --count: a whole number of boxes from 1.
CLI::Validator CountValidator();
// --parity: one of the parity names.
CLI::Validator ParityValidator();

// What is wrong with a command line, in one line without the program's name: the unknown
// option, command or argument by name, or the option that lacks its value.
std::string CommandLineProblem(const CLI::ParseError& error, const CLI::App& app);

}  // namespace cli
