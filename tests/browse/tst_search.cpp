/*
 * Exercises the search engine against a real database that lives in a fresh temporary folder for
 * each test, checking the rows that searches, title clicks and species changes leave in the module
 * datasets. init builds an application context on a ticking clock, signs in "anna", seeds species,
 * locations, six strains, three oligos and three antibodies, then loads the data. Each test drives
 * runSearch, titleClick or speciesChanged and reads back three things: a number column of the
 * chain's dataset, the SQL and bindings left on its query, and the log messages. The expected
 * numbers are strain, oligo or antibody numbers from those seeded rows, so any change to init
 * changes every expectation.
 */
#include "TestFolder.h"

#include "context/AppContext.h"
#include "base/Clock.h"
#include "base/CryoError.h"
#include "browse/ModuleColumns.h"
#include "browse/SearchEngine.h"
#include "data/DbError.h"
#include "data/ModuleCatalog.h"
#include "data/SqlQuery.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// One second further on each time, so no two log entries share a key.
class TickingClock : public Clock
{
public:
    // Moves the stored time on by one second before returning it, so the first call gives one
    // second past the start and each later call one second more; m_now is mutable because the
    // override is const.
    QDateTime now() const override
    {
        m_now = m_now.addSecs(1);
        return m_now;
    }

private:
    // Starting time; no call ever returns this exact value.
    mutable QDateTime m_now{QDate(2024, 5, 2), QTime(9, 0, 0)};
};

} // namespace

// Searches and title clicks run on a real database: the rows they find, what
// they log and how they fail. The statements themselves: tst_composer.
class TestSearch : public QObject
{
    Q_OBJECT

private:
    // Created anew by init for each test and released by cleanup; the context is built from the
    // folder's path and the clock, so cleanup destroys it before either of them.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<TickingClock> m_clock;
    std::unique_ptr<AppContext> m_app;

