#include "reports/widgets/ReportOutput.h"

#include "base/CryoError.h"
#include "base/UserInterface.h"
#include "context/AppContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

QString ReportOutput::formatCaption(AppContext &app, ReportExport::Format format)
{
    // The other formats are known by their names in every language.
    return format == ReportExport::Format::Text ? app.L(QStringLiteral("simple_text")) : ReportExport::caption(format);
}

QStringList ReportOutput::exportTo(AppContext &app, const ReportDocument &doc, ReportExport::Format format,
                                   const QString &path, UserInterface &ui, QWidget *parent)
{
    QProgressDialog progress(app.L(QStringLiteral("exporting_format")).arg(formatCaption(app, format)), QString(), 0,
                             qMax(1, doc.pageCount()), parent);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAccessibleName(app.L(QStringLiteral("export_progress")));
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

QStringList ReportOutput::exportDocument(AppContext &app, const ReportDocument &doc, ReportExport::Format format,
                                         UserInterface &ui, QWidget *parent)
{
    UserInterface::FileRequest request;
    request.title = formatCaption(app, format);
    request.filter = ReportExport::fileFilter(format);
    request.defaultSuffix = ReportExport::suffix(format);
    const std::optional<QString> path = ui.saveFileName(request);
    if (!path || path->isEmpty())
        return {};
    return exportTo(app, doc, format, *path, ui, parent);
}
