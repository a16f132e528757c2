#include "ScriptedUi.h"
#include "TestFolder.h"

#include "context/AppContext.h"
#include "reports/ReportExport.h"
#include "reports/widgets/ReportOutput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// What an export leaves on the disk: the old file when the disk fills up or
// the user cancels, nothing of its own, the same mode for every format.
// Reports made by hand, no database needed.
class TestReportFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    // Pages full of text, so every format's file runs well past a few kilobytes.
    static ReportDocument denseReport(int pages)
    {
        ReportDocument doc;
        doc.title = QStringLiteral("Dense");
        for (int p = 0; p < pages; ++p) {
            doc.startPage();
            for (int line = 0; line < 36; ++line) {
                const QString text = QStringLiteral("p%1 l%2 ura3-52 leu2-3,112 his3-11,15 trp1-1 ade2-1 can1-100 %3")
                                         .arg(p)
                                         .arg(line)
                                         .arg(p * 100 + line);
                quint32 length = 0;
                const quint32 offset = doc.addText(text, &length);
                doc.addItem({10, float(10 + line * 5), 180, 5, ReportBox::Kind::Text, ReportStyle::Value, offset,
                             length});
            }
        }
        return doc;
    }
    static QList<ReportExport::Format> allFormats()
    {
        QList<ReportExport::Format> formats;
        for (int f = 0; f < ReportExport::formatCount; ++f)
            formats << ReportExport::Format(f);
        return formats;
    }
    static void addFormatRows()
    {
        QTest::addColumn<int>("format");
        for (ReportExport::Format f : allFormats())
            QTest::newRow(qPrintable(ReportExport::caption(f))) << int(f);
    }
    static bool pagePerFile(ReportExport::Format f)
    {
        return f == ReportExport::Format::Jpeg || f == ReportExport::Format::Bmp || f == ReportExport::Format::Gif;
    }
    QString folder() const { return m_dir->path() + QLatin1Char('/'); }
    // The old export: "old.<ext>", and for one file per page "old-2.<ext>" too.
    QMap<QString, QByteArray> writeOldFiles(ReportExport::Format f)
    {
        QMap<QString, QByteArray> old;
        const QString target = folder() + QStringLiteral("old.") + ReportExport::suffix(f);
        old[target] = QByteArray(98 * 1024, 'o');
        if (pagePerFile(f))
            old[ReportExport::pageFileName(target, 1)] = QByteArray(5000, '2');
        for (auto it = old.cbegin(); it != old.cend(); ++it) {
            QFile file(it.key());
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
                return {};
        }
        return old;
    }
    QMap<QString, QByteArray> onDisk() const
    {
        QMap<QString, QByteArray> files;
        const QStringList names =
            QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            QFile file(folder() + name);
            if (file.open(QIODevice::ReadOnly))
                files[folder() + name] = file.readAll();
        }
        return files;
    }
    static int mode(const QString &path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // Files of this process cannot grow past `bytes` while it lives: a full
    // disk, told to the writers as EFBIG instead of ENOSPC.
    class FileSizeLimit
    {
    public:
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &m_old);
            rlimit limit = m_old;
            limit.rlim_cur = bytes;
            m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
        bool isSet() const { return m_set; }

    private:
        rlimit m_old{};
        bool m_set = false;
    };

