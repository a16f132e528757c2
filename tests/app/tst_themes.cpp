#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/TFm.h"
#include "base/widgets/Themes.h"
#include "base/IniFile.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/HighlightDelegate.h"
#include "browse/widgets/ModulePage.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Whether the application is drawn in the platform look.
bool platformLook()
{
    return qApp->styleSheet().isEmpty() && QApplication::palette() == QApplication::style()->standardPalette();
}

// Three rows: a plain one, a highlighted record and a selected one.
void fillGrid(QTableView *grid)
{
    auto *model = new QStandardItemModel(3, 2, grid);
    for (int r = 0; r < 3; ++r) {
        model->setItem(r, 0, new QStandardItem(QStringLiteral("WMH %1").arg(r)));
        model->setItem(r, 1, new QStandardItem(QStringLiteral("ura3 leu2")));
    }
    model->setData(model->index(1, 0), true, DatasetModel::HighlightRole);
    model->setData(model->index(1, 1), true, DatasetModel::HighlightRole);
    grid->setModel(model);
    grid->setItemDelegate(new HighlightDelegate(grid));
    grid->resize(300, 150);
    grid->selectRow(2);
}

struct CellColours
{
    QColor background;   // what lies behind the text
    QColor text;         // the drawn pixel farthest from that background
};

// Reads the colours a cell was actually drawn in.
CellColours drawnColours(QTableView *grid, int row)
{
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    CellColours out{QColor(image.pixel(cell.left() + 1, cell.top() + 1)), {}};
    double best = 0;
    for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            const double ratio = Themes::contrast(pixel, out.background);
            if (ratio > best) {
                best = ratio;
                out.text = pixel;
            }
        }
    }
    return out;
}

} // namespace

class TestThemes : public QObject
{
    Q_OBJECT

private slots:
    void init() { Themes::apply(QStringLiteral("Carbon")); }   // start from something else

    void startUp_data()
    {
        QTest::addColumn<QString>("stored");   // "<none>": no theme file
        QTest::addColumn<QString>("applied");
        QTest::newRow("no Theme.ini") << "<none>" << "Windows";
        QTest::newRow("Windows") << "Windows" << "Windows";
        QTest::newRow("Ruby Graphite, offered by no menu") << "Ruby Graphite" << "Ruby Graphite";
        QTest::newRow("a name of no style") << "Neon Disco" << "Windows";
        QTest::newRow("letter case counts") << "carbon" << "Windows";
    }
    void startUp()
    {
        QFETCH(QString, stored);
        QFETCH(QString, applied);
        TestFolder folder(TestFolder::WithoutDatabase);
        const QString file = folder.file(QStringLiteral("Theme.ini"));
        QFile::remove(file);
        if (stored != QLatin1String("<none>"))
            IniFile(file).writeString(QStringLiteral("Theme"), QStringLiteral("Style"), stored);
        const QByteArray before = bytes(file);

        Themes::SetThemeType(folder.path());

        QCOMPARE(Themes::current(), applied);
        if (applied == QLatin1String("Windows")) {
            QVERIFY(platformLook());
        } else {
            const Themes::Theme *theme = Themes::find(applied);
            QCOMPARE(QApplication::palette().color(QPalette::Base), theme->base);
            QVERIFY(qApp->styleSheet().contains(theme->highlight.name()));
        }
        // Start-up only reads the file, whatever it holds.
        QCOMPARE(bytes(file), before);
    }

    void menuStoresAndAppliesAtOnce()
    {
        TestFolder folder(TestFolder::WithoutDatabase);
        ScriptedUi ui;
        TFm window;
        ThemeMenu menu(folder.path(), window.mainMenu().carbon, window.mainMenu().lightAqua, ui);
        auto stored = [&] {
            return IniFile(folder.file(QStringLiteral("Theme.ini")))
                .readString(QStringLiteral("Theme"), QStringLiteral("Style"));
        };

        window.mainMenu().lightAqua->trigger();   // captioned "Windows"
        QCOMPARE(stored(), QStringLiteral("Aqua Light Slate"));
        QCOMPARE(Themes::current(), QStringLiteral("Aqua Light Slate"));
        QCOMPARE(window.palette().color(QPalette::Window), Themes::find(QStringLiteral("Aqua Light Slate"))->window);

        // The next start uses it.
        Themes::apply(QStringLiteral("Windows"));
        Themes::SetThemeType(folder.path());
        QCOMPARE(Themes::current(), QStringLiteral("Aqua Light Slate"));

        window.mainMenu().carbon->trigger();
        QCOMPARE(stored(), QStringLiteral("Carbon"));
        QCOMPARE(Themes::current(), QStringLiteral("Carbon"));
        QVERIFY(ui.errors.isEmpty());
        // Neither item carries a tick.
        QVERIFY(!window.mainMenu().carbon->isChecked() && !window.mainMenu().lightAqua->isChecked());
    }

