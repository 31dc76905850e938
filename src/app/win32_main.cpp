// stbflash.exe: the wizard as a native Windows program.
#include <windows.h>

#include <commctrl.h>

#include "ui_win32/win32_dialogs.h"
#include "ui_win32/wizard_frame.h"
#include "workflow/job_thread.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES |
                                                                        ICC_PROGRESS_CLASS |
                                                                        ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  Win32DialogService dialogs;
  const auto wizard = WizardFrame::Create(dialogs);
  if (!wizard) {
    return 1;
  }
  wizard->Run();
  // The window has gone and its running job was asked to stop: let it reboot the box and close
  // the port before the program ends.
  wizard->FinishJobs(kJobStopLimit);
  return 0;
}
