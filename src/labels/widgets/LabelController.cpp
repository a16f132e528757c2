/*
 * Adds a labels action to each page's print menu and runs a label print from there, from a box map
 * or from a list of record keys. Each entry point gathers records, shows LabelDialog through
 * exec(), and on a Preview, Print or Pdf result gives run() a callback that builds the LabelRecord
 * list only then, either from the page's dataset or from readRecords(). run() composes the sheet
 * with LabelSheet::compose under a cancellable progress window and sends it to PDF export, the
 * printer or the preview. When set, m_dialogRunner and m_previewRunner replace the modal exec
 * calls.
 */
#include "labels/widgets/LabelController.h"

#include "base/UserInterface.h"
#include "base/widgets/Mnemonics.h"
#include "context/AppContext.h"
#include "data/Dataset.h"
#include "data/SqlQuery.h"
#include "labels/widgets/LabelDialog.h"
#include "reports/ReportExport.h"
#include "reports/widgets/ReportOutput.h"
#include "reports/widgets/ReportPreview.h"
#include "storage/widgets/BoxMapWindow.h"

#include <QAction>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <numeric>

namespace {

// The settings section and key for the print-after-save flag, which only the two static methods
// read and write.
const QString kSection = QStringLiteral("LabelPrint");
const QString kAfterSave = QStringLiteral("PrintAfterSave");

}

LabelController::LabelController(AppContext &app, UserInterface &ui, const QVector<Page> &pages, QWidget *window,
                                 QObject *parent)
    : QObject(parent), m_app(app), m_ui(ui), m_pages(pages), m_window(window)
{
    // A page without a menu gets no action. p is the index into m_pages that the action's lambda
    // keeps, so m_pages must not be reordered.
    for (int p = 0; p < m_pages.size(); ++p) {
        QMenu *menu = m_pages[p].menu;
        if (!menu)
            continue;
        menu->addSeparator();
        QAction *action = menu->addAction(QString());
        // The object name is the module prefix, followed by Custom on a custom-list page.
        action->setObjectName(QStringLiteral("PrintLabels%1%2")
                                  .arg(QLatin1String(ModuleCatalog::module(m_pages[p].module).prefix))
                                  .arg(m_pages[p].customList ? QStringLiteral("Custom") : QString()));
        connect(action, &QAction::triggered, this, [this, p] { printFromPage(p); });
        // The menu's texts follow the interface language.
        connect(menu, &QMenu::aboutToShow, this, &LabelController::retitle);
        m_actions.append(action);
    }
    // Sets the texts once at start; later updates come from aboutToShow.
    retitle();
}

void LabelController::retitle()
{
    const QString text = m_app.L(QStringLiteral("labels_menu"));
    for (QAction *action : m_actions) {
        // Compares without the access-key marker, so an action whose text already matches keeps
        // its mnemonic and the menu is not reassigned on every show.
        if (Mnemonics::plain(action->text()) == text)
            continue;
        action->setText(text);
        // Its access key, like the menu's other items.
        for (QObject *owner : action->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(owner))
                Mnemonics::assign(menu);
    }
}

bool LabelController::printsAfterSave(AppContext &app)
{
    // Defaults to false when the setting was never written.
    return app.settings.ReadBoolFromIni(kSection, kAfterSave, false);
}

void LabelController::setPrintsAfterSave(AppContext &app, bool on)
{
    app.settings.WriteBoolToIni(kSection, kAfterSave, on);
}

int LabelController::exec(LabelDialog &dialog)
{
    // When the test hook is set, it stands in for the modal exec and returns the same codes.
    return m_dialogRunner ? m_dialogRunner(dialog) : dialog.exec();
}

