/*
 * Builds each record dialog with makeRecordDialog on a fresh test folder and checks it against its
 * FormCatalog description: controls and their kinds, labels and buddies, the focus chain, the
 * column layout, accessible names, titles and captions taken from the settings and language files,
 * edit limits, dates, the file button, and the strain dialog's species and plasmid helpers. Before
 * each test, init makes a new TestFolder without a database and a new RecordingUi. The AppContext
 * is only built when app() is first called, so a test can change the folder's settings or language
 * file before that. Tests that need rows call openDatabase and then insert them with sql. Data
 * functions give one row per form, keyed by its kind as an int, usually once for the new dialog
 * and once for the edit dialog.
 */
#include "ScriptedUi.h"
#include "TestFolder.h"

#include "context/AppContext.h"
#include "base/IniFile.h"
#include "base/TimeStamp.h"
#include "data/SqlQuery.h"
#include "records/FormCatalog.h"
#include "base/widgets/PakComp.h"
#include "context/widgets/Pickers.h"
#include "records/widgets/RecordForms.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// A regional short date with a two-digit year, whatever the machine's own
// settings, so reading a date back has to choose its century. Set before the
// application reads the locale.
void useTwoDigitYearLocale()
{
    // Q_CONSTRUCTOR_FUNCTION runs this during static initialisation, before QTEST_MAIN's main
    // creates the application, so the system locale Qt reads is this one. purchaseDateStartsToday
    // relies on it and checks that the short format is "M/d/yy".
    qputenv("LC_ALL", "en_US.UTF-8");
}
Q_CONSTRUCTOR_FUNCTION(useTwoDigitYearLocale)

// Keeps every file request, so a test can see what the dialog asked for.
class RecordingUi : public ScriptedUi
{
public:
    // Each request the dialog made, in the order it made them. fileButtonFillsComment2 expects
    // exactly one after a single click.
    QList<FileRequest> fileRequests;

    std::optional<QString> openFileName(const FileRequest &request) override
    {
        // Records the request first, so it is kept even when the scripted answer is a cancel.
        fileRequests << request;
        return ScriptedUi::openFileName(request);
    }
};

const FormDesc &formOf(int kind)
{
    // Data rows store the kind as an int, so every test turns it back into a FormKind here before
    // looking up its description.
    return FormCatalog::form(FormKind(kind));
}

// The control that holds a field's value: the free-text date stands in for
// the hidden picker in the inventory edit dialog.
QWidget *valueWidget(TNewFm &dlg, const FormField &f)
{
    // Only the edit dialog has a "DateEdit" text box. A new inventory dialog has none (see
    // inventoryEditTakesTheDateAsText), so its date field resolves to the picker found by object
    // name.
    if (f.kind == FieldKind::DatePicker && dlg.isEditDialog())
        return dlg.edit(QStringLiteral("DateEdit"));
    return dlg.findChild<QWidget *>(QLatin1String(f.objectName));
}

bool hasOwnLabel(const FormField &f)
{
    // designLabel is a C string, and dereferencing it tests its first character. An empty design
    // label and a negative labelKey together mean the field has no label of its own and shares the
    // one shown before it.
    return f.labelKey >= 0 || *f.designLabel;
}

QString names(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (QWidget *w : widgets)
        out << (w ? w->objectName() : QStringLiteral("<none>"));
    return out.join(QLatin1Char(' '));
}

// A pick by the user, as the combo box reports one.
void pick(TCodedComboBox *cb, int index)
{
    // QComboBox::setCurrentIndex emits currentIndexChanged but never activated. Emitting activated
    // by hand imitates a user's choice, and the dialog only reacts to that: in
    // speciesPickProposesANumber, SetKeyValue proposes no number.
    cb->setCurrentIndex(index);
    emit cb->activated(index);
}

QRect placeOf(QWidget *w)
{
    // Maps to window coordinates so that widgets in different nested layouts, such as a button box
    // and a field, can be compared directly.
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

}

// The sixteen record dialogs built from their descriptions: fields, labels,
// titles, focus, limits, the file button and the strain dialog's behaviours.
class TestRecordDialogs : public QObject
{
    Q_OBJECT

private:
    // Destroyed after m_app in cleanup, because the context was opened on this folder's path.
    std::unique_ptr<TestFolder> m_folder;
    std::unique_ptr<AppContext> m_app;
    // Replaced in every init rather than reset in cleanup, so scripted answers and recorded errors
    // never carry over from one test to the next.
    std::unique_ptr<RecordingUi> m_ui;

    // Made on first use, so a test can change the folder's files before.
    AppContext &app()
    {
        // Lazy creation lets labelsFromTheSettings and languageTextsAtEveryShow write the settings
        // or the language file before any dialog reads them.
        if (!m_app) {
            m_app = std::make_unique<AppContext>(m_folder->path());
            // As the main window does at start: settings writes need a selected file.
            m_app->settings.CreateInifile();
        }
        return *m_app;
    }
    void openDatabase()
    {
        // init makes the folder without a database, so the file is created here first and only
        // then opened by DataModuleCreate. Calling sql before this has no connection to work on.
        TestFolder::makeDatabase(m_folder->databasePath());
        app().DataModuleCreate();
    }
    void sql(const QString &statement, const QVariantMap &params = {})
    {
        // The parameters are bound by name from the map, e.g. {"id", 3} binds :id. The statement's
        // result is not checked, so a failing insert only shows up in later comparisons.
        SqlQuery q(app().DMod.SQLConnection);
        q.setSql(statement);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.bindValue(it.key(), it.value());
        q.exec();
    }
    void setLanguageText(const QString &key, const QString &text)
    {
        // Writes straight into the folder's English language file. The dialogs read these texts
        // again each time they are shown, which is why languageTextsAtEveryShow can change them
        // between shows.
        IniFile(m_folder->file(QStringLiteral("Babel_en.ini"))).writeString(QStringLiteral("LanguageText"), key, text);
    }
    std::unique_ptr<TNewFm> dialog(int kind, bool edit)
    {
        return makeRecordDialog(FormKind(kind), edit, app(), *m_ui);
    }
    // A strain dialog with its pickers filled from the database, as the commands fill it.
    std::unique_ptr<TNewFm> strainDialog(bool edit)
    {
        // The dialog is built with empty pickers. These three calls fill them from the database as
        // the commands do, so the combo indexes used by pick match the rows the test inserted.
        auto dlg = dialog(int(FormKind::Strain), edit);
        Pickers::PopulatePlasmidsCB(app(), dlg->picker(QStringLiteral("StrainPlasmidCB")));
        Pickers::PopulateSpeciesCB(app(), dlg->picker(QStringLiteral("SPECIESIDCB")));
        Pickers::PopulateLocationsCB(app(), dlg->picker(QStringLiteral("LocationCB")));
        // Shown here so the show-time setup has run before the test picks anything or clicks a
        // button.
        dlg->show();
        return dlg;
    }

