#pragma once

#include "reports/ReportExport.h"

class QWidget;
class UserInterface;

namespace ReportOutput {
// Asks for the target file through the dialog interface, then writes the
// report with a progress window; errors go to the standard error box.
// Returns the files written (none when cancelled or failed).
QStringList exportDocument(const ReportDocument &doc, ReportExport::Format format, UserInterface &ui,
                           QWidget *parent = nullptr);
// The same to a known file.
QStringList exportTo(const ReportDocument &doc, ReportExport::Format format, const QString &path, UserInterface &ui,
                     QWidget *parent = nullptr);
}