void LabelController::printFromPage(int p)
{
    const Page &page = m_pages[p];
    const ModuleDesc &module = ModuleCatalog::module(page.module);
    // A custom-list page reads the module's custom dataset; other pages read the module dataset.
    Dataset &dataset = page.customList ? m_app.DMod.customDataset(module.module)
                                       : m_app.DMod.moduleDataset(module.module);
    // The whole list, not the part of it that has come so far.
    dataset.finishFetch();
    // Only rows really selected: the current row alone is no choice of the user's.
    const QVector<int> ids = page.selectedIds ? page.selectedIds() : QVector<int>();
    // Checked after the full fetch, so the message means the list really has no rows.
    if (dataset.rowCount() == 0) {
        m_ui.showMessage(m_app.L(QStringLiteral("labels_none")));
        return;
    }
    LabelDialog dialog(m_app, m_ui, module, int(ids.size()), dataset.rowCount(), m_window);
    const int output = exec(dialog);
    // Close returns Rejected (0), which is below Preview (10), so nothing is printed.
    if (output < LabelDialog::Preview)
        return;
    // The lambda runs inside run()'s try block, so an error while reading rows is shown there. It
    // holds ids and dataset by reference, and both live until run() returns.
    run(dialog, output, [&] {
        std::vector<int> rows;
        if (dialog.selectedOnly()) {
            for (int id : ids) {
                // Selected IDs are turned back into rows, in the order of ids; an ID no longer in
                // the dataset is skipped.
                const int row = dataset.rowForKey(QStringLiteral("ID"), id);
                if (row >= 0)
                    rows.push_back(row);
            }
        } else {
            // The whole list in its current row order: 0, 1, … rowCount−1.
            rows.resize(size_t(dataset.rowCount()));
            std::iota(rows.begin(), rows.end(), 0);
        }
        return LabelSheet::records(module, dataset, rows, dialog.fields());
    });
}

void LabelController::printRecords(const QVector<LabelKey::Record> &records)
{
    // An empty allKey means the dialog offers no scope choice and prints exactly these records.
    printGiven(records, {}, QString());
}

void LabelController::printFromBoxMap(BoxMapWindow *boxMap)
{
    // selected follows the order of the selected cells; all walks the model row by row, then
    // column by column, skipping empty cells.
    QVector<LabelKey::Record> selected, all;
    for (const Cell &cell : boxMap->selectedCells())
        if (const Placement *p = boxMap->model().tubeAt(cell))
            selected.append({Module(p->module), p->recordId});
    const BoxMapModel &model = boxMap->model();
    for (int row = 0; row < model.rowCount(); ++row)
        for (int col = 0; col < model.columnCount(); ++col)
            if (const Placement *p = model.tubeAt({row, col}))
                all.append({Module(p->module), p->recordId});
    printGiven(selected, all, QStringLiteral("labels_in_box"));
}

void LabelController::printGiven(const QVector<LabelKey::Record> &selected, const QVector<LabelKey::Record> &all,
                                 const QString &allKey)
{
    // With a choice, an empty selection can still print the whole box, so emptiness is checked on
    // all; without one it is checked on selected.
    const bool choice = !allKey.isEmpty();
    const QVector<LabelKey::Record> &first = choice ? all : selected;
    if (first.isEmpty()) {
        m_ui.showMessage(m_app.L(QStringLiteral("labels_none")));
        return;
    }
    // The first record's module decides the dialog's field choices, even when the records span
    // several modules.
    const Module module = (selected.isEmpty() ? all : selected).first().module;
    // An in-view count of -1 hides the scope box in LabelDialog.
    LabelDialog dialog(m_app, m_ui, ModuleCatalog::module(module), int(selected.size()), choice ? int(all.size()) : -1,
                       m_window, allKey);
    const int output = exec(dialog);
    if (output < LabelDialog::Preview)
        return;
    // Without a choice, the scope box is empty and selectedOnly() is false, so !choice is what
    // picks the selected list.
    run(dialog, output, [&] { return readRecords(!choice || dialog.selectedOnly() ? selected : all, dialog.fields()); });
}

