/*
 * Tests the update check and self-update against a loopback HTTP server that serves a version
 * number, a replacement program, a manifest giving that program's version, size and SHA-256, and a
 * signature over the manifest made with a key pair generated once per run. Before each test
 * function, init builds a fresh folder holding an old program script and a settings file whose
 * Web/Server points at a fresh server. The check function takes one fault per data row, queues its
 * faulty answers before the normal ones, runs one UpdateController, then compares messages, note,
 * program downloads, exit codes and the folder's bytes. Other functions start the whole program
 * through ProgramFixture, and one runs this executable again as a child process, which main
 * recognises by an environment variable.
 */
#include "LoopbackHttpServer.h"
#include "ProgramFixture.h"
#include "ScriptedUi.h"
#include "TestFolder.h"

#include "app/widgets/Program.h"
#include "app/widgets/TFm.h"
#include "users/widgets/LoginForm.h"
#include "base/IniFile.h"
#include "context/AppContext.h"
#include "update/SelfUpdate.h"
#include "update/UpdateSignature.h"
#include "update/widgets/UpdateController.h"

#include <QAction>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Server paths for the four update files; a fault queues answers under one of these before
// serveUpdate adds the normal answer.
const QString kVersion = QStringLiteral("/updates/version.txt");
const QString kProgram = QStringLiteral("/updates/Cryoledger");
const QString kManifest = QStringLiteral("/updates/Cryoledger.manifest");
const QString kManifestSignature = QStringLiteral("/updates/Cryoledger.manifest.sig");
// Name of the file that appears in the program folder once the newly installed program has run;
// tests poll up to 30 s for it after an update.
const QString kMarker = QStringLiteral("update-marker.txt");
// The installed program before the update.
const QByteArray kOldProgram = "#!/bin/sh\nexit 0\n";

// Returns the whole file, or an empty array when it cannot be opened, so a missing file never
// equals non-empty expected content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads a language text by key from section LanguageText of the folder's Babel_en.ini, so expected
// messages follow whatever wording that file holds.
QString text(const QString &folder, const char *key)
{
    return IniFile(folder + QStringLiteral("Babel_en.ini")).readString(QStringLiteral("LanguageText"),
                                                                      QLatin1String(key));
}

// The one thing a check row breaks; None serves only the normal answers. Most values queue answers
// in check's switch, while SilentServer and NoBuiltInKey change the setup instead.
enum class Fault {
    None,
    Version404Once,
    Version404Twice,
    Program404Once,
    NotANumber,
    Truncated,
    WrongSignature,
    SignatureOfOtherFile,
    MissingSignature,
    OlderSignedVersion,
    SameSignedVersion,
    LargerThanSigned,
    ManifestSignedWithoutPrefix,
    SilentServer,
    NoBuiltInKey,
};

// Makes a folder unwritable for the test's lifetime, even for root (which
// ignores permission bits) where the file system takes the immutable flag.
class ReadOnlyFolder
{
public:
    // Drops group, other and owner write permission first; only when a probe write still succeeds,
    // as for root, does it try chattr +i, and it records whether chattr exited with 0 so the
    // destructor undoes only what was set.
    explicit ReadOnlyFolder(const QString &folder) : m_folder(folder)
    {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (!writable())
            return;
        m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
    }
    // Clears the immutable flag before restoring owner write, since an immutable folder also
    // refuses permission changes.
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // True only when a file named probe can be created in the folder; the probe is removed again
    // either way.
    bool writable() const
    {
        QFile probe(m_folder + QStringLiteral("probe"));
        const bool ok = probe.open(QIODevice::WriteOnly);
        probe.remove();
        return ok;
    }

private:
    QString m_folder;
    // Set only when chattr +i succeeded.
    bool m_immutable = false;
};

} // namespace

// Lets Fault serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Fault)

// The update check and the self-update against a loopback update server that
// serves a real program, signed with a key made for the test.
class TestSelfUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and builds a new folder and server, so no queued answers or
    // files carry over.
    void init();
    void cleanup();
    void check_data();
    void check();
    void readOnlyProgramFolder();
    void serverAddressThatIsNoWebAddress();
    void startupCheckFollowsTheSetting_data();
    void startupCheckFollowsTheSetting();
    void menuCommand_data();
    void menuCommand();
    void offeredTwiceKeepsTheRunningProgramAsBackup();
    void startupCheckNeverBlocks_data();
    void startupCheckNeverBlocks();
    void restartEndsTheProcessAtOnce();