    TDMod &dmod() { return m_app->DMod; }
    // Runs one statement on the data module's connection, binding each map entry as a named
    // parameter; no result is read, so this serves only for inserts and updates.
    void exec(const QString &sql, const QVariantMap &params = {})
    {
        SqlQuery q(dmod().SQLConnection);
        q.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.bindValue(it.key(), it.value());
        q.exec();
    }
    // Inserts one strain row; omitted text fields go in as null QStrings and custom as 0. For
    // example, strain(4, 7, 1, 3, "beta", ..., 1, "kanR") is custom strain number 7 of species 1
    // in location 3, with other marker kanR.
    void strain(int id, int no, int species, int location, const QString &name, const QString &genotype = QString(),
                const QString &keyword = QString(), int custom = 0, const QString &otherMarker = QString())
    {
        exec(QStringLiteral("insert into strains (id, strainno, speciesid, location, name, genotype, keyword, "
                            "customstrain, othermarker) values (:id, :no, :sp, :loc, :n, :g, :k, :c, :o)"),
             {{"id", id}, {"no", no}, {"sp", species}, {"loc", location}, {"n", name}, {"g", genotype},
              {"k", keyword}, {"c", custom}, {"o", otherMarker}});
    }
    // Every designed column ticked: entry k stands for grid position k - 1.
    static QVector<SearchEngine::ColumnEntry> allEntries(Module module)
    {
        // Pairs each default column title of the module with true, in the default grid order, and
        // lets FillSearchColumns turn them into entries for the module's search column section.
        QVector<QPair<QString, bool>> list;
        for (const GridColumn &c : ModuleColumns::defaults(module))
            list.append({QString::fromLatin1(c.title), true});
        return SearchEngine::FillSearchColumns(ModuleCatalog::module(module).searchColumnSection, list);
    }
    // Returns the 1-based position of the field among the module's default columns, matching the
    // numbering allEntries gives; -1 means the field is not a default column, which searchRows
    // rejects before running anything.
    static int entryOf(Module module, const QString &field)
    {
        const QVector<GridColumn> &columns = ModuleColumns::defaults(module);
        for (int i = 0; i < columns.size(); ++i)
            if (field == QLatin1String(columns[i].field))
                return i + 1;
        return -1;
    }
    // Reads the column as an integer from every row in the dataset's current order, so comparing
    // the result also checks the row order.
    QList<int> numbers(Chain chain, const char *column)
    {
        const Dataset &d = dmod().dataset(chain);
        QList<int> out;
        for (int r = 0; r < d.rowCount(); ++r)
            out << int(d.intValue(r, QLatin1String(column)));
        return out;
    }
    // Keeps only the message part of each log entry and drops its time key.
    QStringList logData()
    {
        QStringList out;
        for (const auto &entry : m_app->log.entries())
            out << entry.second;
        return out;
    }

private slots:
    // The signed-in name is the prefix of every log line the tests compare.
    void init()
    {
        m_folder = std::make_unique<TestFolder>();
        m_clock = std::make_unique<TickingClock>();
        m_app = std::make_unique<AppContext>(m_folder->path(), *m_clock);
        m_app->settings.CreateInifile();
        m_app->DataModuleCreate();
        m_app->SetLoggedInUser(QStringLiteral("anna"));

        exec(QStringLiteral("insert into species (id, name) values (1, 'Zebrafish')"));
        exec(QStringLiteral("insert into species (id, name) values (2, 'Arabidopsis')"));
        exec(QStringLiteral("insert into locations (id, text) values (1, 'Freezer Z')"));
        exec(QStringLiteral("insert into locations (id, text) values (2, 'Freezer A')"));
        exec(QStringLiteral("insert into locations (id, text) values (3, 'Box M')"));
        // Seeded strains, by number: species 1 holds 112, 7 and 120, species 2 holds 312, 5 and 9;
        // the custom strains are 7 and 120.
        strain(1, 112, 1, 2, QStringLiteral("alpha"), QStringLiteral("leu2 ABC"));
        strain(2, 312, 2, 1, QStringLiteral("O'Brien strain"));
        strain(3, 5, 2, 3, QStringLiteral("\u00c4rger"));                                    // Ärger
        strain(4, 7, 1, 3, QStringLiteral("beta"), QString(), QString(), 1, QStringLiteral("kanR"));
        strain(5, 120, 1, 1, QStringLiteral("gamma"), QStringLiteral("xAbCx"), QString(), 1);
        strain(6, 9, 2, 2, QStringLiteral("delta"), QString(), QStringLiteral("B\u00e4r"));  // Bär
        exec(QStringLiteral("insert into oligo (id, oligono, name, keyword, customoligo) values "
                            "(1, 1, 'o1', 'needle', 1)"));
        exec(QStringLiteral("insert into oligo (id, oligono, name, customoligo) values (2, 2, 'needle two', 1)"));
        exec(QStringLiteral("insert into oligo (id, oligono, name, customoligo) values (3, 3, 'other', 0)"));
        exec(QStringLiteral("insert into antibody (id, abnumber, abname, locationid) values (1, 1, 'a', 3)"));
        exec(QStringLiteral("insert into antibody (id, abnumber, abname, locationid) values (2, 2, 'b', 1)"));
        exec(QStringLiteral("insert into antibody (id, abnumber, abname, locationid) values (3, 3, 'c', 2)"));
        // Loads after the inserts, so every dataset opens already holding the seeded rows.
        dmod().LoadData();
    }
    void cleanup()
    {
        // Reverse order of creation: the context goes before the clock and the folder it was built
        // from.
        m_app.reset();
        m_clock.reset();
        m_folder.reset();
    }

    void searchRows_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("customPage");
        QTest::addColumn<int>("species");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("column");   // grid field; empty for all columns
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<bool>("ordered");

