// Every window of the program in German: no text of the English language file
// may be left on a control, a menu, a title, a tool tip or an accessible name,
// unless the German file says the same (such as "Name").

#include "ProgramFixture.h"

#include "app/widgets/TFm.h"
#include "base/IniFile.h"
#include "context/AppContext.h"
#include "context/widgets/NetworkDbForm.h"
#include "records/FormCatalog.h"
#include "records/widgets/RecordForms.h"
#include "reports/ReportCommands.h"
#include "reports/TReportForm.h"
#include "reports/widgets/ReportOutput.h"
#include "reports/widgets/ReportPreview.h"
#include "update/widgets/AboutForm.h"
#include "update/widgets/WelcomeForm.h"
#include "users/AccountService.h"
#include "users/widgets/LoginForm.h"
#include "users/widgets/UserForms.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Names of things that read the same in every language.
const QStringList allowed = {QStringLiteral("OK"), QStringLiteral("PDF"), QStringLiteral("Cryoledger")};

// Maps each key of the LanguageText section of the shipped language file to its text; the folder
// comes from a build macro joined to the file name as a literal.
QHash<QString, QString> languageTexts(const QString &code)
{
    IniFile file(QStringLiteral(CRYO_SHIPPED_DIR "/Babel_%1.ini").arg(code));
    QHash<QString, QString> texts;
    for (const QString &key : file.keys(QStringLiteral("LanguageText")))
        texts.insert(key, file.readString(QStringLiteral("LanguageText"), key));
    return texts;
}

QString plain(QString text)
{
    // Strips accelerator markers and edge spaces, so "&Save " compares as "Save".
    return text.remove(QLatin1Char('&')).trimmed();
}

// The texts of one language file that the other does not have.
QSet<QString> onlyIn(const QString &code, const QString &other)
{
    // Texts of the other file are plained the same way, so the two sides compare on equal terms.
    QSet<QString> theirs;
    for (const QString &text : languageTexts(other))
        theirs.insert(plain(text));
    QSet<QString> own;
    for (const QString &text : languageTexts(code)) {
        const QString t = plain(text);
        // Texts with values are filled in before they show.
        if (t.size() > 1 && !t.contains(QLatin1Char('%')) && !theirs.contains(t) && !allowed.contains(t))
            own.insert(t);
    }
    // Single characters, texts with % placeholders, texts shared by both files and allowed names
    // are left out, so only texts peculiar to this language remain.
    return own;
}

// The English texts a German window must not show.
QSet<QString> englishOnly()
{
    return onlyIn(QStringLiteral("en"), QStringLiteral("de"));
}

void collectMenu(const QMenu *menu, const QString &where, QStringList &out)
{
    // Submenus are walked recursively, each entry tagged with the same place so that a failure
    // names the window.
    out << where + QStringLiteral(" menu: ") + menu->title();
    for (const QAction *action : menu->actions()) {
        out << where + QStringLiteral(" item: ") + action->text();
        if (action->menu())
            collectMenu(action->menu(), where, out);
    }
}

