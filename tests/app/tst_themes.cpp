/*
 * Tests the theme layer: which look start-up takes from Theme.ini, whether the menu stores a
 * choice and applies it at once, whether each theme's palette pairs reach set contrast ratios, and
 * whether grids and windows stay readable as actually drawn. The drawn checks grab widgets into
 * images and measure pixels with Themes::contrast. A cell's or control's background comes from one
 * corner pixel or from its most frequent colour, and its text from the pixel that contrasts most
 * with that background. init applies Carbon before every test, so each test starts away from the
 * look it expects. windowsDrawnReadable builds a database, context, main window and import wizard
 * once and keeps them across its rows, and cleanupTestCase destroys them.
 */
#include "DbFixture.h"
#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/TFm.h"
#include "context/AppContext.h"
#include "context/widgets/NetworkDbForm.h"
#include "import/widgets/ImportWizard.h"
#include "records/widgets/RecordDialog.h"
#include "records/widgets/RecordForms.h"
#include "reports/ReportDocument.h"
#include "reports/widgets/ReportPreview.h"
#include "update/widgets/AboutForm.h"
#include "update/widgets/WelcomeForm.h"
#include "users/widgets/LoginForm.h"
#include "users/widgets/UserForms.h"
#include "base/widgets/Themes.h"
#include "base/IniFile.h"
#include "browse/DatasetModel.h"
#include "browse/widgets/CustomListPage.h"
#include "browse/widgets/HighlightDelegate.h"
#include "browse/widgets/ModulePage.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace {

// Reads the whole file, or gives "<missing>" when it cannot be opened, so an absent file still
// compares equal to itself before and after a call.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Whether the application is drawn in the platform look.
bool platformLook()
{
    // Needs both an empty style sheet and the style's own standard palette; startUp uses this on
    // its "Windows" rows, where nothing from the previously applied Carbon may be left.
    return qApp->styleSheet().isEmpty() && QApplication::palette() == QApplication::style()->standardPalette();
}

// Three rows: a plain one, a highlighted record and a selected one.
void fillGrid(QTableView *grid)
{
    // The model is parented to the grid, so it is freed with it; all three rows hold the same kind
    // of text, so only their colours differ.
    auto *model = new QStandardItemModel(3, 2, grid);
    for (int r = 0; r < 3; ++r) {
        model->setItem(r, 0, new QStandardItem(QStringLiteral("WMH %1").arg(r)));
        model->setItem(r, 1, new QStandardItem(QStringLiteral("ura3 leu2")));
    }
    // Both cells of row 1 carry HighlightRole, which the HighlightDelegate set below draws in its
    // grey; gridsDrawnReadable expects row 1 in exactly that colour.
    model->setData(model->index(1, 0), true, DatasetModel::HighlightRole);
    model->setData(model->index(1, 1), true, DatasetModel::HighlightRole);
    grid->setModel(model);
    grid->setItemDelegate(new HighlightDelegate(grid));
    grid->resize(300, 150);
    // Row 2 is selected so that it is drawn in the selection colours, while row 0 stays plain.
    grid->selectRow(2);
}

// Colours read back from one drawn cell by drawnColours and compared by gridsDrawnReadable.
struct CellColours
{
    QColor background;   // what lies behind the text
    QColor text;         // the drawn pixel farthest from that background
};

// Reads the colours a cell was actually drawn in.
CellColours drawnColours(QTableView *grid, int row)
{
    // The viewport is grabbed rather than the grid, because visualRect returns viewport
    // coordinates, so the cell rectangle indexes this image directly.
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    // The pixel one step inside the cell's top-left corner is taken as the background; the loops
    // below likewise skip the cell's outermost row and column of pixels.
    CellColours out{QColor(image.pixel(cell.left() + 1, cell.top() + 1)), {}};
    // Because best starts at 0, the first interior pixel is always taken as text, even in a blank
    // cell, and each later pixel replaces it only with a strictly higher ratio.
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

// The most frequent colour of a part of a picture: what lies behind its text.
QColor dominant(const QImage &image, const QRect &area)
{
    // Counts every pixel of the area, edges included, since QRect's right and bottom are
    // inclusive.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    // Starting at -1 lets the first colour win over nothing; on a tie the colour met first in hash
    // order stays, and an empty area yields QColor(0), which callers avoid by skipping areas under
    // 2 by 2.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

// Every text a person reads in the window as drawn: labels, buttons, check
// boxes and text boxes (their text or prompt), each against what lies behind
// it. The logo counts as text. Disabled controls are left out.
QStringList unreadableTexts(QWidget *window)
{
    // Showing the window and processing events gives it its layout and style before the grab; the
    // window is hidden again before returning.
    window->show();
    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    QStringList out;
    // findChildren searches recursively, so controls on nested pages are reached; hidden and
    // disabled controls, and any under 4 pixels a side, are skipped.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || w->width() < 4 || w->height() < 4)
            continue;
        QString text;
        // Only labels, buttons (check boxes included) and line edits yield text; a line edit gives
        // its placeholder only when empty, and any other widget keeps empty text and is skipped.
        if (auto *label = qobject_cast<QLabel *>(w))
            text = w->objectName() == QLatin1String("LogoImage") ? QStringLiteral("<logo>") : label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        if (text.trimmed().isEmpty())
            continue;
        // Inside a frame, where the text is drawn.
        QRect area = QRect(w->mapTo(window, QPoint(0, 0)), w->size()).intersected(image.rect());
        // Controls other than labels are shrunk by 3 pixels on each side to leave out their frame;
        // a control 7 pixels wide keeps 1 and is then skipped.
        if (!qobject_cast<QLabel *>(w))
            area.adjust(3, 3, -3, -3);
        if (area.width() < 2 || area.height() < 2)
            continue;
        const QColor background = dominant(image, area);
        // Starting at 1 with ink equal to the background means an area of a single colour reports
        // 1.00:1 with ink and background the same.
        double best = 1;
        QColor ink = background;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel(image.pixel(x, y));
                const double ratio = Themes::contrast(pixel, background);
                if (ratio > best) {
                    best = ratio;
                    ink = pixel;
                }
            }
        // Each fault names the widget class, object name, at most 30 characters of text, ink and
        // background as #rrggbb, and the ratio to two decimals.
        if (best < 4.5)
            out << QStringLiteral("%1 %2 \"%3\": %4 on %5 (%6:1)")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(30),
                            ink.name(), background.name())
                       .arg(best, 0, 'f', 2);
    }
    window->hide();
    return out;
}

} // namespace