public:
    // Run as a whole program signed in by script, checking against the key in KeyVariable.
    static constexpr const char *ProgramFolderVariable = "CRYO_TEST_UPDATE_PROGRAM_IN";
    // Base64 of the public key the child process installs into its update controller; main reads
    // this together with ProgramFolderVariable.
    static constexpr const char *KeyVariable = "CRYO_TEST_UPDATE_KEY";

private:
    void serveUpdate(const QByteArray &version);
    std::unique_ptr<UpdateController> controller(AppContext &app, ScriptedUi &ui);
    // A manifest of the new program as version `version`, and its signature.
    QByteArray manifest(int version, const QByteArray &program) const;
    // Signs what SelfUpdate::signedMessage makes of the manifest text rather than the bare text;
    // the ManifestSignedWithoutPrefix row signs the bare manifest and expects it to be refused.
    QByteArray signatureOf(const QByteArray &manifestText) const
    {
        return UpdateSignature::sign(m_key.privateKey, SelfUpdate::signedMessage(manifestText));
    }

    // Made once in initTestCase; every controller the tests build gets its public key.
    UpdateSignature::KeyPair m_key;
    // Bytes of the program built as CRYO_MARKER_PROGRAM, served as the update and expected in the
    // folder afterwards.
    QByteArray m_newProgram;
    // Manifest for version AppContext::Version + 1 and its valid signature, served by serveUpdate.
    QByteArray m_manifest;
    QByteArray m_signature;
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<LoopbackHttpServer> m_server;
    // The controller's exit function appends each code here instead of ending the test process;
    // empty means no restart was attempted.
    QList<int> m_exitCodes;
};

// Runs once for the whole test case; the manifest claims one above the built version, so a served
// manifest is always newer unless a fault replaces it.
void TestSelfUpdate::initTestCase()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    m_key = UpdateSignature::generateKeyPair();
    m_newProgram = readAll(QStringLiteral(CRYO_MARKER_PROGRAM));
    // readAll gives an empty array when the file cannot be opened, so this stops the run when the
    // marker program is missing.
    QVERIFY(!m_newProgram.isEmpty());
    m_manifest = manifest(AppContext::Version + 1, m_newProgram);
    m_signature = signatureOf(m_manifest);
}

// Fills a SelfUpdate::Manifest with the version, the byte size and the raw SHA-256 of program and
// returns its text form; also used to build the faulty manifests for other files and for older
// versions.
QByteArray TestSelfUpdate::manifest(int version, const QByteArray &program) const
{
    SelfUpdate::Manifest m;
    m.version = version;
    m.size = program.size();
    m.sha256 = QCryptographicHash::hash(program, QCryptographicHash::Sha256);
    return m.text();
}

// Each test gets a folder without a database, an old program script with owner rwx and group rx,
// and settings pointing at this test's server.
void TestSelfUpdate::init()
{
    m_folder = std::make_unique<TestFolder>(TestFolder::WithoutDatabase);
    m_server = std::make_unique<LoopbackHttpServer>();
    m_exitCodes.clear();
    const QString program = m_folder->file(QStringLiteral("Cryoledger"));
    QFile old(program);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(kOldProgram);
    old.close();
    // check later expects the new program to carry execute bits for owner and group but not
    // others, matching this mode.
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup));
    IniFile(m_folder->file(QStringLiteral("Cryoledger_en.ini")))
        .writeString(QStringLiteral("Web"), QStringLiteral("Server"), m_server->url(QString()).toString());
}

void TestSelfUpdate::cleanup()
{
    m_server.reset();
    m_folder.reset();
}

// Queues the normal answer on each of the four paths. Answers on a path are served in the order
// queued, so a fault queued earlier answers first: Version404Once gives 404 then 200 and the
// update still succeeds, which shows one retry per file.
void TestSelfUpdate::serveUpdate(const QByteArray &version)
{
    m_server->addResponse(kVersion, 200, version);
    m_server->addResponse(kProgram, 200, m_newProgram);
    m_server->addResponse(kManifest, 200, m_manifest);
    m_server->addResponse(kManifestSignature, 200, m_signature);
}

