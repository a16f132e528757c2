/*
 * Tests the help side of the program: the Windows name table, the welcome window's check box and
 * pictures, whether that window shows at start-up, the About window with its update switch, the
 * tutorial menu's question and links, and the home-page item. Window tests run either on a bare
 * AppContext over a TestFolder without a database, or on a full ProgramFixture signed in as an
 * "Admin" account. Links go to a RecordingOpener instead of a browser, and questions are answered
 * by the fixture's ScriptedUi. Each test can therefore check exactly what would have been opened
 * and what was asked.
 */
#include "ProgramFixture.h"
#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/TFm.h"
#include "base/IniFile.h"
#include "context/AppContext.h"
#include "update/HelpLinks.h"
#include "update/widgets/AboutForm.h"
#include "update/widgets/HelpController.h"
#include "base/widgets/Themes.h"
#include "update/widgets/WelcomeForm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

using Platform = OsName::WindowsVersion::Platform;

// Set on the help controller in place of its usual opener: it keeps each URL in call order and
// reports success without opening anything.
class RecordingOpener : public UrlOpener
{
public:
    QList<QUrl> urls;
    bool open(const QUrl &url) override
    {
        urls << url;
        return true;
    }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the distinct pixel values of the image; welcomePictures uses this to tell a drawn picture
// from a blank or flat fill.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace

// Registers Platform with the meta-type system so that it can be used as a QTest data column.
Q_DECLARE_METATYPE(Platform)

// The welcome window, About, the tutorial links and the home page.
class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void osName_data();
    void osName();
    void welcomeCheckBoxWritesTheOpposite();
    void welcomePictures_data();
    void welcomePictures();
    void welcomeAtStart_data();
    void welcomeAtStart();
    void about_data();
    void about();
    void tutorialQuestion_data();
    void tutorialQuestion();
    void homepage();
};

void TestHelp::osName_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("servicePack");
    QTest::addColumn<bool>("workstation");
    QTest::addColumn<QString>("expected");

    // Each row describes one Windows version by platform, major, minor, build, service-pack text
    // and workstation flag.
    QTest::newRow("Win32s") << Platform::Win32s << 3 << 10 << 0 << "" << true << "Windows 3.1";
    QTest::newRow("95") << Platform::Win9x << 4 << 0 << 950 << "" << true << "Windows 95";
    // The 9x rows pair build numbers with service-pack letters: " B" with build 1111 expects OSR
    // 2, while "B" with build 950 expects plain 95, so the letter alone does not decide the name;
    // " A " shows that padded letters are expected to work too.
    QTest::newRow("95 OSR 2") << Platform::Win9x << 4 << 0 << 1111 << " B" << true << "Windows 95 OSR 2";
    QTest::newRow("95, B first") << Platform::Win9x << 4 << 0 << 950 << "B" << true << "Windows 95";
    QTest::newRow("98") << Platform::Win9x << 4 << 10 << 1998 << "" << true << "Windows 98";
    QTest::newRow("98 SE") << Platform::Win9x << 4 << 10 << 2222 << " A " << true << "Windows 98 SE";
    QTest::newRow("Me") << Platform::Win9x << 4 << 90 << 3000 << "" << true << "Windows Me";
    // Minor 90 names Me only with build 3000; another build falls to "Unknown" instead of the
    // generic 9x name that other minors get.
    QTest::newRow("minor 90, other build") << Platform::Win9x << 4 << 90 << 2999 << "" << true << "Unknown";
    QTest::newRow("other 9x") << Platform::Win9x << 4 << 3 << 0 << "" << true << "Windows 9x";
    QTest::newRow("NT 3") << Platform::NT << 3 << 51 << 0 << "" << true << "Windows NT 3.5";
    QTest::newRow("NT 4") << Platform::NT << 4 << 0 << 0 << "Service Pack 6" << true << "Windows NT 4";
    QTest::newRow("2000") << Platform::NT << 5 << 0 << 0 << "" << true << "Windows 2000";
    QTest::newRow("XP") << Platform::NT << 5 << 1 << 2600 << "Service Pack 3" << true << "Windows XP";
    // Server rows clear the workstation flag; on NT 5.2 and 6.x the same version numbers are
    // expected to read as a server name rather than a desktop one.
    QTest::newRow("Server 2003") << Platform::NT << 5 << 2 << 0 << "" << false << "Windows Server 2003";
    QTest::newRow("other 5.x") << Platform::NT << 5 << 3 << 0 << "" << true << "Windows NT";
    QTest::newRow("Vista") << Platform::NT << 6 << 0 << 6000 << "" << true << "Windows Vista";
    QTest::newRow("6.1 workstation") << Platform::NT << 6 << 1 << 7600 << "" << true << "Windows 7";
    // A 6.2 workstation is still expected to read as Windows 7, while NT 10 and a non-Windows
    // platform expect "Unknown".
    QTest::newRow("6.2 workstation reads as 7") << Platform::NT << 6 << 2 << 9200 << "" << true << "Windows 7";
    QTest::newRow("Server 2008") << Platform::NT << 6 << 0 << 0 << "" << false << "Windows Server 2008";
    QTest::newRow("Server 2008 R2") << Platform::NT << 6 << 1 << 0 << "" << false << "Windows Server 2008 R2";
    QTest::newRow("NT 10") << Platform::NT << 10 << 0 << 19045 << "" << true << "Unknown";
    QTest::newRow("not Windows") << Platform::Other << 6 << 1 << 0 << "" << true << "Unknown";
}

