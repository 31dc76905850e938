#pragma once

#include <cstdint>
#include <string>

#include "image/dialog_service.h"

// Steps that every worker takes the same way.

// Opens the serial port with the port page's choices and one stop bit; 0 when open.
int32_t OpenPortFromSettings();

// The last recorded protocol failure as the user sees it, in a box captioned with the
// application's name.
MessageBoxText RecordedFailure(MessageIcon icon);
