/*
 * Checks the column layout page, column and module renaming, and the field title reset against a
 * whole started program, with a fresh fixture per test holding an admin and a reader account.
 * Tests act through lists, buttons and actions found by object name and answer the program's
 * prompts with answers queued in the fixture. They then read grid headers, list items and ini
 * settings back, often across a restart to prove what was stored. The reset tests serve the
 * downloaded ini from a local HTTP server whose responses are queued per path.
 */
#include "LoopbackHttpServer.h"
#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "app/widgets/TFm.h"
#include "browse/FieldTitleReset.h"
#include "browse/widgets/ColumnLayoutController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/ModulePage.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

// The column layout page and the module names, in a whole program.
class TestColumnLayout : public QObject
{
    Q_OBJECT

private:
    // Built in init and reset in cleanup, so each test has its own settings folder and database.
    std::unique_ptr<ProgramFixture> m_fx;

    TFm &window() { return m_fx->program().window(); }
    ColumnLayoutController &columns() { return m_fx->program().columns(); }
    // Maps a visual place to its logical section, so it reports the title the user sees there
    // after a drag.
    QString title(QTableView *grid, int position)
    {
        return grid->model()->headerData(grid->horizontalHeader()->logicalIndex(position), Qt::Horizontal).toString();
    }
    // Also works by visual place, like title.
    bool hidden(QTableView *grid, int position)
    {
        return grid->horizontalHeader()->isSectionHidden(grid->horizontalHeader()->logicalIndex(position));
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->addAccount(QStringLiteral("reader"), 3);
    }
    void cleanup() { m_fx.reset(); }

    void hiddenColumnStaysHiddenAfterRestartInThatLanguageOnly()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QListWidget *strains = columns().list(Module::Strain);
        // One entry per strain column, 17 in all.
        QCOMPARE(strains->count(), 17);
        QCOMPARE(strains->item(2)->text(), QStringLiteral("Genotype"));
        // Unchecking hides Genotype at once in both the module grid and the custom grid.
        strains->item(2)->setCheckState(Qt::Unchecked);
        QVERIFY(hidden(window().modulePage(Module::Strain)->grid(), 2));
        QVERIFY(hidden(window().customPage(Module::Strain)->grid(), 2));

