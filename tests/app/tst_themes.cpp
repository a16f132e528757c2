#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/TFm.h"
#include "base/widgets/Themes.h"
#include "base/IniFile.h"
#include "browse/widgets/HighlightDelegate.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QStyle>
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
