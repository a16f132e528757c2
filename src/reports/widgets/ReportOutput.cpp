#include "reports/widgets/ReportOutput.h"

#include "base/UserInterface.h"
#include "context/AppContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>

QString ReportOutput::formatCaption(AppContext &app, ReportExport::Format format)
{
    // The other formats are known by their names in every language.
    return format == ReportExport::Format::Text ? app.L(QStringLiteral("simple_text")) : ReportExport::caption(format);
}

QString ReportOutput::fileFilter(AppContext &app, ReportExport::Format format)
{
    // The format's name alone reads right in every language ("PDF (*.pdf)", "Nur Text (*.txt)").
    return formatCaption(app, format) + QStringLiteral("|*.") + ReportExport::suffix(format);
}

QStringList ReportOutput::exportTo(AppContext &app, const ReportDocument &doc, ReportExport::Format format,
                                   const QString &path, UserInterface &ui, QWidget *parent)
{
    const QString caption = formatCaption(app, format);
    QProgressDialog progress(app.L(QStringLiteral("exporting_format")).arg(caption), QString(), 0,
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
    progress.setAccessibleName(app.L(QStringLiteral("export_progress")));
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

QStringList ReportOutput::exportDocument(AppContext &app, const ReportDocument &doc, ReportExport::Format format,
                                         UserInterface &ui, QWidget *parent)
{
    UserInterface::FileRequest request;
    request.title = formatCaption(app, format);
    request.filter = fileFilter(app, format);
    request.defaultSuffix = ReportExport::suffix(format);
    const std::optional<QString> path = ui.saveFileName(request);
    if (!path || path->isEmpty())
        return {};
    return exportTo(app, doc, format, *path, ui, parent);
}
