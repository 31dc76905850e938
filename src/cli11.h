#pragma once

// CLI11, for the programs with options. GCC 12, optimising, inlines the growth of the
// std::vector<std::string> in CLI::detail::split and then reports a null dereference there that
// cannot happen; the warning is quieted for CLI11's own code only and stays on for ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
