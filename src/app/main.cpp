/*
 * Starts the Qt flasher. It sets the name and version that --version shows, parses the command
 * line, and builds the upgrade wizard with the settings files to try. It then runs the wizard
 * modally and waits for its jobs to finish before returning.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "resources/dialog_templates.h"
#include "ui/qt_dialog_service.h"
#include "ui/upgrade_wizard.h"
#include "version.h"
#include "workflow/job_thread.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kToolName));
  QApplication::setApplicationVersion(QString::fromLatin1(kToolVersion) + " (" + kBuildType + ")");
  QCommandLineParser options;
  options.setApplicationDescription(
      "Writes and reads the flash of a set-top box through its bootloader.");
  options.addHelpOption();
  options.addVersionOption();
  const QCommandLineOption settingsFile(
      QStringLiteral("settings"),
      QStringLiteral("The setting.txt to read (default: the working folder's, then "
                     "$XDG_CONFIG_HOME/stbflash/setting.txt)."),
      QStringLiteral("FILE"));
  options.addOption(settingsFile);
  options.process(application);
  // An explicit --settings replaces the whole search list with that one file; otherwise
  // SettingsPlaces gives the default order.
  const std::vector<std::string> settingsPlaces =
      options.isSet(settingsFile) ? std::vector{options.value(settingsFile).toStdString()}
                                  : SettingsPlaces();
  QtDialogService dialogs;
  auto wizard = UpgradeWizard::Create(dialogs, nullptr, settingsPlaces);
  // When Create returns null, the program ends with status 1 before any window runs.
  if (!wizard) {
    return 1;
  }
  QApplication::setWindowIcon(wizard->windowIcon());
  wizard->exec();
  // The window has gone and its running job was asked to stop: let it reboot the box and close
  // the port before the program ends.
  wizard->FinishJobs(kJobStopLimit);
  return 0;
}