void TestHelp::osName()
{
    QFETCH(Platform, platform);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, build);
    QFETCH(QString, servicePack);
    QFETCH(bool, workstation);
    QFETCH(QString, expected);

    OsName::WindowsVersion v;
    v.platform = platform;
    v.major = major;
    v.minor = minor;
    v.build = build;
    v.servicePack = servicePack;
    v.workstation = workstation;
    QCOMPARE(OsName::windowsName(v), expected);
}

void TestHelp::welcomeCheckBoxWritesTheOpposite()
{
    TestFolder folder(TestFolder::WithoutDatabase);
    const QString settingsFile = folder.file(QStringLiteral("Cryoledger_en.ini"));
    // Opens the file afresh on every call, so each comparison sees what the preceding click
    // actually wrote to disk.
    auto stored = [&] { return IniFile(settingsFile).readString(QStringLiteral("Welcome"), QStringLiteral("tutorial")); };
    AppContext app(folder.path());
    ScriptedUi ui;
    TWelcomeForm form(app, ui);
    form.show();
    QCOMPARE(form.windowTitle(), app.L(QStringLiteral("Welcome")));
    // The box starts unticked, which matches tutorial=0 from the TestFolder, so each click or
    // Space flips it and the stored value is expected to be the opposite of the box: ticked stores
    // "0", unticked stores "1".
    QVERIFY(!form.HideWelcomeFormCheck->isChecked());

    QTest::mouseClick(form.HideWelcomeFormCheck, Qt::LeftButton);
    QCOMPARE(stored(), QStringLiteral("0"));
    QTest::mouseClick(form.HideWelcomeFormCheck, Qt::LeftButton);
    QCOMPARE(stored(), QStringLiteral("1"));
    QTest::keyClick(form.HideWelcomeFormCheck, Qt::Key_Space);
    QCOMPARE(stored(), QStringLiteral("0"));

    // Closing the window by its frame changes nothing.
    const QByteArray before = readAll(settingsFile);
    // Closing by the frame must leave the settings file byte for byte as it was after the last
    // toggle, and no error may have been shown.
    form.close();
    QCOMPARE(readAll(settingsFile), before);
    QCOMPARE(ui.errors, QStringList());
}

void TestHelp::welcomePictures_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<QString>("style");
    // The left picture (Image3) stands for Carbon and the right one (Image2) for Aqua Light Slate.
    QTest::newRow("left picture") << true << "Carbon";
    QTest::newRow("right picture") << false << "Aqua Light Slate";
}

