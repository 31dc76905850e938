#pragma once

#include <cstdint>
#include <span>

// A dialog described the way resource templates describe one: controls with ids, captions and
// rectangles in dialog units, which scale with the dialog's font.

enum class ControlKind {
  Picture,  // caption: the picture's resource path
  Text,     // static text
  PushButton,
  CheckBox,
  GroupBox,
  DropDownList,  // height: the open list's height
  ReportList,    // single-column list with small images and no header
  TextField,
  ProgressBar,
};

enum ControlFlag : uint32_t {
  kNoFlags = 0,
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kChecked = 1u << 2,
  kReadOnly = 1u << 3,
  kDefaultButton = 1u << 4,
  kWrapped = 1u << 5,  // a text that breaks into lines at its width
};

// Id of a control that code never looks up.
inline constexpr int32_t kNoId = -1;

struct DialogRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct ControlEntry {
  int32_t id;
  ControlKind kind;
  const char* caption;
  DialogRect rect;
  uint32_t flags;
};

// The face that stands for the system's own dialog font: Windows and Wine resolve it to their
// dialog font, the Qt wizard to the desktop's.
inline constexpr const char* kShellDialogFace = "MS Shell Dlg 2";

struct DialogTemplate {
  int32_t id;
  const char* caption;
  const char* fontFace;
  int32_t pointSize;
  int32_t width;
  int32_t height;
  std::span<const ControlEntry> controls;
};

struct MenuEntry {
  int32_t command;
  const char* text;
};
