/*
 * Turns the tool's message and file requests into modal Qt dialogs over the active window. Filters
 * in the "Name|patterns|Name|patterns" form become Qt name filters. Message texts with
 * tab-separated field lines become a two-column HTML table. File dialogs are Qt's own rather than
 * the platform's, and return the chosen path in the local 8-bit encoding.
 */
#include "ui/qt_dialog_service.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

#include "resources/dialog_templates.h"

namespace {

// The return after the switch covers any value outside the three named icons.
QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return QMessageBox::NoIcon;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// "binary File(*.abs) " and "*.abs" as "binary File (*.abs)". "*.*" means every file, also
// one without an extension, which on this system is "*".
QString NameFilter(QString name, const QString& patterns) {
  // For example, the name "binary File(*.abs) " with patterns "*.abs" is trimmed and loses its
  // trailing "(*.abs)", giving "binary File (*.abs)". The patterns "*.bin;*.hex" become "(*.bin
  // *.hex)", space-separated as Qt expects.
  name = name.trimmed();
  const QString windowsPatterns = patterns.trimmed();
  const QString shown = QStringLiteral("(%1)").arg(windowsPatterns);
  if (name.endsWith(shown)) {
    name = name.chopped(shown.size()).trimmed();
  }
  QStringList qtPatterns = windowsPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  qtPatterns.replaceInStrings(QRegularExpression(QStringLiteral("^\\*\\.\\*$")),
                              QStringLiteral("*"));
  return QStringLiteral("%1 (%2)").arg(name, qtPatterns.join(QLatin1Char(' ')));
}

// A suffix for the save dialog from a filter such as "binary File(*.bin)"; empty for "*.*".
QString SuffixOf(const QString& nameFilter) {
  // Only a single pattern with one extension matches. "(*.bin *.hex)" has a space, and "(*)" has
  // no extension, so both give an empty suffix.
  static const QRegularExpression kSingleExtension(QStringLiteral("\\(\\*\\.(\\w+)\\)$"));
  const auto match = kSingleExtension.match(nameFilter);
  return match.hasMatch() ? match.captured(1) : QString();
}

std::optional<std::string> RunFileDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // An accepted dialog with no selected file counts as cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

void SetFilters(QFileDialog& dialog, const std::string& filter) {
  const QStringList filters = ToQtNameFilters(filter);
  dialog.setNameFilters(filters);
  // The first filter starts selected, so the dialog opens on the caller's first pair.
  if (!filters.isEmpty()) {
    dialog.selectNameFilter(filters.constFirst());
  }
}

}  // namespace

// Fields pair up as name and patterns. A trailing unpaired field, such as the empty one after a
// final '|', is ignored, and a pair with a blank name is skipped. For example,
// "Bin(*.bin)|*.bin|All|*.*|" splits into five fields and gives two filters.
QStringList ToQtNameFilters(std::string_view filter) {
  const QStringList fields = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()))
                                 .split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
    if (!fields[i].trimmed().isEmpty()) {
      filters << NameFilter(fields[i], fields[i + 1]);
    }
  }
  return filters;
}

std::optional<QString> FieldColumns(const std::string& text) {
  // "Module:\t\tcomtest": a name with its colon, tabs, and the value.
  static const QRegularExpression kField(QStringLiteral("^([^\t]+:)\t+(.*)$"));
  QString html;
  bool inTable = false;
  bool anyField = false;
  bool afterText = false;  // a line of text came last, which a next one is broken from
  for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch field = kField.match(line);
    // A table opens when a field line follows text, and closes when text follows a field line. So
    // runs of field lines share one table and align.
    if (field.hasMatch() != inTable) {
      html += inTable ? QStringLiteral("</table>") : QStringLiteral("<table cellspacing=\"0\">");
      inTable = !inTable;
    }
    if (field.hasMatch()) {
      anyField = true;
      afterText = false;
      html += QStringLiteral("<tr><td style=\"padding-right:12px\">%1</td><td>%2</td></tr>")
                  .arg(field.captured(1).toHtmlEscaped(), field.captured(2).toHtmlEscaped());
    } else {
      // Consecutive text lines are broken with <br>. The first line after a table needs no break,
      // because the table already ends its block.
      html += (afterText ? QStringLiteral("<br>") : QString()) + line.toHtmlEscaped();
      afterText = true;
    }
  }
  if (inTable) {
    html += QStringLiteral("</table>");
  }
  // A text with no field line returns nothing, so the caller shows it as plain text.
  return anyField ? std::optional(html) : std::nullopt;
}

namespace {

// A message box of the tool's, with these buttons; the button pressed.
QMessageBox::StandardButton ShowBox(const MessageBoxText& message,
                                    QMessageBox::StandardButtons buttons) {
  // An empty caption falls back to the tool's name.
  const QString caption =
      QString::fromStdString(message.caption.empty() ? kToolName : message.caption);
  const std::optional<QString> columns = FieldColumns(message.text);
  QMessageBox box(ToQtIcon(message.icon), caption,
                  columns.value_or(QString::fromStdString(message.text)), buttons,
                  QApplication::activeWindow());
  // Plain text is used when there are no columns, so characters that look like markup in a message
  // show literally.
  box.setTextFormat(columns ? Qt::RichText : Qt::PlainText);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void QtDialogService::ShowMessage(const MessageBoxText& message) {
  ShowBox(message, QMessageBox::Ok);
}

bool QtDialogService::AskYesNo(const MessageBoxText& question) {
  return ShowBox(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> QtDialogService::AskOpenFile(const std::string& filter,
                                                        const std::string& title) {
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  SetFilters(dialog, filter);
  return RunFileDialog(dialog);
}

std::optional<std::string> QtDialogService::AskSaveFile(const std::string& filter,
                                                        const std::string& defaultExtension) {
  QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Save As"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The caller's extension applies until a filter is chosen. After that, the filter's own
  // extension applies where it has one.
  dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
  SetFilters(dialog, filter);
  // A name typed without an extension gets the one of the filter in use.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, defaultExtension](const QString& chosen) {
                     // A filter with no single extension, such as "*", falls back to the caller's
                     // default extension.
                     const QString suffix = SuffixOf(chosen);
                     dialog.setDefaultSuffix(
                         suffix.isEmpty() ? QString::fromStdString(defaultExtension) : suffix);
                   });
  return RunFileDialog(dialog);
}
