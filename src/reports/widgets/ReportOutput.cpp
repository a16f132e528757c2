#include "reports/widgets/ReportOutput.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

QStringList ReportOutput::exportTo(const ReportDocument &doc, ReportExport::Format format, const QString &path,
                                   UserInterface &ui, QWidget *parent)
{
    QProgressDialog progress(QStringLiteral("Exporting %1").arg(ReportExport::caption(format)), QString(), 0,
                             qMax(1, doc.pageCount()), parent);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAccessibleName(QStringLiteral("Export progress"));
    progress.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList files;
    try {
        // Shown a few times a second: a repaint for each page would cost
        // more than drawing a page of a long report.
        QElapsedTimer shown;
        files = ReportExport::write(doc, format, path, [&progress, &shown](int done, int total) {
            if (done < total && shown.isValid() && shown.elapsed() < 100)
                return;
            shown.start();
            progress.setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const CryoError &e) {
        QApplication::restoreOverrideCursor();
        ui.showError(e.message());
        return {};
    }
    QApplication::restoreOverrideCursor();
    return files;
}

QStringList ReportOutput::exportDocument(const ReportDocument &doc, ReportExport::Format format, UserInterface &ui,
                                         QWidget *parent)
{
    UserInterface::FileRequest request;
    request.title = ReportExport::caption(format);
    request.filter = ReportExport::fileFilter(format);
    request.defaultSuffix = ReportExport::suffix(format);
    const std::optional<QString> path = ui.saveFileName(request);
    if (!path || path->isEmpty())
        return {};
    return exportTo(doc, format, *path, ui, parent);
}
