#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "resources/dialog_template.h"

// A control table as the system's extended dialog template, built in memory: each control's
// class, style, id, caption and rectangle in dialog units, and the template's font. The system
// then lays the dialog out itself, so a dialog unit means what it always means on Windows.

// The window class and style of a control of the table.
const wchar_t* ControlClass(ControlKind kind);
DWORD ControlStyle(const ControlEntry& control);

// The template's words, ready for DialogBoxIndirectParamW or CreateDialogIndirectParamW; style
// and exStyle are the dialog's own (the font is always set from the table).
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog, DWORD style, DWORD exStyle);

// Puts the group boxes under every other control of the dialog, which the dialog manager made
// in the table's order, each under the one before: a control leaves out what lies above it
// when it paints, and must not leave out the box around it.
void LowerGroupBoxes(HWND dialog, const DialogTemplate& table);

// Ticks the check boxes the table starts ticked (a template can not say so).
void CheckInitialBoxes(HWND dialog, const DialogTemplate& table);
