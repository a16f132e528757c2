#include "reports/widgets/ReportOutput.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>

QStringList ReportOutput::exportTo(const ReportDocument &doc, ReportExport::Format format, const QString &path,
                                   AppContext &app, UserInterface &ui, QWidget *parent)
{
    const QString caption = ReportExport::caption(format);
    QProgressDialog progress(app.L(QStringLiteral("Report_exporting")) + QLatin1Char(' ') + caption, QString(), 0,
                             qMax(1, doc.pageCount()), parent);
    progress.setObjectName(QStringLiteral("ExportProgress"));
    progress.setWindowTitle(caption);
    auto *cancel = new QPushButton(app.L(QStringLiteral("Cancel")), &progress);
    cancel->setObjectName(QStringLiteral("ExportCancel"));
    cancel->setDefault(true);
    progress.setCancelButton(cancel);
    // Escape, or closing the window, stops the export as Cancel does.
    QObject::connect(&progress, &QDialog::rejected, &progress, &QProgressDialog::cancel);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setAccessibleName(app.L(QStringLiteral("Report_export_progress")));
    progress.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList files;
    try {
        // Shown a few times a second: a repaint for each page would cost
        // more than drawing a page of a long report. The window is modal, so
        // only its own Cancel (a click, Return or Escape) gets through.
        QElapsedTimer shown;
        files = ReportExport::write(doc, format, path, [&progress, &shown](int done, int total) {
            if (done < total && shown.isValid() && shown.elapsed() < 100)
                return true;
            shown.start();
            progress.setValue(done);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    } catch (const ReportExport::Cancelled &) {
        QApplication::restoreOverrideCursor();
        return {};
    } catch (const ReportExport::WriteError &e) {
        QApplication::restoreOverrideCursor();
        progress.hide();
        ui.showError(app.L(QStringLiteral("Report_export_failed")) + QLatin1String("\n\n") + e.path()
                     + QLatin1Char('\n') + e.reason());
        return {};
    }
    QApplication::restoreOverrideCursor();
    return files;
}

QStringList ReportOutput::exportDocument(const ReportDocument &doc, ReportExport::Format format, AppContext &app,
                                         UserInterface &ui, QWidget *parent)
{
    UserInterface::FileRequest request;
    request.title = ReportExport::caption(format);
    request.filter = ReportExport::fileFilter(format);
    request.defaultSuffix = ReportExport::suffix(format);
    const std::optional<QString> path = ui.saveFileName(request);
    if (!path || path->isEmpty())
        return {};
    return exportTo(doc, format, *path, app, ui, parent);
}