private slots:
    void initTestCase()
    {
        // Past the limit a write fails instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // A full disk: the export fails with the target's name, the old file
    // (and the old pages of a one-file-per-page export) stays byte for byte,
    // and no file of the export is left beside it.
    void fullDiskKeepsTheOldFile_data() { addFormatRows(); }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, format);
        const auto f = ReportExport::Format(format);
        const QMap<QString, QByteArray> old = writeOldFiles(f);
        QVERIFY(!old.isEmpty());
        const QString target = folder() + QStringLiteral("old.") + ReportExport::suffix(f);
        const ReportDocument doc = denseReport(3);
        QString failedPath;
        {
            const FileSizeLimit limit(4 * 1024);
            QVERIFY(limit.isSet());
            try {
                ReportExport::write(doc, f, target);
            } catch (const ReportExport::WriteError &e) {
                failedPath = e.path();
            }
        }
        QVERIFY2(!failedPath.isEmpty(), "the export did not fail");
        QVERIFY2(failedPath.startsWith(folder() + QStringLiteral("old")), qPrintable(failedPath));
        QCOMPARE(onDisk(), old);

        // With room again the same export replaces the old file.
        QCOMPARE(ReportExport::write(doc, f, target).first(), target);
        QVERIFY(QFileInfo(target).size() > 4 * 1024);
        QVERIFY(onDisk()[target] != old[target]);
    }

    // Stopped after its first page, an export leaves the old file as it was
    // and nothing of its own.
    void cancelLeavesTheOldFile_data() { addFormatRows(); }
    void cancelLeavesTheOldFile()
    {
        QFETCH(int, format);
        const auto f = ReportExport::Format(format);
        const QMap<QString, QByteArray> old = writeOldFiles(f);
        const QString target = folder() + QStringLiteral("old.") + ReportExport::suffix(f);
        int calls = 0;
        bool cancelled = false;
        try {
            ReportExport::write(denseReport(3), f, target, [&calls](int done, int) {
                ++calls;
                return done < 1;
            });
        } catch (const ReportExport::Cancelled &) {
            cancelled = true;
        }
        // The text formats are written in one piece: done before they can be stopped.
        const bool oneStep = f == ReportExport::Format::Html || f == ReportExport::Format::Csv
            || f == ReportExport::Format::Rtf || f == ReportExport::Format::Text;
        if (oneStep) {
            QVERIFY(!cancelled);
            return;
        }
        QVERIFY(cancelled);
        QCOMPARE(calls, 1);
        QCOMPARE(onDisk(), old);

        // Into a new name: no file at all.
        const QString fresh = folder() + QStringLiteral("new.") + ReportExport::suffix(f);
        QVERIFY_THROWS_EXCEPTION(ReportExport::Cancelled,
                                 ReportExport::write(denseReport(3), f, fresh, [](int, int) { return false; }));
        QCOMPARE(onDisk(), old);
    }

    // Every format gets the mode a new file of the program gets (what the
    // umask leaves of read-write for all); a replaced file keeps its own.
    void modesAreTheSameForEveryFormat_data() { addFormatRows(); }
    void modesAreTheSameForEveryFormat()
    {
        QFETCH(int, format);
        const auto f = ReportExport::Format(format);
        const mode_t before = ::umask(022);
        const QString fresh = folder() + QStringLiteral("new.") + ReportExport::suffix(f);
        const QStringList files = ReportExport::write(denseReport(2), f, fresh);
        const QString replaced = folder() + QStringLiteral("kept.") + ReportExport::suffix(f);
        QFile old(replaced);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QVERIFY(::chmod(QFile::encodeName(replaced).constData(), 0640) == 0);
        ReportExport::write(denseReport(1), f, replaced);
        ::umask(before);

        QCOMPARE(files.size(), pagePerFile(f) ? 2 : 1);
        for (const QString &file : files)
            QCOMPARE(QString::number(mode(file), 8), QStringLiteral("644"));
        QCOMPARE(QString::number(mode(replaced), 8), QStringLiteral("640"));
    }

    // The progress window: its Cancel button and Escape both stop the
    // export; nothing is written and no error is shown.
    void progressWindowCancels_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("Escape") << true;
    }
    void progressWindowCancels()
    {
        QFETCH(bool, escape);
        TestFolder program(TestFolder::WithoutDatabase);
        AppContext app(program.path());
        ScriptedUi ui;
        const QString target = folder() + QStringLiteral("report.tif");
        bool sawWindow = false;
        QTimer::singleShot(0, [&] {
            auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (!progress)
                return;
            sawWindow = true;
            auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("ExportCancel"));
            QVERIFY(cancel);
            QCOMPARE(cancel->text(), app.L(QStringLiteral("Cancel")));
            if (escape)
                QTest::keyClick(progress, Qt::Key_Escape);
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        const QStringList files =
            ReportOutput::exportTo(app, denseReport(20), ReportExport::Format::Tiff, target, ui);
        QVERIFY(sawWindow);
        QVERIFY(files.isEmpty());
        QVERIFY(ui.errors.isEmpty());
        QVERIFY(onDisk().isEmpty());
    }

    // A failed export says so in the language's words and names the file.
    void failureIsShownInTheLanguage()
    {
        TestFolder program(TestFolder::WithoutDatabase);
        AppContext app(program.path());
        ScriptedUi ui;
        const QString target = folder() + QStringLiteral("no/such/folder/report.pdf");
        QVERIFY(ReportOutput::exportTo(app, denseReport(1), ReportExport::Format::Pdf, target, ui).isEmpty());
        QCOMPARE(ui.errors.size(), 1);
        QVERIFY2(ui.errors[0].startsWith(app.L(QStringLiteral("Report_export_failed")))
                     && ui.errors[0].contains(target),
                 qPrintable(ui.errors[0]));
    }
};

QTEST_MAIN(TestReportFiles)
#include "tst_reportfiles.moc"