        // The hidden state survives the restart in both grids and in the list.
        QVERIFY(m_fx->restart(QStringLiteral("admin")));
        QVERIFY(hidden(window().modulePage(Module::Strain)->grid(), 2));
        QVERIFY(hidden(window().customPage(Module::Strain)->grid(), 2));
        QCOMPARE(columns().list(Module::Strain)->item(2)->checkState(), Qt::Unchecked);
        // Stored as 0 under key 2 in the current language's file, while the other language's ini
        // still holds 1.
        QCOMPARE(m_fx->setting(QStringLiteral("Strain_col"), QStringLiteral("2")), QStringLiteral("0"));
        QCOMPARE(m_fx->setting(QStringLiteral("Strain_col"), QStringLiteral("2"), QStringLiteral("Cryoledger_se.ini")),
                 QStringLiteral("1"));
    }

    void renamingAColumnTitleRewritesItsFieldLabel()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QCOMPARE(m_fx->setting(QStringLiteral("StrainText"), QStringLiteral("16")), QStringLiteral("Name:"));
        // The fixture returns this text as the answer to the next prompt.
        m_fx->ui().promptAnswers.enqueue(QStringLiteral("Strain name"));
        columns().renameColumn(Module::Strain, 1);
        QCOMPARE(title(window().modulePage(Module::Strain)->grid(), 1), QStringLiteral("Strain name"));
        QCOMPARE(title(window().customPage(Module::Strain)->grid(), 1), QStringLiteral("Strain name"));
        QCOMPARE(columns().list(Module::Strain)->item(1)->text(), QStringLiteral("Strain name"));
        // Written at once, not only at shutdown.
        QCOMPARE(m_fx->setting(QStringLiteral("StrainGridOrder_user_title"), QStringLiteral("1")),
                 QStringLiteral("Strain name"));
        // The field label follows the title, with its trailing colon kept: "Name:" becomes "Strain
        // name:".
        QCOMPARE(m_fx->setting(QStringLiteral("StrainText"), QStringLiteral("16")), QStringLiteral("Strain name:"));

        m_fx->ui().promptAnswers.enqueue(QString());   // an empty title is accepted
        columns().renameColumn(Module::Strain, 0);
        QCOMPARE(title(window().modulePage(Module::Strain)->grid(), 0), QString());
        m_fx->ui().promptAnswers.enqueue(std::nullopt);   // cancelling keeps the title
        columns().renameColumn(Module::Strain, 2);
        QCOMPARE(title(window().modulePage(Module::Strain)->grid(), 2), QStringLiteral("Genotype"));
    }

    void draggedColumnOrderIsKept()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QTableView *plasmids = window().modulePage(Module::Plasmid)->grid();
        // Length bp is dragged from visual 3 to the first place.
        plasmids->horizontalHeader()->moveSection(3, 0);
        QCOMPARE(columns().list(Module::Plasmid)->item(0)->text(), QStringLiteral("Length bp"));   // the list follows at once
        QCOMPARE(title(window().customPage(Module::Plasmid)->grid(), 0), QStringLiteral("Number"));   // the custom grid keeps its order
        // After the restart both grids take the saved order, the custom grid included.
        QVERIFY(m_fx->restart(QStringLiteral("admin")));
        QCOMPARE(title(window().modulePage(Module::Plasmid)->grid(), 0), QStringLiteral("Length bp"));
        QCOMPARE(title(window().customPage(Module::Plasmid)->grid(), 0), QStringLiteral("Length bp"));
    }

    void selectAllShowsEveryColumn()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        columns().list(Module::Oligo)->item(3)->setCheckState(Qt::Unchecked);
        QVERIFY(hidden(window().customPage(Module::Oligo)->grid(), 3));
        // Select all rechecks every item and shows the column in the module grid.
        window().named<QPushButton>("SelectAll2Button")->click();
        QVERIFY(!hidden(window().modulePage(Module::Oligo)->grid(), 3));
        QVERIFY(hidden(window().customPage(Module::Oligo)->grid(), 3));   // until the next click or start
        QCOMPARE(columns().list(Module::Oligo)->item(3)->checkState(), Qt::Checked);
    }

    void renamingAModuleReachesEveryPlace()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        m_fx->ui().promptAnswers.enqueue(QStringLiteral("Vectors"));
        columns().renameModule(Module::Plasmid);
        // The localized word that prefixes the all-items menu entry.
        const QString all = m_fx->program().app().L(QStringLiteral("all"));
        QCOMPARE(window().moduleButton(Module::Plasmid)->text(), QStringLiteral("Vectors"));
        QCOMPARE(window().named<QLabel>("SettingPlasmidLabel")->text(), QStringLiteral("Vectors"));
        // Each of these actions carries the new module name alone.
        for (const char *item : {"Plasmids3", "ImportPlasmids1", "Plasmid1"})
            QCOMPARE(window().named<QAction>(item)->text(), QStringLiteral("Vectors"));
        QCOMPARE(window().named<QAction>("Plasmidsmenu1")->text(), all + QStringLiteral(" Vectors"));
        QCOMPARE(window().named<QComboBox>("SearchCombobox")->itemText(2), QStringLiteral("Vectors"));
        QCOMPARE(window().moduleButton(Module::Oligo)->text(), QStringLiteral("Oligos"));   // no other module changes
        // Caption 3 is saved as soon as the rename is done.
        QCOMPARE(m_fx->setting(QStringLiteral("ModuleCaption"), QStringLiteral("3")), QStringLiteral("Vectors"));

        m_fx->ui().promptAnswers.enqueue(QString());
        columns().renameModule(Module::Plasmid);
        QCOMPARE(window().moduleButton(Module::Plasmid)->text(), QStringLiteral("Vectors"));
        // An empty name is refused with a message, and the old name stays.
        QCOMPARE(m_fx->ui().messages.last(), m_fx->program().app().L(QStringLiteral("Title_cannot_be_blank")));
    }

    void customizeStateFollowsTheInventoryName()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        // Naming the inventory module Customize underlines its button and makes its action open
        // the column settings page with a hint.
        m_fx->ui().promptAnswers.enqueue(QStringLiteral("Customize"));
        columns().renameModule(Module::Inventory);
        QVERIFY(window().moduleButton(Module::Inventory)->font().underline());
        window().named<QAction>("Inventories2")->trigger();
        QCOMPARE(window().settingsPageControl()->currentWidget()->objectName(), QStringLiteral("StrainColumns"));
        QVERIFY(m_fx->ui().messages.last().startsWith(QStringLiteral("Under \"Settings\" - \"Show or hide columns\"")));

        // Any other name undoes this: no underline, and the button opens the inventory page again.
        m_fx->ui().promptAnswers.enqueue(QStringLiteral("Reagents"));
        columns().renameModule(Module::Inventory);
        QVERIFY(!window().moduleButton(Module::Inventory)->font().underline());
        window().moduleButton(Module::Inventory)->click();
        QCOMPARE(window().pageControl()->currentWidget()->objectName(), QStringLiteral("InventoryPage"));
    }

    void readOnlyUsersAreKeptOffThePage()
    {
        // Forces the reader's rights before start, whatever addAccount stored.
        m_fx->sql(QStringLiteral("update useraccount set rights = 3 where name = 'reader'"));
        QVERIFY(m_fx->start(QStringLiteral("reader")));
        const QString refusal = m_fx->program().app().L(QStringLiteral("You_do_not_have_the_rights_to_perform_this_action"));
        window().named<QAction>("Changecolumnorfieldtitles1")->trigger();
        window().named<QAction>("Renamemodules1")->trigger();
        window().named<QPushButton>("renamecolumns_button")->click();
        // Each of the three entries refuses with the same message, and the settings page stays on
        // the start page.
        QCOMPARE(m_fx->ui().messages, QStringList({refusal, refusal, refusal}));
        QCOMPARE(window().settingsPageControl()->currentWidget()->objectName(), QStringLiteral("Startpage"));
    }

    void resetReplacesTheEnglishFileAndEndsWithoutSaving()
    {
        // Kept alive for the whole test, so it still answers when the button is clicked.
        LoopbackHttpServer server;
        QFile genuine(QStringLiteral(CRYO_SHIPPED_DIR "/Cryoledger_en.ini"));
        QVERIFY(genuine.open(QIODevice::ReadOnly));
        // The served file differs from the shipped one only in caption 1, so "Stammar" afterwards
        // shows the served text arrived.
        const QByteArray served = genuine.readAll().replace("1=Strains", "1=Stammar");
        // Two responses queued for the same path, a 404 and then the file; the test expects the
        // reset to end with the file written.
        server.addResponse(QStringLiteral("/public/download/text/Cryoledger_en.ini"), 404, "gone");
        server.addResponse(QStringLiteral("/public/download/text/Cryoledger_en.ini"), 200, served);
        // Points the Web Server setting at the local server before the program reads it at start.
        IniFile(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Web"), QStringLiteral("Server"), server.url(QString()).toString());
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QFile f(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // Answers yes to the reset's confirmation.
        m_fx->ui().yesNoAnswers.enqueue(true);
        window().named<QPushButton>("Button1")->click();
        QVERIFY(m_fx->program().app().settingsReset);
        // Stops the program; with settingsReset set, the file must not be saved over at shutdown.
        m_fx->stop();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The reset's file, nothing saved over it at the end.
        QCOMPARE(f.readAll(), FieldTitleReset::merge(before, served));
        // Caption 1 now reads Stammar, the served value.
        QCOMPARE(m_fx->setting(QStringLiteral("ModuleCaption"), QStringLiteral("1")), QStringLiteral("Stammar"));
    }

    void failedResetChangesNothing()
    {
        LoopbackHttpServer server;
        // The only response queued is a 500, so the reset fails.
        server.addResponse(QStringLiteral("/public/download/text/Cryoledger_en.ini"), 500, "broken");
        IniFile(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Web"), QStringLiteral("Server"), server.url(QString()).toString());
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QFile f(m_fx->folder().file(QStringLiteral("Cryoledger_en.ini")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        m_fx->ui().yesNoAnswers.enqueue(true);
        window().named<QPushButton>("Button1")->click();
        QCOMPARE(m_fx->ui().messages.last(), m_fx->program().app().L(QStringLiteral("unable_to_reset")));
        // The flag stays unset, and the file still matches the bytes read before the click.
        QVERIFY(!m_fx->program().app().settingsReset);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_MAIN(TestColumnLayout)
#include "tst_columnlayout.moc"
