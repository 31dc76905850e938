#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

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
  wizard.reset();
  // A worker may still be talking to the box: end without running the process-wide objects'
  // destructors under it.
  std::fflush(nullptr);
  std::quick_exit(0);
}