// Sets the app to the built version, installs the test key and records exits instead of performing
// them, so a successful update returns here rather than ending the test.
std::unique_ptr<UpdateController> TestSelfUpdate::controller(AppContext &app, ScriptedUi &ui)
{
    app.version = AppContext::Version;
    auto c = std::make_unique<UpdateController>(app, ui);
    c->setPublicKey(m_key.publicKey);
    c->setExitFunction([this](int code) { m_exitCodes << code; });
    return c;
}

// published is the version file's body, bMessage chooses the check with messages over the quiet
// one, and updated says whether the new program must be installed.
void TestSelfUpdate::check_data()
{
    QTest::addColumn<QByteArray>("published");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("bMessage");
    QTest::addColumn<bool>("updated");
    // With messages: the one message shown; quiet: the note left. Empty: none.
    QTest::addColumn<QString>("shownKey");

    QTest::newRow("higher number, quiet") << QByteArray("54\n") << Fault::None << false << true << "";
    // Whitespace and a CRLF line ending around the number are accepted: "  1000\r\n" reads as 1000
    // and installs.
    QTest::newRow("much higher number, with messages") << QByteArray("  1000\r\n") << Fault::None << true << true << "";
    QTest::newRow("equal number, quiet") << QByteArray("53") << Fault::None << false << false << "";
    QTest::newRow("equal number, with messages")
        << QByteArray("53\n") << Fault::None << true << false << "you_have_the_latest_version_of_Cryoledger";
    QTest::newRow("lower number, with messages")
        << QByteArray("52") << Fault::None << true << false << "you_have_the_latest_version_of_Cryoledger";
    // The same failure is a note in quiet mode and a message with messages on, as "not a number"
    // and "a web page" show for one fault.
    QTest::newRow("not a number") << QByteArray("fifty-four") << Fault::NotANumber << false << false
                                  << "update_check_unreachable_note";
    QTest::newRow("a web page") << QByteArray("<html>54</html>") << Fault::NotANumber << true << false
                                << "update_check_unreachable";
    QTest::newRow("empty body") << QByteArray() << Fault::NotANumber << false << false
                                << "update_check_unreachable_note";
    QTest::newRow("version 404, then success") << QByteArray("54") << Fault::Version404Once << false << true << "";
    // Two queued 404s outlast the single retry, so the check reports the server unreachable.
    QTest::newRow("version 404 twice") << QByteArray("54") << Fault::Version404Twice << true << false
                                       << "update_check_unreachable";
    QTest::newRow("program 404, then success") << QByteArray("54") << Fault::Program404Once << false << true << "";
    QTest::newRow("truncated download") << QByteArray("54") << Fault::Truncated << true << false
                                        << "Unable_to_download_file";
    QTest::newRow("signed by another key") << QByteArray("54") << Fault::WrongSignature << true << false
                                           << "Unable_to_download_file";
    QTest::newRow("signed manifest of another file") << QByteArray("54") << Fault::SignatureOfOtherFile << true
                                                     << false << "Unable_to_download_file";
    QTest::newRow("no signature") << QByteArray("54") << Fault::MissingSignature << true << false
                                  << "Unable_to_download_file";
    // A failure after the version compare leaves update_check_failed_note in quiet mode, not the
    // unreachable note.
    QTest::newRow("no signature, quiet") << QByteArray("54") << Fault::MissingSignature << false << false
                                         << "update_check_failed_note";
    // The number on the server says newer; the signed manifest says what the file is.
    QTest::newRow("signed older version") << QByteArray("54") << Fault::OlderSignedVersion << true << false
                                          << "Unable_to_download_file";
    QTest::newRow("signed same version") << QByteArray("54") << Fault::SameSignedVersion << true << false
                                         << "Unable_to_download_file";
    QTest::newRow("file larger than signed") << QByteArray("54") << Fault::LargerThanSigned << true << false
                                             << "Unable_to_download_file";
    QTest::newRow("manifest signed as a plain file") << QByteArray("54") << Fault::ManifestSignedWithoutPrefix
                                                     << true << false << "Unable_to_download_file";
    // The built-in key differs from the test key, so the signature made with the test key is
    // refused.
    QTest::newRow("built without a key") << QByteArray("54") << Fault::NoBuiltInKey << true << false
                                         << "Unable_to_download_file";
    QTest::newRow("server never answers") << QByteArray("54") << Fault::SilentServer << true << false
                                          << "update_check_unreachable";
    QTest::newRow("server never answers, quiet") << QByteArray("54") << Fault::SilentServer << false << false
                                                 << "update_check_unreachable_note";
}