void TestHelp::welcomePictures()
{
    QFETCH(bool, left);
    QFETCH(QString, style);

    TestFolder folder(TestFolder::WithoutDatabase);
    AppContext app(folder.path());
    ScriptedUi ui;
    TWelcomeForm form(app, ui);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Each picture shows its theme, drawn from that theme's colours.
    const QImage own = (left ? form.Image3 : form.Image2)->icon().pixmap(QSize(196, 106)).toImage();
    const QImage other = (left ? form.Image2 : form.Image3)->icon().pixmap(QSize(196, 106)).toImage();
    // At least five colours rules out a blank or flat pixmap, and differing from the other picture
    // shows that the two are not the same image.
    QVERIFY(colourCount(own) >= 5);
    QVERIFY(own != other);
    const Themes::Theme *theme = Themes::find(style);
    QVERIFY(theme);
    // One pixel near the picture's left edge must carry the theme's window colour, which ties the
    // picture to the palette of its own theme.
    QCOMPARE(own.pixel(1, 40), theme->window.rgb());

    // A click is expected to emit themeChosen exactly once with the theme's name as its argument,
    // and to hide the window.
    QSignalSpy chosen(&form, &TWelcomeForm::themeChosen);
    QTest::mouseClick(left ? form.Image3 : form.Image2, Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), style);
    QVERIFY(!form.isVisible());
}

void TestHelp::welcomeAtStart_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("on") << "1";
    QTest::newRow("off") << "0";
}

// The window after start-up, and its left picture going through the theme menu's "Carbon".
void TestHelp::welcomeAtStart()
{
    QFETCH(QString, stored);

    ProgramFixture program;
    // Written before start() replaces the tutorial=0 that TestFolder appended, so start-up reads
    // the row's value.
    IniFile(program.folder().file(QStringLiteral("Cryoledger_en.ini")))
        .writeString(QStringLiteral("Welcome"), QStringLiteral("tutorial"), stored);
    program.addAccount(QStringLiteral("Admin"), 0);
    QVERIFY(program.start(QStringLiteral("Admin")));
    // Null when no welcome window is open; with "0" stored none may be created at all.
    TWelcomeForm *welcome = program.program().help().welcomeForm();
    if (stored == QLatin1String("0")) {
        QVERIFY(!welcome);
        return;
    }
    QVERIFY(welcome);
    QVERIFY(welcome->isVisible());
    QVERIFY(!welcome->isModal());
    // Clicking the left picture must trigger the main menu's carbon action, so a theme chosen in
    // the welcome window goes through the same action as the menu item.
    QSignalSpy carbon(program.program().window().mainMenu().carbon, &QAction::triggered);
    welcome->Image3->click();
    QCOMPARE(carbon.size(), 1);
    // QTRY_VERIFY lets the event loop run until the controller no longer holds the form, since it
    // may be released only after pending events are processed.
    QTRY_VERIFY(!program.program().help().welcomeForm());   // closed and gone
}

void TestHelp::about_data()
{
    QTest::addColumn<QString>("stored");   // "Updates" / "startup" before
    QTest::addColumn<QString>("action");   // "ok", "untick+ok", "close"
    QTest::addColumn<QString>("after");

    QTest::newRow("off, Ok switches on") << "0" << "ok" << "1";
    QTest::newRow("on, untick and Ok") << "1" << "untick+ok" << "0";
    QTest::newRow("off, close writes nothing") << "0" << "close" << "0";
    QTest::newRow("off, untick and close writes nothing") << "0" << "untick+close" << "0";
}

void TestHelp::about()
{
    QFETCH(QString, stored);
    QFETCH(QString, action);
    QFETCH(QString, after);

    ProgramFixture program;
    const QString settingsFile = program.folder().file(QStringLiteral("Cryoledger_en.ini"));
    program.addAccount(QStringLiteral("Admin"), 0);
    QVERIFY(program.start(QStringLiteral("Admin")));
    // Stored through the running program's settings after start(), so the About window reads the
    // row's value rather than the value from start-up.
    program.program().app().settings.WriteStrToIni(QStringLiteral("Updates"), QStringLiteral("startup"), stored);
    // The bytes before the window opens; the close rows compare against these to show that nothing
    // was written at all.
    const QByteArray before = readAll(settingsFile);
    AppContext &app = program.program().app();

    bool ran = false;
    // The help controller hands the built form to this runner, which shows it, checks its texts
    // and drives it; triggering the menu's about item below is what runs it.
    program.program().help().setAboutRunner([&](TAboutForm &form) {
        ran = true;
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("About"));
        QCOMPARE(form.HeadingLabel->text(), app.L(QStringLiteral("contact_us")));
        QCOMPARE(form.OkButton->text(), app.L(QStringLiteral("ok")));
        QVERIFY(form.VersionLabel->text().contains(QStringLiteral("53")));
        QCOMPARE(form.OsLabel->text(), app.L(QStringLiteral("about_os")).arg(OsName::current()));
        QVERIFY(form.DatabaseLabel->text().endsWith(app.databaseInUse()));
        QVERIFY(!app.databaseInUse().isEmpty());
        // Ticked whatever is stored.
        QVERIFY(form.UpdateCheck->isChecked());
        // Unticking is a single click, because the box starts ticked in every row.
        if (action.startsWith(QLatin1String("untick")))
            QTest::mouseClick(form.UpdateCheck, Qt::LeftButton);
        if (action.endsWith(QLatin1String("ok"))) {
            QTest::mouseClick(form.OkButton, Qt::LeftButton);
            QVERIFY(!form.isVisible());
        } else {
            // reject() is the same path as closing the window by its frame, with no Ok pressed.
            form.reject();
        }
    });
    program.program().window().mainMenu().about->trigger();
    QVERIFY(ran);
    // Ok stores the box's state (ticked gives "1", unticked gives "0"), while both close rows keep
    // the stored "0".
    QCOMPARE(IniFile(settingsFile).readString(QStringLiteral("Updates"), QStringLiteral("startup")), after);
    if (action.endsWith(QLatin1String("close")))
        QCOMPARE(readAll(settingsFile), before);
}

