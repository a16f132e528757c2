// The real main window on a filled database, driven as a user drives it, set
// against the bare client: sign-in to the first rows painted in the grid, and
// the longest time the window's event loop goes unanswered (a 10 ms timer's
// lateness) during sign-in, F5, a selective search, a title click on "Name",
// "Add new" saved and a delete confirmed, with the time from OK to the row in
// the grid and from the confirmation to the row gone. Program and bare client
// take turns, which goes first changing from pair to pair.
//   cryoledger-bench-screen --db PATH [--runs K]
// The database is one cryoledger-bench filled (--keep); what the bench adds it
// deletes again. Run it under a display (Xvfb) or with QT_QPA_PLATFORM=offscreen.
#include "BareClient.h"
#include "BenchSupport.h"
#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/Program.h"
#include "app/widgets/TFm.h"
#include "browse/DatasetModel.h"
#include "browse/SearchComposer.h"
#include "browse/widgets/ModulePage.h"
#include "context/AppContext.h"
#include "data/SqlQuery.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"
#include "users/PasswordHash.h"
#include "users/widgets/LoginForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench password");

// Answers the delete question yes, noting when it did.
class TimedUi : public ScriptedUi
{
public:
    QElapsedTimer *clock = nullptr;
    qint64 answeredAt = 0;
    bool askYesNo(const QString &text) override
    {
        questions << text;
        answeredAt = clock->nsecsElapsed();
        return true;
    }
};

// Watches the grid's viewport: the time of the first paint with rows in the
// model after arm() and, where asked, after the dataset was reloaded.
class PaintWatch : public QObject
{
public:
    PaintWatch(QTableView *grid, QElapsedTimer &clock) : m_grid(grid), m_clock(clock)
    {
        grid->viewport()->installEventFilter(this);
    }
    void arm(std::function<bool()> ready)
    {
        m_ready = std::move(ready);
        m_paintedAt.reset();
    }
    std::optional<qint64> paintedAt() const { return m_paintedAt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_paintedAt && m_ready && m_ready())
            m_paintedAt = m_clock.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView *m_grid;
    QElapsedTimer &m_clock;
    std::function<bool()> m_ready;
    std::optional<qint64> m_paintedAt;
};

struct Figures
{
    std::vector<double> program, bare;
};

class ScreenBench
{
public:
    ScreenBench(QString database, int runs) : m_database(std::move(database)), m_runs(runs) {}

    int run()
    {
        prepareDatabase();
        for (int i = 0; i < m_runs; ++i) {
            if (i % 2 == 0) {
                programRound();
                bareRound();
            } else {
                bareRound();
                programRound();
            }
        }
        print();
        return 0;
    }

private:
    QString m_database;
    int m_runs;
    int m_rows = 0;
    QString m_searchText;
    QStringList m_order;   // figure names in the order first met
    QHash<QString, Figures> m_figures;

    void note(const QString &name, bool program, double ms)
    {
        if (!m_figures.contains(name))
            m_order << name;
        (program ? m_figures[name].program : m_figures[name].bare).push_back(ms);
    }

    void prepareDatabase()
    {
        FbConnection conn;
        conn.open({m_database, QStringLiteral("SYSDBA"), QString()});
        SqlQuery q(conn);
        q.setSql(QStringLiteral("select count(*) from strains"));
        m_rows = q.scalar().toInt();
        // A name held by exactly one strain: the fill names them 'Strain 0' to
        // 'Strain N-1', and a number of N's digits is part of no other name.
        qint64 width = 1;
        while (width * 10 <= m_rows)
            width *= 10;
        m_searchText = QStringLiteral("Strain %1").arg(std::max<qint64>(1, width * 4242 / 10000));
        // Signed in with a password, whose check takes the time it takes a user.
        q.setSql(QStringLiteral("select count(*) from useraccount where name = :n"));
        q.bindValue(QStringLiteral("n"), kUser);
        q.setSql(q.scalar().toInt() == 0
                     ? QStringLiteral("insert into useraccount (id, name, rights, pwd) "
                                      "values ((select coalesce(max(id), 0) + 1 from useraccount), :n, 0, :p)")
                     : QStringLiteral("update useraccount set pwd = :p where name = :n"));
        q.bindValue(QStringLiteral("n"), kUser);
        q.bindValue(QStringLiteral("p"), PasswordHash::forStorage(kPassword));
        q.exec();
    }