// Each row starts from the init folder and server, adds its fault, then serves the normal update
// behind it.
void TestSelfUpdate::check()
{
    QFETCH(QByteArray, published);
    QFETCH(Fault, fault);
    QFETCH(bool, bMessage);
    QFETCH(bool, updated);
    QFETCH(QString, shownKey);

    // Declared outside the switch so that, for SilentServer, it keeps taking connections for the
    // whole check.
    QTcpServer silent;   // takes connections, never answers
    switch (fault) {
    case Fault::Version404Once:
    case Fault::Version404Twice:
        m_server->addResponse(kVersion, 404, "not here");
        if (fault == Fault::Version404Twice)
            m_server->addResponse(kVersion, 404, "not here");
        break;
    case Fault::Program404Once:
        m_server->addResponse(kProgram, 404, "not here");
        break;
    case Fault::Truncated:
        // Answers 200 but sends only half the program's bytes.
        m_server->addTruncatedResponse(kProgram, 200, m_newProgram, m_newProgram.size() / 2);
        break;
    case Fault::WrongSignature:
        // A valid signature of the correct message, but made with a fresh key pair the controller
        // does not trust.
        m_server->addResponse(kManifestSignature, 200,
                              UpdateSignature::sign(UpdateSignature::generateKeyPair().privateKey,
                                                    SelfUpdate::signedMessage(m_manifest)));
        break;
    // Manifest and signature are valid but describe the old program, so the downloaded bytes fail
    // the size or hash check.
    case Fault::SignatureOfOtherFile: {
        const QByteArray other = manifest(AppContext::Version + 1, kOldProgram);
        m_server->addResponse(kManifest, 200, other);
        m_server->addResponse(kManifestSignature, 200, signatureOf(other));
        break;
    }
    case Fault::MissingSignature:
        // Two 404s so that the retry fails as well.
        m_server->addResponse(kManifestSignature, 404, "not here");
        m_server->addResponse(kManifestSignature, 404, "not here");
        break;
    case Fault::OlderSignedVersion:
    case Fault::SameSignedVersion: {
        // If AppContext::Version is 53, as the rows assume, the manifest says 52 or 53 while the
        // version file says 54; the signed manifest decides and nothing is installed.
        const int version = fault == Fault::OlderSignedVersion ? AppContext::Version - 1 : AppContext::Version;
        const QByteArray older = manifest(version, m_newProgram);
        m_server->addResponse(kManifest, 200, older);
        m_server->addResponse(kManifestSignature, 200, signatureOf(older));
        break;
    }
    case Fault::LargerThanSigned:
        // 4096 bytes more than the signed size.
        m_server->addResponse(kProgram, 200, m_newProgram + QByteArray(4096, 'x'));
        break;
    case Fault::ManifestSignedWithoutPrefix:
        m_server->addResponse(kManifestSignature, 200, UpdateSignature::sign(m_key.privateKey, m_manifest));
        break;
    case Fault::SilentServer:
        // Port 0 takes any free port; the settings then point at it instead of at the loopback
        // server.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        IniFile(m_folder->file(QStringLiteral("Cryoledger_en.ini")))
            .writeString(QStringLiteral("Web"), QStringLiteral("Server"),
                         QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        break;
    default:
        break;
    }
    serveUpdate(published);   // after the faults: a path's answers go in order
    // Snapshot of every file's bytes, compared after a failed check to prove nothing was written.
    const QMap<QString, QByteArray> before = TestFolder::contents(m_folder->path());

    ScriptedUi ui;
    QString note;
    {
        // AppContext and controller end with this block, so the note is copied out before they are
        // destroyed.
        AppContext app(m_folder->path());
        auto c = controller(app, ui);
        if (fault == Fault::NoBuiltInKey)
            c->setPublicKey(UpdateSignature::builtInPublicKey());
        if (fault == Fault::SilentServer)
            c->setLimits({300, 300});   // the same path as the real limits, only sooner
        c->CheckForUpdates(bMessage);
        note = c->note();
    }

    // No row shows an error dialog; failures appear only as messages or notes.
    QCOMPARE(ui.errors, QStringList());
    // An empty key means no message and no note is expected.
    const QString shown = shownKey.isEmpty() ? QString() : text(m_folder->path(), shownKey.toLatin1());
    if (!bMessage) {
        QCOMPARE(ui.messages, QStringList());
        QCOMPARE(note, shown);
    } else if (shownKey == QLatin1String("Unable_to_download_file")) {
        // The language text, then why.
        QCOMPARE(ui.messages.size(), 1);
        // The message is the language text, a blank line, then a reason, so it must be longer than
        // the text plus the two line breaks.
        QVERIFY2(ui.messages[0].startsWith(shown + QStringLiteral("\n\n")), qPrintable(ui.messages[0]));
        QVERIFY(ui.messages[0].size() > shown.size() + 2);
    } else {
        QCOMPARE(ui.messages, shown.isEmpty() ? QStringList() : QStringList{shown});
    }
    // Only a higher number fetches the program, and only once its signed
    // manifest is there and says a newer version.
    const bool fetched = updated || fault == Fault::Truncated || fault == Fault::SignatureOfOtherFile
                         || fault == Fault::LargerThanSigned;
    // WrongSignature, MissingSignature, the version faults and NoBuiltInKey stop before the
    // program is requested; Truncated, SignatureOfOtherFile and LargerThanSigned download it and
    // fail afterwards.
    QCOMPARE(m_server->hits(kProgram) > 0, fetched);

    // A failed check must not exit and must leave every file byte for byte as before, with none
    // added or removed.
    if (!updated) {
        QCOMPARE(m_exitCodes, QList<int>());
        const QMap<QString, QByteArray> after = TestFolder::contents(m_folder->path());
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
        return;
    }

    // Restarted into the new program, which runs; the old one is the backup.
    QCOMPARE(m_exitCodes, QList<int>{0});
    const QString program = m_folder->file(QStringLiteral("Cryoledger"));
    // The new program runs as a separate process, so its marker can arrive later; this polls for
    // up to 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_folder->file(kMarker)), 30000);
    // Expected afterwards: the program replaced, the old script kept as Cryoledger.BAK, and the
    // marker with whatever content it was written with.
    QMap<QString, QByteArray> expected = before;
    expected.insert(QStringLiteral("Cryoledger"), m_newProgram);
    expected.insert(QStringLiteral("Cryoledger.BAK"), kOldProgram);
    expected.insert(kMarker, readAll(m_folder->file(kMarker)));
    const QMap<QString, QByteArray> after = TestFolder::contents(m_folder->path());
    QCOMPARE(after.keys(), expected.keys());
    QVERIFY(after == expected);
    // Only the execute bits are compared: owner and group set and others not, as in the mode given
    // in init.
    QCOMPARE(QFileInfo(program).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
             QFile::ExeOwner | QFile::ExeGroup);
}

// Serves a valid update but makes the folder unwritable; expects one download-failure message, no
// exit and an unchanged folder.
void TestSelfUpdate::readOnlyProgramFolder()
{
    serveUpdate("54");
    const QMap<QString, QByteArray> before = TestFolder::contents(m_folder->path());
    ScriptedUi ui;
    {
        AppContext app(m_folder->path());
        auto c = controller(app, ui);
        // Made inside the block so the folder is writable again once the block ends, before the
        // checks below.
        ReadOnlyFolder readOnly(m_folder->path());
        // When neither the mode nor chattr stops writes, the test cannot show anything and is
        // skipped.
        if (readOnly.writable())
            QSKIP("neither permissions nor the immutable flag stop writes here");
        c->CheckForUpdates(true);
    }
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY(ui.messages[0].startsWith(text(m_folder->path(), "Unable_to_download_file")));
    QCOMPARE(m_exitCodes, QList<int>());
    QVERIFY(TestFolder::contents(m_folder->path()) == before);
}

// An ftp address is not accepted as an update server; the startup check must end at once, leave a
// note and switch the startup check off in the settings.
void TestSelfUpdate::serverAddressThatIsNoWebAddress()
{
    IniFile(m_folder->file(QStringLiteral("Cryoledger_en.ini")))
        .writeString(QStringLiteral("Web"), QStringLiteral("Server"), QStringLiteral("ftp://updates.example"));
    ScriptedUi ui;
    QString note;
    {
        AppContext app(m_folder->path());
        // Turns the startup check on so that startupCheck goes as far as reading the address.
        app.settings.WriteBoolToIni(SettingKeys::UpdatesAtStartup, true);
        auto c = controller(app, ui);
        c->startupCheck();
        // Nothing is left running: the address is refused before any request.
        QVERIFY(!c->checkRunning());
        note = c->note();
    }
    // At start no message: a note, and no more checks at the next starts.
    QCOMPARE(ui.messages, QStringList());
    QCOMPARE(note, text(m_folder->path(), "could_not_check_for_updates"));
    QCOMPARE(IniFile(m_folder->file(QStringLiteral("Cryoledger_en.ini")))
                 .readString(QStringLiteral("Updates"), QStringLiteral("startup")),
             QStringLiteral("0"));
}

void TestSelfUpdate::startupCheckFollowsTheSetting_data()
{
    // An absent key counts as on, so the rows expect 0, 1 and 1 requests.
    QTest::addColumn<QString>("stored");   // empty: the key is absent
    QTest::addColumn<int>("requests");
    QTest::newRow("off") << "0" << 0;
    QTest::newRow("on") << "1" << 1;
    QTest::newRow("absent: on") << "" << 1;
}

// Starts the whole program signed in as Admin; the server answers the current version, so one
// check is exactly one version request.
void TestSelfUpdate::startupCheckFollowsTheSetting()
{
    QFETCH(QString, stored);
    QFETCH(int, requests);

    ProgramFixture program;
    IniFile settings(program.folder().file(QStringLiteral("Cryoledger_en.ini")));
    settings.writeString(QStringLiteral("Web"), QStringLiteral("Server"), m_server->url(QString()).toString());
    if (stored.isEmpty())
        settings.eraseSection(QStringLiteral("Updates"));
    else
        settings.writeString(QStringLiteral("Updates"), QStringLiteral("startup"), stored);
    m_server->addResponse(kVersion, 200, "53");
    program.addAccount(QStringLiteral("Admin"), 0);
    QVERIFY(program.start(QStringLiteral("Admin")));
    // The startup check runs in the background; this waits for it to end before counting hits.
    QTRY_VERIFY(!program.program().updates().checkRunning());
    QCOMPARE(m_server->hits(kVersion), requests);
    QCOMPARE(program.ui().messages, QStringList());
}

void TestSelfUpdate::menuCommand_data()
{
    QTest::addColumn<QByteArray>("published");
    QTest::addColumn<bool>("updated");
    QTest::newRow("equal: nothing downloaded") << QByteArray("53") << false;
    QTest::newRow("lower: nothing downloaded") << QByteArray("40") << false;
    QTest::newRow("higher: updated") << QByteArray("54") << true;
}

// "Help" / "Check for updates" compares first and never installs an older version.
void TestSelfUpdate::menuCommand()
{
    QFETCH(QByteArray, published);
    QFETCH(bool, updated);

    ProgramFixture program;
    IniFile(program.folder().file(QStringLiteral("Cryoledger_en.ini")))
        .writeString(QStringLiteral("Web"), QStringLiteral("Server"), m_server->url(QString()).toString());
    // The old program script is copied in so the replacement and the backup can be seen.
    QVERIFY(QFile::copy(m_folder->file(QStringLiteral("Cryoledger")), program.folder().file(QStringLiteral("Cryoledger"))));
    serveUpdate(published);
    program.addAccount(QStringLiteral("Admin"), 0);
    QVERIFY(program.start(QStringLiteral("Admin")));
    program.program().updates().setPublicKey(m_key.publicKey);
    program.program().updates().setExitFunction([this](int code) { m_exitCodes << code; });

    // The assertions right after this need no waiting, so the menu command runs its check to the
    // end before trigger returns.
    program.program().window().mainMenu().checkUpdates->trigger();

    QCOMPARE(m_server->hits(kVersion), 1);
    QCOMPARE(m_server->hits(kProgram), updated ? 1 : 0);
    QCOMPARE(m_exitCodes, updated ? QList<int>{0} : QList<int>());
    // Replaced by the new program only for a higher number; otherwise the old script stays.
    QCOMPARE(readAll(program.folder().file(QStringLiteral("Cryoledger"))), updated ? m_newProgram : kOldProgram);
    QCOMPARE(program.ui().messages,
             updated ? QStringList() : QStringList{text(program.folder().path(), "you_have_the_latest_version_of_Cryoledger")});
    if (updated)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program.folder().file(kMarker)), 30000);
}

