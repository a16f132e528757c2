#include "../records/StoredRecord.h"
#include "ProgramFixture.h"

#include "app/widgets/TFm.h"
#include "browse/widgets/ModulePage.h"
#include "browse/widgets/SearchController.h"
#include "context/AppContext.h"
#include "records/RecordCommands.h"
#include "records/widgets/RecordController.h"
#include "records/widgets/RecordDialog.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// Makes a file or folder unwritable for the test's lifetime, even for root
// (which ignores permission bits) where the file system takes the immutable flag.
class Unwritable
{
public:
    explicit Unwritable(const QString &path) : m_path(path), m_permissions(QFile::permissions(path))
    {
        QFile::setPermissions(path, m_permissions & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup
                                                      | QFile::WriteOther));
        if (writable())
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~Unwritable()
    {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        QFile::setPermissions(m_path, m_permissions);
    }
    // Tried as the program would: a new file beside it, or the file itself.
    bool writable() const
    {
        if (QFileInfo(m_path).isDir()) {
            QFile probe(m_path + QStringLiteral("/probe"));
            const bool ok = probe.open(QIODevice::WriteOnly);
            probe.remove();
            return ok;
        }
        QFile file(m_path);
        return file.open(QIODevice::ReadWrite);
    }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    bool m_immutable = false;
};

} // namespace

// An installation whose program folder, settings file or activity log cannot
// be written (a shared read-only folder): everyone signs in and reads, is told
// once, and no change escapes the log.
class TestReadOnlyFolder : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProgramFixture> m_fx;

    AppContext &app() { return m_fx->program().app(); }
    TFm &window() { return m_fx->program().window(); }
    ScriptedUi &ui() { return m_fx->ui(); }
    QString L(const char *key) { return app().L(QLatin1String(key)); }
    // The fixed part of a text with a placeholder, to find it in a message.
    QString opening(const char *key) { return L(key).section(QStringLiteral("%1"), 0, 0); }
    int strainCount()
    {
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(QStringLiteral("select count(*) from strains"));
        return q.scalar().toInt();
    }
    RecordCommands::FieldValues strain(const QString &name)
    {
        return {{QStringLiteral("NAME"), name}, {QStringLiteral("STRAINNO"), QStringLiteral("77")},
                {QStringLiteral("SPECIESID"), 0}, {QStringLiteral("LOCATION"), 0}};
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<ProgramFixture>();
        m_fx->addAccount(QStringLiteral("admin"), 0);
        m_fx->sql(QStringLiteral("insert into strains (id, name, speciesid, strainno) values (1, 'alpha', 0, 1)"));
        m_fx->sql(QStringLiteral("insert into strains (id, name, speciesid, strainno) values (2, 'beta', 0, 2)"));
        // A first run leaves the settings and the log in the folder, as an installation has them.
        QVERIFY(m_fx->start(QStringLiteral("admin")));
        m_fx->stop();
        QVERIFY2(m_fx->ui().errors.isEmpty(), qPrintable(m_fx->ui().errors.join('\n')));
        m_fx->ui().messages.clear();
    }
    void cleanup() { m_fx.reset(); }

    void signInAndReadWithOneWarning_data()
    {
        QTest::addColumn<QString>("unwritable");
        QTest::addColumn<bool>("settingsKept");
        QTest::addColumn<bool>("logKept");
        QTest::newRow("program folder") << "" << false << false;
        QTest::newRow("settings file") << "Cryoledger_en.ini" << false << true;
        QTest::newRow("activity log") << "cluster.dll" << true << false;
    }
    void signInAndReadWithOneWarning()
    {
        QFETCH(QString, unwritable);
        QFETCH(bool, settingsKept);
        QFETCH(bool, logKept);
        const QString target = unwritable.isEmpty() ? m_fx->folder().path().chopped(1) : m_fx->folder().file(unwritable);
        const Unwritable locked(target);
        if (locked.writable())
            QSKIP("the file system takes no immutable flag");
        const QStringList logBefore = m_fx->folder().logLines();

        QVERIFY2(m_fx->start(QStringLiteral("admin")), qPrintable(ui().errors.join('\n')));
        QVERIFY2(ui().errors.isEmpty(), qPrintable(ui().errors.join('\n')));
        QCOMPARE(ui().messages.size(), 1);
        const QString warning = ui().messages.first();
        QCOMPARE(warning.contains(opening("Settings_not_writable")), !settingsKept);
        QCOMPARE(warning.contains(opening("Log_not_writable")), !logKept);
        QVERIFY(warning.contains(unwritable.isEmpty() ? m_fx->folder().file(QStringLiteral("cluster.dll")) : target));

        // Reading and searching work, and say nothing more.
        const Dataset &strains = app().DMod.dataset(Chain::Strain);
        QCOMPARE(strains.rowCount(), 2);
        window().searchBar().target->setCurrentIndex(0);
        window().searchBar().edit->setText(QStringLiteral("alpha"));
        m_fx->program().search().runSearch();
        QCOMPARE(strains.rowCount(), 1);
        QVERIFY2(ui().errors.isEmpty(), qPrintable(ui().errors.join('\n')));

        // A change is written only where the log takes it; each refusal says why, before a dialog opens.
        RecordCommands commands(app());
        if (logKept) {
            QVERIFY(commands.saveNew(Module::Strain, strain(QStringLiteral("gamma"))).committed);
            QCOMPARE(strainCount(), 3);
        } else {
            for (const auto &write : std::vector<std::function<void()>>{
                     [&] { commands.saveNew(Module::Strain, strain(QStringLiteral("gamma"))); },
                     [&] { commands.saveEdit(Module::Strain, 1, strain(QStringLiteral("renamed")), storedRecord(app(), Module::Strain, 1)); },
                     [&] { commands.remove(Module::Strain, 2); },
                     [&] { commands.saveNewLocation({{QStringLiteral("TEXT"), QStringLiteral("shelf")}}); }}) {
                try {
                    write();
                    QFAIL("a change was written that the log could not record");
                } catch (const CryoError &e) {
                    QCOMPARE(e.message(), L("Write_refused_log") + QLatin1Char('\n') + m_fx->folder().file(QStringLiteral("cluster.dll")));
                }
            }
            QCOMPARE(strainCount(), 2);
            bool dialogOpened = false;
            m_fx->program().records().setDialogRunner([&](TNewFm &) {
                dialogOpened = true;
                return int(QDialog::Rejected);
            });
            window().modulePage(Module::Strain)->commandButton(ModulePage::Command::New)->click();
            QCOMPARE(ui().errors.size(), 1);
            QVERIFY(ui().errors.first().startsWith(opening("Write_refused_log")));
            QVERIFY(!dialogOpened);
            ui().errors.clear();
            QCOMPARE(m_fx->folder().logLines(), logBefore);
        }

        // The settings that cannot be kept are told once, at the end.
        const QString notSaved = opening("Settings_not_saved");
        m_fx->stop();
        if (settingsKept) {
            QVERIFY2(ui().errors.isEmpty(), qPrintable(ui().errors.join('\n')));
        } else {
            QCOMPARE(ui().errors.size(), 1);
            QVERIFY2(ui().errors.first().startsWith(notSaved), qPrintable(ui().errors.first()));
        }
        if (logKept)
            QVERIFY(m_fx->folder().logLines().last().contains(QLatin1String("Closed Cryoledger")));
        QCOMPARE(ui().messages.size(), 1);
    }
};

QTEST_MAIN(TestReadOnlyFolder)
#include "tst_readonlyfolder.moc"