// "where: text" for every text the window and its children carry.
QStringList textsOf(QWidget *window)
{
    QStringList out;
    const QString where = window->objectName();
    // Entries are "where kind: text"; the checking code later takes what follows the first ": ".
    out << where + QStringLiteral(" title: ") + window->windowTitle();
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // The window itself is prepended so its own tool tip and accessible name are checked too.
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        const QString at = where + QLatin1Char('/') + w->objectName();
        // Tips and names are recorded even when empty; empty texts can never be in the
        // English-only set, which requires more than one character.
        out << at + QStringLiteral(" tip: ") + w->toolTip() << at + QStringLiteral(" name: ") + w->accessibleName();
        // The else-if chain gives each widget at most one of these kinds, while combo box entries
        // and view headers are gathered separately below.
        if (auto *label = qobject_cast<QLabel *>(w))
            out << at + QStringLiteral(" label: ") + label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << at + QStringLiteral(" button: ") + button->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            out << at + QStringLiteral(" text: ") + edit->text() << at + QStringLiteral(" prompt: ") + edit->placeholderText();
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            out << at + QStringLiteral(" group: ") + box->title();
        else if (auto *menu = qobject_cast<QMenu *>(w))
            collectMenu(menu, at, out);
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                out << at + QStringLiteral(" entry: ") + combo->itemText(i);
        }
        // Headers are read for any item view with a model; rows only for list widgets, from column
        // 0.
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int c = 0; c < model->columnCount(); ++c)
                out << at + QStringLiteral(" column: ") + model->headerData(c, Qt::Horizontal).toString();
            if (qobject_cast<QListWidget *>(w)) {
                for (int r = 0; r < model->rowCount(); ++r)
                    out << at + QStringLiteral(" row: ") + model->index(r, 0).data().toString();
            }
        }
    }
    // Actions are collected from all children, which includes those never placed in a menu.
    for (const QAction *action : window->findChildren<QAction *>())
        out << where + QLatin1Char('/') + action->objectName() + QStringLiteral(" action: ") + action->text();
    return out;
}

} // namespace

class TestGermanTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.reset(); }
    void noEnglishLeft_data();
    void noEnglishLeft();
    void fileFiltersInGerman();

private:
    std::unique_ptr<ProgramFixture> m_fixture;
    QSet<QString> m_english;
    QSet<QString> m_german;
};

void TestGermanTexts::initTestCase()
{
    m_english = englishOnly();
    m_german = onlyIn(QStringLiteral("de"), QStringLiteral("en"));
    // A missing or unread language file would give an empty set and let every window pass, so the
    // set must be large.
    QVERIFY(m_english.size() > 100);
    m_fixture = std::make_unique<ProgramFixture>();
    // German is selected before start, since the program reads the setting while starting.
    IniFile(m_fixture->folder().file(QStringLiteral("Language.ini")))
        .writeString(QStringLiteral("Language"), QStringLiteral("Type"), QStringLiteral("5"));
    m_fixture->addAccount(QStringLiteral("admin"), 0);
    QVERIFY(m_fixture->start(QStringLiteral("admin")));
}