// One signed file offered twice in one run (the restart into it failed, or
// the command was given again): the backup stays the program that was
// running, not a second copy of the new one.
void TestSelfUpdate::offeredTwiceKeepsTheRunningProgramAsBackup()
{
    // A second offer in the same run after the first has installed the program.
    serveUpdate("54");
    ScriptedUi ui;
    {
        AppContext app(m_folder->path());
        auto c = controller(app, ui);
        c->CheckForUpdates(true);
        QCOMPARE(m_exitCodes, QList<int>{0});
        // The file on disk is already the new program here; the backup must still end up holding
        // the old script.
        c->CheckForUpdates(true);
    }
    QCOMPARE(m_exitCodes, (QList<int>{0, 0}));
    // The program is downloaded again on the second offer.
    QCOMPARE(m_server->hits(kProgram), 2);
    QCOMPARE(ui.messages, QStringList());
    QCOMPARE(readAll(m_folder->file(QStringLiteral("Cryoledger"))), m_newProgram);
    QCOMPARE(readAll(m_folder->file(QStringLiteral("Cryoledger.BAK"))), kOldProgram);
}

void TestSelfUpdate::startupCheckNeverBlocks_data()
{
    // When not silent the listener is closed, so connections to that port are refused at once.
    QTest::addColumn<bool>("silent");   // accepts and never answers; else nothing listens
    QTest::addColumn<bool>("menuMeanwhile");
    QTest::newRow("no server") << false << false;
    QTest::newRow("server that never answers, closed meanwhile") << true << false;
    QTest::newRow("server that never answers, menu command meanwhile") << true << true;
}

