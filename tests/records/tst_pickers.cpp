/*
 * Tests the Pickers functions that fill a TCodedComboBox from the species, location and plasmid
 * lists against a real database. Each test inserts its rows through DbFixture before its first
 * app() call, so the AppContext that app() opens loads those rows. The entries helper turns a
 * combo into "text=key" strings, which lets one comparison check texts, keys and order together.
 * Each picker's first entry comes from the shipped ini files, and firstTextsAreTheShippedOnes pins
 * those texts so the literal expectations in the other tests stay meaningful.
 */
#include "DbFixture.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "base/widgets/PakComp.h"
#include "context/widgets/Pickers.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// "text=key" for every entry, in order.
QStringList entries(const TCodedComboBox &cb)
{
    QStringList result;
    for (int i = 0; i < cb.count(); ++i)
        result << QStringLiteral("%1=%2").arg(cb.itemText(i)).arg(cb.Keys()->Get(i));
    return result;
}

}

// The species, location and plasmid pickers filled from a real database.
class TestPickers : public QObject
{
    Q_OBJECT

private:
    DbFixture m_db;
    // Created lazily by app() and dropped in cleanup, so each test gets a new context that holds
    // only rows inserted before its first app() call.
    std::unique_ptr<AppContext> m_app;

    // The program's own context on the fixture's folder, opened after the
    // rows are in so every list is read fresh.
    AppContext &app()
    {
        if (!m_app) {
            m_app = std::make_unique<AppContext>(m_db.folder().path());
            m_app->DataModuleCreate();
        }
        return *m_app;
    }
    void species(int id, const QString &name)
    {
        m_db.exec(QStringLiteral("insert into species (id, name, color) values (:id, :name, 0)"),
                  {{"id", id}, {"name", name}});
    }
    void location(int id, const QString &text)
    {
        m_db.exec(QStringLiteral("insert into locations (id, text, color) values (:id, :text, 0)"),
                  {{"id", id}, {"text", text}});
    }
    void plasmid(int id, int number, const QString &name)
    {
        m_db.exec(QStringLiteral("insert into plasmid (id, plasmidno, name) values (:id, :no, :name)"),
                  {{"id", id}, {"no", number}, {"name", name}});
    }
    QString shipped(const QString &file, const QString &section, const QString &key)
    {
        // A missing file, section or key reads as "?", so a failed comparison shows the text was
        // absent rather than different.
        return IniFile(m_db.folder().file(file)).readString(section, key, QStringLiteral("?"));
    }
    QString allSpecies()
    {
        // The first species text is built from two keys joined by a space: "All" and "Species"
        // give "All Species".
        return shipped("Babel_en.ini", "LanguageText", "All") + ' ' + shipped("Babel_en.ini", "LanguageText", "Species");
    }
    QString plasmidModule() { return shipped("Cryoledger_en.ini", "ModuleCaption", "3"); }

    using Fill = void (*)(AppContext &, TCodedComboBox *);

private slots:
    void init() { m_db.open(); }
    void cleanup()
    {
        m_app.reset();
        m_db.close();
    }

    void firstTextsAreTheShippedOnes()
    {
        // Guards the fixtures below against a shipped file without the texts.
        QCOMPARE(allSpecies(), QStringLiteral("All Species"));
        QCOMPARE(plasmidModule(), QStringLiteral("Plasmids"));
    }

    void emptyListGivesOnlyTheFirstEntry_data()
    {
        QTest::addColumn<int>("picker");
        QTest::addColumn<QString>("first");
        QTest::newRow("species") << 0 << "All Species";
        QTest::newRow("locations") << 1 << "Select location";
        QTest::newRow("plasmids") << 2 << "Plasmids";
        QTest::newRow("a record's species") << 3 << "(no species)";
    }
    void emptyListGivesOnlyTheFirstEntry()
    {
        QFETCH(int, picker);
        QFETCH(QString, first);
        // Indexed by the "picker" column: 0 species, 1 locations, 2 plasmids, 3 species with
        // NoSpecies::None. The species calls are wrapped in lambdas so both the plain call and the
        // one passing NoSpecies::None fit the Fill signature.
        const Fill fills[] = {
            [](AppContext &a, TCodedComboBox *cb) { Pickers::PopulateSpeciesCB(a, cb); }, Pickers::PopulateLocationsCB,
            Pickers::PopulatePlasmidsCB,
            [](AppContext &a, TCodedComboBox *cb) { Pickers::PopulateSpeciesCB(a, cb, Pickers::NoSpecies::None); }};

        TCodedComboBox cb;
        // A left-over item with key 77, selected, shows that filling drops earlier entries and the
        // earlier selection.
        cb.CodedItems()->Add(77, "left over");
        cb.SetKeyValue(77);
        QSignalSpy keyChanged(&cb, &TCodedComboBox::OnKeyChanged);
        QSignalSpy changed(&cb, &TCodedComboBox::OnChange);

        fills[picker](app(), &cb);

        // With no rows in the table, the only entry is the first text with key 0.
        QCOMPARE(entries(cb), QStringList{first + "=0"});
        QCOMPARE(cb.currentIndex(), 0);
        QCOMPARE(cb.KeyValue(), 0);
        // The key moves from 77 to 0 and is reported through OnKeyChanged, while OnChange is not
        // emitted at all.
        QVERIFY(keyChanged.count() >= 1);
        QCOMPARE(changed.count(), 0);
    }