    void readable_data()
    {
        QTest::addColumn<QString>("name");
        for (const Themes::Theme &t : Themes::all())
            QTest::newRow(t.name) << QString::fromLatin1(t.name);
    }
    void readable()
    {
        QFETCH(QString, name);
        const Themes::Theme *t = Themes::find(name);
        QVERIFY(t);
        const QPalette p = Themes::palette(*t);
        struct Pair { const char *what; QPalette::ColorRole fg, bg; double least; };
        const Pair pairs[] = {
            {"grid text", QPalette::Text, QPalette::Base, 4.5},
            {"grid text, other rows", QPalette::Text, QPalette::AlternateBase, 4.5},
            {"dialog and menu text", QPalette::WindowText, QPalette::Window, 4.5},
            {"label on a page in the base colour", QPalette::WindowText, QPalette::Base, 4.5},
            {"button and grid title", QPalette::ButtonText, QPalette::Button, 4.5},
            {"selected row, chosen menu item", QPalette::HighlightedText, QPalette::Highlight, 4.5},
            {"link", QPalette::Link, QPalette::Base, 4.5},
            {"tool tip", QPalette::ToolTipText, QPalette::ToolTipBase, 4.5},
            {"selected row against the others", QPalette::Highlight, QPalette::Base, 3.0},
        };
        for (const Pair &pair : pairs) {
            const double ratio = Themes::contrast(p.color(pair.fg), p.color(pair.bg));
            QVERIFY2(ratio >= pair.least, qPrintable(QStringLiteral("%1: %2").arg(pair.what).arg(ratio)));
        }
        // Highlighted records are drawn grey with black text whatever the theme:
        // the grey must stand out from the grid's rows.
        const QColor grey = HighlightDelegate::highlightColor();
        QVERIFY(Themes::contrast(Qt::black, grey) >= 4.5);
        for (auto role : {QPalette::Base, QPalette::AlternateBase, QPalette::Button})
            QVERIFY2(Themes::contrast(grey, p.color(role)) >= 2.5, qPrintable(QString::number(role)));
        // Every colour of the sheet filled in.
        QVERIFY2(!Themes::styleSheet(*t).contains(QLatin1Char('@')), qPrintable(Themes::styleSheet(*t)));
    }

    // What the user sees in the grids: the rows as drawn, not the palette
    // alone, whether the theme was there before the window or came later.
    void gridsDrawnReadable_data()
    {
        QTest::addColumn<QString>("before");   // the look the window is built in
        QTest::addColumn<QString>("chosen");   // then chosen in the menu; empty: none
        for (const Themes::Theme &t : Themes::all()) {
            const QString name = QString::fromLatin1(t.name);
            QTest::addRow("%s at start", t.name) << name << QString();
            QTest::addRow("%s after the platform look", t.name) << QStringLiteral("Windows") << name;
            QTest::addRow("%s chosen again", t.name) << name << name;
        }
        QTest::newRow("light after dark") << "Carbon" << "Aqua Light Slate";
        QTest::newRow("dark after light") << "Aqua Light Slate" << "Golden Graphite";
    }
    void gridsDrawnReadable()
    {
        QFETCH(QString, before);
        QFETCH(QString, chosen);
        TestFolder folder(TestFolder::WithoutDatabase);
        ScriptedUi ui;
        Themes::apply(before);
        TFm window;
        ThemeMenu menu(folder.path(), window.mainMenu().carbon, window.mainMenu().lightAqua, ui);
        QTableView *strains = window.modulePage(Module::Strain)->grid();   // drawn on the button colour
        const QList<QTableView *> grids = {
            strains,
            window.modulePage(Module::Antibody)->grid(),
            window.customPage(Module::Plasmid)->grid(),
            window.speciesList().grid,
            new QTableView(&window),   // a grid with no rules of its own, as in the import
        };
        for (QTableView *grid : grids)
            fillGrid(grid);
        window.show();
        if (!chosen.isEmpty()) {
            for (QTableView *grid : grids)
                grid->viewport()->grab();   // drawn once in the old look
            menu.SetThemeType(chosen);
            QCOMPARE(Themes::current(), chosen);
        }
        QVERIFY(ui.errors.isEmpty());
        const Themes::Theme *theme = Themes::find(Themes::current());
        QVERIFY(theme);

        for (QTableView *grid : grids) {
            const QString what = grid->objectName().isEmpty() ? QStringLiteral("plain grid") : grid->objectName();
            const CellColours plain = drawnColours(grid, 0);
            QVERIFY2(Themes::contrast(plain.text, plain.background) >= 4.5,
                     qPrintable(QStringLiteral("%1, plain row: text %2 on %3")
                                    .arg(what, plain.text.name(), plain.background.name())));
            // The rows lie on the theme's own surface, not on a leftover of the old one.
            QVERIFY2(plain.background == (grid == strains ? theme->button : theme->base),
                     qPrintable(QStringLiteral("%1: rows drawn on %2").arg(what, plain.background.name())));

            const CellColours marked = drawnColours(grid, 1);
            QCOMPARE(marked.background, HighlightDelegate::highlightColor());
            QVERIFY2(Themes::contrast(marked.text, marked.background) >= 4.5, qPrintable(what));
            QVERIFY2(Themes::contrast(marked.background, plain.background) >= 2.5, qPrintable(what));

            const CellColours selected = drawnColours(grid, 2);
            QVERIFY2(Themes::contrast(selected.text, selected.background) >= 4.5,
                     qPrintable(QStringLiteral("%1, selected row: text %2 on %3")
                                    .arg(what, selected.text.name(), selected.background.name())));
        }
    }

    void contrastFormula()
    {
        QCOMPARE(Themes::contrast(Qt::black, Qt::white), 21.0);
        QCOMPARE(Themes::contrast(Qt::white, Qt::white), 1.0);
        QVERIFY(qAbs(Themes::contrast(QColor(0x76, 0x76, 0x76), Qt::white) - 4.54) < 0.01);
    }

    void fourteenStyles()
    {
        const QStringList names = {"Amakrits", "Amethyst Kamri", "Aqua Graphite", "Aqua Light Slate", "Carbon",
                                   "Cobalt XEMedia", "Emerald Light Slate", "Golden Graphite", "Iceberg Classico",
                                   "Lavender Classico", "Ruby Graphite", "Sapphire Kamri", "Slate Classico",
                                   "Smokey Quartz Kamri"};
        for (const QString &name : names)
            QVERIFY2(Themes::apply(name) && Themes::current() == name, qPrintable(name));
        QCOMPARE(Themes::all().size(), names.size());
    }
};

QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
