#pragma once

#include "labels/LabelKey.h"
#include "labels/LabelSheet.h"
#include "data/Module.h"

#include <QObject>
#include <QVector>
#include <functional>

class AppContext;
class BoxMapWindow;
class LabelDialog;
class QAction;
class QMenu;
class QWidget;
class ReportPreview;
class UserInterface;

// Label printing: "Print labels..." in the print menu of every module and
// custom-list page, for the selected records or the list in view; labels of
// any records (a box's tubes); the label of a record just saved. Reading
// rights are enough: printing changes nothing.
class LabelController : public QObject
{
    Q_OBJECT

public:
    struct Page
    {
        Module module;
        bool customList = false;
        QMenu *menu = nullptr;
        // IDs of the grid's selected rows.
        std::function<QVector<int>()> selectedIds;
    };

    // How the modal windows are run; tests drive them by script.
    using DialogRunner = std::function<int(LabelDialog &)>;
    using PreviewRunner = std::function<void(ReportPreview &)>;

    LabelController(AppContext &app, UserInterface &ui, const QVector<Page> &pages, QWidget *window,
                    QObject *parent = nullptr);

    void setDialogRunner(DialogRunner runner) { m_dialogRunner = std::move(runner); }
    void setPreviewRunner(PreviewRunner runner) { m_previewRunner = std::move(runner); }

    // The dialog for a page's records.
    void printFromPage(int page);
    // The dialog for the labels of these records, in this order (a box's
    // tubes); all of one module or of several.
    void printRecords(const QVector<LabelKey::Record> &records);
    // The box map's: its selected tubes or all the box's tubes, along the rows.
    void printFromBoxMap(BoxMapWindow *boxMap);
    // The label of one record, as after a save.
    void printRecord(Module module, qint64 id) { printRecords({{module, id}}); }

    // Whether the record dialog prints the label of what it saved.
    static bool printsAfterSave(AppContext &app);
    static void setPrintsAfterSave(AppContext &app, bool on);

private:
    void retitle();
    // The labels of records not in a list at hand, read from the database.
    QVector<LabelRecord> readRecords(const QVector<LabelKey::Record> &records, const QStringList &fields);
    // The dialog for records not in a list at hand; all < 0: no choice of the whole.
    void printGiven(const QVector<LabelKey::Record> &selected, const QVector<LabelKey::Record> &all,
                    const QString &allKey);
    void run(LabelDialog &dialog, int output, const std::function<QVector<LabelRecord>()> &records);
    int exec(LabelDialog &dialog);

    AppContext &m_app;
    UserInterface &m_ui;
    QVector<Page> m_pages;
    QWidget *m_window;
    QVector<QAction *> m_actions;
    DialogRunner m_dialogRunner;
    PreviewRunner m_previewRunner;
};
