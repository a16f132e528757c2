/*
 * Tests choosing a language from the menu. A choice stores the language number, ticks exactly one
 * item and shows the restart message in the new language, fetching that language's text file from
 * a loopback HTTP server when it is absent. init() gives every test, and every data row, a fresh
 * folder, server, context, window and menu. The English settings file points the web server at the
 * loopback server. serve() queues scripted answers so rows can count retries. Further tests cover
 * single downloads, the five-file pack, and a sign-in that finds the English text incomplete.
 */
#include "LoopbackHttpServer.h"
#include "ProgramFixture.h"
#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/LanguageMenu.h"
#include "app/widgets/Program.h"
#include "app/widgets/TFm.h"
#include "base/IniFile.h"
#include "context/AppContext.h"
#include "users/widgets/LoginForm.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

QByteArray textFile(const char *username)
{
    // Both entries carry the given word, so each fetched file can be told apart by its content.
    return QByteArray("[LanguageText]\nusername=") + username + "\nunable_to_reset=" + username + " offline\n";
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    // An absent file reads as "<missing>", so comparisons can expect that.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A response script: "404", "200", "500", "page" (200 with a web page),
// "cut" (200 broken off half-way).
void serve(LoopbackHttpServer &server, const QString &path, const QStringList &script, const QByteArray &body)
{
    // Answers for a path are queued in script order, one per request: "404","200" gives a 404 and
    // then the body. Other codes carry "nope", and "cut" uses half the body's length as its cut
    // point.
    for (const QString &step : script) {
        if (step == QLatin1String("page"))
            server.addResponse(path, 200, "<html><body>Welcome</body></html>");
        else if (step == QLatin1String("cut"))
            server.addTruncatedResponse(path, 200, body, body.size() / 2);
        else
            server.addResponse(path, step.toInt(), step == QLatin1String("200") ? body : QByteArray("nope"));
    }
}

} // namespace