    void speciesByIdWithSameNamesApart()
    {
        species(7, "Yeast");
        species(2, "Mouse");
        species(5, "Yeast");
        TCodedComboBox cb;
        Pickers::PopulateSpeciesCB(app(), &cb);

        // Sorted by name, with equal names ordered by ID: Yeast=5 comes before Yeast=7 although 7
        // was inserted first.
        QCOMPARE(entries(cb), QStringList({allSpecies() + "=0", "Mouse=2", "Yeast=5", "Yeast=7"}));
        QCOMPARE(cb.KeyValue(), 0);
        cb.SetKeyValue(7);
        // Key 7 sits at index 3 because the first entry takes index 0.
        QCOMPARE(cb.currentIndex(), 3);
    }

    void locationsByNameAndRefilledFresh()
    {
        location(1, "Freezer B");
        location(2, "Box A");
        location(3, "Freezer A");
        TCodedComboBox cb;
        Pickers::PopulateLocationsCB(app(), &cb);
        QCOMPARE(entries(cb), QStringList({"Select location=0", "Box A=2", "Freezer A=3", "Freezer B=1"}));

        // A location added later shows up in its place in the next filling.
        location(4, "Cold room");
        app().DMod.reload(Chain::Storage);
        // Key 1 is selected before refilling to show the refill resets the key to 0 instead of
        // keeping the chosen location.
        cb.SetKeyValue(1);
        Pickers::PopulateLocationsCB(app(), &cb);
        QCOMPARE(entries(cb),
                 QStringList({"Select location=0", "Box A=2", "Cold room=4", "Freezer A=3", "Freezer B=1"}));
        QCOMPARE(cb.KeyValue(), 0);
    }

    void plasmidsFollowTheGridsSearch()
    {
        plasmid(1, 3, "pUC19");
        plasmid(2, 1, "pBR322");
        plasmid(3, 2, "pUC18");
        plasmid(4, 4, "pET28");
        TCodedComboBox cb;
        Pickers::PopulatePlasmidsCB(app(), &cb);
        // Ordered by plasmid number: numbers 1, 2, 3, 4 belong to IDs 2, 3, 1, 4.
        QCOMPARE(entries(cb), QStringList({plasmidModule() + "=0", "pBR322=2", "pUC18=3", "pUC19=1", "pET28=4"}));

        // Narrowing the grid's statement to pUC names narrows the picker too, since it fills from
        // that dataset's rows.
        app().DMod.query(Chain::Plasmid).setSql(
            QStringLiteral("select * from plasmid where name like 'pUC%' order by plasmidno"));
        app().DMod.dataset(Chain::Plasmid).refresh();
        app().DMod.dataset(Chain::Plasmid).setCurrentRow(1);
        Pickers::PopulatePlasmidsCB(app(), &cb);

        QCOMPARE(entries(cb), QStringList({plasmidModule() + "=0", "pUC18=3", "pUC19=1"}));
        QCOMPARE(cb.KeyValue(), 0);
        // The grid's current row is its own business.
        QCOMPARE(app().DMod.dataset(Chain::Plasmid).currentRow(), 1);
    }

    void plasmidFirstTextFollowsARenamedModule()
    {
        // Changing the caption under key "3" of ModuleCaption changes the plasmid picker's first
        // entry.
        app().settings.WriteStrToIni(QStringLiteral("ModuleCaption"), QStringLiteral("3"), QStringLiteral("Vectors"));
        TCodedComboBox cb;
        Pickers::PopulatePlasmidsCB(app(), &cb);
        QCOMPARE(entries(cb), QStringList{"Vectors=0"});
    }
};

// QTEST_MAIN because the combo box is a widget and needs a GUI application object.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
