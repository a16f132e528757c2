#pragma once

#include "reports/ReportExport.h"

class AppContext;
class QWidget;
class UserInterface;

namespace ReportOutput {
// A format's name in the interface language.
QString formatCaption(AppContext &app, ReportExport::Format format);
// The file dialog's filter for the format, named in the interface language.
QString fileFilter(AppContext &app, ReportExport::Format format);
// Asks for the target file through the dialog interface, then writes the
// report with a progress window; errors go to the standard error box.
// Returns the files written (none when cancelled or failed).
QStringList exportDocument(AppContext &app, const ReportDocument &doc, ReportExport::Format format,
                           UserInterface &ui, QWidget *parent = nullptr);
// The same to a known file. The progress window's Cancel (or Escape) stops
// the export and leaves no file of it behind; a file it would have replaced
// stays as it was.
QStringList exportTo(AppContext &app, const ReportDocument &doc, ReportExport::Format format, const QString &path,
                     UserInterface &ui, QWidget *parent = nullptr);
}
