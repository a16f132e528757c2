/*
 * Runs one record command per data row against a database made by makeLegacyDatabase, signed in
 * once as admin for the whole case. A runner given to setDialogRunner stands in for the dialog's
 * modal loop. On the first showing it types the row's text into the named line edit and accepts;
 * on the second it notes what the edit holds and cancels. Each row then checks that exactly one
 * error with the expected text was raised, that the dialog came back holding the typed text, and
 * that neither the table's row count nor the log changed.
 */
#include "LegacyDatabase.h"
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/ModulePage.h"
#include "data/SqlQuery.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"

#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include <functional>

// Typed input the database cannot take, in the dialogs of the five modules
// and the three lists, on an older database whose text columns hold
// Windows-1252 only: the message names the field by the title the dialog
// shows, the dialog comes back with the input, and nothing is written.
class TestRecordInput : public QObject
{
    Q_OBJECT

private:
    // Made once in initTestCase and kept for every data row, so each row depends on the rows
    // before it writing nothing.
    std::unique_ptr<ProgramFixture> m_fx;

    RecordController &records() { return m_fx->program().records(); }
    TFm &window() { return m_fx->program().window(); }
    // Counts rows on the program's own connection; the table name is spliced into the SQL, so it
    // comes only from the data rows.
    int count(const QString &table)
    {
        SqlQuery q(m_fx->program().app().DMod.SQLConnection);
        q.setSql(QStringLiteral("select count(*) from ") + table);
        return q.scalar().toInt();
    }
    // The edit command needs a current record; for inventory that is the single row inserted in
    // initTestCase.
    void selectFirstRow(Module module)
    {
        QTableView *grid = window().modulePage(module)->grid();
        grid->selectRow(0);
    }

private slots:
    void initTestCase()
    {
        m_fx = std::make_unique<ProgramFixture>();
        makeLegacyDatabase(m_fx->folder().databasePath());
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->sql(QStringLiteral("insert into inventory (id, name, inventoryno, dop) values (1, 'Scale', 1, '2013-03-11')"));
        QVERIFY(m_fx->start(QStringLiteral("admin")));
    }
    void cleanupTestCase() { m_fx.reset(); }

    void refusedInputNamesTheField_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Shared middles of the expected messages, placed after the field title: "Number" + whole
        // + "\"12a\" typed" reads Number: a whole number from -2147483648 to 2147483647; "12a"
        // typed.
        const QString whole = QStringLiteral(": a whole number from -2147483648 to 2147483647; ");
        const QString cannot = QStringLiteral(": this database cannot store these characters: ");
        // The names are Latin-1 literals, while typed and message come as QString because several
        // hold characters outside Latin-1.
        auto row = [](const char *name, const char *dialog, const char *table, const char *field, const QString &typed,
                      const QString &message) {
            QTest::newRow(name) << QString::fromLatin1(dialog) << QString::fromLatin1(table)
                                << QString::fromLatin1(field) << typed << message;
        };
        // A length refusal gives the limit and the count typed: 300 x against a limit of 100 reads
        // at most 100 characters; 300 typed.
        row("strain name too long", "new strain", "strains", "STRAINNAMEEDIT", QString(300, 'x'),
            "Name: at most 100 characters; 300 typed");
        row("strain number", "new strain", "strains", "STRAINNO", "12a", "Number" + whole + "\"12a\" typed");
        // The message lists only the characters Windows-1252 lacks: of "pα, pβ" the p, comma and
        // space pass, leaving αβ; likewise ±, ä, Œ and µ in the rows below are left out of the
        // message while α, β and ≥ stay.
        row("strain plasmids, under the picker's label", "new strain", "strains", "ALLPLASMIDS", "pα, pβ",
            "Plasmid(s)" + cannot + "αβ");
        row("oligo length too long", "new oligo", "oligo", "LENGTHBP", QString(101, '1'),
            "Length bp: at most 100 characters; 101 typed");
        row("oligo comment 2 beside its button", "new oligo", "oligo", "COMMENT2", "日本", "Comment 2" + cannot + "日本");
        row("plasmid number", "new plasmid", "plasmid", "PLASMIDNO", "x", "Number" + whole + "\"x\" typed");
        row("plasmid length", "new plasmid", "plasmid", "LENGTHBP", "3 kb ± α", "Length bp" + cannot + "α");
        row("antibody number", "new antibody", "antibody", "abnumber", "1e3", "Number" + whole + "\"1e3\" typed");
        row("antibody name too long", "new antibody", "antibody", "Abname", QString(256, 'a'),
            "Name: at most 255 characters; 256 typed");
        row("inventory number, passed as text", "new inventory", "inventory", "number", "12a",
            "Inventory number" + whole + "\"12a\" typed");
        row("inventory date as free text", "edit inventory", "inventory", "DateEdit", "März αβ",
            "Date of purchase" + cannot + "αβ");
        row("species name too long", "new species", "species", "NAME", QString(256, 's'),
            "Name: at most 255 characters; 256 typed");
        row("location name", "new location", "locations", "TEXT", "Œuf α", "Name" + cannot + "α");
        row("antibiotic abbreviation too long", "new antibiotic", "selection", "ABR", QString(256, 'b'),
            "Abbreviation: at most 255 characters; 256 typed");
        row("antibiotic concentration", "new antibiotic", "selection", "CONC", "5 µg/ml ≥", "Concentration" + cannot + "≥");
    }
    void refusedInputNamesTheField()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // Maps each dialog name to the command that opens it; at() throws std::out_of_range for a
        // name missing here.
        const std::map<QString, std::function<void()>> open = {
            {"new strain", [&] { records().CreateNewStrain(); }},
            {"new oligo", [&] { records().CreateNewOligo(); }},
            {"new plasmid", [&] { records().CreateNewPlasmid(); }},
            {"new antibody", [&] { records().CreateNewAntibody(); }},
            {"new inventory", [&] { records().CreateNewInventory(); }},
            {"edit inventory", [&] { selectFirstRow(Module::Inventory); records().EditCurrentInventory(); }},
            {"new species", [&] { records().CreateNewSpecies(); }},
            {"new location", [&] { records().CreateNewLocation(); }},
            {"new antibiotic", [&] { records().CreateNewAntibiotic(); }},
        };
        QStringList shown;   // the field each time the dialog came up
        // If the field is missing the runner cancels at once, leaving shown empty so the size
        // check below fails.
        records().setDialogRunner([&](TNewFm &dlg) {
            dlg.show();   // the labels the user sees
            dlg.hide();
            QLineEdit *edit = dlg.edit(field);
            if (!edit)
                return int(QDialog::Rejected);
            shown << edit->text();
            // The second showing is the dialog coming back after the refusal: its text is noted
            // and it is cancelled, which ends the command.
            if (shown.size() > 1)
                return int(QDialog::Rejected);
            edit->setText(typed);
            return int(QDialog::Accepted);
        });
        // Errors are cleared and the row count and log taken before the command, so the checks see
        // only what this row did.
        m_fx->ui().errors.clear();
        const int rows = count(table);
        const QStringList log = m_fx->folder().logLines();
        open.at(dialog)();

        QCOMPARE(m_fx->ui().errors, QStringList{message});
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last(), typed);
        QCOMPARE(count(table), rows);
        QCOMPARE(m_fx->folder().logLines(), log);
        // Replaced with a runner that captures nothing, since the one above refers by reference to
        // locals that end with this function.
        records().setDialogRunner([](TNewFm &) { return int(QDialog::Rejected); });
    }
};

QTEST_MAIN(TestRecordInput)
#include "tst_recordinput.moc"