        // Strain number traces: "abc" hits genotypes "leu2 ABC" (112) and "xAbCx" (120) in any
        // case; "l%a" hits alpha (112) and delta (9); "e_t" needs exactly one letter between e and
        // t, which only delta has; both umlaut rows hit Ärger (5) and the keyword Bär (9).
        QTest::newRow("everything") << 0 << -1 << 0 << "" << "" << QList<int>{5, 7, 9, 112, 120, 312} << true;
        QTest::newRow("any case") << 0 << -1 << 0 << "abc" << "" << QList<int>{112, 120} << true;
        QTest::newRow("apostrophe") << 0 << -1 << 0 << "o'b" << "" << QList<int>{312} << true;
        QTest::newRow("percent is a wildcard") << 0 << -1 << 0 << "l%a" << "" << QList<int>{9, 112} << true;
        QTest::newRow("underscore is a wildcard") << 0 << -1 << 0 << "e_t" << "" << QList<int>{9} << true;
        QTest::newRow("a-umlaut small") << 0 << -1 << 0 << "\u00e4" << "" << QList<int>{5, 9} << true;
        QTest::newRow("a-umlaut capital") << 0 << -1 << 0 << "\u00c4R" << "" << QList<int>{5, 9} << true;
        QTest::newRow("number as text") << 0 << -1 << 0 << "12" << "" << QList<int>{112, 120, 312} << true;
        // Only this row skips the order check; sorted, species 1 gives 7, 112 and 120.
        QTest::newRow("species, empty") << 0 << -1 << 1 << "" << "" << QList<int>{7, 112, 120} << false;
        QTest::newRow("species and text") << 0 << -1 << 1 << "12" << "" << QList<int>{112, 120} << true;
        // A species key of -1 gives no rows at all, while 0 applies no species filter.
        QTest::newRow("no species selected") << 0 << -1 << -1 << "" << "" << QList<int>{} << true;
        QTest::newRow("one column") << 0 << -1 << 0 << "abc" << "GENOTYPE" << QList<int>{112, 120} << true;
        QTest::newRow("one column misses others") << 0 << -1 << 0 << "12" << "NAME" << QList<int>{} << true;
        QTest::newRow("one number column") << 0 << -1 << 0 << "12" << "STRAINNO" << QList<int>{112, 120, 312}
                                           << true;
        // An empty search on one column orders the rows by that column: "O'Brien strain" comes
        // before the lowercase names and "Ärger" comes last.
        QTest::newRow("one column, empty, by column")
            << 0 << -1 << 0 << "" << "NAME" << QList<int>{312, 112, 7, 9, 120, 5} << true;
        QTest::newRow("oligos by keyword") << 1 << -1 << 0 << "needle" << "" << QList<int>{1, 2} << true;
        // Both custom strains belong to species 1, yet species key 2 still gives 7 and 120, so the
        // species key does not narrow the custom list.
        QTest::newRow("custom strains") << 5 << 0 << 2 << "" << "" << QList<int>{7, 120} << true;
        QTest::newRow("custom strains, text") << 5 << 0 << 0 << "abc" << "" << QList<int>{120} << true;
        QTest::newRow("custom strains, one column") << 5 << 0 << 0 << "kan" << "OTHERMARKER" << QList<int>{7} << true;
        // Oligo 1 matches "needle" only in its keyword, so on the custom page it is not found;
        // oligo 2 matches by its name.
        QTest::newRow("custom oligos skip keyword") << 5 << 1 << 0 << "needle" << "" << QList<int>{2} << true;
    }

    void searchRows()
    {
        QFETCH(int, target);
        QFETCH(int, customPage);
        QFETCH(int, species);
        QFETCH(QString, text);
        QFETCH(QString, column);
        QFETCH(QList<int>, numbers);
        QFETCH(bool, ordered);

        SearchEngine engine(*m_app);
        engine.setTarget(target);
        // customPage -1 is passed to moduleAt as it stands for every non-custom row; only target 5
        // reads it below.
        engine.setCustomPageModule(ModuleCatalog::moduleAt(customPage));
        engine.setSpeciesKey(species);
        // Target 5 is the custom list, whose columns and chain come from the module of the custom
        // page rather than from the target.
        const Module module = *ModuleCatalog::moduleAt(target == 5 ? customPage : target);
        // Entry 0 means all columns; otherwise the grid field maps to its 1-based entry.
        const int entry = column.isEmpty() ? 0 : entryOf(module, column);
        QVERIFY(entry >= 0);
        engine.runSearch(text, entry, allEntries(module), QStringLiteral("T"), QStringLiteral("C"));

        const ModuleDesc &m = ModuleCatalog::module(module);
        // The custom chain holds the custom list's rows, and the module chain holds the rows for
        // every other target.
        QList<int> found = this->numbers(target == 5 ? m.customChain : m.chain, m.numberColumn);
        if (!ordered)
            std::sort(found.begin(), found.end());
        QCOMPARE(found, numbers);
    }

    void liveColumnsResolveTheChosenTitle_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("position");   // where the entry was listed
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("logged");
        // The live grid order is NUMBER, GENOTYPE, NAME, OTHERMARKER with two columns titled Name.
        // Genotype listed at 3 still finds GENOTYPE by its title. Name at 3 picks the live column
        // at that index (OTHERMARKER, "kan" gives 7), and Name at 0 falls back to the first Name
        // (NAME, "alpha" gives 112). The title Gene is absent, so the rows stay and nothing is
        // logged.
        QTest::newRow("title moved since listed") << "Genotype" << 3 << "abc" << QList<int>{112, 120} << 1;
        QTest::newRow("equal titles: the one listed") << "Name" << 3 << "kan" << QList<int>{7} << 1;
        QTest::newRow("equal titles: the first otherwise") << "Name" << 0 << "alpha" << QList<int>{112} << 1;
        QTest::newRow("title gone: nothing runs") << "Gene" << 1 << "abc" << QList<int>{5, 7, 9, 112, 120, 312} << 0;
    }
    void liveColumnsResolveTheChosenTitle()
    {
        QFETCH(QString, caption);
        QFETCH(int, position);
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        QFETCH(int, logged);
        // The stored order still says NAME, GENOTYPE, ...; the grid now shows this.
        SearchEngine engine(*m_app);
        // The callback ignores the module it is given and always returns the same four columns.
        engine.setLiveColumns([](Module) {
            return QVector<DatasetModel::Column>{
                {"STRAINNO", "Number"}, {"GENOTYPE", "Genotype"}, {"NAME", "Name"}, {"OTHERMARKER", "Name"}};
        });
        engine.runSearch(text, 1, {{caption, position}}, QStringLiteral("Strains"), caption);
        QCOMPARE(this->numbers(Chain::Strain, "STRAINNO"), numbers);
        QCOMPARE(logData().size(), logged);
    }

    void longTextIsSearched()
    {
        // Longer than a number column and than most text columns of the table.
        const QString genotype = QStringLiteral("MATa ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1 can1-100 "
                                                "GAL SUC2 mal0 [cir+] pep4::HIS3 prb1-delta1.6R");
        // The long text is written to strain number 5 (id 3) directly, behind the loaded dataset.
        exec(QStringLiteral("update strains set genotype = :g where id = 3"), {{"g", genotype}});
        SearchEngine engine(*m_app);
        // mid(5) drops the leading "MATa " and the rest is lowercased, so the match has to be a
        // case-blind substring over the full stored genotype.
        engine.runSearch(genotype.mid(5).toLower(), 0, allEntries(Module::Strain), QStringLiteral("Strains"),
                         QStringLiteral("all columns"));
        // Written behind the list's back, as by another installation: the
        // database's answer, read behind the one from memory, brings it.
        QTRY_VERIFY(!dmod().dataset(Chain::Strain).isConfirming());
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), QList<int>{5});
    }

    void searchIsLogged()
    {
        SearchEngine engine(*m_app);
        // An empty text is logged as "All items"; each line reads user, two spaces, "Searched:",
        // two spaces, then text, title and the caption in brackets.
        engine.runSearch(QString(), 0, allEntries(Module::Strain), QStringLiteral("Strains"), QStringLiteral("all columns"));
        engine.setTarget(2);
        // No plasmids are seeded; only the log line is checked.
        engine.runSearch(QStringLiteral("pUC"), 0, allEntries(Module::Plasmid), QStringLiteral("Plasmids"),
                         QStringLiteral("all columns"));
        engine.setTarget(0);
        engine.runSearch(QStringLiteral("abc"), entryOf(Module::Strain, "GENOTYPE"), allEntries(Module::Strain), QStringLiteral("Strains"),
                         QStringLiteral("Genotype"));
        QCOMPARE(logData(), (QStringList{"anna  Searched:  All items in Strains (all columns)",
                                         "anna  Searched:  pUC in Plasmids (all columns)",
                                         "anna  Searched:  abc in Strains (Genotype)"}));
    }

    void customTargetWithoutPageOnlyLogs()
    {
        SearchEngine engine(*m_app);
        engine.setTarget(5);
        // setCustomPageModule is never called, so the custom target has no page module.
        const QString before = dmod().query(Chain::CustomStrain).sql();
        engine.runSearch(QStringLiteral("abc"), 0, {}, QStringLiteral("Custom list"), QStringLiteral("all columns"));
        QCOMPARE(logData(), QStringList{"anna  Searched:  abc in Custom list (all columns)"});
        // The custom target without a page leaves the module chain and both custom chains on their
        // catalog statements, as well as the rows of the custom strain list.
        for (Chain c : {Chain::Strain, Chain::CustomStrain, Chain::CustomOligo})
            QCOMPARE(dmod().query(c).sql(), ModuleCatalog::chain(c).statement.sql());
        QCOMPARE(dmod().query(Chain::CustomStrain).sql(), before);
        QCOMPARE(numbers(Chain::CustomStrain, "STRAINNO"), (QList<int>{7, 120}));
    }

    void failedSearchKeepsRows()
    {
        SearchEngine engine(*m_app);
        const QVector<SearchEngine::ColumnEntry> entries = allEntries(Module::Strain);
        // This first search succeeds; its statement, bindings and rows are the baseline the
        // failures below must leave intact.
        engine.runSearch(QStringLiteral("abc"), 0, entries, QStringLiteral("Strains"), QStringLiteral("all columns"));
        const QString searchSql = dmod().query(Chain::Strain).sql();
        const auto searchParams = dmod().query(Chain::Strain).bindings();
        const QList<int> rows{112, 120};
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), rows);

        // Typed column text: no position, nothing logged.
        engine.runSearch(QStringLiteral("x"), -1, entries, QStringLiteral("Strains"), QStringLiteral("Genotyp"));
        // One past the last entry is as out of range as -1: neither runs nor logs.
        engine.runSearch(QStringLiteral("x"), entries.size() + 1, entries, QStringLiteral("Strains"),
                         QStringLiteral("?"));
        QCOMPARE(logData().size(), 1);
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), rows);

        // A lookup column and a column the table lacks search nothing, and only a search that ran is logged.
        engine.runSearch(QStringLiteral("Freezer"), entryOf(Module::Strain, "locationname"), entries, QStringLiteral("Strains"),
                         QStringLiteral("Location"));
        // Stores NOSUCHCOLUMN under key 1 of the user's strain grid order; after that, entry 2
        // runs no search and logs nothing either.
        m_app->settings.WriteStrToIni(QStringLiteral("StrainGridOrder_user"), QStringLiteral("1"),
                                      QStringLiteral("NOSUCHCOLUMN"));
        engine.runSearch(QStringLiteral("a"), 2, entries, QStringLiteral("Strains"), QStringLiteral("Name"));
        QCOMPARE(logData().size(), 1);
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), rows);


        // The last good search stays on the query for the next reload.
        QCOMPARE(dmod().query(Chain::Strain).sql(), searchSql);
        QVERIFY(dmod().query(Chain::Strain).bindings() == searchParams);
        // A strain added after the search shows up on reload only because the "abc" filter is
        // still bound: "new ABC" matches and 1234 joins 112 and 120.
        strain(7, 1234, 1, 1, QStringLiteral("new ABC"));
        dmod().reload(Chain::Strain);
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), (QList<int>{112, 120, 1234}));
    }

    // A search text at most as long as a search takes is searched whole; a
    // longer one (the search box takes 32,767) is refused before anything
    // runs, naming the search text, the limit and its length, in characters
    // as the database counts them: the rows stay, nothing is logged.
    void searchTextAtItsLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("searched");
        // A single code point outside the basic plane: two UTF-16 units in a QString but one
        // character to the database, so 510 of them stay within the limit even though the QString
        // is 1020 units long.
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        QTest::newRow("510 letters") << QString(510, QLatin1Char('a')) << true;
        QTest::newRow("511 letters") << QString(511, QLatin1Char('a')) << false;
        QTest::newRow("510 four-byte letters") << clef.repeated(510) << true;
        QTest::newRow("511 four-byte letters") << clef.repeated(511) << false;
        QTest::newRow("the search box's 32,767") << QString(32767, QLatin1Char('a')) << false;
    }
    void searchTextAtItsLimit()
    {
        QFETCH(QString, text);
        QFETCH(bool, searched);
        SearchEngine engine(*m_app);
        const QVector<SearchEngine::ColumnEntry> entries = allEntries(Module::Strain);
        // Sets the baseline rows (112, 120) and log size that a refused text must leave unchanged.
        engine.runSearch(QStringLiteral("abc"), 0, entries, QStringLiteral("Strains"), QStringLiteral("all columns"));
        const QList<int> rows = numbers(Chain::Strain, "STRAINNO");
        const int logged = logData().size();
        // The same text goes through both runSearch and titleClick, and each path must accept it
        // or refuse it alike.
        for (const bool titleClick : {false, true}) {
            try {
                if (titleClick)
                    engine.titleClick(Module::Strain, false, QStringLiteral("NAME"), text, 0, QString(), entries);
                else
                    engine.runSearch(text, 0, entries, QStringLiteral("Strains"), QStringLiteral("all columns"));
                QVERIFY(searched);
                QTRY_VERIFY(!dmod().dataset(Chain::Strain).isConfirming());
                // No seeded strain contains a run of 510 identical letters, so an accepted text
                // empties the grid.
                QVERIFY(numbers(Chain::Strain, "STRAINNO").isEmpty());
            } catch (const DbError &e) {
                // A database error means the length check let through a text the database could
                // not take.
                QFAIL(qPrintable(e.message()));
            } catch (const CryoError &e) {
                QVERIFY(!searched);
                QCOMPARE(e.message(), QStringLiteral("The search text is too long: a search takes at most 510 "
                                                     "characters; this one has %1.").arg(text.toUcs4().size()));
                QCOMPARE(numbers(Chain::Strain, "STRAINNO"), rows);
                QCOMPARE(logData().size(), logged);
            }
        }
    }

    // At sign-in the strains are fetched once: the species filter's start-up
    // search finds its statement loaded already, for all species or a stored one.
    void startUpSpeciesFilterFetchesNothingMore_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("all species") << 0 << QList<int>{5, 7, 9, 112, 120, 312};
        QTest::newRow("a stored species") << 2 << QList<int>{5, 9, 312};
    }
    void startUpSpeciesFilterFetchesNothingMore()
    {
        QFETCH(int, stored);
        QFETCH(QList<int>, shown);
        // Closing both the dataset and the query makes the following LoadData open the strains
        // afresh, after prepareSpecies has set the species statement it will use.
        dmod().dataset(Chain::Strain).close();
        dmod().query(Chain::Strain).close();
        SearchEngine engine(*m_app);
        engine.prepareSpecies(stored);
        dmod().LoadData();
        QSignalSpy fetches(&dmod().dataset(Chain::Strain), &Dataset::aboutToReload);
        // Choosing the species already prepared must not reload; the spy counts every
        // aboutToReload from here on.
        engine.speciesChanged(stored, true);
        QCOMPARE(fetches.count(), 0);
        QList<int> found = numbers(Chain::Strain, "STRAINNO");
        std::sort(found.begin(), found.end());
        QCOMPARE(found, shown);
        // Another species is fetched, as before.
        engine.speciesChanged(1, true);
        // A different species does reload once, leaving only the three species 1 strains.
        QCOMPARE(fetches.count(), 1);
        QCOMPARE(numbers(Chain::Strain, "SPECIESID"), (QList<int>{1, 1, 1}));
    }

    void speciesChangeDropsSearch()
    {
        SearchEngine engine(*m_app);
        engine.runSearch(QStringLiteral("abc"), 0, allEntries(Module::Strain), QStringLiteral("Strains"),
                         QStringLiteral("all columns"));
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), (QList<int>{112, 120}));

        // The species change drops the "abc" search: species 2 shows all of 5, 9 and 312, not only
        // the matches.
        engine.speciesChanged(2);
        QCOMPARE(engine.speciesKey(), 2);
        QList<int> found = numbers(Chain::Strain, "STRAINNO");
        std::sort(found.begin(), found.end());
        QCOMPARE(found, (QList<int>{5, 9, 312}));

        // Another target's grid is searched anew, unless the strain page is showing.
        engine.setTarget(1);
        engine.runSearch(QStringLiteral("needle"), 0, allEntries(Module::Oligo), QStringLiteral("Oligos"),
                         QStringLiteral("all columns"));
        // With the oligo target active, this reloads the strains with all species but leaves the
        // oligo search of 1 and 2 in place.
        engine.speciesChanged(0, true);
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), (QList<int>{5, 7, 9, 112, 120, 312}));
        QCOMPARE(numbers(Chain::Oligo, "OLIGONO"), (QList<int>{1, 2}));
        // Species -1 without the second argument clears the oligo search, bringing back all three
        // oligos.
        engine.speciesChanged(-1);
        QCOMPARE(numbers(Chain::Oligo, "OLIGONO"), (QList<int>{1, 2, 3}));
    }

    // A search the database answers (its hits are not within the rows held:
    // another text after a first search) keeps the record the user stands on
    // when it is among the hits, wherever they put it, else the first hit is
    // current; not the row number it had.
    void databaseSearchKeepsTheCurrentRecord_data()
    {
        QTest::addColumn<int>("standOn");   // strain ID
        QTest::addColumn<int>("currentAfter");
        // Hits by strain number: "a" 7, 9, 112, 120, 312; "e" 5, 7, 9, 112, 312.
        QTest::newRow("among the hits, another row") << 1 << 1;
        QTest::newRow("not among the hits") << 5 << 3;
        QTest::newRow("among the hits, first") << 4 << 4;
    }
    void databaseSearchKeepsTheCurrentRecord()
    {
        QFETCH(int, standOn);
        QFETCH(int, currentAfter);
        SearchEngine engine(*m_app);
        const QVector<SearchEngine::ColumnEntry> entries = allEntries(Module::Strain);
        Dataset &strains = dmod().dataset(Chain::Strain);
        engine.runSearch(QStringLiteral("a"), 0, entries, QStringLiteral("Strains"), QStringLiteral("all columns"));
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), (QList<int>{7, 9, 112, 120, 312}));
        // Moving the current row can start a confirmation, which must finish before the second
        // search.
        strains.setCurrentRow(strains.rowForKey(QStringLiteral("ID"), standOn));
        QTRY_VERIFY(!strains.isConfirming());

        engine.runSearch(QStringLiteral("e"), 0, entries, QStringLiteral("Strains"), QStringLiteral("all columns"));
        QVERIFY(!strains.isConfirming());   // the database's own answer, nothing to confirm behind it
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), (QList<int>{5, 7, 9, 112, 312}));
        QCOMPARE(strains.intValue(strains.currentRow(), QStringLiteral("ID")), qint64(currentAfter));
    }

    void titleClickSortsByKeyColumns()
    {
        SearchEngine engine(*m_app);
        const auto entries = allEntries(Module::Strain);
        Dataset &strains = dmod().dataset(Chain::Strain);
        // Moves to the last row so the check below shows that a title click puts the current row
        // back to 0.
        strains.last();

        // Species are grouped by key, not by name (Zebrafish is 1, Arabidopsis 2).
        engine.titleClick(Module::Strain, false, QStringLiteral("speciesname"), QString(), 0, QStringLiteral("all columns"),
                          entries);
        QVERIFY(dmod().query(Chain::Strain).sql().endsWith(QLatin1String("order by SPECIESID, ID")));
        QCOMPARE(strains.currentRow(), 0);
        QList<int> keys;
        for (int r = 0; r < strains.rowCount(); ++r)
            keys << int(strains.intValue(r, QStringLiteral("SPECIESID")));
        QCOMPARE(keys, (QList<int>{1, 1, 1, 2, 2, 2}));

        // The chosen species and search stay in force.
        engine.setSpeciesKey(1);
        // Species 1 with "abc" in GENOTYPE leaves 112 (location 2) and 120 (location 1), now
        // ordered by location key.
        engine.titleClick(Module::Strain, false, QStringLiteral("locationname"), QStringLiteral("abc"), entryOf(Module::Strain, "GENOTYPE"),
                          QStringLiteral("Genotype"), entries);
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), (QList<int>{120, 112}));   // locations 1, 2
        engine.setSpeciesKey(0);
        engine.titleClick(Module::Strain, false, QStringLiteral("locationname"), QString(), 0, QString(), entries);
        QCOMPARE(numbers(Chain::Strain, "LOCATION"), (QList<int>{1, 1, 2, 2, 3, 3}));

        // Antibodies by location key: number 2 is in location 1, 3 in 2, 1 in 3.
        engine.titleClick(Module::Antibody, false, QStringLiteral("locationname"), QString(), 0, QString(), allEntries(Module::Antibody));
        QCOMPARE(numbers(Chain::Antibody, "ABNUMBER"), (QList<int>{2, 3, 1}));

        // Custom list: ordered the same way, by its key column.
        engine.titleClick(Module::Strain, true, QStringLiteral("locationname"), QString(), 0, QString(), entries);
        // Both custom strains are in the list regardless of species: 120 is in location 1 and 7 in
        // location 3.
        QCOMPARE(numbers(Chain::CustomStrain, "STRAINNO"), (QList<int>{120, 7}));
        QVERIFY(dmod().query(Chain::CustomStrain).sql().endsWith(QLatin1String("order by LOCATION, ID")));
    }

    void titleClickWithUnknownCaption_data()
    {
        QTest::addColumn<QString>("field");     // the chosen entry's column
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        // The caption is matched against nothing here: the entry number alone picks the column. A
        // lookup column applies no text filter, so all six strains come back, ordered by STRAINNO.
        QTest::newRow("renamed title: the resolved column")
            << "GENOTYPE" << "Gene" << "abc" << QList<int>{112, 120};
        QTest::newRow("column missing from the caption table")
            << "OTHERMARKER" << "Other marker" << "kan" << QList<int>{7};
        QTest::newRow("lookup column: no text filter")
            << "locationname" << "Location" << "Freezer" << QList<int>{5, 7, 9, 112, 120, 312};
    }

    void titleClickWithUnknownCaption()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        SearchEngine engine(*m_app);
        engine.titleClick(Module::Strain, false, QStringLiteral("STRAINNO"), text, entryOf(Module::Strain, field), caption, allEntries(Module::Strain));
        QCOMPARE(this->numbers(Chain::Strain, "STRAINNO"), numbers);
    }

    void titleClickFailures()
    {
        SearchEngine engine(*m_app);
        const auto entries = allEntries(Module::Strain);
        const QString moduleSql = dmod().query(Chain::Strain).sql();
        const QString customSql = dmod().query(Chain::CustomStrain).sql();

        // A module grid reports the failure and keeps its rows and statement.
        QVERIFY_THROWS_EXCEPTION(CryoError, engine.titleClick(Module::Strain, false, QStringLiteral("PWD"), QString(), 0,
                                                              QString(), entries));
        QCOMPARE(dmod().query(Chain::Strain).sql(), moduleSql);
        QCOMPARE(numbers(Chain::Strain, "STRAINNO"), (QList<int>{5, 7, 9, 112, 120, 312}));

        // A custom-list grid says nothing.
        engine.titleClick(Module::Strain, true, QStringLiteral("PWD"), QString(), 0, QString(), entries);
        QCOMPARE(dmod().query(Chain::CustomStrain).sql(), customSql);
        QCOMPARE(numbers(Chain::CustomStrain, "STRAINNO"), (QList<int>{7, 120}));
    }
};

// Runs the tests without a GUI application; the moc include is needed because TestSearch declares
// Q_OBJECT in this source file.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