QVector<LabelRecord> LabelController::readRecords(const QVector<LabelKey::Record> &records,
                                                  const QStringList &fields)
{
    QVector<LabelRecord> out;
    // Output keeps the input order; a record found neither in its dataset nor in its table is
    // dropped.
    for (const LabelKey::Record &r : records) {
        const ModuleDesc &module = ModuleCatalog::module(r.module);
        Dataset &dataset = m_app.DMod.moduleDataset(module.module);
        // A row in the module's dataset comes first, so the label is built by LabelSheet::records
        // just as it would be from a page.
        const int row = dataset.rowForKey(QStringLiteral("ID"), r.id);
        if (row >= 0) {
            out += LabelSheet::records(module, dataset, {row}, fields);
            continue;
        }
        // Not in the list as it stands (a search hides it): from its table.
        SqlQuery query(m_app.DMod.SQLConnection);
        query.setSql(QStringLiteral("select * from %1 where ID = :ID").arg(QLatin1String(module.table)));
        query.bindValue(QStringLiteral("ID"), r.id);
        const RowSet rows = query.select();
        // A record that no longer exists gives no label.
        if (rows.rowCount() == 0)
            continue;
        // The code text comes from LabelKey::format of module and id. The lines follow the field
        // order and skip fields that are missing from the table or empty after simplified().
        LabelRecord label{LabelKey::format(r.module, r.id), {}};
        for (const QString &f : fields) {
            const int column = rows.columnIndex(f);
            const QString text = column >= 0 ? rows.text(0, column).simplified() : QString();
            if (!text.isEmpty())
                label.lines << text;
        }
        out.append(label);
    }
    return out;
}

void LabelController::run(LabelDialog &dialog, int output, const std::function<QVector<LabelRecord>()> &records)
{
    try {
        // The records are read here, inside the try, so a CryoError from reading or from composing
        // ends in one error message.
        const QVector<LabelRecord> labels = records();
        if (labels.isEmpty()) {
            m_ui.showMessage(m_app.L(QStringLiteral("labels_none")));
            return;
        }
        QProgressDialog progress(m_app.L(QStringLiteral("labels_title")), m_app.L(QStringLiteral("Cancel")), 0,
                                 int(labels.size()), m_window);
        progress.setObjectName(QStringLiteral("LabelProgress"));
        // The progress window appears only if composing takes longer than half a second.
        progress.setMinimumDuration(500);
        progress.setWindowModality(Qt::WindowModal);
        const ReportDocument doc = LabelSheet::compose(
            dialog.layout(), dialog.symbology(), labels, dialog.start(), m_app.L(QStringLiteral("labels_title")),
            [&](int done, int) {
                // Moves the bar only every 50 labels; returning false once the user cancels lets
                // compose stop early.
                if (done % 50 == 0)
                    progress.setValue(done);
                return !progress.wasCanceled();
            });
        // Closes the progress window before any export, print or preview window opens.
        progress.reset();
        if (output == LabelDialog::Pdf) {
            ReportOutput::exportDocument(m_app, doc, ReportExport::Format::Pdf, m_ui, m_window);
            return;
        }
        ReportPreview preview(doc, m_app, m_ui, m_window);
        if (output == LabelDialog::Print) {
            // The printer takes the document's page layout and full-page mode, so label positions
            // are measured from the paper's corner rather than from the printable margin.
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageLayout(doc.pageLayout());
            printer.setFullPage(true);
            printer.setDocName(doc.title);
            QPrintDialog ask(&printer, m_window);
            // Cancelling the print dialog prints nothing and shows no message.
            if (ask.exec() == QDialog::Accepted)
                preview.printTo(printer);
            return;
        }
        // Preview is the remaining output; the test hook replaces its modal exec.
        if (m_previewRunner)
            m_previewRunner(preview);
        else
            preview.exec();
    } catch (const ReportExport::Cancelled &) {
    } catch (const CryoError &e) {
        // A ReportExport::Cancelled is ignored by the empty handler above; any other CryoError
        // shows its message.
        m_ui.showError(e.message());
    }
}