    // The bare client: attach and read the strains whole (first rows), then
    // the statements the commands run, each timed alone.
    void bareRound()
    {
        const QString sql = ModuleCatalog::chain(Chain::Strain).statement.sql();
        FbConnection conn;
        note(QStringLiteral("sign-in to rows on screen"), false, msOf([&] {
            conn.open({m_database, QStringLiteral("SYSDBA"), QString()});
            bareFetch(conn, sql);
        }));
        note(QStringLiteral("stall: sign-in"), false, msOf([&] {
            for (const ChainDesc &c : ModuleCatalog::chains())
                bareFetch(conn, c.statement.sql());
        }));
        note(QStringLiteral("stall: F5"), false, msOf([&] { bareFetch(conn, sql); }));
        const SqlStatement search = SearchComposer::allColumnsModule(Module::Strain, 0, m_searchText);
        const QByteArray pattern = search.pattern.toUtf8();
        const double searched = msOf([&] { bareFetch(conn, SqlQuery::translate(search.sql(), nullptr), pattern); });
        note(QStringLiteral("search to hits on screen"), false, searched);
        note(QStringLiteral("stall: selective search"), false, searched);
        const SqlStatement byName = SearchComposer::titleClick(Module::Strain, false, 0, QString(), false, QString(),
                                                               QStringLiteral("NAME"));
        const double sorted = msOf([&] { bareFetch(conn, byName.sql()); });
        note(QStringLiteral("title click to rows on screen"), false, sorted);
        note(QStringLiteral("stall: title click (name)"), false, sorted);
        SqlQuery q(conn);
        q.setSql(QStringLiteral("select min(id) from strains"));
        const int id = std::min(0, q.scalar().toInt()) - 1;
        const double inserted = msOf([&] { bareInsert(conn, id); });
        note(QStringLiteral("add new: OK to row on screen"), false, inserted);
        note(QStringLiteral("stall: add new saved"), false, inserted);
        const double deleted = msOf([&] { bareDelete(conn, id); });
        note(QStringLiteral("delete: yes to row gone"), false, deleted);
        note(QStringLiteral("stall: delete confirmed"), false, deleted);
    }

    void programRound()
    {
        TestFolder folder(TestFolder::WithoutDatabase);
        QFile::link(m_database, folder.databasePath());
        TimedUi ui;
        QElapsedTimer clock;
        clock.start();
        ui.clock = &clock;
        auto program = std::make_unique<Program>(folder.path(), ui);
        AppContext *app = nullptr;
        QTableView *grid = nullptr;
        std::optional<PaintWatch> watch;
        qint64 pressed = 0;
        bool signedIn = false;
        bool startedUp = false;   // set once the window is filled (the event loop runs meanwhile)
        const auto allQuiet = [&] {
            if (!app)
                return false;
            for (int c = 0; c < int(Chain::Count); ++c) {
                const Dataset &d = app->DMod.dataset(Chain(c));
                if (d.isFetching() || d.isSorting() || d.isConfirming())
                    return false;
            }
            return true;
        };
        const auto strains = [&]() -> Dataset & { return app->DMod.dataset(Chain::Strain); };

        // Sign-in: from pressing the button to the first rows painted, and
        // the longest silence from the press until every list has arrived.
        StallMeter signInMeter;
        const double signInStall = signInMeter.measure([&] {
            signedIn = program->start([&](TLoginForm &form) {
                form.show();
                QTest::qWait(50);   // the sign-in window on screen, typed into
                form.UsernameCB->setCurrentText(kUser);
                form.UserPasswordEdit->setText(kPassword);
                signInMeter.restart();
                pressed = clock.nsecsElapsed();
                form.SaveButtonClick();
                return form.loginCompleted();
            });
            if (!signedIn) {
                startedUp = true;
                return;
            }
            app = &program->app();
            grid = program->window().modulePage(Module::Strain)->grid();
            watch.emplace(grid, clock);
            watch->arm([grid] { return grid->model() && grid->model()->rowCount() > 0; });
            program->window().show();
            program->FormShow();
            startedUp = true;
        }, [&] { return startedUp && (!signedIn || (watch && watch->paintedAt() && allQuiet())); });
        if (!signedIn) {
            std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(ui.errors.join(QLatin1Char('\n'))));
            std::exit(1);
        }
        note(QStringLiteral("sign-in to rows on screen"), true, (*watch->paintedAt() - pressed) / 1e6);
        note(QStringLiteral("stall: sign-in"), true, signInStall);
        QTest::qWait(50);

        // F5: every list read again.
        note(QStringLiteral("stall: F5"), true, stallOf([&] { program->window().mainMenu().refresh->trigger(); },
                                                         allQuiet));