void TestHelp::tutorialQuestion_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("expected");   // empty: nothing opened

    // The expected links are the stored Web/Site base followed by each tutorial's folder and page,
    // with spaces percent-encoded.
    QTest::newRow("first item, Yes")
        << 0 << true << "https://labsite.example/help/public/tutorials/getting%20started/getting%20started.html";
    QTest::newRow("show or hide columns, Yes")
        << 9 << true
        << "https://labsite.example/help/public/tutorials/Show_hide%20columns/Show_hide%20columns.html";
    QTest::newRow("last item, Yes")
        << 10 << true
        << "https://labsite.example/help/public/tutorials/Import%20strains_all/Import%20strains_all.html";
    QTest::newRow("No opens nothing") << 3 << false << "";
}

void TestHelp::tutorialQuestion()
{
    QFETCH(int, item);
    QFETCH(bool, yes);
    QFETCH(QString, expected);

    ProgramFixture program;
    IniFile(program.folder().file(QStringLiteral("Cryoledger_en.ini")))
        .writeString(QStringLiteral("Web"), QStringLiteral("Site"), QStringLiteral("https://labsite.example/help/"));
    program.addAccount(QStringLiteral("Admin"), 0);
    QVERIFY(program.start(QStringLiteral("Admin")));
    RecordingOpener opener;
    program.program().help().setUrlOpener(&opener);
    const TFm::MainMenu &menu = program.program().window().mainMenu();
    // Eleven tutorial items, so row index 10 is the last one.
    QCOMPARE(menu.tutorialItems.size(), 11);
    // The tutorials submenu is hidden, yet its items can still be triggered directly.
    QVERIFY(!menu.tutorials->menuAction()->isVisible());

    // One answer is queued for one question; answering No must leave the opener untouched.
    program.ui().yesNoAnswers.enqueue(yes);
    menu.tutorialItems.at(item)->trigger();

    AppContext &app = program.program().app();
    // Exactly one question is asked for each item: two texts joined by a blank line.
    QCOMPARE(program.ui().questions,
             QStringList{app.L(QStringLiteral("This_will_open_your_default_browser_and_start_the_videotutorial"))
                         + QStringLiteral("\n\n") + app.L(QStringLiteral("Do_you_want_to_continue"))});
    if (expected.isEmpty()) {
        QCOMPARE(opener.urls, QList<QUrl>());
        return;
    }
    QCOMPARE(opener.urls.size(), 1);
    // FullyEncoded renders spaces as %20, the form in which the expected links are written.
    QCOMPARE(opener.urls.first().toString(QUrl::FullyEncoded), expected);
}

void TestHelp::homepage()
{
    ProgramFixture program;
    program.addAccount(QStringLiteral("Admin"), 0);
    QVERIFY(program.start(QStringLiteral("Admin")));
    RecordingOpener opener;
    program.program().help().setUrlOpener(&opener);
    program.program().window().mainMenu().homepage->trigger();
    // The home-page item opens its address at once without asking anything, unlike the tutorial
    // items.
    QCOMPARE(opener.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.cryoledger.org"))});
    QCOMPARE(program.ui().questions, QStringList());
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
