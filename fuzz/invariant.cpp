/*
 * Keeps one process-wide handler for broken invariants: Require calls it with the text only when a
 * property fails, and a null handler restores print-and-abort.
 */
#include "fuzz/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {
namespace {

void PrintAndAbort(const char* what) {
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

InvariantHandler handler = PrintAndAbort;

}  // namespace

void SetInvariantHandler(InvariantHandler newHandler) {
  handler = newHandler != nullptr ? newHandler : PrintAndAbort;
}

void Require(bool holds, const char* what) {
  if (!holds) {
    handler(what);
  }
}

}  // namespace fuzz