class TestLanguageMenu : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every data row too, so rows never share server hits, files or messages.
        m_folder = std::make_unique<TestFolder>(TestFolder::WithoutDatabase);
        m_server = std::make_unique<LoopbackHttpServer>();
        // Downloads go to the loopback server because the English settings file names it as the
        // web server.
        IniFile(m_folder->file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Web"), QStringLiteral("Server"), m_server->url(QStringLiteral("/")).toString());
        // Clears messages left by the previous row.
        m_ui = ScriptedUi();
        m_app = std::make_unique<AppContext>(m_folder->path());
        m_window = std::make_unique<TFm>();
        // Built last, since it takes references to the context, window and ui.
        m_menu = std::make_unique<LanguageMenu>(*m_app, *m_window, m_ui);
    }
    void cleanup()
    {
        // Torn down in reverse order of creation: the menu before the window and context it refers
        // to, the folder last.
        m_menu.reset();
        m_window.reset();
        m_app.reset();
        m_server.reset();
        m_folder.reset();
    }

    void oneTickAndTheChoiceStored()
    {
        const TFm::MainMenu &menu = m_window->mainMenu();
        menu.german->trigger();
        // German is stored as 5, English below as 1.
        QCOMPARE(languageType(), QStringLiteral("5"));
        QCOMPARE(ticked(), QStringList{QStringLiteral("German1")});
        // The very next message is in the new language already.
        QCOMPARE(m_ui.messages,
                 QStringList{QStringLiteral("Bitte starten Sie Cryoledger neu, damit die Änderungen wirksam werden.")});

        menu.english->trigger();
        QCOMPARE(languageType(), QStringLiteral("1"));
        QCOMPARE(ticked(), QStringList{QStringLiteral("English1")});
        QCOMPARE(m_ui.messages.last(), QStringLiteral("Please restart Cryoledger for the changes to take effect."));
        // Both files were there: nothing fetched.
        QCOMPARE(m_server->hits(QStringLiteral("/updates/Babel_de.ini")), 0);
        QCOMPARE(m_server->hits(QStringLiteral("/updates/Babel_en.ini")), 0);
    }

    void choosingFetchesAMissingFile_data()
    {
        // present: whether the French file is left in place. requests: server hits expected.
        // fetched: whether the served body ends up in the file.
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("present: not asked for") << true << QStringList{"200"} << 0 << false;
        QTest::newRow("missing: fetched") << false << QStringList{"200"} << 1 << true;
        // A 404 is asked again, making two requests. A 500, a web page or a cut body stops after
        // one.
        QTest::newRow("404, then fetched") << false << QStringList{"404", "200"} << 2 << true;
        QTest::newRow("404 twice") << false << QStringList{"404", "404"} << 2 << false;
        QTest::newRow("500: not repeated") << false << QStringList{"500", "200"} << 1 << false;
        QTest::newRow("a web page") << false << QStringList{"page"} << 1 << false;
        QTest::newRow("broken off") << false << QStringList{"cut"} << 1 << false;
    }
    void choosingFetchesAMissingFile()
    {
        QFETCH(bool, present);
        QFETCH(QStringList, script);
        QFETCH(int, requests);
        QFETCH(bool, fetched);
        const QString file = m_folder->file(QStringLiteral("Babel_fr.ini"));
        // Kept so a present file can be checked byte for byte.
        const QByteArray shipped = bytes(file);
        if (!present)
            QVERIFY(QFile::remove(file));
        const QByteArray served = textFile("Nom d'utilisateur");
        serve(*m_server, QStringLiteral("/updates/Babel_fr.ini"), script, served);

        m_window->mainMenu().french->trigger();

        QCOMPARE(m_server->hits(QStringLiteral("/updates/Babel_fr.ini")), requests);
        // Expected content: the shipped bytes if present, else the served bytes if fetched, else
        // no file.
        QCOMPARE(bytes(file), present ? shipped : fetched ? served : QByteArray("<missing>"));
        // The choice goes on whatever the fetch did.
        QCOMPARE(languageType(), QStringLiteral("4"));
        // "Franais1" is the French item's object name.
        QCOMPARE(ticked(), QStringList{QStringLiteral("Franais1")});
        const bool failed = !present && !fetched;
        // A failed fetch adds the download error first. The restart message then reads "Text
        // missing", since there is no French text.
        QCOMPARE(m_ui.messages.size(), failed ? 2 : 1);
        if (failed) {
            QCOMPARE(m_ui.messages.first(),
                     QStringLiteral("Unable to download from the server. Please check your Internet connection."));
            QCOMPARE(m_ui.messages.last(), QStringLiteral("Text missing"));
        }
        // No temporary file left behind.
        QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("Babel_fr.ini*")}, QDir::Files).size(),
                 present || fetched ? 1 : 0);
    }

    void failedFetchKeepsTheOldFile_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("fetched") << QStringList{"200"} << true;
        QTest::newRow("404 twice") << QStringList{"404", "404"} << false;
        QTest::newRow("server error") << QStringList{"500"} << false;
        QTest::newRow("a web page") << QStringList{"page"} << false;
        QTest::newRow("broken off") << QStringList{"cut"} << false;
    }
    void failedFetchKeepsTheOldFile()
    {
        QFETCH(QStringList, script);
        QFETCH(bool, replaced);
        const QString file = m_folder->file(QStringLiteral("Babel_de.ini"));
        const QByteArray old = bytes(file);
        const QByteArray served = textFile("Benutzer");
        serve(*m_server, QStringLiteral("/updates/Babel_de.ini"), script, served);
        // Returns whether the file was replaced. On failure, one error message shows and the old
        // bytes stay.
        QCOMPARE(m_menu->DownloadBabel_de(), replaced);
        QCOMPARE(bytes(file), replaced ? served : old);
        QCOMPARE(m_ui.messages.size(), replaced ? 0 : 1);
    }

    void packFetchesAllFiveOrStopsAtTheFirstFailure_data()
    {
        QTest::addColumn<QString>("failing");   // empty: none
        QTest::newRow("all five") << QString();
        QTest::newRow("Swedish, the third, fails") << QStringLiteral("se");
    }
    void packFetchesAllFiveOrStopsAtTheFirstFailure()
    {
        QFETCH(QString, failing);
        // The pack fetches in this order, so the failing code's position decides which files
        // change.
        const QStringList order = {"de", "es", "se", "en", "fr"};
        QHash<QString, QByteArray> before;
        for (const QString &code : order) {
            const QString path = QStringLiteral("/updates/Babel_%1.ini").arg(code);
            before[code] = bytes(m_folder->file(QStringLiteral("Babel_%1.ini").arg(code)));
            if (code != failing)
                m_server->addResponse(path, 200, textFile(code.toLatin1()));
        }
        const bool ok = m_menu->DownloadBabelPack();
        QCOMPARE(ok, failing.isEmpty());
        // Without a failure, stop is 5. With "se", stop is 2: "de" and "es" are replaced, "en" and
        // "fr" are never asked for.
        const int stop = failing.isEmpty() ? order.size() : order.indexOf(failing);
        for (int i = 0; i < order.size(); ++i) {
            const QString code = order[i];
            const QString path = QStringLiteral("/updates/Babel_%1.ini").arg(code);
            // Files before stop are hit once, the failing one twice, and later ones never.
            QCOMPARE(m_server->hits(path), i < stop ? 1 : i == stop ? 2 : 0);
            QCOMPARE(bytes(m_folder->file(QStringLiteral("Babel_%1.ini").arg(code))),
                     i < stop ? textFile(code.toLatin1()) : before[code]);
        }
        // The English file was not replaced yet, so its text reports the failure.
        QCOMPARE(m_ui.messages, QStringList{ok ? QStringLiteral("Cryoledger has been updated and must be restarted.")
                                               : QStringLiteral("Unable to download from the server. Please check "
                                                                "your Internet connection.")});
    }

    void loginWithoutTextsFetchesThePackAndEnds()
    {
        // A program folder with a database and an English file lacking "username".
        cleanup();
        ProgramFixture fx;
        TestFolder &folder = fx.folder();
        LoopbackHttpServer server;
        IniFile(folder.file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Web"), QStringLiteral("Server"), server.url(QStringLiteral("/")).toString());
        QFile english(folder.file(QStringLiteral("Babel_en.ini")));
        QVERIFY(english.open(QIODevice::WriteOnly));
        english.write("[LanguageText]\npassword=Password\n");
        english.close();
        for (const char *code : {"de", "es", "se", "en", "fr"})
            server.addResponse(QStringLiteral("/updates/Babel_%1.ini").arg(QLatin1String(code)), 200, textFile(code));
        bool asked = false;
        // Sign-in fails without reaching the login callback. The pack is fetched instead, and the
        // update message is the only message.
        QVERIFY(!fx.signIn([&](TLoginForm &) {
            asked = true;
            return true;
        }));
        QVERIFY(!asked);
        QCOMPARE(bytes(folder.file(QStringLiteral("Babel_en.ini"))), textFile("en"));
        QCOMPARE(bytes(folder.file(QStringLiteral("Babel_fr.ini"))), textFile("fr"));
        QCOMPARE(fx.ui().messages, QStringList{QStringLiteral("Cryoledger has been updated and must be restarted.")});
        QVERIFY(fx.ui().errors.isEmpty());
    }

private:
    QString languageType()
    {
        return IniFile(m_folder->file(QStringLiteral("Language.ini")))
            .readString(QStringLiteral("Language"), QStringLiteral("Type"));
    }
    QStringList ticked()
    {
        QStringList names;
        // Collects the checked items among positions 1 to 5, so a single name means exactly one
        // tick.
        for (int n = 1; n <= 5; ++n) {
            if (m_menu->item(n)->isChecked())
                names << m_menu->item(n)->objectName();
        }
        return names;
    }

    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<LoopbackHttpServer> m_server;
    ScriptedUi m_ui;
    std::unique_ptr<AppContext> m_app;
    std::unique_ptr<TFm> m_window;
    std::unique_ptr<LanguageMenu> m_menu;
};

QTEST_MAIN(TestLanguageMenu)
#include "tst_languagemenu.moc"