        // A selective search: typed, then Enter; the hits painted.
        QLineEdit *edit = program->window().parts().searchBar.edit;
        bool reloaded = false;
        QObject::connect(&strains(), &Dataset::reloaded, [&] { reloaded = true; });
        const auto timedCommand = [&](const QString &onScreen, const QString &stallName,
                                      const std::function<void()> &command) {
            reloaded = false;
            qint64 started = 0;
            watch->arm([&] { return reloaded; });
            const double stall = stallOf([&] {
                started = clock.nsecsElapsed();
                command();
            }, [&] { return watch->paintedAt() && allQuiet(); });
            note(onScreen, true, (*watch->paintedAt() - started) / 1e6);
            note(stallName, true, stall);
        };
        edit->setFocus();
        edit->setText(m_searchText);
        timedCommand(QStringLiteral("search to hits on screen"), QStringLiteral("stall: selective search"),
                     [&] { QTest::keyClick(edit, Qt::Key_Return); });
        if (strains().rowCount() != 1)
            std::fprintf(stderr, "the search found %d rows, not 1\n", strains().rowCount());
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Return);   // every row again, read by the database
        if (!QTest::qWaitFor(allQuiet, 600000))
            std::fprintf(stderr, "the list was not read whole in ten minutes\n");

        // A title click on "Name".
        QHeaderView *header = grid->horizontalHeader();
        int nameColumn = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal, DatasetModel::FieldNameRole).toString()
                == QLatin1String("NAME"))
                nameColumn = c;
        timedCommand(QStringLiteral("title click to rows on screen"), QStringLiteral("stall: title click (name)"), [&] {
            const int x = header->sectionViewportPosition(nameColumn) + header->sectionSize(nameColumn) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        });

        // "Add new": the dialog answered, OK to the row painted in the grid.
        const QString name = QStringLiteral("Bench %1").arg(clock.nsecsElapsed());
        qint64 okAt = 0;
        program->records().setDialogRunner([&](TNewFm &dialog) {
            dialog.setValue(QStringLiteral("STRAINNAMEEDIT"), name);
            okAt = clock.nsecsElapsed();
            return int(QDialog::Accepted);
        });
        // The row in the grid: the model took it (or let it go), then the grid painted.
        bool inserted = false, removed = false;
        QObject::connect(&strains(), &Dataset::rowInserted, [&] { inserted = true; });
        QObject::connect(&strains(), &Dataset::rowRemoved, [&] { removed = true; });
        QAbstractButton *addButton = program->window().modulePage(Module::Strain)->commandButton(ModulePage::Command::New);
        watch->arm([&] { return inserted; });
        const double addStall = stallOf([&] { addButton->click(); }, [&] { return watch->paintedAt() && allQuiet(); });
        note(QStringLiteral("add new: OK to row on screen"), true, (*watch->paintedAt() - okAt) / 1e6);
        note(QStringLiteral("stall: add new saved"), true, addStall);

        // Delete the new record, clicked first as a user would (the save left it current).
        const int added = strains().findRow(QStringLiteral("NAME"), name);
        grid->setCurrentIndex(grid->model()->index(added, 1));
        grid->selectRow(added);
        if (strains().currentRow() != added) {
            std::fprintf(stderr, "the new record could not be selected\n");
            std::exit(1);
        }
        QAbstractButton *deleteButton =
            program->window().modulePage(Module::Strain)->commandButton(ModulePage::Command::Delete);
        watch->arm([&] { return removed; });
        const double deleteStall = stallOf([&] { deleteButton->click(); },
                                           [&] { return watch->paintedAt() && allQuiet(); });
        note(QStringLiteral("delete: yes to row gone"), true, (*watch->paintedAt() - ui.answeredAt) / 1e6);
        note(QStringLiteral("stall: delete confirmed"), true, deleteStall);
        if (!ui.errors.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(ui.errors.join(QLatin1Char('\n'))));

        watch.reset();
        program->FormDestroy();
        program.reset();
    }

    void print()
    {
        std::printf("%-32s %10s %14s %12s %8s\n", "figure (on screen)", "strains", "program", "bare client", "ratio");
        for (const QString &name : m_order) {
            const Figures &f = m_figures[name];
            std::vector<double> ratios;
            for (size_t i = 0; i < std::min(f.program.size(), f.bare.size()); ++i)
                ratios.push_back(f.bare[i] > 0 ? f.program[i] / f.bare[i] : 0);
            std::printf("%-32s %10d %11.1f ms %9.1f ms %7.2fx\n", qPrintable(name), m_rows, median(f.program),
                        median(f.bare), median(ratios));
        }
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString database;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--db") && i + 1 < argc)
            database = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    if (database.isEmpty() || !QFile::exists(database)) {
        std::fprintf(stderr, "usage: cryoledger-bench-screen --db PATH [--runs K]\n"
                             "  PATH: a database cryoledger-bench filled and kept (--keep)\n");
        return 2;
    }
    try {
        return ScreenBench(database, runs).run();
    } catch (const CryoError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
