#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "support/temp_dir.h"
#include "ui_win32/wizard_frame.h"
#include "window_driver.h"

namespace win32_test {

// The wizard's frame open with every page made, "Include bootloader" offered, and no line
// behind it: for what the windows are, not for what a job does.
class LinelessFrameTest : public testing::Test {
 protected:
  LinelessFrameTest() {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    dir_.WriteFile("setting.txt", "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Chunk_Masked]:\n");
    frame_ = std::make_unique<RunningFrame>(
        WizardFrame::Create(dialogs_, nullptr, {(dir_.Path() / "setting.txt").string()}));
  }

  test_support::TempWorkDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<RunningFrame> frame_;
};

}  // namespace win32_test