// At start the check waits for nothing: the window is filled and usable at
// once, no message is shown, and a server out of reach is a note in the
// status bar.
void TestSelfUpdate::startupCheckNeverBlocks()
{
    QFETCH(bool, silent);
    QFETCH(bool, menuMeanwhile);

    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
    const quint16 port = listener.serverPort();
    if (!silent)
        listener.close();

    auto program = std::make_unique<ProgramFixture>();
    IniFile settings(program->folder().file(QStringLiteral("Cryoledger_en.ini")));
    settings.writeString(QStringLiteral("Web"), QStringLiteral("Server"), QStringLiteral("http://127.0.0.1:%1").arg(port));
    settings.writeString(QStringLiteral("Updates"), QStringLiteral("startup"), QStringLiteral("1"));
    program->addAccount(QStringLiteral("Admin"), 0);
    // One row of data, checked below, to show the window was filled before the check ended.
    program->sql(QStringLiteral("insert into species (id, name) values (1, 'Yeast')"));

    QElapsedTimer clock;
    clock.start();
    QVERIFY(program->start(QStringLiteral("Admin")));
    // The real limits: 10 s to connect, 30 s of silence.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(program->program().filled());
    QCOMPARE(program->program().app().DMod.dataset(Chain::Species).rowCount(), 1);

    UpdateController &updates = program->program().updates();
    if (menuMeanwhile) {
        // The command asked for takes the automatic check's place.
        QVERIFY(updates.checkRunning());
        // Short limits before the menu command so that its own check gives up in 300 ms instead of
        // 30 s.
        updates.setLimits({300, 300});
        program->program().window().mainMenu().checkUpdates->trigger();
        // The menu command ran to its end synchronously and replaced the running startup check.
        QVERIFY(!updates.checkRunning());
        QCOMPARE(program->ui().messages, QStringList{text(program->folder().path(), "update_check_unreachable")});
        // What the stopped check left on its way arrives (its thread is let go) and changes nothing.
        QTRY_VERIFY(updates.findChildren<QThread *>().isEmpty());
        QCOMPARE(updates.note(), QString());
        return;
    }
    if (silent) {
        QVERIFY(updates.checkRunning());
        // Closing meanwhile ends the check rather than waiting for it.
        clock.restart();
        // Destroys the program while the check still waits on the silent server; it must take
        // under 5 s.
        program.reset();
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        return;
    }
    // The refused connection ends the check without any message, only a note.
    QTRY_VERIFY(!updates.checkRunning());
    QCOMPARE(program->ui().messages, QStringList());
    QCOMPARE(program->ui().errors, QStringList());
    const QString note = text(program->folder().path(), "update_check_unreachable_note");
    QCOMPARE(updates.note(), note);
    // The note is shown in a status bar label named updateNote.
    auto *label = program->program().window().statusBar()->findChild<QLabel *>(QStringLiteral("updateNote"));
    QVERIFY(label);
    QCOMPARE(label->text(), note);
    QVERIFY(label->isVisible());
}

