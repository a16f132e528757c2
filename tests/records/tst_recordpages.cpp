/*
 * Drives the record commands through the main window's pages, buttons, popup actions and keys,
 * with a fresh program for each test function and data row. init fills the database with three
 * accounts, a species, a location, strains s1 to s3, an antibody and an oligo; each test then
 * starts the program as one account. Record dialogs never run modally: answerDialogs installs a
 * runner that notes each title and types the given values, and yes/no questions take their answers
 * from the fixture's queue. Results are read back from the database with scalar, from the log
 * lines, from the messages, questions and errors the fixture kept, and from the grid's current row
 * and selection.
 */
#include "LogBlocker.h"
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "app/widgets/TFm.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/ModulePage.h"
#include "base/widgets/PakComp.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// The record commands as a user runs them from the pages, at each rights level.
class TestRecordPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramFixture> m_fx;
    // Title of every dialog the runner saw, in order, including those it cancelled, so its size
    // counts how often a dialog opened.
    QStringList m_dialogTitles;
    QStringList m_seen;   // what a dialog held when it came back

    TFm &window() { return m_fx->program().window(); }
    RecordController &records() { return m_fx->program().records(); }
    AppContext &app() { return m_fx->program().app(); }
    // Passes the key to app().L, so expected messages follow whatever text the program gives that
    // key rather than a copy of it.
    QString L(const char *key) { return app().L(QString::fromLatin1(key)); }
    // Runs one query on the program's connection and returns its single value.
    QVariant scalar(const QString &sql)
    {
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(sql);
        return q.scalar();
    }
    // Answers each record dialog in turn: values to type, then Save (or Cancel for an empty map).
    void answerDialogs(QList<QMap<QString, QString>> answers)
    {
        // The answers are captured by value and the lambda is mutable, so each call takes the next
        // map from its own copy; once they run out every further dialog is cancelled. QMap visits
        // keys in order and @ sorts before any letter, so "@seen" reads STRAINNAMEEDIT before the
        // other keys of that map are set.
        records().setDialogRunner([this, answers](TNewFm &dialog) mutable {
            dialog.show();   // runs the show behaviour: titles, labels
            m_dialogTitles << dialog.windowTitle();
            dialog.hide();
            if (answers.isEmpty())
                return int(QDialog::Rejected);
            const QMap<QString, QString> typed = answers.takeFirst();
            if (typed.isEmpty())
                return int(QDialog::Rejected);
            for (auto it = typed.begin(); it != typed.end(); ++it) {
                if (it.key() == QLatin1String("@seen"))
                    m_seen << dialog.value(QStringLiteral("STRAINNAMEEDIT")).toString();
                else
                    dialog.setValue(it.key(), it.value());
            }
            return int(QDialog::Accepted);
        });
    }
    // A click on the "Name" title; true when the list is then in name order from "n000".
    // 300 strains with IDs and numbers 10..309, named 'n' and three digits of
    // nameOf, an expression of r = 0..299.
    void addStrains(const QString &nameOf)
    {
        // A recursive query over rdb$database yields r from 0 to 299; IDs and numbers 10 + r stay
        // clear of s1 to s3, and lpad keeps names three digits wide so text order matches numeric
        // order. With nameOf r, ID 15 gets n005; with 299 - r, ID 10 gets n299 and ID 309 gets
        // n000. nameOf is spliced in as SQL.
        m_fx->sql(QStringLiteral("insert into strains (id, name, speciesid, strainno) "
                                 "with recursive n (r) as (select 0 from rdb$database union all "
                                 "select r + 1 from n where r < 299) "
                                 "select 10 + r, 'n' || lpad(%1, 3, '0'), 4, 10 + r from n").arg(nameOf));
    }
    // Finds the column whose field name is NAME, the last such if several, and emits
    // sectionClicked as a click on its title would; returns false when there is no such column or
    // row 0 does not then read n000, which sorts before s1.
    static bool sortByName(QTableView *view)
    {
        int nameColumn = -1;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->headerData(c, Qt::Horizontal, DatasetModel::FieldNameRole).toString() == "NAME")
                nameColumn = c;
        if (nameColumn < 0)
            return false;
        emit view->horizontalHeader()->sectionClicked(nameColumn);
        return view->model()->index(0, nameColumn).data().toString() == QLatin1String("n000");
    }
    // Selects whole rows one by one and makes the first of them current without changing the
    // selection; an empty list leaves nothing selected and the current index where it was.
    void selectRows(Module module, QVector<int> rows)
    {
        QTableView *grid = window().modulePage(module)->grid();
        grid->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            grid->selectionModel()->setCurrentIndex(grid->model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    }

private slots:
    // QtTest calls init before each test function and each data row, so every case starts from
    // this same database. The accounts get rights 0, 2 and 3, which rightsRefusals expects to
    // allow everything, everything but delete, and only reading; the strains' empty comment2 is
    // what openFileAndCopySequence first finds.
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_dialogTitles.clear();
        m_seen.clear();
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("writer"), 2);
        m_fx->addAccount(QStringLiteral("reader"), 3);
        m_fx->sql(QStringLiteral("insert into species (id, name) values (4, 'Yeast')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (7, 'Freezer')"));
        for (int i = 1; i <= 3; ++i)
            m_fx->sql(QStringLiteral("insert into strains (id, name, speciesid, strainno, comment2) values (:i, :n, 4, :i, '')"),
                      {{"i", i}, {"n", QStringLiteral("s%1").arg(i)}});
        m_fx->sql(QStringLiteral("insert into antibody (id, abname, locationid, abnumber) values (1, 'ab', 7, 5)"));
        m_fx->sql(QStringLiteral("insert into oligo (id, name, sequence) values (1, 'o', 'ACGT')"));
    }
    void cleanup() { m_fx.reset(); }

    void addingAStrainFromTheButton()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // With the filter on species 4 the new strain is of that species; its ID and number 4
        // follow s1 to s3.
        window().modulePage(Module::Strain)->speciesFilter()->SetKeyValue(4);
        answerDialogs({{{"STRAINNAMEEDIT", "new strain"}, {"GENOTYPE", "MATa"}}});
        window().modulePage(Module::Strain)->commandButton(ModulePage::Command::New)->click();
        QCOMPARE(scalar(QStringLiteral("select name || '/' || strainno || '/' || speciesid from strains where id = 4")).toString(),
                 QStringLiteral("new strain/4/4"));
        QCOMPARE(m_dialogTitles, QStringList{L("Add_new") + QStringLiteral(" - Strains")});
        QCOMPARE(m_fx->folder().logLines().last(), QStringLiteral("admin  Added new data:  new strain in Strains"));
        const GridBinding *grid = m_fx->program().browse().moduleGrid(Module::Strain);
        QCOMPARE(grid->currentId(), 4);
        // The grid itself rests on the new last row, not only the dataset.
        QTableView *view = window().modulePage(Module::Strain)->grid();
        QCOMPARE(view->currentIndex().row(), view->model()->rowCount() - 1);
        QVERIFY(view->selectionModel()->isRowSelected(view->model()->rowCount() - 1, QModelIndex()));
    }

    // "Add new" on a list in its own order and on one sorted by a title click:
    // the new record is the current one, in the row the order gives it,
    // selected and scrolled into view, whatever row was current before.
    void addedRecordIsCurrentWhereTheOrderPutsIt_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");   // -1: the last
        // The grid holds 303 rows, by name n000 to n299 then s1 to s3. "a new" sorts before n000,
        // "n150x" right after n150 at row 151, and "zz" after s3; in number order the next number
        // lands last.
        QTest::newRow("number order") << false << "a new" << -1;
        QTest::newRow("by name, first") << true << "a new" << 0;
        QTest::newRow("by name, among the others") << true << "n150x" << 151;
        QTest::newRow("by name, last") << true << "zz" << -1;
    }
    void addedRecordIsCurrentWhereTheOrderPutsIt()
    {
        QFETCH(bool, byName);
        QFETCH(QString, name);
        QFETCH(int, row);
        // 300 strains named n000..n299 before the fixture's s1..s3.
        addStrains(QStringLiteral("r"));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        window().modulePage(Module::Strain)->speciesFilter()->SetKeyValue(4);   // the next number: the last
        QTableView *view = window().modulePage(Module::Strain)->grid();
        if (byName) {
            QVERIFY(sortByName(view));
        }
        // Stand on a row far from where the new one goes.
        const int rows = view->model()->rowCount();
        // Row 0 when the new record goes elsewhere, the last row when it goes first, and the
        // scroll brings that row into view, so the visibility check below proves the grid moved.
        const int standOn = row == 0 ? rows - 1 : 0;
        view->setCurrentIndex(view->model()->index(standOn, 1));
        view->scrollTo(view->currentIndex());

        answerDialogs({{{"STRAINNAMEEDIT", name}}});
        window().modulePage(Module::Strain)->commandButton(ModulePage::Command::New)->click();
        const int id = scalar(QStringLiteral("select id from strains where name = '%1'").arg(name)).toInt();
        QVERIFY(id > 0);
        // -1 becomes rows, the index of the new last row once the grid has one more.
        const int expected = row < 0 ? rows : row;
        const GridBinding *grid = m_fx->program().browse().moduleGrid(Module::Strain);
        QCOMPARE(grid->dataset().rowCount(), rows + 1);
        QCOMPARE(grid->dataset().intValue(expected, QStringLiteral("ID")), qint64(id));
        QCOMPARE(grid->currentId(), id);
        QCOMPARE(view->currentIndex().row(), expected);
        QVERIFY(view->selectionModel()->isRowSelected(expected, QModelIndex()));
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }

    // After a delete the record that followed (the one before, when the
    // last went) is current, the only row selected, and in view.
    void deleteLeavesTheNextRecordCurrent_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::addColumn<int>("row");   // -1: the last
        QTest::addColumn<int>("nextRow");   // -1: the new last
        // With 303 rows, deleting row 150 brings its follower up into row 150, and deleting the
        // last, row 302, leaves row 301 current.
        QTest::newRow("first") << false << 0 << 0;
        QTest::newRow("among the others") << false << 150 << 150;
        QTest::newRow("last") << false << -1 << -1;
        QTest::newRow("by name, among the others") << true << 42 << 42;
        QTest::newRow("by name, last") << true << -1 << -1;
    }
    void deleteLeavesTheNextRecordCurrent()
    {
        QFETCH(bool, byName);
        QFETCH(int, row);
        QFETCH(int, nextRow);
        // Numbered against their names, so the name order is the reverse of the ID order.
        addStrains(QStringLiteral("299 - r"));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QTableView *view = window().modulePage(Module::Strain)->grid();
        if (byName) {
            QVERIFY(sortByName(view));
        }
        const GridBinding *grid = m_fx->program().browse().moduleGrid(Module::Strain);
        const int rows = view->model()->rowCount();
        const int deleted = row < 0 ? rows - 1 : row;
        const int expected = nextRow < 0 ? rows - 2 : nextRow;
        const qint64 gone = grid->dataset().intValue(deleted, QStringLiteral("ID"));
        // The ID expected next is read before the delete: the row after the deleted one, or the
        // one before it when the last goes.
        const qint64 next = grid->dataset().intValue(nextRow < 0 ? deleted - 1 : deleted + 1, QStringLiteral("ID"));
        // Sets the current index and the selection both, since the checks after the delete read
        // both.
        view->setFocus();
        view->setCurrentIndex(view->model()->index(deleted, 1));
        view->selectRow(deleted);
        QCOMPARE(grid->currentId(), int(gone));

        // Answers the delete confirmation Yes.
        m_fx->ui().yesNoAnswers.enqueue(true);
        window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Delete)->click();
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains where id = %1").arg(gone)).toInt(), 0);
        QCOMPARE(view->model()->rowCount(), rows - 1);
        QCOMPARE(grid->currentId(), int(next));
        QCOMPARE(view->currentIndex().row(), expected);
        QCOMPARE(grid->selectedIds(), QVector<int>{int(next)});
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }

    void failedSaveBringsTheDialogBackWithTheInput()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // The first answer's STRAINNO 12a is refused as not a whole number and the dialog comes
        // back; the second, through @seen, notes the name field before setting 12, then saves.
        answerDialogs({{{"STRAINNAMEEDIT", "kept input"}, {"STRAINNO", "12a"}},
                       {{"@seen", "kept input"}, {"STRAINNO", "12"}}});
        window().named<QAction>("Strain1")->trigger();
        QCOMPARE(m_fx->ui().errors.size(), 1);   // the conversion message, then the dialog again
        QCOMPARE(m_dialogTitles.size(), 2);
        QCOMPARE(m_seen, QStringList{QStringLiteral("kept input")});
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains where name = 'kept input'")).toInt(), 1);
        const QString added = QStringLiteral("admin  Added new data:  kept input in Strains");
        QCOMPARE(m_fx->folder().logLines().last(), added);

        // Cancelling after a refused write leaves everything as it was.
        answerDialogs({{{"STRAINNAMEEDIT", QString(101, QLatin1Char('x'))}}, {}});
        const int rows = window().modulePage(Module::Strain)->grid()->model()->rowCount();
        window().named<QAction>("Strain1")->trigger();
        QCOMPARE(window().modulePage(Module::Strain)->grid()->model()->rowCount(), rows);
        QCOMPARE(m_fx->folder().logLines().last(), added);
    }

    // The database committed the write, then the log line could not be
    // written: the dialog closes on the first OK, the record is there once,
    // the warning says it was saved, and the grid shows it.
    void committedWriteWithAnUnwritableLogWarns_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<int>("rowsAfter");
        // rowsAfter counts from the three strains or the one location of init: one added,
        // unchanged on edit, one fewer on delete. An empty gridName means the strain page's grid.
        QTest::newRow("add strain") << "add strain" << "strains" << "" << 4;
        QTest::newRow("edit strain") << "edit strain" << "strains" << "" << 3;
        QTest::newRow("delete strain") << "delete strain" << "strains" << "" << 2;
        QTest::newRow("add location") << "add location" << "locations" << "LocationGrid" << 2;
    }
    void committedWriteWithAnUnwritableLogWarns()
    {
        QFETCH(QString, command);
        QFETCH(QString, table);
        QFETCH(QString, gridName);
        QFETCH(int, rowsAfter);
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // The log file lives in the fixture folder under this name; the expected warning names its
        // full path.
        const QString log = m_fx->folder().file(QStringLiteral("cluster.dll"));
        // Failing after the write: an unwritable log refuses it before the dialog opens.
        blockLogAfterTheWrite(m_fx->program().app().DMod, log, this);

        const QString name = QStringLiteral("saved once");
        // The location dialog takes its name in TEXT, the strain dialog in STRAINNAMEEDIT.
        const QString field = command.endsWith(QLatin1String("location")) ? QStringLiteral("TEXT")
                                                                          : QStringLiteral("STRAINNAMEEDIT");
        // Were the dialog to come back, a second OK would save again.
        answerDialogs({{{field, name}}, {{field, name}}});
        // Answers Yes for the delete confirmation; the other commands leave it queued.
        m_fx->ui().yesNoAnswers.enqueue(true);
        if (command == QLatin1String("add strain")) {
            window().modulePage(Module::Strain)->commandButton(ModulePage::Command::New)->click();
        } else if (command == QLatin1String("edit strain")) {
            // Row 1 is s2, the record the edit renames and the delete removes.
            selectRows(Module::Strain, {1});
            window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Edit)->click();
        } else if (command == QLatin1String("delete strain")) {
            selectRows(Module::Strain, {1});
            window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Delete)->click();
        } else {
            window().named<QPushButton>("AddNewLocationButton")->click();
        }

        // A delete opens no dialog and every other command exactly one, so the record was not
        // saved a second time.
        QCOMPARE(m_dialogTitles.size(), command.startsWith(QLatin1String("delete")) ? 0 : 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from ") + table).toInt(), rowsAfter);
        QCOMPARE(m_fx->ui().errors.size(), 1);
        QCOMPARE(m_fx->ui().errors.first(), L("Saved_but") + QStringLiteral("\nUnable to write to ") + log);
        QTableView *view = gridName.isEmpty() ? window().modulePage(Module::Strain)->grid() : window().findChild<QTableView *>(gridName);
        QCOMPARE(view->model()->rowCount(), rowsAfter);
        if (command.startsWith(QLatin1String("delete"))) {
            QCOMPARE(scalar(QStringLiteral("select count(*) from strains where name = 's2'")).toInt(), 0);
            return;
        }
        QCOMPARE(scalar(QStringLiteral("select count(*) from %1 where %2 = 'saved once'")
                            .arg(table, field == QLatin1String("TEXT") ? QStringLiteral("text") : QStringLiteral("name")))
                     .toInt(),
                 1);
        // Every column is searched, so the check holds whichever column of the grid shows the
        // name.
        bool shown = false;
        for (int c = 0; c < view->model()->columnCount() && !shown; ++c)
            shown = !view->model()->match(view->model()->index(0, c), Qt::DisplayRole, name, 1, Qt::MatchExactly).isEmpty();
        QVERIFY2(shown, "the grid shows the saved record");
    }

    void rightsRefusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("mayWrite");
        QTest::addColumn<bool>("mayDelete");
        QTest::newRow("administrator") << "admin" << true << true;
        QTest::newRow("read/write") << "writer" << true << false;
        QTest::newRow("read") << "reader" << false << false;
    }
    void rightsRefusals()
    {
        QFETCH(QString, user);
        QFETCH(bool, mayWrite);
        QFETCH(bool, mayDelete);
        QVERIFY(m_fx->start(user));
        const QString refusal = L("You_do_not_have_the_rights_to_perform_this_action");
        // Three empty maps cancel each dialog that opens, and the emptied queue answers the delete
        // question No.
        answerDialogs({{}, {}, {}});
        m_fx->ui().yesNoAnswers = {};
        selectRows(Module::Oligo, {0});
        ModulePage *oligos = window().modulePage(Module::Oligo);
        oligos->commandButton(ModulePage::Command::New)->click();
        oligos->commandButton(ModulePage::Command::Edit)->click();
        oligos->commandButton(ModulePage::Command::Duplicate)->click();
        oligos->commandButton(ModulePage::Command::Delete)->click();
        // New, Edit and Duplicate each need write rights, Delete its own: the writer sees 0 + 1
        // refusals, the reader 3 + 1. New and Edit open dialogs that are cancelled, while
        // Duplicate writes at once, so a writable account ends with two oligos.
        QCOMPARE(m_fx->ui().messages.count(refusal), (mayWrite ? 0 : 3) + (mayDelete ? 0 : 1));
        QCOMPARE(m_dialogTitles.size(), mayWrite ? 2 : 0);
        QCOMPARE(m_fx->ui().questions.size(), mayDelete ? 1 : 0);   // the delete confirmation, answered No
        QCOMPARE(scalar(QStringLiteral("select count(*) from oligo")).toInt(), mayWrite ? 2 : 1);
    }

    void duplicateEditAndDeleteOnSelections()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // Two rows selected: Edit and Delete refuse with a message and ask nothing, while
        // Duplicate copies both, 3 + 2 = 5 strains.
        selectRows(Module::Strain, {0, 2});
        window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Edit)->click();
        QCOMPARE(m_fx->ui().messages.last(), QStringLiteral("Multiple selections are not allowed when editing data."));
        window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Delete)->click();
        QCOMPARE(m_fx->ui().messages.last(), QStringLiteral("Multiple selections are not allowed when deleting data."));
        QVERIFY(m_fx->ui().questions.isEmpty());
        window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Duplicate)->click();
        QCOMPARE(m_fx->ui().messages.last(), L("items_have_been_duplicated"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), 5);

        // Row 1 is s2, ID 2, whose delete is logged under its name.
        selectRows(Module::Strain, {1});
        m_fx->ui().yesNoAnswers.enqueue(true);
        window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Delete)->click();
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains where id = 2")).toInt(), 0);
        QCOMPARE(m_fx->folder().logLines().last(), QStringLiteral("admin  Deleted data:  s2 from Strains"));

        // With nothing selected, Duplicate writes nothing.
        selectRows(Module::Strain, {});
        const int before = scalar(QStringLiteral("select count(*) from strains")).toInt();
        window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Duplicate)->click();
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains")).toInt(), before);
    }

    void editFillsTheDialogAndSaves()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // Opens the antibody page before using its popup action.
        window().moduleButton(Module::Antibody)->click();
        selectRows(Module::Antibody, {0});
        answerDialogs({{{"Abname", "renamed"}, {"abnumber", "9"}}});
        window().modulePage(Module::Antibody)->popupAction(ModulePage::PopupItem::Edit)->trigger();
        // The location was not typed, so the saved record keeps 7 from the row being edited.
        QCOMPARE(scalar(QStringLiteral("select abname || '/' || abnumber || '/' || locationid from antibody")).toString(),
                 QStringLiteral("renamed/9/7"));
        QCOMPARE(m_dialogTitles, QStringList{L("title_edit").arg(QStringLiteral("Proteins"))});
    }

    void newAntibodyStartsAtTheCurrentLocation()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        selectRows(Module::Antibody, {0});
        QVariant proposed;
        // This runner neither shows the dialog nor fills it: it only reads the location the new
        // dialog proposes and cancels.
        records().setDialogRunner([&](TNewFm &dialog) {
            proposed = dialog.value(QStringLiteral("LocationCB"));
            return int(QDialog::Rejected);
        });
        window().named<QAction>("Antiobdy1")->trigger();
        // 7 is the location of the antibody selected above.
        QCOMPARE(proposed.toInt(), 7);
    }

    void customListsAndTheCustomButton()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *customButton = window().named<QToolButton>("CustomButton");
        // No strain is yet marked for the custom list, so the button only reports that.
        customButton->click();
        QCOMPARE(m_fx->ui().messages.last(), L("you_need_to_add_data_to_the_custom_list_first"));

        selectRows(Module::Strain, {0, 1});
        // Releasing Plus on the grid adds the two selected strains.
        QTest::keyRelease(window().modulePage(Module::Strain)->grid(), Qt::Key_Plus);
        QCOMPARE(m_fx->ui().messages.last(), L("Items_added_to_custom_list"));
        customButton->click();   // one list: straight to its page
        QCOMPARE(window().named<QAction>("Strains1")->text(), QStringLiteral("Strains (2)"));
        QCOMPARE(window().pageControl()->currentWidget()->objectName(), QStringLiteral("CustomStrainsPage"));
        QCOMPARE(window().named<QComboBox>("SearchCombobox")->currentIndex(), 5);

        // Remove takes one strain off the list, leaving one marked; Clear unmarks the rest.
        window().customPage(Module::Strain)->removeButton()->click();
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains where customstrain = 1")).toInt(), 1);
        window().customPage(Module::Strain)->clearButton()->click();
        QCOMPARE(scalar(QStringLiteral("select count(*) from strains where customstrain = 1")).toInt(), 0);
        window().customPage(Module::Strain)->removeButton()->click();   // an empty list: nothing happens
        QVERIFY(m_fx->ui().errors.isEmpty());
    }

    // A custom list long enough to arrive in blocks is not waited for at
    // sign-in: its count comes to the menu when it is whole, and again after
    // it is read anew, without the menu being opened.
    void customCountsFollowTheListsAsTheyArrive()
    {
        // Builds n = i * 100 + j + 4 over i 0..199 and j 0..99, that is 4 to 20003, kept up to
        // 20000, so IDs start after s1 to s3. Those up to 15000 are marked, 4 to 15000: 14997
        // strains, the count the menu must reach.
        m_fx->sql(QStringLiteral(
            "insert into strains (id, name, speciesid, strainno, customstrain) "
            "with recursive a (i) as (select 0 from rdb$database union all select i + 1 from a where i < 199), "
            "b (j) as (select 0 from rdb$database union all select j + 1 from b where j < 99) "
            "select n, 'c' || n, 4, n, iif(n <= 15000, 1, 0) from (select a.i * 100 + b.j + 4 as n from a cross join b) "
            "where n <= 20000"));
        m_fx->sql(QStringLiteral("update oligo set customoligo = 1"));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *strains = window().named<QAction>("Strains1");
        // The count is waited for, up to 20000 ms, since the list arrives in blocks after sign-in.
        QTRY_COMPARE_WITH_TIMEOUT(strains->text(), QStringLiteral("Strains (14997)"), 20000);
        QVERIFY(strains->isVisible());
        QCOMPARE(window().named<QAction>("OligosMenu1")->text(), QStringLiteral("Oligos (1)"));
        // No antibody is marked, so its menu entry stays hidden.
        QVERIFY(!window().named<QAction>("Antibodies1")->isVisible());
        QVERIFY(m_fx->ui().errors.isEmpty());

        // Another installation empties part of the list; F5 reads it anew.
        m_fx->sql(QStringLiteral("update strains set customstrain = 0 where id <= 5000"));
        window().mainMenu().refresh->trigger();
        // Unmarking IDs up to 5000 leaves 5001 to 15000, 10000 strains, in both the menu and the
        // custom dataset.
        QTRY_COMPARE_WITH_TIMEOUT(strains->text(), QStringLiteral("Strains (10000)"), 20000);
        QCOMPARE(app().DMod.customDataset(Module::Strain).rowCount(), 10000);
    }

    void openFileAndCopySequence()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        selectRows(Module::Strain, {0});
        // s1's comment2 is empty, so the message names an empty file, hence the two spaces.
        window().modulePage(Module::Strain)->popupAction(ModulePage::PopupItem::OpenFile)->trigger();
        QCOMPARE(m_fx->ui().messages.last(), QStringLiteral("The file  was not found."));
        const QString file = m_fx->folder().file(QStringLiteral("protocol.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Points s1 at a real empty file, then rereads the strain data and selects the row again
        // so the action sees the new path.
        m_fx->sql(QStringLiteral("update strains set comment2 = :f where id = 1"), {{"f", file}});
        app().DMod.reload(Chain::Strain);
        selectRows(Module::Strain, {0});
        window().modulePage(Module::Strain)->popupAction(ModulePage::PopupItem::OpenFile)->trigger();   // answered No
        // The question names only the file, not its folder; with nothing queued it is answered No.
        QCOMPARE(m_fx->ui().questions.last(),
                 QStringLiteral("This will open protocol.txt with the associated program.\nDo you want to continue?"));

        window().moduleButton(Module::Oligo)->click();
        selectRows(Module::Oligo, {0});
        window().modulePage(Module::Oligo)->popupAction(ModulePage::PopupItem::CopySequence)->trigger();
        // ACGT is the sequence of the oligo inserted in init.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ACGT"));
        QCOMPARE(m_fx->ui().messages.last(), QStringLiteral("The sequence has been copied to the clipboard."));
    }

    void referenceListsRefillTheSpeciesFilter()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        answerDialogs({{{"NAME", "Mouse"}}});
        // The added species reaches the strain page's species filter at once, as its entry at
        // index 2.
        window().named<QPushButton>("AddNewSpeciesButton")->click();
        TCodedComboBox *filter = window().modulePage(Module::Strain)->speciesFilter();
        QCOMPARE(filter->count(), 3);
        QCOMPARE(filter->itemText(2), QStringLiteral("Mouse"));
        answerDialogs({{{"TEXT", "Box 2"}}});
        // Adding a location is logged the same way as adding a record.
        window().named<QPushButton>("AddNewLocationButton")->click();
        QCOMPARE(m_fx->folder().logLines().last(), QStringLiteral("admin  Added new data:  Box 2 in Locations"));
    }
};

QTEST_MAIN(TestRecordPages)
#include "tst_recordpages.moc"
