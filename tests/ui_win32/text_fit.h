#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "resources/dialog_template.h"

namespace win32_test {

std::string Describe(const RECT& rect);
bool Inside(const RECT& inner, const RECT& outer);
// Whether a control of the kind shows its caption.
bool HoldsText(ControlKind kind);
// A drop-down list's items.
std::vector<std::string> ListItems(HWND list);

// Expects the text, measured in the control's own font as the control draws it (broken into
// lines at its width when it wraps), to fit the part of the control a text of its kind may take.
void ExpectTextFits(HWND control, ControlKind kind, bool wrapped, const std::string& text,
                    const std::string& where);
// The same for a control of a table, as the table made it.
void ExpectTextFits(HWND control, const ControlEntry& entry, const std::string& text,
                    const std::string& where);

}  // namespace win32_test