// The whole program, started as a user starts it, finds a newer version at
// start-up, installs it and ends in it: exit code 0 straight from the check,
// with nothing of the shutdown (no settings saved, no "Closed Cryoledger").
void TestSelfUpdate::restartEndsTheProcessAtOnce()
{
    // The fixture supplies the folder and an account with password pw; the program itself runs in
    // the child process.
    ProgramFixture fixture;   // only for its folder and account
    fixture.addAccount(QStringLiteral("Admin"), 0, QStringLiteral("pw"));
    TestFolder &folder = fixture.folder();
    IniFile settings(folder.file(QStringLiteral("Cryoledger_en.ini")));
    settings.writeString(QStringLiteral("Web"), QStringLiteral("Server"), m_server->url(QString()).toString());
    settings.writeString(QStringLiteral("Updates"), QStringLiteral("startup"), QStringLiteral("1"));
    // The old script is put in place so the child's update has something to back up.
    QVERIFY(QFile::copy(m_folder->file(QStringLiteral("Cryoledger")), folder.file(QStringLiteral("Cryoledger"))));
    serveUpdate("54");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With this set, main runs the child as the program in that folder rather than as a test.
    env.insert(QString::fromLatin1(ProgramFolderVariable), folder.path());
    env.insert(QString::fromLatin1(KeyVariable), QString::fromLatin1(m_key.publicKey.toBase64()));
    process.setProcessEnvironment(env);
    // Starts this same executable; the child runs the program, and its startup check finds version
    // 54 on the loopback server.
    process.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(process.waitForStarted());
    // The loopback server answers while this waits.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 120000);
    // The child maps an ordinary end to 3, so exit code 0 can only come from the update's own
    // exit.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());

    QCOMPARE(readAll(folder.file(QStringLiteral("Cryoledger"))), m_newProgram);
    QCOMPARE(readAll(folder.file(QStringLiteral("Cryoledger.BAK"))), kOldProgram);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.file(kMarker)), 30000);
    // Signed in, then gone without a word.
    QCOMPARE(folder.logLines().size(), 1);
    QVERIFY(!folder.logLines().first().contains(QStringLiteral("Closed Cryoledger")));
    // No window width was saved, so the shutdown that saves settings never ran.
    QCOMPARE(settings.readString(QStringLiteral("App_size"), QStringLiteral("Width")), QString());
}

// Runs as the program when ProgramFolderVariable is set and as the test suite otherwise.
int main(int argc, char **argv)
{
    const QString folder = qEnvironmentVariable(TestSelfUpdate::ProgramFolderVariable);
    if (!folder.isEmpty()) {
        const QByteArray key = QByteArray::fromBase64(qgetenv(TestSelfUpdate::KeyVariable));
        // Installs the key passed by the parent before signing in as Admin with password pw, so
        // the startup check verifies against the test key.
        const int rc = ProgramFixture::runProgram(argc, argv, folder, [&](Program &program, TLoginForm &form) {
            program.updates().setPublicKey(key);
            return ProgramFixture::signInAs(QStringLiteral("Admin"), QStringLiteral("pw"))(form);
        });
        // Reaching this point means the update did not end the program.
        return rc == 0 ? 3 : rc;
    }
    // Without the variable, the test class runs as an ordinary QtTest executable.
    QTEST_MAIN_SETUP()
    TestSelfUpdate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_selfupdate.moc"
