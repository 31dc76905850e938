#pragma once

#include <cstdint>
#include <string>

#include "workflow/job_events.h"

// What a port's tile in the production window shows, so that it can be read from across the
// room: one table of texts and colours that both toolkits draw from.

enum class TileState {
  Waiting,     // no box on the port yet
  Connecting,  // a box answered; its bootloader is being reached
  BackingUp,   // its flash is being saved first
  Writing,     // the image goes into the box's memory
  Burning,     // the box burns it into its flash
  Verifying,   // the flash is read back and compared
  Done,        // the box can be taken away
  Failed,      // the box failed; the reason is shown under the state
  Stopped,     // the run was stopped; the port waits for nothing
};

// Colours as 0xRRGGBB.
struct TileLook {
  const char* text;  // "%" stands for the step's percent
  uint32_t background;
  uint32_t foreground;
};

// The look of a state.
const TileLook& LookOf(TileState state);
// The state's text, with the percent where its text has one.
std::string TileText(TileState state, int32_t percent);
// The state a box is in while a step of its job makes progress.
TileState StateOfPhase(Phase phase);