class TestThemes : public QObject
{
    Q_OBJECT

    std::unique_ptr<DbFixture> m_db;
    // Built on the first windowsDrawnReadable row together with m_db and reused by every later
    // row; the main window is built in the platform look, so each row tests a theme applied after
    // construction.
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<TFm> m_window;
    // Given to the import wizard, which lives across rows; each row makes its own ScriptedUi for
    // its dialogs.
    ScriptedUi m_ui;
    std::unique_ptr<ImportWizard> m_wizard;

private slots:
    void init() { Themes::apply(QStringLiteral("Carbon")); }   // start from something else

    // A missing file, an unknown name and a name that differs only in letter case all fall back to
    // "Windows"; a stored theme is applied even when no menu item offers it.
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
        // Snapshot of the file, or "<missing>", to prove afterwards that start-up wrote nothing.
        const QByteArray before = bytes(file);

        Themes::SetThemeType(folder.path());

        QCOMPARE(Themes::current(), applied);
        if (applied == QLatin1String("Windows")) {
            QVERIFY(platformLook());
        } else {
            const Themes::Theme *theme = Themes::find(applied);
            // A theme is traced two ways: the application palette's Base equals the theme's base,
            // and the style sheet contains the theme's highlight colour as a #rrggbb name.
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
        // ThemeMenu is bound to the folder and to two menu actions; triggering an action must both
        // write the name to Theme.ini and apply it, as the checks after each trigger show.
        ThemeMenu menu(folder.path(), window.mainMenu().carbon, window.mainMenu().lightAqua, ui);
        // Reads the Style key afresh on each call, so each check sees what the last trigger wrote.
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
        // Switching to the platform look and rerunning start-up shows that the stored name, not
        // the current state, brings the theme back.
        Themes::SetThemeType(folder.path());
        QCOMPARE(Themes::current(), QStringLiteral("Aqua Light Slate"));

        window.mainMenu().carbon->trigger();
        QCOMPARE(stored(), QStringLiteral("Carbon"));
        QCOMPARE(Themes::current(), QStringLiteral("Carbon"));
        // Neither trigger may report an error through the ui.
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
        // The palette is built from the theme record without applying it, so these checks do not
        // depend on the application's current look.
        const QPalette p = Themes::palette(*t);
        // Each pair is a foreground role, a background role and the least ratio allowed: 4.5 for
        // text, and 3.0 for the selection colour, which only has to stand apart from plain rows.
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
            // A failure names the pair and the ratio it measured.
            QVERIFY2(ratio >= pair.least, qPrintable(QStringLiteral("%1: %2").arg(pair.what).arg(ratio)));
        }
        // Highlighted records are drawn grey with black text whatever the theme:
        // the grey must stand out from the grid's rows.
        const QColor grey = HighlightDelegate::highlightColor();
        QVERIFY(Themes::contrast(Qt::black, grey) >= 4.5);
        // The grey must reach 2.5 against base, alternate base and button, since grids draw rows
        // on each of these; the strain grid uses the button colour.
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
        // Each theme gets three rows: built in it, chosen after the platform look, and chosen
        // again over itself; the two extra rows switch between Carbon, Aqua Light Slate and Golden
        // Graphite.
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
            // Painting each viewport once in the old look before switching means any colour kept
            // from that painting would show up in the checks below.
            for (QTableView *grid : grids)
                grid->viewport()->grab();   // drawn once in the old look
            // The switch goes through the menu, as a user's choice would, and must leave no errors
            // in ui.
            menu.SetThemeType(chosen);
            QCOMPARE(Themes::current(), chosen);
        }
        QVERIFY(ui.errors.isEmpty());
        // Every row ends in a named theme, never the platform look, so find must succeed.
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
            // Row 1 must be painted exactly in the delegate's grey, with readable text, and must
            // differ from the plain row by at least 2.5.
            QCOMPARE(marked.background, HighlightDelegate::highlightColor());
            QVERIFY2(Themes::contrast(marked.text, marked.background) >= 4.5, qPrintable(what));
            QVERIFY2(Themes::contrast(marked.background, plain.background) >= 2.5, qPrintable(what));

            const CellColours selected = drawnColours(grid, 2);
            QVERIFY2(Themes::contrast(selected.text, selected.background) >= 4.5,
                     qPrintable(QStringLiteral("%1, selected row: text %2 on %3")
                                    .arg(what, selected.text.name(), selected.background.name())));
        }
    }

    // Every window the program shows, as drawn in each style: the main window
    // (built before the style was chosen) on its pages, the sign-in and
    // first-administrator window, record and species dialogs, account and
    // network dialogs, welcome, About, the preview and a message box.
    void windowsDrawnReadable_data()
    {
        QTest::addColumn<QString>("name");
        for (const Themes::Theme &t : Themes::all())
            QTest::newRow(t.name) << QString::fromLatin1(t.name);
        QTest::newRow("Windows") << QStringLiteral("Windows");
    }
    void windowsDrawnReadable()
    {
        QFETCH(QString, name);
        // Only the first row builds the shared fixture, in the "Windows" look; later rows reuse
        // the same main window and wizard.
        if (!m_db) {
            m_db = std::make_unique<DbFixture>();
            m_db->open();
            m_app = m_db->openApp();
            Themes::apply(QStringLiteral("Windows"));
            m_window = std::make_unique<TFm>();
            m_window->resize(1300, 760);
            const TFm::ModuleControls &strains = m_window->moduleControls(Module::Strain);
            m_wizard = std::make_unique<ImportWizard>(*m_app, m_ui, Module::Strain, strains.importWizard,
                                                      strains.importIntro);
        }
        AppContext &app = *m_app;
        ScriptedUi ui;
        // apply must accept every row name, "Windows" included.
        QVERIFY(Themes::apply(name));

        QStringList faults;
        // Faults are collected with the window's name in front, so the single check at the end
        // lists every unreadable text in every window at once.
        auto check = [&](const QString &what, QWidget *window) {
            for (const QString &fault : unreadableTexts(window))
                faults << what + QStringLiteral(": ") + fault;
        };
        // The search box shows its prompt, the number in the record dialog its colour.
        m_window->showPage(m_window->modulePage(Module::Strain)->parentWidget());
        check(QStringLiteral("strain page"), m_window.get());
        m_window->showPage(m_window->settingsPages().startPage);
        check(QStringLiteral("settings page"), m_window.get());
        m_window->showPage(m_window->moduleControls(Module::Strain).importPage);
        check(QStringLiteral("import page"), m_window.get());

        TLoginForm login(app, ui);
        check(QStringLiteral("sign-in"), &login);
        std::unique_ptr<TNewFm> strain = makeRecordDialog(FormKind::Strain, false, app, ui);
        strain->setValue(QStringLiteral("STRAINNO"), 12);
        check(QStringLiteral("strain dialog"), strain.get());
        std::unique_ptr<TNewFm> species = makeRecordDialog(FormKind::Species, true, app, ui);
        check(QStringLiteral("species dialog"), species.get());
        TNewUserForm user(app, ui);
        check(QStringLiteral("account dialog"), &user);
        TNetworkdbForm network(app, ui);
        check(QStringLiteral("network dialog"), &network);
        TWelcomeForm welcome(app, ui);
        check(QStringLiteral("welcome"), &welcome);
        TAboutForm about(app, ui);
        check(QStringLiteral("about"), &about);
        ReportDocument doc;
        ReportPreview preview(doc, app, ui);
        check(QStringLiteral("preview"), &preview);
        QMessageBox box(QMessageBox::Information, QStringLiteral("Cryoledger"), QStringLiteral("The list was saved."));
        check(QStringLiteral("message box"), &box);

        // One verification for the whole row, so all windows are examined before the row can fail.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
    void cleanupTestCase()
    {
        // The wizard was built from the context and the window's controls, and the context from
        // the database, so each is released before what it was built from.
        m_wizard.reset();
        m_window.reset();
        m_app.reset();
        m_db.reset();
    }

    void contrastFormula()
    {
        // Black on white gives the top value 21 and equal colours give 1; grey 0x76 on white comes
        // to about 4.54, just over the 4.5 the other tests require.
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
        // Each name must be accepted and then reported back by current exactly as written.
        for (const QString &name : names)
            QVERIFY2(Themes::apply(name) && Themes::current() == name, qPrintable(name));
        // all() must hold as many themes as this list, so a theme added without being listed here
        // fails.
        QCOMPARE(Themes::all().size(), names.size());
    }
};

QTEST_MAIN(TestThemes)
#include "tst_themes.moc"
