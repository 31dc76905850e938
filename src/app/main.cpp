#include <QApplication>
#include <QIcon>

#include "resources/dialog_templates.h"
#include "ui/qt_dialog_service.h"
#include "ui/upgrade_wizard.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kToolName));
  QApplication::setApplicationVersion(QString::fromLatin1(kToolVersion));
  QtDialogService dialogs;
  auto wizard = UpgradeWizard::Create(dialogs);
  if (!wizard) {
    return 1;
  }
  QApplication::setWindowIcon(wizard->windowIcon());
  wizard->exec();
  // The window has gone and its running job was asked to stop: let it reboot the box and close
  // the port before the program ends.
  wizard->WaitForWorkers(kWorkerStopLimit);
  return 0;
}
