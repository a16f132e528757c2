#include "ProgramFixture.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "app/widgets/TFm.h"
#include "browse/widgets/BrowseController.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/GridBinding.h"
#include "browse/widgets/HighlightDelegate.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "records/widgets/PakComp.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

// The module pages as a user works them: search box, species filter, title
// clicks, highlighting and the grid keys, in a whole program.
class TestBrowsing : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramFixture> m_fx;

    TFm &window() { return m_fx->program().window(); }
    QStringList column(QTableView *grid, const QString &field)
    {
        const Dataset &d = m_fx->program().browse().binding(grid)->dataset();
        QStringList out;
        for (int r = 0; r < d.rowCount(); ++r)
            out << d.text(r, field);
        return out;
    }
    void typeSearch(const QString &text)
    {
        auto *edit = window().named<QLineEdit>("SearchEdit");
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->sql(QStringLiteral("insert into species (id, name) values (1, 'Yeast')"));
        m_fx->sql(QStringLiteral("insert into species (id, name) values (2, 'E. coli')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (1, 'Zeta box')"));
        m_fx->sql(QStringLiteral("insert into locations (id, text) values (2, 'Alpha box')"));
        const char *strains[][4] = {{"1", "1", "Bäcker's yeast", "1"}, {"2", "1", "wild type", "2"},
                                    {"3", "2", "K-12 MG1655", "1"},     {"4", "2", "BL21 ABC", "2"}};
        for (auto &s : strains)
            m_fx->sql(QStringLiteral("insert into strains (id, speciesid, name, strainno, location, genotype) "
                                     "values (:id, :sp, :name, :no, :loc, 'ura3')"),
                      {{"id", s[0]}, {"sp", s[1]}, {"name", s[2]}, {"no", QString::number(110 + QString(s[0]).toInt())},
                       {"loc", s[3]}});
        for (int i = 1; i <= 3; ++i)
            m_fx->sql(QStringLiteral("insert into antibody (id, abname, locationid, color) values (:id, :n, :l, :c)"),
                      {{"id", i}, {"n", QStringLiteral("ab%1").arg(i)}, {"l", i == 2 ? 1 : 2}, {"c", i == 3 ? 1 : 0}});
    }
    void cleanup() { m_fx.reset(); }

    void searchBoxFiltersAndLogs()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        QTableView *grid = window().modulePage(0)->grid();
        QCOMPARE(grid->model()->rowCount(), 4);
        typeSearch(QStringLiteral("BL21"));
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList{QStringLiteral("BL21 ABC")});
        typeSearch(QStringLiteral("'s"));   // an apostrophe never breaks the query
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList{QStringLiteral("Bäcker's yeast")});
        typeSearch(QStringLiteral("BÄCKER"));
        QCOMPARE(column(grid, QStringLiteral("NAME")), QStringList{QStringLiteral("Bäcker's yeast")});
        typeSearch(QStringLiteral("11"));   // numbers compare as text
        QCOMPARE(column(grid, QStringLiteral("NAME")).size(), 4);
        typeSearch(QString());
        QCOMPARE(column(grid, QStringLiteral("NAME")).size(), 4);
        const QString target = window().named<QComboBox>("SearchCombobox")->currentText();
        const QString columns = window().named<QComboBox>("SearchColumnCB")->currentText();
        QCOMPARE(m_fx->folder().logLines().last(),
                 QStringLiteral("admin  Searched:  All items in %1 (%2)").arg(target, columns));
    }

    void oneColumnSearchUsesTheVisibleColumns()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *columns = window().named<QComboBox>("SearchColumnCB");
        QCOMPARE(columns->count(), 18);   // "all columns" and the 17 strain columns
        QCOMPARE(columns->itemText(3), QStringLiteral("Genotype"));
        columns->setCurrentIndex(2);   // Name
        typeSearch(QStringLiteral("ura3"));   // only in GENOTYPE
        QCOMPARE(window().modulePage(0)->grid()->model()->rowCount(), 0);
        columns->setCurrentIndex(3);
        typeSearch(QStringLiteral("ura3"));
        QCOMPARE(window().modulePage(0)->grid()->model()->rowCount(), 4);
    }

    void speciesFilterAndTitleClick()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        TCodedComboBox *species = window().modulePage(0)->speciesFilter();
        QCOMPARE(species->count(), 3);
        typeSearch(QStringLiteral("BL21"));
        species->SetKeyValue(1);
        emit species->activated(species->currentIndex());   // a user pick
        QTableView *grid = window().modulePage(0)->grid();
        // The species change drops the text filter although the text stays.
        QCOMPARE(column(grid, QStringLiteral("NAME")),
                 QStringList({QStringLiteral("Bäcker's yeast"), QStringLiteral("wild type")}));
        QCOMPARE(window().named<QLineEdit>("SearchEdit")->text(), QStringLiteral("BL21"));

        window().named<QLineEdit>("SearchEdit")->clear();
        // "Location" orders by the key column, not by the location text.
        const int location = 10;
        QCOMPARE(grid->model()->headerData(location, Qt::Horizontal).toString(), QStringLiteral("Location"));
        emit grid->horizontalHeader()->sectionClicked(location);
        QCOMPARE(column(grid, QStringLiteral("LOCATION")), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(column(grid, QStringLiteral("SPECIESID")), QStringList({QStringLiteral("1"), QStringLiteral("1")}));
    }

    void speciesFilterIsRememberedAndSpeciesListRefillsIt()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        window().modulePage(0)->speciesFilter()->SetKeyValue(2);
        QVERIFY(m_fx->restart(QStringLiteral("admin")));
        QCOMPARE(window().modulePage(0)->speciesFilter()->KeyValue(), 2);
        QCOMPARE(window().modulePage(0)->grid()->model()->rowCount(), 2);
        m_fx->program().app().DMod.reload(Chain::Species);
        QCOMPARE(window().modulePage(0)->speciesFilter()->KeyValue(), 0);
    }

    void targetListSwitchesPages()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *target = window().named<QComboBox>("SearchCombobox");
        target->setCurrentIndex(3);
        emit target->activated(3);
        QCOMPARE(window().pageControl()->currentWidget()->objectName(), QStringLiteral("Antibodypage"));
        QCOMPARE(window().named<QComboBox>("SearchColumnCB")->count(), 17);
        target->setCurrentIndex(5);
        emit target->activated(5);
        QCOMPARE(window().named<QComboBox>("SearchColumnCB")->count(), 1);
        window().moduleButton(1)->click();
        QCOMPARE(target->currentIndex(), 1);
        QCOMPARE(window().named<QComboBox>("SearchColumnCB")->count(), 13);
    }

    void clickingSearchPlaceholderClearsIt()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        auto *edit = window().named<QLineEdit>("SearchEdit");
        edit->setText(QStringLiteral("Search"));
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(edit->text(), QString());
        edit->setText(QStringLiteral("Searching"));
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("Searching"));
    }

    void highlightCommandsAndDrawing()
    {
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        window().moduleButton(3)->click();
        QTableView *grid = window().modulePage(3)->grid();
        grid->resize(600, 300);
        grid->selectAll();
        window().modulePage(3)->popupAction(ModulePage::PopupItem::HighlightOn)->trigger();
        const Dataset &d = m_fx->program().browse().binding(grid)->dataset();
        for (int r = 0; r < d.rowCount(); ++r)
            QCOMPARE(d.intValue(r, QStringLiteral("COLOR")), 1);
        // A highlighted row is grey even while selected.
        grid->selectRow(0);
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QCOMPARE(QColor(image.pixel(cell.center().x(), cell.top() + 1)), HighlightDelegate::highlightColor());
        window().modulePage(3)->popupAction(ModulePage::PopupItem::HighlightOff)->trigger();
        QCOMPARE(d.intValue(0, QStringLiteral("COLOR")), 0);
        const QStringList before = column(grid, QStringLiteral("COLOR"));
        grid->clearSelection();
        window().modulePage(3)->popupAction(ModulePage::PopupItem::HighlightOn)->trigger();   // nothing selected
        QCOMPARE(column(grid, QStringLiteral("COLOR")), before);
        QCOMPARE(before.count(QStringLiteral("0")), 1);
    }

    void gridKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("plus") << int(Qt::Key_Plus) << int(Qt::NoModifier) << "AddCustom";
        QTest::newRow("equals") << int(Qt::Key_Equal) << int(Qt::NoModifier) << "AddCustom";
        QTest::newRow("keypad plus") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << "";
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "Delete";
        QTest::newRow("other") << int(Qt::Key_A) << int(Qt::NoModifier) << "";
    }
    void gridKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, clicked);
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        ModulePage *page = window().modulePage(2);
        QSignalSpy add(page->commandButton(ModulePage::Command::AddCustom), &QAbstractButton::clicked);
        QSignalSpy del(page->commandButton(ModulePage::Command::Delete), &QAbstractButton::clicked);
        QSignalSpy remove(window().customPage(2)->removeButton(), &QAbstractButton::clicked);
        QTest::keyRelease(page->grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(add.count(), clicked == QLatin1String("AddCustom") ? 1 : 0);
        QCOMPARE(del.count(), clicked == QLatin1String("Delete") ? 1 : 0);
        QTest::keyRelease(window().customPage(2)->grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(remove.count(), clicked == QLatin1String("Delete") ? 1 : 0);
        QCOMPARE(del.count(), clicked == QLatin1String("Delete") ? 1 : 0);   // the custom grid deletes no record
    }
};

QTEST_MAIN(TestBrowsing)
#include "tst_browsing.moc"