    static void allDialogs(bool modulesOnly = false)
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("edit");
        for (const FormDesc &form : FormCatalog::forms()) {
            // With modulesOnly, the reference lists (species, locations, antibiotics) are skipped;
            // only forms with a module get rows. fileButtonFillsComment2 uses this because only
            // those forms carry the file button.
            if (modulesOnly && !form.module)
                continue;
            // Two rows per form, named by the new and the edit class names, so every dialog class
            // is tested on its own.
            QTest::newRow(form.newClass) << int(form.kind) << false;
            QTest::newRow(form.editClass) << int(form.kind) << true;
        }
    }

private slots:
    void init()
    {
        // A new folder for every test, so settings, language texts and database rows from one test
        // never reach another.
        m_folder = std::make_unique<TestFolder>(TestFolder::WithoutDatabase);
        m_ui = std::make_unique<RecordingUi>();
    }
    void cleanup()
    {
        // The context goes first, while the folder it was opened on still exists.
        m_app.reset();
        m_folder.reset();
    }

    void builtFromTheDescription_data() { allDialogs(); }
    void builtFromTheDescription()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        const FormDesc &form = formOf(kind);
        auto dlg = dialog(kind, edit);
        // The class name has to match the description's, which shows the matching dialog class was
        // built for the kind and mode.
        QCOMPARE(dlg->metaObject()->className(), edit ? form.editClass : form.newClass);

        QList<QWidget *> expectedOrder;
        for (const FormField &f : form.fields) {
            const QString name = QLatin1String(f.objectName);
            QWidget *control = dlg->findChild<QWidget *>(name);
            QVERIFY2(control, f.objectName);
            switch (f.kind) {
            case FieldKind::Text:
            case FieldKind::Number:
                // This compare also holds when both sides are null. The QVERIFY after it is what
                // proves the control is really a QLineEdit and that edit() returns it.
                QCOMPARE(dlg->edit(name), qobject_cast<QLineEdit *>(control));
                QVERIFY(dlg->edit(name));
                break;
            case FieldKind::SpeciesPicker:
            case FieldKind::LocationPicker:
            case FieldKind::PlasmidPicker:
                // As with the text fields, the compare plus the QVERIFY proves the control is a
                // TCodedComboBox and that picker() returns it.
                QCOMPARE(dlg->picker(name), qobject_cast<TCodedComboBox *>(control));
                QVERIFY(dlg->picker(name));
                break;
            case FieldKind::DatePicker:
                QVERIFY(qobject_cast<QDateEdit *>(control));
                break;
            }
            if (f.kind == FieldKind::Number) {
                // Number fields are bold and drawn in the palette's link colour, to set them apart
                // from plain text fields.
                QVERIFY(control->font().bold());
                // The theme's link colour: blue in the platform look.
                QCOMPARE(control->palette().color(QPalette::Text), control->palette().color(QPalette::Link));
            }

            // A field's label is found by the field's object name plus "Label". Its buddy must be
            // the value widget, which for the inventory edit date is the free-text box, not the
            // hidden picker.
            QLabel *label = dlg->findChild<QLabel *>(name + QLatin1String("Label"));
            if (hasOwnLabel(f)) {
                QVERIFY2(label, f.objectName);
                QCOMPARE(label->buddy(), valueWidget(*dlg, f));
                QCOMPARE(label->text(), QString::fromUtf8(f.designLabel));
            } else {
                QVERIFY(!label);
            }
            // The focus order expected: every field's value widget, then the optional plus and
            // file buttons, then Cancel and Save.
            expectedOrder << valueWidget(*dlg, f);
        }

        const bool strain = FormKind(kind) == FormKind::Strain;
        const bool fileButton = std::any_of(form.fields.begin(), form.fields.end(),
                                            [](const FormField &f) { return f.fileButton; });
        QCOMPARE(bool(dlg->AddPlasmidButton), strain);
        QCOMPARE(bool(dlg->Button1), fileButton);
        QCOMPARE(bool(dlg->findChild<QPushButton *>(QStringLiteral("Button1"))), fileButton);
        if (strain) {
            QCOMPARE(dlg->AddPlasmidButton->text(), QStringLiteral("+"));
            // The plus button starts disabled. plusFollowsThePlasmidPick shows that a plasmid pick
            // enables it.
            QVERIFY(!dlg->AddPlasmidButton->isEnabled());
            expectedOrder << dlg->AddPlasmidButton;
        }
        if (fileButton) {
            QCOMPARE(dlg->Button1->text(), QStringLiteral(".."));
            expectedOrder << dlg->Button1;
        }
        QCOMPARE(dlg->Button22->objectName(), QStringLiteral("Button22"));
        QCOMPARE(dlg->Button23->objectName(), QStringLiteral("Button23"));
        expectedOrder << dlg->Button22 << dlg->Button23;

        // Tab reaches every control once round from the first field; the order
        // follows the layout on screen (tst_keyboard).
        QList<QWidget *> seen;
        QWidget *w = expectedOrder.first();
        // Walks the focus chain once round, starting and ending at the first field, and keeps only
        // the widgets the test expects. Labels and the text boxes inside combo and date boxes are
        // passed over.
        do {
            if (expectedOrder.contains(w))
                seen << w;
            w = w->nextInFocusChain();
        } while (w != expectedOrder.first());
        auto byName = [](QList<QWidget *> list) {
            // Both lists are sorted by object name, so this compares which widgets the chain
            // reaches, not their order. A missing widget shows as a difference in the two name
            // lists.
            std::sort(list.begin(), list.end(), [](QWidget *a, QWidget *b) { return a->objectName() < b->objectName(); });
            return list;
        };
        QCOMPARE(names(byName(seen)), names(byName(expectedOrder)));
    }

    void layoutInColumns_data() { allDialogs(); }
    void layoutInColumns()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        const FormDesc &form = formOf(kind);
        auto dlg = dialog(kind, edit);
        dlg->show();
        // Waits until the window is exposed, so the layout has given every widget its real
        // geometry before positions are compared.
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));

        // Labels before their fields, the right column clear of the left one,
        // the wide rows below both and reaching into the right column.
        int leftEnd = 0;
        // Starts at INT_MAX so the first right-column field lowers it. If a form has no
        // right-column field, it stays there and the check after the loop holds by itself.
        int rightStart = INT_MAX;
        int bottomOfColumns = 0;
        for (const FormField &f : form.fields) {
            // Every label must end before its field begins; this holds for wide rows too, before
            // they are skipped.
            const QRect r = placeOf(valueWidget(*dlg, f));
            if (hasOwnLabel(f)) {
                QLabel *label = dlg->findChild<QLabel *>(QLatin1String(f.objectName) + QLatin1String("Label"));
                QVERIFY2(placeOf(label).right() < r.left(), f.objectName);
            }
            if (f.place == FieldPlace::Wide)
                continue;
            if (f.place == FieldPlace::Left)
                leftEnd = qMax(leftEnd, r.right());
            else
                rightStart = qMin(rightStart, r.left());
            // Only the two columns count toward their common bottom. Wide rows are checked against
            // it afterwards.
            bottomOfColumns = qMax(bottomOfColumns, r.bottom());
        }
        QVERIFY2(rightStart > leftEnd, "the right column stands beside the left one");
        for (const FormField &f : form.fields) {
            if (f.place != FieldPlace::Wide)
                continue;
            const QRect r = placeOf(valueWidget(*dlg, f));
            // Wide rows sit below both columns and stretch past the start of the right column.
            QVERIFY2(r.top() > bottomOfColumns, f.objectName);
            QVERIFY2(r.right() > rightStart, f.objectName);
        }
        for (const FormField &f : form.fields) {
            if (!f.fileButton)
                continue;
            const QRect button = placeOf(dlg->Button1);
            const QRect comment2 = placeOf(valueWidget(*dlg, f));
            // The file button is to the left of Comment 2, and their vertical spans overlap, which
            // places them in the same row.
            QVERIFY(button.right() < comment2.left());
            QVERIFY(button.top() < comment2.bottom() && comment2.top() < button.bottom());
        }
        if (FormKind(kind) == FormKind::Strain) {
            const QRect plasmids = placeOf(dlg->picker(QStringLiteral("StrainPlasmidCB")));
            const QRect all = placeOf(dlg->edit(QStringLiteral("ALLPLASMIDS")));
            // The all-plasmids text lines up with the plasmid picker and sits below it, while the
            // plus button sits to the picker's right.
            QCOMPARE(all.x(), plasmids.x());
            QVERIFY(all.top() > plasmids.bottom());
            QVERIFY(placeOf(dlg->AddPlasmidButton).left() > plasmids.right());
            // The strain position heads the right column.
            QCOMPARE(placeOf(dlg->edit(QStringLiteral("strainposition"))).center().y(),
                     placeOf(dlg->picker(QStringLiteral("SPECIESIDCB"))).center().y());
        }
        // Cancel and Save together, in the order the platform gives them.
        QVERIFY(qobject_cast<QDialogButtonBox *>(dlg->Button22->parentWidget()));
        // Cancel and Save share one QDialogButtonBox, so the platform, not the dialog, decides
        // their order.
        QCOMPARE(dlg->Button22->parentWidget(), dlg->Button23->parentWidget());
    }

    // Module dialogs label their fields from the settings, a missing key
    // giving a blank label; the reference lists keep their fixed labels.
    void labelsFromTheSettings_data() { allDialogs(); }
    void labelsFromTheSettings()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        const FormDesc &form = formOf(kind);
        // Stays -1 for the reference lists, which have no textSection; then no label is expected
        // to be blank.
        int missingKey = -1;
        if (form.textSection) {
            const QString section = QLatin1String(form.textSection);
            // Erasing the section first makes the keys written next the only ones present.
            app().settings.EraseSection(section);
            // The last field with a settings key becomes the missing one. For example, with keys 0
            // to 3, key 3 is left unwritten and its label must come out blank, while key 1 reads
            // "Title 1:".
            for (const FormField &f : form.fields)
                if (f.labelKey >= 0)
                    missingKey = f.labelKey;
            for (const FormField &f : form.fields)
                if (f.labelKey >= 0 && f.labelKey != missingKey)
                    app().settings.WriteStrToIni(section, QString::number(f.labelKey),
                                                 QStringLiteral("Title %1:").arg(f.labelKey));
        }
        auto dlg = dialog(kind, edit);
        dlg->show();

        for (const FormField &f : form.fields) {
            if (!hasOwnLabel(f))
                continue;
            // Reference lists keep their design labels. Module forms show the written title, or an
            // empty text for the key that was left out.
            const QString expected = !form.textSection     ? QString::fromUtf8(f.designLabel)
                                     : f.labelKey == missingKey ? QString()
                                                                : QStringLiteral("Title %1:").arg(f.labelKey);
            QCOMPARE(dlg->findChild<QLabel *>(QLatin1String(f.objectName) + QLatin1String("Label"))->text(),
                     expected);
        }
    }

    // What a screen reader says for each control a user can reach: never
    // nothing, and for a field the label it sits beside (or under), also where
    // the field shares a row with its button and where the settings left the
    // label blank.
    void everyInputIsNamed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("blankLabels");
        for (const FormDesc &form : FormCatalog::forms()) {
            for (bool edit : {false, true}) {
                const char *name = edit ? form.editClass : form.newClass;
                QTest::addRow("%s", name) << int(form.kind) << edit << false;
                if (form.textSection)
                    QTest::addRow("%s, blank labels", name) << int(form.kind) << edit << true;
            }
        }
    }
    void everyInputIsNamed()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        QFETCH(bool, blankLabels);
        const FormDesc &form = formOf(kind);
        // Erasing the section leaves every settings-driven label blank. Each field must still get
        // a name a screen reader can speak.
        if (blankLabels)
            app().settings.EraseSection(QLatin1String(form.textSection));
        auto dlg = dialog(kind, edit);
        dlg->show();

        auto nameOf = [](QWidget *w) {
            // Uses Qt's accessibility interface, the same path a screen reader takes. A widget
            // without an interface counts as unnamed.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            return a ? a->text(QAccessible::Name) : QString();
        };
        int inputs = 0;
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            // Hidden widgets, such as the date picker that the inventory edit dialog replaces with
            // its text box, cannot be reached, so they are not counted.
            if (w->isHidden())
                continue;
            // The text box inside a date or combo box belongs to it.
            if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                                                 || qobject_cast<QComboBox *>(w->parentWidget())))
                continue;
            // Only input widgets and buttons are counted; labels, containers and the layout's
            // frames are not.
            if (!qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) && !qobject_cast<QAbstractSpinBox *>(w)
                && !qobject_cast<QAbstractButton *>(w))
                continue;
            ++inputs;
            QVERIFY2(!nameOf(w).trimmed().isEmpty(), qPrintable(w->objectName()));
        }
        // At least one input per field plus Cancel and Save. The plus and file buttons only add to
        // this count.
        QVERIFY(inputs >= form.fields.size() + 2);

        QString shownAbove;
        for (const FormField &f : form.fields) {
            QLabel *label = dlg->findChild<QLabel *>(QLatin1String(f.objectName) + QLatin1String("Label"));
            // A field without a label of its own keeps the last label seen. For example,
            // ALLPLASMIDS takes the plasmid picker's "Plasmid(s):".
            if (label)
                shownAbove = blankLabels ? QString::fromUtf8(f.designLabel) : label->text();
            QCOMPARE(nameOf(valueWidget(*dlg, f)), shownAbove);
        }
    }

    // The title a message names a field by: what its label shows, without the colon.
    void fieldTitles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("title");
        QTest::newRow("strain name") << int(FormKind::Strain) << false << "NAME" << "Name";
        QTest::newRow("strain plasmids, under the picker's label")
            << int(FormKind::Strain) << true << "ALLPLASMIDS" << "Plasmid(s)";
        QTest::newRow("strain comment 2, beside its button")
            << int(FormKind::Strain) << false << "COMMENT2" << "Comment 2";
        QTest::newRow("plasmid length, column spelt otherwise")
            << int(FormKind::Plasmid) << false << "LENGHTBP" << "Length bp";
        QTest::newRow("inventory number") << int(FormKind::Inventory) << false << "INVENTORYNO" << "Inventory number";
        QTest::newRow("inventory date, free text") << int(FormKind::Inventory) << true << "DOP" << "Date of purchase";
        QTest::newRow("antibiotic abbreviation") << int(FormKind::Antibiotic) << true << "ABR" << "Abbreviation";
        QTest::newRow("no field for the column") << int(FormKind::Species) << false << "COLOR" << "COLOR";
    }
    void fieldTitles()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        QFETCH(QString, column);
        QFETCH(QString, title);
        auto dlg = dialog(kind, edit);
        dlg->show();
        // The title is the label's text without its trailing colon. A column with no field, such
        // as COLOR for species, is named by the column itself.
        QCOMPARE(dlg->fieldTitle(column), title);
        // A renamed field is named by its new title.
        const FormDesc &form = formOf(kind);
        const FormField *f = FormCatalog::fieldForColumn(form, column);
        // Only fields whose label comes from a settings key can be renamed; design labels are
        // fixed.
        if (form.textSection && f && f->labelKey >= 0) {
            // Hidden first, because labels are taken from the settings again on the next show.
            dlg->hide();
            app().settings.WriteStrToIni(QLatin1String(form.textSection), QString::number(f->labelKey),
                                         QStringLiteral("Renamed :"));
            dlg->show();
            // "Renamed :" comes back as "Renamed": the colon and the space before it are both
            // dropped.
            QCOMPARE(dlg->fieldTitle(column), QStringLiteral("Renamed"));
        }
    }

    void labelsFromTheShippedSettings()
    {
        // Nothing is erased here, so these labels come from the settings file the test folder
        // starts with.
        auto inventory = dialog(int(FormKind::Inventory), false);
        auto strain = dialog(int(FormKind::Strain), true);
        inventory->show();
        strain->show();
        QCOMPARE(inventory->findChild<QLabel *>(QStringLiteral("numberLabel"))->text(),
                 QStringLiteral("Inventory number:"));
        QCOMPARE(inventory->findChild<QLabel *>(QStringLiteral("DOPLabel"))->text(),
                 QStringLiteral("Date of purchase:"));
        QCOMPARE(strain->findChild<QLabel *>(QStringLiteral("OTHERMARKERLabel"))->text(),
                 QStringLiteral("Other marker:"));
        // ALLPLASMIDS has no label of its own, so its accessible name is the plasmid picker's
        // label, colon included.
        QCOMPARE(strain->edit(QStringLiteral("ALLPLASMIDS"))->accessibleName(), QStringLiteral("Plasmid(s):"));
    }

    void titles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("renamedModules");
        QTest::addColumn<QString>("title");
        const auto row = [](const char *name, FormKind kind, bool edit, bool renamed, const char *title) {
            QTest::newRow(name) << int(kind) << edit << renamed << QString::fromUtf8(title);
        };
        // Module names absent from the settings: the built-in defaults.
        row("new strain", FormKind::Strain, false, false, "Add new - Strain");
        // The edit strain title ends in the plural module name, while the new strain title uses
        // the singular.
        row("edit strain", FormKind::Strain, true, false, "Edit - Strains");
        row("new oligo", FormKind::Oligo, false, false, "Add new - Oligo");
        row("edit oligo", FormKind::Oligo, true, false, "Edit - Oligo");
        row("new plasmid", FormKind::Plasmid, false, false, "Add new - Plasmid");
        row("edit plasmid", FormKind::Plasmid, true, false, "Edit - Plasmids");
        row("new antibody", FormKind::Antibody, false, false, "Add new - Antibody");
        row("edit antibody", FormKind::Antibody, true, false, "Edit - Antibody");
        row("new inventory", FormKind::Inventory, false, false, "Add new - Inventory");
        row("edit inventory", FormKind::Inventory, true, false, "Edit - Inventory");
        // Reference lists use the plain "Add new" and "Edit" without a module name; antibiotics
        // are the exception.
        row("new species", FormKind::Species, false, false, "Add new");
        row("edit species", FormKind::Species, true, false, "Edit");
        row("new location", FormKind::Storage, false, false, "Add new");
        row("edit location", FormKind::Storage, true, false, "Edit");
        row("new antibiotic", FormKind::Antibiotic, false, false, "Add new antibiotic");
        row("edit antibiotic", FormKind::Antibiotic, true, false, "Edit - Antibiotic");
        // Renamed modules: keys 1..5 of ModuleCaption.
        row("new strain renamed", FormKind::Strain, false, true, "Add new - Module 1");
        // Key n of ModuleCaption renames module n. For example, oligo is key 2, so its edit title
        // reads "Edit - Module 2".
        row("edit oligo renamed", FormKind::Oligo, true, true, "Edit - Module 2");
        row("new plasmid renamed", FormKind::Plasmid, false, true, "Add new - Module 3");
        row("edit antibody renamed", FormKind::Antibody, true, true, "Edit - Module 4");
        row("edit inventory renamed", FormKind::Inventory, true, true, "Edit - Module 5");
        // Species ignores the module captions and keeps "Add new".
        row("new species ignores modules", FormKind::Species, false, true, "Add new");
    }
    void titles()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        QFETCH(bool, renamedModules);
        QFETCH(QString, title);
        // Erased in every row, so the shipped captions never show through and the defaults are the
        // ones tested.
        app().settings.EraseSection(QStringLiteral("ModuleCaption"));
        if (renamedModules)
            for (int n = 1; n <= 6; ++n)
                app().settings.WriteStrToIni(QStringLiteral("ModuleCaption"), QString::number(n),
                                             QStringLiteral("Module %1").arg(n));
        auto dlg = dialog(kind, edit);
        // The new location dialog already has its title before it is shown, and keeps that title
        // at every later show.
        if (FormKind(kind) == FormKind::Storage && !edit)
            QCOMPARE(dlg->windowTitle(), title);
        dlg->show();
        QCOMPARE(dlg->windowTitle(), title);
    }

    // Button captions and titles follow the language texts each time the
    // dialog is shown; only the new location dialog keeps its first title.
    void languageTextsAtEveryShow()
    {
        // Written before the dialogs are built, yet they only take effect on show: before that,
        // the buttons still read Cancel and Save.
        setLanguageText(QStringLiteral("Cancel"), QStringLiteral("Avbryt"));
        setLanguageText(QStringLiteral("Save"), QStringLiteral("Spara"));
        setLanguageText(QStringLiteral("Add_new"), QStringLiteral("Ny"));
        setLanguageText(QStringLiteral("title_add_new"), QStringLiteral("Ny post: %1"));
        auto strain = dialog(int(FormKind::Strain), false);
        auto location = dialog(int(FormKind::Storage), false);
        QCOMPARE(strain->Button22->text(), QStringLiteral("Cancel"));
        QCOMPARE(strain->Button23->text(), QStringLiteral("Save"));

        strain->show();
        location->show();
        QCOMPARE(strain->Button22->text(), QStringLiteral("Avbryt"));
        QCOMPARE(strain->Button23->text(), QStringLiteral("Spara"));
        // title_add_new's %1 is filled with the module name "Strains".
        QCOMPARE(strain->windowTitle(), QStringLiteral("Ny post: Strains"));
        // The new location dialog takes "Add_new" as its title, not title_add_new.
        QCOMPARE(location->windowTitle(), QStringLiteral("Ny"));
        QCOMPARE(location->Button22->text(), QStringLiteral("Avbryt"));

        strain->hide();
        location->hide();
        // Cancel is not rewritten, so it stays "Avbryt". Save and the strain title follow the new
        // texts. The location title keeps "Ny".
        setLanguageText(QStringLiteral("Save"), QStringLiteral("Guardar"));
        setLanguageText(QStringLiteral("Add_new"), QStringLiteral("Nuevo"));
        setLanguageText(QStringLiteral("title_add_new"), QStringLiteral("Nuevo registro: %1"));
        strain->show();
        location->show();
        QCOMPARE(strain->Button23->text(), QStringLiteral("Guardar"));
        QCOMPARE(strain->windowTitle(), QStringLiteral("Nuevo registro: Strains"));
        QCOMPARE(location->Button23->text(), QStringLiteral("Guardar"));
        QCOMPARE(location->windowTitle(), QStringLiteral("Ny"));
    }

    void buttonsCloseWithTheirResult()
    {
        auto dlg = dialog(int(FormKind::Oligo), false);
        dlg->show();
        // Save is the default button: Return in a field saves.
        QTest::keyClick(dlg->edit(QStringLiteral("NAME")), Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));

        dlg->show();
        dlg->Button23->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));

        dlg->show();
        dlg->Button22->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));

        dlg->show();
        // Accept first, then Escape on the next show must give Rejected, so an earlier Accepted
        // result does not stick.
        dlg->Button23->click();
        dlg->show();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    }

    void firstFocus_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("edit");
        for (const FormDesc &form : FormCatalog::forms()) {
            // Forms without a first-focus field get no rows.
            if (!form.firstFocus)
                continue;
            QTest::newRow(form.newClass) << int(form.kind) << false;
            QTest::newRow(form.editClass) << int(form.kind) << true;
        }
    }
    void firstFocus()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        const FormDesc &form = formOf(kind);
        auto dlg = dialog(kind, edit);
        // Focus somewhere else first, so the show has something to undo.
        dlg->Button23->setFocus();
        dlg->show();
        QCOMPARE(dlg->focusWidget(), dlg->findChild<QWidget *>(QLatin1String(form.firstFocus)));
    }

    void editLimits_data() { allDialogs(); }
    void editLimits()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        const FormDesc &form = formOf(kind);
        auto dlg = dialog(kind, edit);
        const QString longText(300, QLatin1Char('x'));
        for (const FormField &f : form.fields) {
            QLineEdit *e = dlg->edit(QLatin1String(f.objectName));
            // Pickers and the date picker have no line edit and are skipped.
            if (!e)
                continue;
            // Only edit dialogs limit the fields marked limitInEdit. Everything else keeps
            // QLineEdit's default maxLength.
            const bool limited = edit && f.limitInEdit;
            QCOMPARE(e->maxLength(), limited ? 255 : QLineEdit().maxLength());
            dlg->setValue(QLatin1String(f.objectName), longText);
            // setText cuts text to maxLength: 300 characters come back as 255 in a limited field
            // and as 300 elsewhere.
            QCOMPARE(dlg->value(QLatin1String(f.objectName)).toString().size(), limited ? 255 : 300);
        }
    }

    void inventoryEditTakesTheDateAsText()
    {
        auto dlg = dialog(int(FormKind::Inventory), true);
        dlg->show();
        QLineEdit *dateText = dlg->edit(QStringLiteral("DateEdit"));
        QVERIFY(dateText);
        QVERIFY(dateText->isVisible());
        QVERIFY(dlg->findChild<QDateEdit *>(QStringLiteral("DOP"))->isHidden());
        // An empty edit dialog shows "2000-00-00", which is text, not a date, and value() returns
        // it unchanged.
        QCOMPARE(dateText->text(), QStringLiteral("2000-00-00"));
        QCOMPARE(dlg->value(QStringLiteral("DOP")).toString(), QStringLiteral("2000-00-00"));

        // Any text is taken as it is and goes straight into the DOP column.
        dlg->setValue(QStringLiteral("DOP"), QStringLiteral("sometime in May"));
        QCOMPARE(dateText->text(), QStringLiteral("sometime in May"));
        QCOMPARE(dlg->columnValues().value(QStringLiteral("DOP")).toString(), QStringLiteral("sometime in May"));
        QCOMPARE(dlg->findChild<QLabel *>(QStringLiteral("DOPLabel"))->buddy(), dateText);

        auto fresh = dialog(int(FormKind::Inventory), false);
        // The new dialog has no text box, only the date picker.
        QVERIFY(!fresh->findChild<QLineEdit *>(QStringLiteral("DateEdit")));
        QVERIFY(!fresh->edit(QStringLiteral("DateEdit")));
    }

    void purchaseDateStartsToday()
    {
        // The current date is read both before and after building the dialog, so a build that
        // crosses midnight still passes.
        const QDate before = QDate::currentDate();
        auto dlg = dialog(int(FormKind::Inventory), false);
        const QDate after = QDate::currentDate();
        auto *picker = dlg->findChild<QDateEdit *>(QStringLiteral("DOP"));
        dlg->show();
        QVERIFY(picker->isVisible());
        QVERIFY(picker->calendarPopup());
        QVERIFY(picker->date() == before || picker->date() == after);
        // Confirms the two-digit-year locale set at start-up is in effect, so the text read back
        // below really has to choose a century.
        QCOMPARE(QLocale::system().dateFormat(QLocale::ShortFormat), QStringLiteral("M/d/yy"));
        QCOMPARE(picker->text(), TimeStamp::shortDate(picker->date()));
        QCOMPARE(dlg->value(QStringLiteral("DOP")).toString(), TimeStamp::shortDate(picker->date()));

        // The short date reads back to the same day, two-digit year or not.
        const QDate march(2013, 3, 11);
        // 2013-03-11 shows as "3/11/13" and must read back as 2013, not 1913.
        dlg->setValue(QStringLiteral("DOP"), TimeStamp::shortDate(march));
        QCOMPARE(picker->date(), march);
        QCOMPARE(dlg->value(QStringLiteral("DOP")).toString(), TimeStamp::shortDate(march));
        dlg->setValue(QStringLiteral("DOP"), QDate(1999, 12, 31));
        QCOMPARE(picker->date(), QDate(1999, 12, 31));
        // As text "12/31/99", the year must be read as 1999, the same day as the QDate set just
        // before.
        dlg->setValue(QStringLiteral("DOP"), TimeStamp::shortDate(QDate(1999, 12, 31)));
        QCOMPARE(picker->date(), QDate(1999, 12, 31));
        // Text that is not a date leaves the picker on its last date.
        dlg->setValue(QStringLiteral("DOP"), QStringLiteral("no date at all"));
        QCOMPARE(picker->date(), QDate(1999, 12, 31));
    }

    void fileButtonFillsComment2_data() { allDialogs(true); }
    void fileButtonFillsComment2()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        const FormDesc &form = formOf(kind);
        const FormField *comment2 = nullptr;
        for (const FormField &f : form.fields)
            if (f.fileButton)
                comment2 = &f;
        // Every module form has exactly one file-button field, and it edits COMMENT2.
        QVERIFY(comment2);
        QCOMPARE(QString::fromLatin1(comment2->column), QStringLiteral("COMMENT2"));
        const QString field = QLatin1String(comment2->objectName);

        auto dlg = dialog(kind, edit);
        dlg->show();
        dlg->setValue(field, QStringLiteral("old link"));
        const QString path = QStringLiteral("/data/gels/run 7.tif");
        // The scripted answer to the file request the button makes. The second click below finds
        // no queued answer.
        m_ui->fileAnswers.enqueue(path);
        QTest::mouseClick(dlg->Button1, Qt::LeftButton);
        QCOMPARE(dlg->value(field).toString(), path);
        QCOMPARE(m_ui->fileRequests.size(), 1);
        const UserInterface::FileRequest &request = m_ui->fileRequests.first();
        QCOMPARE(request.title, QString());
        QCOMPARE(request.filter, QStringLiteral("All files |*.*"));
        QVERIFY(request.mustExist);
        // An empty start folder means the current folder, so both forms are compared as
        // directories.
        QCOMPARE(QDir(request.startFolder.isEmpty() ? QDir::currentPath() : request.startFolder), QDir::current());

        // A cancelled choice empties the field.
        QTest::mouseClick(dlg->Button1, Qt::LeftButton);
        // With no answer queued, the choice counts as cancelled: the field is emptied and the
        // dialog stays open.
        QCOMPARE(dlg->value(field).toString(), QString());
        QVERIFY(dlg->isVisible());
    }

    void columnsRoundTrip_data() { allDialogs(); }
    void columnsRoundTrip()
    {
        QFETCH(int, kind);
        QFETCH(bool, edit);
        const FormDesc &form = formOf(kind);
        auto dlg = dialog(kind, edit);

        QMap<QString, QVariant> stored;    // as read from a row
        QMap<QString, QVariant> expected;  // as the dialog hands them back
        QSet<QString> columns;
        for (const FormField &f : form.fields) {
            if (!f.column)
                continue;
            const QString column = QLatin1String(f.column);
            columns << column;
            switch (f.kind) {
            case FieldKind::Text:
                // Text columns come back as the same string.
                stored[column] = expected[column] = QStringLiteral("value of %1").arg(column);
                break;
            case FieldKind::Number:
                // A number read from the row as qint64 42 comes back as the text "42".
                stored[column] = qint64(42);
                expected[column] = QStringLiteral("42");
                break;
            case FieldKind::SpeciesPicker:
            case FieldKind::LocationPicker:
            case FieldKind::PlasmidPicker: {
                TCodedComboBox *cb = dlg->picker(QLatin1String(f.objectName));
                // Coded items 0 and 31 give the picker a key 31 to select, and it must hand 31
                // back.
                cb->CodedItems()->Add(0, QStringLiteral("none"));
                cb->CodedItems()->Add(31, QStringLiteral("thirty-one"));
                stored[column] = expected[column] = 31;
                break;
            }
            case FieldKind::DatePicker:
                stored[column] = expected[column] =
                    edit ? QStringLiteral("spring 2013") : TimeStamp::shortDate(QDate(2013, 3, 11));
                break;
            }
        }

        QSet<QString> asked;
        // fillFromColumns asks the callback once per column. The set of columns asked must equal
        // exactly the described columns, no more and no fewer.
        dlg->fillFromColumns([&](const QString &column) {
            asked << column;
            return stored.value(column);
        });
        QCOMPARE(asked, columns);
        QCOMPARE(dlg->columnValues(), expected);
        for (const FormField &f : form.fields)
            if (f.column && f.kind == FieldKind::Text)
                QCOMPARE(dlg->edit(QLatin1String(f.objectName))->text(), expected.value(QLatin1String(f.column)));

        // Empty columns empty the fields again.
        dlg->fillFromColumns([](const QString &) { return QVariant(); });
        for (const FormField &f : form.fields)
            if (f.column && (f.kind == FieldKind::Text || f.kind == FieldKind::Number))
                QCOMPARE(dlg->value(QLatin1String(f.objectName)).toString(), QString());
    }

    // Strains: species 1 holds numbers 4 and 9, species 2 number 2, and a
    // strain without species number 5.
    void speciesPickProposesANumber_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("new strain") << false;
        QTest::newRow("edit strain") << true;
    }
    void speciesPickProposesANumber()
    {
        QFETCH(bool, edit);
        openDatabase();
        sql(QStringLiteral("insert into species (id, name, color) values (1, 'Yeast', 0)"));
        sql(QStringLiteral("insert into species (id, name, color) values (2, 'Mouse', 0)"));
        // Rows are id, species and number. Species 0 stands for a strain without species.
        const int strains[][3] = {{1, 1, 4}, {2, 1, 9}, {3, 2, 2}, {4, 0, 5}};
        for (const auto &s : strains)
            sql(QStringLiteral("insert into strains (id, speciesid, strainno) values (:id, :species, :no)"),
                {{"id", s[0]}, {"species", s[1]}, {"no", s[2]}});

        auto dlg = strainDialog(edit);
        TCodedComboBox *species = dlg->picker(QStringLiteral("SPECIESIDCB"));
        QLineEdit *number = dlg->edit(QStringLiteral("STRAINNO"));
        number->setText(QStringLiteral("77"));

        // Setting the species by program proposes nothing.
        species->SetKeyValue(2);
        // Setting by program does not emit activated, so nothing is proposed.
        QCOMPARE(number->text(), QStringLiteral("77"));

        pick(species, 1);   // Yeast
        // A new strain gets one more than the species' highest number. For example, Yeast holds 4
        // and 9, so it gets 10. The edit dialog keeps 77 every time.
        QCOMPARE(number->text(), edit ? QStringLiteral("77") : QStringLiteral("10"));
        pick(species, 2);   // Mouse
        QCOMPARE(number->text(), edit ? QStringLiteral("77") : QStringLiteral("3"));
        pick(species, 0);   // all species: the strains without one
        // Index 0 proposes from the strains without species: 5 becomes 6.
        QCOMPARE(number->text(), edit ? QStringLiteral("77") : QStringLiteral("6"));
        sql(QStringLiteral("insert into species (id, name, color) values (3, 'Fly', 0)"));
        // The picker is filled again so the newly inserted third species appears at index 3.
        Pickers::PopulateSpeciesCB(app(), species);
        pick(species, 3);   // a species without strains starts at 1
        QCOMPARE(number->text(), edit ? QStringLiteral("77") : QStringLiteral("1"));
        QCOMPARE(m_ui->errors, QStringList());
    }

    void speciesPickErrorIsShown()
    {
        openDatabase();
        auto dlg = strainDialog(false);
        dlg->edit(QStringLiteral("STRAINNO"))->setText(QStringLiteral("12"));
        // Closing the connection makes the number query fail when the species is picked.
        app().DMod.closeConnection();
        pick(dlg->picker(QStringLiteral("SPECIESIDCB")), 0);
        // The failure is reported once through the user interface, the number typed stays as it
        // was, and the dialog stays open.
        QCOMPARE(m_ui->errors.size(), 1);
        QVERIFY(!m_ui->errors.first().isEmpty());
        QCOMPARE(dlg->edit(QStringLiteral("STRAINNO"))->text(), QStringLiteral("12"));
        QVERIFY(dlg->isVisible());
    }

    void plusFollowsThePlasmidPick_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("new strain") << false;
        QTest::newRow("edit strain") << true;
    }
    void plusFollowsThePlasmidPick()
    {
        QFETCH(bool, edit);
        openDatabase();
        sql(QStringLiteral("insert into plasmid (id, plasmidno, name) values (1, 1, 'pUC19')"));
        sql(QStringLiteral("insert into plasmid (id, plasmidno, name) values (2, 2, 'pBR322')"));
        auto dlg = strainDialog(edit);
        TCodedComboBox *plasmids = dlg->picker(QStringLiteral("StrainPlasmidCB"));
        QPushButton *plus = dlg->AddPlasmidButton;

        QVERIFY(!plus->isEnabled());
        // Picking a plasmid (index 1 or 2) enables plus; index 0 disables it again.
        pick(plasmids, 1);
        QVERIFY(plus->isEnabled());
        pick(plasmids, 2);
        QVERIFY(plus->isEnabled());
        pick(plasmids, 0);
        QVERIFY(!plus->isEnabled());
        pick(plasmids, 2);
        QVERIFY(plus->isEnabled());
    }

    // Plasmids by number: A (kan), B (no marker), C (amp), D (first) and a
    // second D (second).
    void addingPlasmids_data()
    {
        QTest::addColumn<QString>("allBefore");
        QTest::addColumn<QString>("markersBefore");
        QTest::addColumn<QList<int>>("picks");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("markers");
        QTest::newRow("A then B into empty fields") << "" << "" << QList<int>{1, 2} << "A, B" << "kan";
        QTest::newRow("B then A") << "" << "" << QList<int>{2, 1} << "B, A" << "kan";
        QTest::newRow("onto texts already there") << "X" << "amp" << QList<int>{1} << "X, A" << "amp, kan";
        QTest::newRow("no marker onto markers") << "X" << "amp" << QList<int>{2} << "X, B" << "amp";
        QTest::newRow("marker into an empty marker field") << "X" << "" << QList<int>{3} << "X, C" << "amp";
        QTest::newRow("the same plasmid twice") << "" << "" << QList<int>{1, 1} << "A, A" << "kan, kan";
        QTest::newRow("a shared name takes the first row's marker") << "" << "" << QList<int>{5} << "D" << "first";
    }
    void addingPlasmids()
    {
        QFETCH(QString, allBefore);
        QFETCH(QString, markersBefore);
        QFETCH(QList<int>, picks);
        QFETCH(QString, all);
        QFETCH(QString, markers);
        openDatabase();
        const struct
        {
            int id;
            const char *name;
            // plasmidno is bound to the same value as id, and B has a null marker.
            const char *marker;
        } plasmids[] = {{1, "A", "kan"}, {2, "B", nullptr}, {3, "C", "amp"}, {4, "D", "first"}, {5, "D", "second"}};
        for (const auto &p : plasmids)
            sql(QStringLiteral("insert into plasmid (id, plasmidno, name, selmarker) "
                               "values (:id, :id, :name, :marker)"),
                {{"id", p.id}, {"name", QString::fromLatin1(p.name)},
                 {"marker", p.marker ? QVariant(QString::fromLatin1(p.marker)) : QVariant()}});

        auto dlg = strainDialog(false);
        // Texts already in the fields, so the test shows that each add appends instead of
        // replacing.
        dlg->setValue(QStringLiteral("ALLPLASMIDS"), allBefore);
        dlg->setValue(QStringLiteral("SELMARKER"), markersBefore);
        TCodedComboBox *picker = dlg->picker(QStringLiteral("StrainPlasmidCB"));
        for (int index : picks) {
            pick(picker, index);
            // Each pick is followed by a click on plus, which appends the plasmid's name and, when
            // it has one, its marker.
            QTest::mouseClick(dlg->AddPlasmidButton, Qt::LeftButton);
        }
        QCOMPARE(dlg->value(QStringLiteral("ALLPLASMIDS")).toString(), all);
        // Items are joined with ", ". A plasmid without a marker adds nothing to the markers.
        // Index 5 is the second D, yet it brings "first", the marker of the first row with that
        // name.
        QCOMPARE(dlg->value(QStringLiteral("SELMARKER")).toString(), markers);
        QCOMPARE(m_ui->errors, QStringList());
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRecordDialogs)
#include "tst_recorddialogs.moc"