void TestGermanTexts::noEnglishLeft_data()
{
    QTest::addColumn<QString>("window");
    // Each row name matches a branch in noEnglishLeft; a name matching no branch leaves no window
    // and fails the QVERIFY.
    for (const char *name : {"main", "login", "welcome", "about", "newuser", "edituser", "strain", "oligo",
                             "plasmid", "antibody", "inventory", "species", "storage", "antibiotic", "editstrain",
                             "network", "preview", "species detail preview", "strain preview"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestGermanTexts::noEnglishLeft()
{
    QFETCH(QString, window);
    AppContext &app = m_fixture->program().app();
    UserInterface &ui = m_fixture->ui();
    // Maps record row names to the dialog kind and whether it opens for editing; only editstrain
    // opens an existing record.
    const struct { const char *name; FormKind kind; bool edit; } records[] = {
        {"strain", FormKind::Strain, false}, {"oligo", FormKind::Oligo, false},
        {"plasmid", FormKind::Plasmid, false}, {"antibody", FormKind::Antibody, false},
        {"inventory", FormKind::Inventory, false}, {"species", FormKind::Species, false},
        {"storage", FormKind::Storage, false}, {"antibiotic", FormKind::Antibiotic, false},
        {"editstrain", FormKind::Strain, true},
    };

    std::unique_ptr<QWidget> owned;
    QWidget *shown = nullptr;
    QStringList pageTexts;
    if (window == QLatin1String("main")) {
        // The main window belongs to the program and is only borrowed; every other window is owned
        // here and destroyed when the row ends.
        shown = &m_fixture->program().window();
    } else if (window == QLatin1String("login")) {
        auto login = std::make_unique<TLoginForm>(app, ui);
        QVERIFY(login->prepare());
        owned = std::move(login);
    } else if (window == QLatin1String("welcome")) {
        owned = std::make_unique<TWelcomeForm>(app, ui);
    } else if (window == QLatin1String("about")) {
        owned = std::make_unique<TAboutForm>(app, ui);
    } else if (window == QLatin1String("newuser")) {
        owned = std::make_unique<TNewUserForm>(app, ui);
    } else if (window == QLatin1String("edituser")) {
        // Account 0 is the administrator added in initTestCase.
        const std::optional<UserAccount> account = AccountService(app).accountAt(0);
        QVERIFY(account);
        owned = std::make_unique<TEditUserForm>(app, ui, *account);
    } else if (window == QLatin1String("network")) {
        owned = std::make_unique<TNetworkdbForm>(app, ui);
    } else if (window.endsWith(QLatin1String("preview"))) {
        // The printed page too: its title, labels and footer.
        static TReportForm reports(app.settings, app.texts);
        static std::vector<std::unique_ptr<ReportDocument>> docs;
        const ReportSource source = window.startsWith(QLatin1String("strain")) ? ReportSource::modulePage(Module::Strain)
                                                                               : ReportSource::speciesPage();
        const ReportKind kind = window.contains(QLatin1String("detail")) ? ReportKind::Detail : ReportKind::Overview;
        docs.push_back(std::make_unique<ReportDocument>(
            ReportCommands(app.DMod, reports).build(source, kind, ReportScope::All)));
        const ReportDocument &doc = *docs.back();
        int count = 0;
        // The items of page 0 are added to the checked texts, so the printed page's own words are
        // tested too.
        const ReportDocument::Item *items = doc.pageItems(0, &count);
        for (int i = 0; i < count; ++i)
            pageTexts << QStringLiteral("page: ") + doc.text(items[i]);
        owned = std::make_unique<ReportPreview>(doc, app, ui);
    } else {
        for (const auto &r : records)
            if (window == QLatin1String(r.name))
                owned = makeRecordDialog(r.kind, r.edit, app, ui);
    }
    if (owned)
        shown = owned.get();
    QVERIFY(shown);
    shown->show();   // windows set some texts as they show
    // Lets queued work from showing run before the texts are read.
    QCoreApplication::processEvents();

    QStringList left;
    int german = 0;
    for (const QString &entry : textsOf(shown) + pageTexts) {
        // The text is what follows the first ": ", stripped of markers, e.g. "main/x button:
        // &Save" gives "Save".
        const QString text = plain(entry.mid(entry.indexOf(QStringLiteral(": ")) + 2));
        // A title made of parts ("Stämme | Overview") hides an English part.
        QStringList parts{text};
        // Splits on " | ", " - " and ": ", keeping the whole text as well: "Stämme | Overview" is
        // checked as itself, "Stämme" and "Overview".
        for (const QString &part : text.split(QRegularExpression(QStringLiteral(" [|-] |: "))))
            parts << part.trimmed();
        for (const QString &part : parts) {
            if (m_english.contains(part)) {
                left << entry;
                break;
            }
        }
        // Only whole texts found solely in the German file are counted, which proves the window
        // shows German rather than merely no English.
        german += m_german.contains(text);
    }
    shown->hide();
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    // The window's texts were found at all, and they are German.
    QVERIFY(german > 0);
}

// The save dialog names the kind of file in the interface language too.
void TestGermanTexts::fileFiltersInGerman()
{
    AppContext &app = m_fixture->program().app();
    for (ReportExport::Format format : {ReportExport::Format::Pdf, ReportExport::Format::Csv, ReportExport::Format::Text,
                                        ReportExport::Format::Tiff}) {
        const QString filter = ReportOutput::fileFilter(app, format);
        // The filter is "name|pattern"; the name must not be an English-only text nor contain
        // "file", and the pattern must be "*." with the format's suffix.
        const QString name = filter.section(QLatin1Char('|'), 0, 0);
        QVERIFY2(!m_english.contains(name) && !name.contains(QLatin1String("file")), qPrintable(filter));
        QCOMPARE(filter.section(QLatin1Char('|'), 1), QStringLiteral("*.") + ReportExport::suffix(format));
    }
}

QTEST_MAIN(TestGermanTexts)
#include "tst_germantexts.moc"
